// The DME seen from outside, as a host sees it: the built module is loaded, its gauges are driven
// through Linkage and ImportTable, the function switch, knobs and power switch are named variables,
// the stations come in a SimConnect VOR list, and what comes back is checked in the pixels of the
// DME's windows and labels and in the bytes of its frequency file, which it writes as the module
// unloads. Every test loads a fresh copy of the module, so each starts from the file it seeds.
#include "host/HostRecords.h"
#include "platform/GaugeHostDC.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/FakeHost.h"
#include "tests/support/HostedModule.h"
#include "tests/support/SurfaceRegion.h"
#include "tests/support/TestHome.h"
#include "tests/support/VorListMessage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_host::HostedModule;

constexpr uint32_t LIT = 0xFFDB1200;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double RADIANS_PER_DEGREE = 0.017453292519444445;
constexpr double EARTH_RADIUS_NM = 3440.07;
constexpr double AIRCRAFT_LATITUDE = 47.0;
constexpr double AIRCRAFT_LONGITUDE = 11.0;

enum Function { Rmt = 0, Freq = 1, GsT = 2 };

using testing_host::Region;
// The DME sits at (500, 189); where its fields land, found from the module's own drawing.
constexpr Region DISTANCE{540, 193, 625, 240};
constexpr Region SECOND{645, 193, 748, 240};
constexpr Region THIRD{750, 193, 812, 240};
constexpr Region NM_LABEL{540, 244, 575, 263};
constexpr Region RMT_LABEL{598, 244, 642, 263};
constexpr Region KT_LABEL{657, 244, 685, 263};
constexpr Region MHZ_LABEL{698, 244, 744, 263};
constexpr Region MIN_LABEL{752, 244, 793, 263};
constexpr Region WHOLE_DME{500, 189, 830, 273};
// Right of and below the DME: nothing of it may land there, whatever its texts.
constexpr Region BESIDE_DME{830, 189, 1024, 252};

double northOfAircraft(double nm) { return AIRCRAFT_LATITUDE + nm / EARTH_RADIUS_NM / RADIANS_PER_DEGREE; }

// 113.85: a VOR-DME 30.05 nm north of the aircraft; 108.20: two, 40 and 12.35 nm; 110.30: an ILS DME
// 30 nm away, beyond its 25 nm.
const std::vector<testing_host::VorEntry> STATIONS = {
    {"OWN", 113850000, northOfAircraft(30.05), AIRCRAFT_LONGITUDE, 0.0, 1 | 8},
    {"FAR", 108200000, northOfAircraft(40.0), AIRCRAFT_LONGITUDE, 0.0, 1 | 8},
    {"NEAR", 108200000, northOfAircraft(-12.35), AIRCRAFT_LONGITUDE, 0.0, 1 | 8},
    {"ILS", 110300000, northOfAircraft(30.0), AIRCRAFT_LONGITUDE, 0.0, 2 | 8},
};

std::string record(int32_t mhz, int32_t hundredths) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &mhz, 4);
    std::memcpy(bytes.data() + 4, &hundredths, 4);
    return bytes;
}

class DmeThroughTheModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home = std::filesystem::temp_directory_path() / ("dme-module-" + std::to_string(::getpid()));
        std::filesystem::remove_all(home);
        ::setenv("HOME", home.c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(home); }

    void SetUp() override {
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(folder());
        host.clockMs = 100000;
        host.counter = static_cast<int64_t>(host.clockMs) * 1000;
        host.set("AvionicsElecPower", 1.0);
        host.set("FSXBusVoltage", 0.0);
        host.set("kn62OnOff", 1.0);
        host.set("kn62Function", Freq);
        host.setSimVar("PLANE LATITUDE", "radians", 0, AIRCRAFT_LATITUDE * RADIANS_PER_DEGREE);
        host.setSimVar("PLANE LONGITUDE", "radians", 0, AIRCRAFT_LONGITUDE * RADIANS_PER_DEGREE);
        host.setSimVar("PLANE ALT ABOVE GROUND", "nmile", 0, 1.0);
        host.setSimVar("PLANE ALTITUDE", "nmile", 0, 0.0);
        host.setSimVar("NAV ACTIVE FREQUENCY", "Hz", 1, 110500000.0);
    }
    void TearDown() override { unload(); }

    // Loads a fresh module and installs it; the DME reads its file and, switched on with the bus
    // already on, lights 900 ms later.
    void load() {
        module = std::make_unique<HostedModule>(ZARN_MODULE_PATH);
        ASSERT_TRUE(module->loaded()) << module->error();
        module->attach(host);
        module->init();
        for (host::GAUGEHDR* gauge : {module->avionics(), module->lightmap()}) {
            HostedModule::service(gauge, host::PANEL_SERVICE_PRE_INSTALL);
            gauge->installRoutine(nullptr);
            HostedModule::giveSurface(gauge, gauge == module->avionics() ? surface : lightSurface);
        }
        frame();
        host.deliverMessage(testing_host::vorListMessage(STATIONS));
    }
    void loadLit() {
        load();
        runFor(1000);
    }
    // Pre-kill, the kill routines and the module's deinit, then the unload, at which the DME writes
    // its file.
    void unload() {
        if (!module) {
            return;
        }
        module->killGaugesAndDeinit();
        module->detach();
        EXPECT_EQ(module->unload(), 0);
        module.reset();
    }

    void frame(int32_t ms = 10) {
        host.advanceMs(ms);
        module->frameServices();
    }
    void runFor(int32_t ms, int32_t step = 10) {
        for (int32_t t = 0; t < ms; t += step) {
            frame(step);
        }
    }
    void repaint() {
        for (int i = 0; i < 3; ++i) {
            frame(1);
        }
    }
    void set(const char* name, double value) {
        host.set(name, value);
        frame();
    }
    void turn(const char* knob, int detents) {
        for (int i = 0; i < (detents < 0 ? -detents : detents); ++i) {
            set(knob, host.get(knob) + (detents < 0 ? -1.0 : 1.0));
        }
    }

    static std::filesystem::path folder() { return home / "Documents" / "Brelk" / "FSX" / "Zarnwing"; }
    static std::filesystem::path file() { return folder() / "dme"; }
    static std::string fileBytes() {
        std::ifstream in(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeFile(const std::string& bytes) {
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    uint32_t pixel(int x, int y) const {
        return pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
    }
    int litCount(const Region& r) const {
        int n = 0;
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                n += pixel(x, y) == LIT ? 1 : 0;
            }
        }
        return n;
    }
    bool lit(const Region& r) const { return litCount(r) > 0; }
    std::vector<uint32_t> copyOf(const Region& r) const {
        std::vector<uint32_t> copy;
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                copy.push_back(pixel(x, y));
            }
        }
        return copy;
    }
    // The pixels of the three windows as the host's NAV 1 DME draws `nm` and `knots` in RMT: the
    // reference for what the DME's own computation must draw.
    struct Windows {
        std::vector<uint32_t> distance, second, third;
    };
    Windows windows() const { return {copyOf(DISTANCE), copyOf(SECOND), copyOf(THIRD)}; }
    Windows rmtShowing(double nm, double knots) {
        const double oldFunction = host.get("kn62Function");
        host.setSimVar("NAV DME", "nmiles", 1, nm);
        host.setSimVar("NAV DMESPEED", "knots", 1, knots);
        set("kn62Function", Rmt);
        repaint();
        Windows shown = windows();
        set("kn62Function", oldFunction);
        return shown;
    }

    static inline std::filesystem::path home;
    std::unique_ptr<HostedModule> module;
    testing_host::FakeHost host;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    std::vector<uint32_t> lightPixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    platform::GaugeHostDC surface{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels.data()};
    platform::GaugeHostDC lightSurface{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4,
                                       lightPixels.data()};
};

TEST_F(DmeThroughTheModule, EachFunctionLightsItsLabels) {
    struct Case {
        Function function;
        bool rmt, kt, mhz, min;
    };
    const Case cases[] = {
        {Rmt, true, true, false, true},
        {Freq, false, false, true, false},
        {GsT, false, true, false, true},
    };
    writeFile(record(113, 85));
    loadLit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        set("kn62Function", c.function);
        repaint();
        EXPECT_TRUE(lit(NM_LABEL));
        EXPECT_EQ(lit(RMT_LABEL), c.rmt);
        EXPECT_EQ(lit(KT_LABEL), c.kt);
        EXPECT_EQ(lit(MHZ_LABEL), c.mhz);
        EXPECT_EQ(lit(MIN_LABEL), c.min);
        EXPECT_TRUE(lit(DISTANCE));
    }
}

TEST_F(DmeThroughTheModule, TheOwnSearchDrawsWhatTheHostsDmeWouldForTheSameStation) {
    writeFile(record(113, 85));
    loadLit();
    // 30.05 nm shows 30.0 with the point; 120 kt closing, 30 / 120 x 60 = 15 minutes.
    const Windows distanceOnly = rmtShowing(30.05, 0.0);
    set("kn62Function", GsT);
    repaint();
    const Windows dashes = windows();
    EXPECT_NE(dashes.distance, distanceOnly.distance) << "nothing before the first search";
    runFor(2010);
    repaint();
    EXPECT_EQ(copyOf(DISTANCE), distanceOnly.distance);
    EXPECT_EQ(copyOf(SECOND), distanceOnly.second) << "no speed from one distance: ---";
    EXPECT_EQ(copyOf(THIRD), distanceOnly.third);

    // 0.06725 nm nearer by the next search, 2.003 to 2.01 s later: 120 kt, 29.98 nm, 14 minutes.
    host.setSimVar("PLANE LATITUDE", "radians", 0, northOfAircraft(0.06725) * RADIANS_PER_DEGREE);
    runFor(2010);
    repaint();
    const Windows moving = windows();
    EXPECT_EQ(moving.distance, rmtShowing(29.98, 120.5).distance);
    EXPECT_EQ(moving.second, rmtShowing(29.98, 120.5).second);
    EXPECT_EQ(moving.third, rmtShowing(29.98, 125.0).third) << "29.98 / 120 x 60 = 14.99: 14";
}

TEST_F(DmeThroughTheModule, TheNearerOfTwoStationsWinsAndAnIlsDmeOutOfRangeIsNotReceived) {
    writeFile(record(108, 20));
    host.set("Kn62InnerKnobPull", 1.0); // pulled: the file's .20 stays
    loadLit();
    runFor(2100);
    repaint();
    EXPECT_EQ(copyOf(DISTANCE), rmtShowing(12.35, 0.0).distance) << "12.3, not 40.0";

    // 108.20 to 110.30: the outer knob twice, the inner knob once.
    turn("Kn62OuterKnob", 2);
    turn("Kn62InnerKnob", 1);
    runFor(4100);
    repaint();
    EXPECT_EQ(copyOf(DISTANCE), rmtShowing(0.0, 0.0).distance) << "---";
}

TEST_F(DmeThroughTheModule, ThePowerSwitchDarkensAtOnceAndLightsAfter900Ms) {
    writeFile(record(113, 85));
    load();
    runFor(850);
    repaint();
    EXPECT_FALSE(lit(WHOLE_DME)) << "dark for 900 ms after install";
    runFor(100);
    repaint();
    EXPECT_TRUE(lit(NM_LABEL));

    set("kn62OnOff", 0.0);
    repaint();
    EXPECT_FALSE(lit(WHOLE_DME));
    set("kn62OnOff", 1.0);
    runFor(800);
    repaint();
    EXPECT_FALSE(lit(WHOLE_DME));
    runFor(150);
    repaint();
    EXPECT_TRUE(lit(NM_LABEL));

    // The avionics bus off and on again: dark, then the 900 ms once more.
    set("AvionicsElecPower", 0.0);
    repaint();
    EXPECT_FALSE(lit(WHOLE_DME));
    set("AvionicsElecPower", 1.0);
    runFor(800);
    repaint();
    EXPECT_FALSE(lit(WHOLE_DME));
    runFor(150);
    repaint();
    EXPECT_TRUE(lit(NM_LABEL));
}

TEST_F(DmeThroughTheModule, TheFrequencyIsWrittenAsEightBytesWhenTheModuleUnloads) {
    writeFile(record(113, 85));
    loadLit();
    turn("Kn62OuterKnob", 2);
    turn("Kn62InnerKnob", -1);
    set("Kn62InnerKnobPull", 1.0);
    EXPECT_EQ(fileBytes(), record(113, 85)) << "nothing is written before the unload";
    unload();
    EXPECT_EQ(fileBytes(), std::string("\x73\x00\x00\x00\x46\x00\x00\x00", 8)); // 115.70
    EXPECT_TRUE(TestHome::temporariesIn(folder()).empty());
}

TEST_F(DmeThroughTheModule, BadFilesGiveTheDefaultsAndAreReplacedByThemAtUnload) {
    struct Case {
        const char* what;
        std::optional<std::string> bytes; // none: no file
    };
    const Case cases[] = {
        {"no file", std::nullopt},
        {"5 bytes", record(113, 80).substr(0, 5)},
        {"empty", std::string()},
        {"MHz out of the band", record(200, 0)},
        {"hundredths off the steps", record(113, 7)},
        {"huge values", record(2147483647, -2147483647 - 1)},
        {"text", std::string("113.85\r\n")},
    };
    // The reference: a good file of 108.05.
    writeFile(record(108, 5));
    loadLit();
    repaint();
    const std::vector<uint32_t> second = copyOf(SECOND);
    const std::vector<uint32_t> third = copyOf(THIRD);
    unload();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file());
        if (c.bytes) {
            writeFile(*c.bytes);
        }
        loadLit();
        repaint();
        EXPECT_EQ(copyOf(SECOND), second) << "108.";
        EXPECT_EQ(copyOf(THIRD), third) << "05: the knob is pushed in";
        EXPECT_FALSE(lit(BESIDE_DME));
        unload();
        EXPECT_EQ(fileBytes(), record(108, 5));
    }

    // A file of 12 bytes is read for its first 8.
    writeFile(record(108, 5) + "\x01\x02\x03\x04");
    loadLit();
    repaint();
    EXPECT_EQ(copyOf(SECOND), second);
    EXPECT_EQ(copyOf(THIRD), third);
}

TEST_F(DmeThroughTheModule, AFailedSaveKeepsTheOldFileAndAMissingFolderStaysMissing) {
    writeFile(record(113, 85));
    loadLit();
    turn("Kn62OuterKnob", 1);
    {
        const FailingWrites failingWrites; // the new record cannot be written
        unload();
    }
    EXPECT_EQ(fileBytes(), record(113, 85));
    EXPECT_TRUE(TestHome::temporariesIn(folder()).empty());

    std::filesystem::remove_all(home / "Documents");
    loadLit();
    repaint();
    EXPECT_TRUE(lit(SECOND));
    unload();
    EXPECT_FALSE(std::filesystem::exists(home / "Documents"));
}

// Values the rules turn into cut texts (a distance that is not a number shows " -214") are drawn as
// such; what matters here is that the DME keeps running and comes back as soon as the host does.
TEST_F(DmeThroughTheModule, HostValuesThatAreNotNumbersLeaveNothingBehind) {
    writeFile(record(113, 85));
    host.setSimVar("NAV DME", "nmiles", 1, 5.0);
    host.setSimVar("NAV DMESPEED", "knots", 1, 100.0);
    loadLit();
    Windows reference[3];
    for (Function function : {Rmt, Freq, GsT}) {
        set("kn62Function", function);
        runFor(4100, 50);
        repaint();
        reference[function] = windows();
    }
    struct Case {
        const char* what;
        const char* simvar;
        const char* unit;
        int index;
        double value;
        Function function;
    };
    const Case cases[] = {
        {"NAV DME not a number", "NAV DME", "nmiles", 1, NaN, Rmt},
        {"NAV DME infinite", "NAV DME", "nmiles", 1, Inf, Rmt},
        {"NAV DME huge", "NAV DME", "nmiles", 1, 1e300, Rmt},
        {"NAV DME hugely negative", "NAV DME", "nmiles", 1, -1e300, Rmt},
        {"NAV DMESPEED not a number", "NAV DMESPEED", "knots", 1, NaN, Rmt},
        {"NAV DMESPEED huge", "NAV DMESPEED", "knots", 1, 1e300, Rmt},
        {"latitude not a number", "PLANE LATITUDE", "radians", 0, NaN, GsT},
        {"longitude infinite", "PLANE LONGITUDE", "radians", 0, -Inf, GsT},
        {"height above ground not a number", "PLANE ALT ABOVE GROUND", "nmile", 0, NaN, GsT},
        {"altitude infinite", "PLANE ALTITUDE", "nmile", 0, Inf, GsT},
        {"altitude not a number", "PLANE ALTITUDE", "nmile", 0, NaN, Freq},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set("kn62Function", c.function);
        const double good = host.simVar(c.simvar, c.unit, c.index);
        host.setSimVar(c.simvar, c.unit, c.index, c.value);
        runFor(4100, 50);
        repaint();
        EXPECT_TRUE(lit(NM_LABEL));
        host.setSimVar(c.simvar, c.unit, c.index, good);
        runFor(4100, 50);
        repaint();
        const Windows shown = windows();
        EXPECT_EQ(shown.distance, reference[c.function].distance);
        EXPECT_EQ(shown.second, reference[c.function].second);
        EXPECT_EQ(shown.third, reference[c.function].third);
    }
    // A NAV frequency that is not a number tunes the computer to nothing while in RMT; GS/T tunes it
    // to the own frequency again.
    host.setSimVar("NAV ACTIVE FREQUENCY", "Hz", 1, NaN);
    set("kn62Function", Rmt);
    runFor(4100, 50);
    set("kn62Function", GsT);
    runFor(4100, 50);
    repaint();
    EXPECT_EQ(copyOf(DISTANCE), reference[GsT].distance);
}

} // namespace
