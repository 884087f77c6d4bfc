// Loads, drives and unloads the built avionics module three times in one process, as a host does that
// ends a flight and starts another. The program links the drawing libraries the module uses (cairo,
// pixman, FreeType, fontconfig), so they stay loaded after the module is gone, as in any host that
// draws itself: whatever the module left in them must not point into its unmapped code or data.
#include "host/HostRecords.h"
#include "platform/GaugeHostDC.h"
#include "tests/support/FakeHost.h"

#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using host::GAUGEHDR;

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 447;
constexpr int FRAME_MS = 33;

struct Surface {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<std::size_t>(WIDTH) * HEIGHT, 0);
    platform::GaugeHostDC dc{platform::GAUGE_HOST_DC_MAGIC, WIDTH, HEIGHT, WIDTH * 4, pixels.data()};
};

// What one load drew: the avionics picture before the avionics bus came on and after its devices
// had powered up.
struct LoadPictures {
    std::vector<uint32_t> dark;
    std::vector<uint32_t> powered;
    bool unloaded = false;
};

void service(GAUGEHDR* header, int32_t id) { header->gaugeCallback(header, id, nullptr); }

void frames(testing_host::FakeHost& host, GAUGEHDR* const (&gauges)[2], int count) {
    for (int frame = 0; frame < count; ++frame) {
        host.advanceMs(FRAME_MS);
        for (GAUGEHDR* gauge : gauges) {
            service(gauge, host::PANEL_SERVICE_PRE_UPDATE);
        }
        for (GAUGEHDR* gauge : gauges) {
            service(gauge, host::PANEL_SERVICE_PRE_DRAW);
        }
    }
}

// One load as the host contract orders it: install with a surface per gauge, frames, kill, deinit,
// unload. Failures are recorded through the test's assertions.
LoadPictures loadDriveAndUnload() {
    LoadPictures run;
    void* library = dlopen(ZARN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        ADD_FAILURE() << dlerror();
        return run;
    }
    auto* linkage = static_cast<host::LinkageRecord<2>*>(dlsym(library, "Linkage"));
    auto* imports = static_cast<host::ImportTable*>(dlsym(library, "ImportTable"));
    if (linkage == nullptr || imports == nullptr) {
        ADD_FAILURE() << "the module exports no Linkage or ImportTable";
        dlclose(library);
        return run;
    }
    {
        testing_host::FakeHost host;
        host.set("FSXBusVoltage", 28.0);
        host.set("AvionicsElecPower", 0.0);
        host.set("Com1OnOff", 1.0);
        host.attach(*imports);
        linkage->moduleInit();
        GAUGEHDR* const gauges[2] = {linkage->gauges[0], linkage->gauges[1]};
        Surface surfaces[2];
        for (int i = 0; i < 2; ++i) {
            service(gauges[i], host::PANEL_SERVICE_PRE_INSTALL);
            gauges[i]->installRoutine(nullptr);
            gauges[i]->elementList[0]->deviceContext = &surfaces[i].dc;
            service(gauges[i], host::PANEL_SERVICE_POST_INSTALL);
        }
        frames(host, gauges, 30);
        run.dark = surfaces[0].pixels;
        host.set("AvionicsElecPower", 1.0);
        frames(host, gauges, 150); // past the radios' power-up, with the frequencies shown
        run.powered = surfaces[0].pixels;
        for (GAUGEHDR* gauge : gauges) {
            service(gauge, host::PANEL_SERVICE_PRE_KILL);
            gauge->killRoutine();
        }
        linkage->moduleDeinit();
        imports->tablePointer = nullptr;
        dlclose(library); // the module's static destructors run here, with the host still up
    }
    void* still = dlopen(ZARN_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    run.unloaded = still == nullptr;
    if (still != nullptr) {
        dlclose(still);
    }
    return run;
}

int countDifferent(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        count += a[i] != b[i] ? 1 : 0;
    }
    return count;
}

// A HOME without a Documents folder: no run reads or writes the radios' state files, so every run
// starts from the same settings.
class ZarnModuleReload : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("HOME");
        previousHome_ = previous != nullptr ? previous : "";
        home_ = fs::temp_directory_path() / ("zarn-reload-" + std::to_string(::getpid()));
        fs::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("HOME", previousHome_.c_str(), 1);
        fs::remove_all(home_);
    }

    fs::path home_;
    std::string previousHome_;
};

TEST_F(ZarnModuleReload, EveryLoadDrawsTheSameTextAndLeavesNothingBehindInTheDrawingLibraries) {
    std::vector<LoadPictures> runs;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("load " + std::to_string(i + 1));
        runs.push_back(loadDriveAndUnload());
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(runs.back().unloaded) << "dlclose left the module mapped; its destructors did not run";
    }
    // Lit: what powering the devices changed, the LCD texts among it.
    const int lit = countDifferent(runs[0].dark, runs[0].powered);
    EXPECT_GT(lit, 2000) << "the powered devices drew their texts";
    for (size_t i = 1; i < runs.size(); ++i) {
        EXPECT_EQ(countDifferent(runs[i].dark, runs[0].dark), 0) << "load " << i + 1 << ", unpowered";
        EXPECT_EQ(countDifferent(runs[i].powered, runs[0].powered), 0) << "load " << i + 1 << ", powered";
    }
    // cairo releases everything it still keeps (its cache of unused scaled fonts, their font faces,
    // its glyph caches); anything of the module's in there would be released through its unmapped
    // code now, and would crash this test here rather than some later program at a random time.
    cairo_debug_reset_static_data();
}

} // namespace
