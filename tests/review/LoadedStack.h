#pragma once
// A fresh copy of the built module per test, installed and driven as a host drives it, on the fake
// host's virtual time: frames of a chosen length, the cockpit's named variables set between frames,
// both surfaces kept for pixel checks, and the state folder of the "Zarn" variant in a private HOME.
#include "host/HostRecords.h"
#include "platform/GaugeHostDC.h"
#include "tests/support/FakeHost.h"
#include "tests/support/HostedModule.h"
#include "tests/support/SurfaceRegion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace review {

using testing_host::Region;

// Little-endian 32-bit integers, as the state files hold them.
inline std::string int32Bytes(std::initializer_list<int32_t> values) {
    std::string bytes;
    for (int32_t v : values) {
        char b[4];
        std::memcpy(b, &v, 4);
        bytes.append(b, 4);
    }
    return bytes;
}

class LoadedStack : public ::testing::Test {
protected:
    static constexpr uint32_t LIT = 0xFFDB1200;

    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() / ("review-" + std::to_string(::getpid()));
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(folder());
        ::setenv("HOME", home_.c_str(), 1);
        host.clockMs = 50000;
        host.counter = static_cast<int64_t>(host.clockMs) * 1000;
        host.set("AvionicsElecPower", 1.0);
        host.set("FSXBusVoltage", 13.8);
    }
    void TearDown() override {
        unload();
        std::filesystem::remove_all(home_);
    }

    void load() {
        module = std::make_unique<testing_host::HostedModule>(ZARN_MODULE_PATH);
        ASSERT_TRUE(module->loaded()) << module->error();
        module->attach(host);
        module->init();
        for (host::GAUGEHDR* gauge : {module->avionics(), module->lightmap()}) {
            testing_host::HostedModule::service(gauge, host::PANEL_SERVICE_PRE_INSTALL);
            gauge->installRoutine(nullptr);
            testing_host::HostedModule::giveSurface(gauge,
                                                    gauge == module->avionics() ? surface : lightSurface);
        }
    }
    // Pre-kill, kill, deinit and unload: the module's static objects go, and the DME writes its file.
    void unload() {
        if (!module) {
            return;
        }
        module->killGaugesAndDeinit();
        module->detach();
        EXPECT_EQ(module->unload(), 0);
        module.reset();
    }

    // One frame `ms` after the previous one: update (with the poll), then both draws.
    void frame(int32_t ms = 10) {
        host.advanceMs(ms);
        module->frameServices();
    }
    // Frames until the virtual clock reads `tick`.
    void runUntil(int32_t tick, int32_t step = 10) {
        while (host.clockMs < tick) {
            frame(std::min(step, tick - host.clockMs));
        }
    }
    void runFor(int32_t ms, int32_t step = 10) { runUntil(host.clockMs + ms, step); }
    // The variable changes, then one frame sees it (its tick is the moment of the change).
    void set(const char* name, double value) {
        host.set(name, value);
        frame();
    }
    void press(const char* name) { set(name, 1.0); }
    void release(const char* name) { set(name, 0.0); }
    // Three short frames so that the change just made has been painted.
    void repaint() {
        for (int i = 0; i < 3; ++i) {
            frame(1);
        }
    }

    std::filesystem::path folder() const { return home_ / "Documents" / "Brelk" / "FSX" / "Zarnwing"; }
    std::string fileBytes(const char* name) const {
        std::ifstream in(folder() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeFile(const char* name, const std::string& bytes) const {
        std::ofstream out(folder() / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    uint32_t pixel(int x, int y) const {
        return pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
    }
    uint32_t lightPixel(int x, int y) const {
        return lightPixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
    }
    int countOf(const Region& r, uint32_t colour, bool onLightmap = false) const {
        return testing_host::countPixels(onLightmap ? lightPixels : pixels, r, colour);
    }
    int litCount(const Region& r) const { return countOf(r, LIT); }
    bool lit(const Region& r) const { return litCount(r) > 0; }
    std::vector<uint32_t> copyOf(const Region& r, bool onLightmap = false) const {
        std::vector<uint32_t> copy;
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                copy.push_back(onLightmap ? lightPixel(x, y) : pixel(x, y));
            }
        }
        return copy;
    }

    // Key events of one id sent since the log was last cleared.
    std::vector<uint32_t> keyValues(uint32_t eventId) const {
        std::vector<uint32_t> values;
        for (const auto& e : host.keyEvents) {
            if (e.eventId == eventId) {
                values.push_back(e.value);
            }
        }
        return values;
    }

    std::unique_ptr<testing_host::HostedModule> module;
    testing_host::FakeHost host;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    std::vector<uint32_t> lightPixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    platform::GaugeHostDC surface{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels.data()};
    platform::GaugeHostDC lightSurface{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4,
                                       lightPixels.data()};

private:
    std::filesystem::path home_;
};

} // namespace review
