// Both built modules, loaded as a host loads them, run for many frames while every host variable they
// bind (every named variable registered, every simulation variable read) follows a seeded random walk
// that also visits NaN, both infinities, +-1e308 and denormals. Between frames the host re-sends its
// VOR list. The run must not crash or trip a sanitizer, allocate nothing from install on (not in the
// frames that save a state file or recompose the clock's lit faces either), write no variable as NaN or an
// infinity (the autopilot's servo outputs and every named variable), and keep its memory bounded.
//
// 100,000 frames in optimised builds; 4,000 in debug builds, so that the debug suite stays quick. The
// environment variable ZARN_SOAK_FRAMES sets another count (the long run: ZARN_SOAK_FRAMES=100000).
#include "host/HostRecords.h"
#include "host/Numeric.h"
#include "platform/GaugeHostDC.h"
#include "tests/frame/QuietPanels.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeHost.h"
#include "tests/support/PoweredStack.h"
#include "tests/support/VorListMessage.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
// State files the modules saved (each save ends in a rename), for the closing line: the pilot's
// actions in the walk save the VFR code and COM channels now and then.
int gRenames = 0;
} // namespace

// In front of the C library's, for the modules loaded into this program (exported, so that they see it).
extern "C" __attribute__((visibility("default"))) int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    ++gRenames;
    return real(from, to);
}

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps part of its configuration for the life of the process, and the dynamic loader
// keeps the dependency list of a module loaded and unloaded by dlopen; neither belongs to the modules.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:_dl_map_object_deps\n";
}
#endif

namespace {

namespace fs = std::filesystem;

int soakFrames() {
    if (const char* text = std::getenv("ZARN_SOAK_FRAMES")) {
        const int frames = std::atoi(text);
        if (frames > 0) {
            return frames;
        }
    }
#if defined(NDEBUG)
    return 100000;
#else
    return 4000;
#endif
}

// A 1024 x 1024 24-bit lighting texture.
void writeTexture(const fs::path& path, int seed) {
    constexpr int EDGE = 1024;
    std::vector<uint8_t> bytes(54 + std::size_t{EDGE} * EDGE * 3, 0);
    auto put = [&bytes](size_t offset, uint32_t value, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<uint32_t>(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, EDGE, 4);
    put(22, EDGE, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (size_t n = 54; n < bytes.size(); ++n) {
        bytes[n] = static_cast<uint8_t>((n * 7 + static_cast<size_t>(seed) * 53) & 0xFF);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An aircraft folder with the illumination module in its panel folder and every lighting texture.
class Aircraft {
public:
    Aircraft() {
        root_ = fs::temp_directory_path() / ("soak-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "panel");
        fs::create_directories(root_ / "texture");
        fs::copy_file(TOVI_MODULE_PATH, root_ / "panel" / "Tovi_Illumination.so");
        std::ofstream(root_ / "aircraft.cfg") << "[fltsim.0]\ntitle=Zarnwing 172 Trainer\ntexture=\n";
        int seed = 1;
        for (const char* file : {"tovi_c2_l.bmp", "tovi_c2_l_fuelselector.bmp", "tovi_c1_l.bmp",
                                 "tovi_c5_l.bmp", "tovi_c7_l.bmp", "tovi_c7_l_radiostack.bmp",
                                 "vc_gxml_l1.bmp", "vc_gxml_l2.bmp", "tovi_c9_l.bmp", "tovi_c9_l2.bmp"}) {
            writeTexture(root_ / "texture" / file, seed++);
        }
        // The avionics module's state files (it is loaded as Zarn.so: the first variant's folder).
        home_ = root_ / "home";
        fs::create_directories(home_ / "Documents" / "Brelk" / "FSX" / "Zarnwing");
        ::setenv("HOME", home_.c_str(), 1);
    }
    ~Aircraft() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string illuminationModule() const { return (root_ / "panel" / "Tovi_Illumination.so").string(); }

private:
    fs::path root_;
    fs::path home_;
};

// One loaded module with a surface for each of its gauges.
template <int GaugeCount> class Module {
public:
    Module(const std::string& path, frame_tests::QuietPanels& panels, int width, int height) {
        library_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) {
            ADD_FAILURE() << ::dlerror();
            return;
        }
        linkage_ = static_cast<host::LinkageRecord<GaugeCount>*>(::dlsym(library_, "Linkage"));
        auto* imports = static_cast<host::ImportTable*>(::dlsym(library_, "ImportTable"));
        if (linkage_ == nullptr || imports == nullptr) {
            ADD_FAILURE() << "no Linkage or ImportTable in " << path;
            linkage_ = nullptr;
            return;
        }
        panels.attach(*imports);
        for (int gauge = 0; gauge < GaugeCount; ++gauge) {
            pixels_[gauge].assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
            surfaces_[gauge] = {platform::GAUGE_HOST_DC_MAGIC, width, height, width * 4,
                                pixels_[gauge].data()};
        }
    }
    ~Module() {
        if (linkage_ != nullptr) {
            for (int gauge = 0; gauge < GaugeCount; ++gauge) {
                service(gauge, host::PANEL_SERVICE_PRE_KILL);
                linkage_->gauges[gauge]->killRoutine();
            }
            linkage_->moduleDeinit();
        }
        if (library_ != nullptr) {
            ::dlclose(library_);
        }
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool ok() const { return linkage_ != nullptr; }
    void start() {
        linkage_->moduleInit();
        for (int gauge = 0; gauge < GaugeCount; ++gauge) {
            host::GAUGEHDR* header = linkage_->gauges[gauge];
            service(gauge, host::PANEL_SERVICE_PRE_INSTALL);
            header->installRoutine(nullptr);
            header->elementList[0]->deviceContext = &surfaces_[gauge];
            service(gauge, host::PANEL_SERVICE_POST_INSTALL);
            service(gauge, host::PANEL_SERVICE_CONNECT_TO_WINDOW);
        }
    }
    void preUpdate() {
        for (int gauge = 0; gauge < GaugeCount; ++gauge) {
            service(gauge, host::PANEL_SERVICE_PRE_UPDATE);
        }
    }
    void preDraw() {
        for (int gauge = 0; gauge < GaugeCount; ++gauge) {
            service(gauge, host::PANEL_SERVICE_PRE_DRAW);
        }
    }

private:
    void service(int gauge, int32_t id) {
        host::GAUGEHDR* header = linkage_->gauges[gauge];
        header->gaugeCallback(header, id, nullptr);
    }

    void* library_ = nullptr;
    host::LinkageRecord<GaugeCount>* linkage_ = nullptr;
    std::array<std::vector<uint32_t>, GaugeCount> pixels_;
    std::array<platform::GaugeHostDC, GaugeCount> surfaces_{};
};

// A small 64-bit generator of our own, so that every run walks the same way.
class Walk {
public:
    explicit Walk(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return state_ >> 17;
    }
    double unit() { return static_cast<double>(next() % 1000000) / 1000000.0; }

    // The next value of a variable: mostly unchanged, sometimes a small step or a jump to a switch
    // position, now and then one of the values a host should never send but may.
    double step(double value) {
        const uint64_t roll = next() % 1000;
        if (roll < 960) {
            return value;
        }
        if (roll < 975) {
            return (std::isfinite(value) ? value : 0.0) + (unit() - 0.5) * 4.0;
        }
        if (roll < 990) {
            return static_cast<double>(next() % 6); // switch and knob positions
        }
        constexpr double extremes[] = {std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       1e308,
                                       -1e308,
                                       std::numeric_limits<double>::denorm_min(),
                                       -std::numeric_limits<double>::denorm_min(),
                                       2147483648.0,
                                       -2147483649.0,
                                       13.8};
        return extremes[next() % (sizeof extremes / sizeof extremes[0])];
    }

private:
    uint64_t state_;
};

long residentKiB() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

TEST(Soak, BothModulesRunOnWhateverTheHostVariablesHold) {
    Aircraft aircraft;
    testing_host::FakeHost services; // found by name: time, SimConnect, sound, message box
    frame_tests::QuietPanels panels;
    testing_host::powerEveryDevice(panels);
    panels.set("GlareshieldLightKnob", 4.0);
    panels.set("PanelLightKnob", 4.0);
    Module<2> avionics(ZARN_MODULE_PATH, panels, 1024, 447);
    Module<6> illumination(aircraft.illuminationModule(), panels, 1024, 1024);
    ASSERT_TRUE(avionics.ok() && illumination.ok());
    avionics.start();
    illumination.start();
    ASSERT_NE(services.dispatch, nullptr) << "the avionics module subscribed to nothing";
    EXPECT_TRUE(services.messageBoxes.empty()) << "the illumination module did not load its textures";

    const std::vector<uint8_t> stations = testing_host::vorListMessage(
        {{"ZN", 108050000, 47.2, 11.0, 0.0, 1 | 8}, {"OEV", 113900000, 47.5, 11.5, 0.0, 1 | 8}});
    auto frame = [&](int32_t milliseconds) {
        services.advanceMs(milliseconds);
        avionics.preUpdate();
        illumination.preUpdate();
        services.dispatch(stations.data(), static_cast<uint32_t>(stations.size()), services.dispatchContext);
        avionics.preDraw();
        illumination.preDraw();
    };
    // A few frames first, so that every variable the modules read has been read once.
    for (int i = 0; i < 60; ++i) {
        frame(55);
    }
    const int servoIds[] = {panels.registerName("AileronPosition"), panels.registerName("ElevatorPosition")};
    services.keepLogs = false; // the host's own logs would allocate
    Walk walk(20261225);
    std::vector<double> named(panels.nameCount());
    std::vector<double> simVars(panels.simVarCount());
    for (size_t id = 0; id < named.size(); ++id) {
        named[id] = panels.value(static_cast<int32_t>(id));
    }
    std::vector<bool> steady(named.size(), false);
    std::vector<double> working(named.size(), 0.0);
    auto keepSteady = [&](const char* name, double value) {
        const auto id = static_cast<size_t>(panels.registerName(name));
        if (id < steady.size()) {
            steady[id] = true;
            working[id] = value;
        }
    };
    for (const auto& [name, value] : testing_host::poweredStack) {
        keepSteady(name, value);
    }
    keepSteady("Paused", 0.0);
    // The host's autopilot master is mostly on, so that the panel's autopilot flies.
    std::vector<bool> steadySimVar(simVars.size(), false);
    for (size_t n = 0; n < simVars.size(); ++n) {
        steadySimVar[n] = panels.simVarAtIs(n, "AUTOPILOT MASTER");
        simVars[n] = steadySimVar[n] ? 1.0 : 0.0;
    }
    const auto apButton = static_cast<size_t>(panels.registerName("kap140_ap_button"));
    ASSERT_LT(apButton, named.size()) << "the autopilot registered no AP button";
    const long residentAtStart = residentKiB();
    const uint64_t allocationsAtStart = testing_support::allocationCount();
    const uint64_t releasesAtStart = testing_support::releaseCount();
    const int frames = soakFrames();
    std::set<int> nonFiniteServos;
    std::set<std::string> nonFiniteWritten;
    int servoWrites = 0;
    uint64_t madeAllocations = 0;
    uint64_t madeReleases = 0;
    const int renamesAtStart = gRenames;
    for (int n = 0; n < frames; ++n) {
        for (size_t id = 0; id < named.size(); ++id) {
            // The buses, power switches and the pause flag move seldom and come back to their working
            // value soon after, so that the devices spend most of the run powered past their power-up
            // and self-test, and working.
            if (!steady[id] || walk.next() % 64 == 0) {
                named[id] = walk.step(named[id]);
            } else if (walk.next() % 8 == 0) {
                named[id] = working[id];
            }
            panels.setValue(static_cast<int32_t>(id), named[id]);
        }
        // The pilot engages the autopilot now and then (the AP button held for about a second), so that
        // its channels fly and drive the servos.
        if (n % 400 == 100 || n % 400 == 130) {
            named[apButton] = n % 400 == 100 ? 1.0 : 0.0;
            panels.setValue(static_cast<int32_t>(apButton), named[apButton]);
        }
        // Variables read for the first time join the walk (outside the frames, whose count it is).
        while (simVars.size() < panels.simVarCount()) {
            steadySimVar.push_back(panels.simVarAtIs(simVars.size(), "AUTOPILOT MASTER"));
            simVars.push_back(steadySimVar.back() ? 1.0 : 0.0);
        }
        for (size_t n2 = 0; n2 < simVars.size(); ++n2) {
            if (!steadySimVar[n2] || walk.next() % 64 == 0) {
                simVars[n2] = walk.step(simVars[n2]);
            } else if (walk.next() % 8 == 0) {
                simVars[n2] = 1.0;
            }
            panels.setSimVarAt(n2, simVars[n2]);
        }
        // Once early on the avionics bus goes off and on, so that the devices that start only on a bus
        // edge (the autopilot's self-test) run too.
        if (n == 20 || n == 25) {
            const auto bus = static_cast<size_t>(panels.registerName("AvionicsElecPower"));
            named[bus] = n == 20 ? 0.0 : 1.0;
            panels.setValue(static_cast<int32_t>(bus), named[bus]);
        }
        // Mostly 18 to 60 frames per second; now and then a long pause.
        const uint64_t allocations = testing_support::allocationCount();
        const uint64_t releases = testing_support::releaseCount();
        frame(walk.next() % 200 == 0 ? 5000 : 17 + static_cast<int32_t>(walk.next() % 40));
        madeAllocations += testing_support::allocationCount() - allocations;
        madeReleases += testing_support::releaseCount() - releases;
        for (size_t id = 0; id < named.size(); ++id) {
            if (panels.written(static_cast<int32_t>(id)) &&
                !std::isfinite(panels.value(static_cast<int32_t>(id)))) {
                nonFiniteWritten.insert(panels.name(static_cast<int32_t>(id)));
            }
        }
        for (const int id : servoIds) {
            if (panels.written(id)) {
                ++servoWrites;
                if (!std::isfinite(panels.value(id))) {
                    nonFiniteServos.insert(id);
                }
            }
        }
        panels.clearWritten();
    }
    EXPECT_EQ(madeAllocations, 0u) << "over " << frames << " frames";
    EXPECT_EQ(madeReleases, 0u) << "over " << frames << " frames";
    // No variable the modules write is ever handed NaN or an infinity: an output computed from host
    // values keeps its last value, and a knob stepping a broken variable steps from its last finite one.
    for (const std::string& name : nonFiniteWritten) {
        ADD_FAILURE() << name << " was written as a value that is not a finite number";
    }
    EXPECT_GT(servoWrites, 0) << "the autopilot never flew: its servo outputs went unchecked";
    std::printf("soak: %d frames, %d servo writes, %d state files saved\n", frames, servoWrites,
                gRenames - renamesAtStart);
    for (const int id : nonFiniteServos) {
        ADD_FAILURE() << panels.name(id) << " was written as a value that is not a finite number";
    }
    // Bounded memory: what the run took it gave back, and the process did not grow
    // (under the address sanitizer freed memory waits in its quarantine, so only the first is asked).
    EXPECT_LE(testing_support::allocationCount() - allocationsAtStart,
              testing_support::releaseCount() - releasesAtStart + 16)
        << "memory taken and not given back";
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(residentKiB() - residentAtStart, 16 * 1024) << "resident memory grew";
#else
    static_cast<void>(residentAtStart);
#endif
}

} // namespace
