// The ADF and its bearing pointer seen from outside, as a host sees them: the built module is loaded,
// its gauges are driven through Linkage and ImportTable, the cockpit's knobs and buttons are named
// variables, and what comes back is checked in the client events, the fail flag, the sound calls, the
// pointer variable and the pixels of the avionics surface.
//
// The module keeps its devices from load to unload; each test switches the ADF off and on again, so
// it starts from a fresh power-up in FLT.
#include "host/HostRecords.h"
#include "platform/GaugeHostDC.h"
#include "tests/support/FakeHost.h"
#include "tests/support/HostedModule.h"
#include "tests/support/SurfaceRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_host::HostedModule;

constexpr uint32_t LIT = 0xFFDB1200;
constexpr uint32_t UNLIT = 0xFF160400;
constexpr uint32_t PANEL = 0xFF040000;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The ADF's client events.
constexpr uint32_t SWAP = 66741;
constexpr uint32_t KHZ_100_INC = 65648, KHZ_100_DEC = 65666;
constexpr uint32_t KHZ_10_INC = 65649, KHZ_10_DEC = 65667;
constexpr uint32_t KHZ_1_INC = 65650, KHZ_1_DEC = 65668;
const std::set<uint32_t> ADF_EVENTS = {SWAP,       KHZ_100_INC, KHZ_100_DEC, KHZ_10_INC,
                                       KHZ_10_DEC, KHZ_1_INC,   KHZ_1_DEC};

// A rectangle of the 1024 x 447 surface, right and bottom edges excluded.
using testing_host::Region;
// The ADF sits at (0, 189); where its fields land, found from the module's own drawing.
constexpr Region FREQUENCY{90, 196, 215, 238};
constexpr Region SECOND{290, 196, 425, 238};
constexpr Region ANT{48, 207, 92, 227};
constexpr Region ADF{48, 228, 92, 248};
constexpr Region BFO{218, 207, 262, 227};
constexpr Region FRQ{243, 228, 287, 248};
constexpr Region FLT{430, 207, 470, 227};
constexpr Region ET{436, 228, 470, 248};
// Everything of the ADF, and the rows of the stack above and below it.
constexpr Region WHOLE_ADF{0, 189, 500, 273};
// The autopilot's panel, lit whenever the avionics bus is on (its self test, then its selection).
constexpr Region AUTOPILOT_PANEL{427, 252, 860, 360};

class AdfThroughTheModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module.emplace(ZARN_MODULE_PATH);
        ASSERT_TRUE(module->loaded()) << module->error();
    }

    void SetUp() override {
        ASSERT_TRUE(module.has_value() && module->loaded());
        module->attach(host);
        // Virtual time keeps running across the tests of one process, so that the module's timers
        // never see the clock go back.
        host.clockMs = virtualClock + 100000;
        host.counter = static_cast<int64_t>(host.clockMs) * 1000;
        host.set("AvionicsElecPower", 1.0);
        host.set("FSXBusVoltage", 0.0);
        host.set("AdfOnOffKnob", 1.0);
        host.setSimVar("ADF ACTIVE FREQUENCY", "KHz", 1, 350.0);
        host.setSimVar("ADF STANDBY FREQUENCY", "KHz", 1, 1234.0);
        install();
    }
    void TearDown() override {
        HostedModule::service(module->avionics(), host::PANEL_SERVICE_PRE_KILL);
        virtualClock = host.clockMs;
        module->detach();
    }

    void install() {
        HostedModule::service(module->avionics(), host::PANEL_SERVICE_PRE_INSTALL);
        HostedModule::giveSurface(module->avionics(), surface);
        HostedModule::giveSurface(module->lightmap(), lightSurface);
    }
    // Past the 400 ms power-up, with the logs cleared.
    void powerUp() {
        runFor(500);
        host.transmissions.clear();
        host.soundCalls.clear();
    }

    // One host frame after ms of virtual time: update (with the input poll), then the draws.
    void frame(int32_t ms = 10) {
        host.advanceMs(ms);
        module->frameServices();
    }
    void runFor(int32_t ms, int32_t step = 10) {
        for (int32_t t = 0; t < ms; t += step) {
            frame(step);
        }
    }
    void turn(const std::string& knob, double detents = 1.0) {
        host.set(knob, host.get(knob) + detents);
        frame();
    }
    void press(const std::string& button) {
        host.set(button, 1.0);
        frame();
    }
    void release(const std::string& button) {
        host.set(button, 0.0);
        frame();
    }
    void shortPress(const std::string& button) {
        press(button);
        release(button);
    }
    // FLT/ET toggles FLT and ET; from FRQ it goes to FLT first.
    void toEt() {
        for (int i = 0; i < 2 && !lit(ET); ++i) {
            shortPress("AdfFrqEtButton");
            repaint();
        }
        ASSERT_TRUE(lit(ET));
    }

    std::vector<uint32_t> sentIds() const {
        std::vector<uint32_t> ids;
        for (const auto& t : host.transmissions) {
            if (ADF_EVENTS.count(t.eventId) != 0) {
                ids.push_back(t.eventId);
            }
        }
        return ids;
    }

    // Three frames give at least one periodic repaint, so the surface shows the state.
    void repaint() {
        for (int i = 0; i < 3; ++i) {
            frame(1);
        }
        dump();
    }
    uint32_t pixel(int x, int y) const {
        return pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
    }
    int count(const Region& r, uint32_t argb) const { return testing_host::countPixels(pixels, r, argb); }
    bool lit(const Region& r) const { return count(r, LIT) > 0; }
    // Pixels in the lit colour anywhere outside `r` and outside the autopilot's panel.
    int litOutside(const Region& r) const {
        auto within = [](const Region& area, int x, int y) {
            return x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1;
        };
        int n = 0;
        for (int y = 0; y < 447; ++y) {
            for (int x = 0; x < 1024; ++x) {
                const bool inside = within(r, x, y) || within(AUTOPILOT_PANEL, x, y);
                n += !inside && pixel(x, y) == LIT ? 1 : 0;
            }
        }
        return n;
    }

    // With ADF_PICTURES set to a folder, each repainted picture is also written there as a PPM.
    void dump() {
        const char* folder = std::getenv("ADF_PICTURES");
        if (folder == nullptr) {
            return;
        }
        const std::string path = std::string(folder) + "/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                 std::to_string(++pictures) + ".ppm";
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fprintf(file, "P6\n1024 447\n255\n");
            for (uint32_t p : pixels) {
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                              static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, file);
            }
            std::fclose(file);
        }
    }

    // Loaded once for the program, in static storage: the module stays loaded to the end, as the
    // drawing libraries it brought in must.
    static inline std::optional<HostedModule> module;
    static inline int32_t virtualClock = 0;
    testing_host::FakeHost host;
    int pictures = 0;
    // The module keeps drawing into the last surface it was given, so the surfaces outlive each test.
    static inline std::vector<uint32_t>& pixels = *new std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    static inline std::vector<uint32_t>& lightPixels = *new std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    static inline platform::GaugeHostDC& surface =
        *new platform::GaugeHostDC{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels.data()};
    static inline platform::GaugeHostDC& lightSurface =
        *new platform::GaugeHostDC{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, lightPixels.data()};
};

// ---------------------------------------------------------------- power-up and display

TEST_F(AdfThroughTheModule, PowerUpLightsFltAndTheAdfSelector400msAfterInstall) {
    const int32_t installed = host.clockMs;
    EXPECT_EQ(host.get("AdfFailFlag"), 1.0);
    EXPECT_EQ(host.get("AdfAdfButton"), 1.0) << "the selector starts on ADF";
    while (host.clockMs + 10 <= installed + 390) {
        frame();
    }
    repaint();
    EXPECT_EQ(count(WHOLE_ADF, LIT), 0) << "dark during the power-up";
    frame(installed + 400 - host.clockMs);
    EXPECT_EQ(host.get("AdfFailFlag"), 1.0) << "400 ms are not yet past";
    frame(1);
    EXPECT_EQ(host.get("AdfFailFlag"), 0.0);
    repaint();
    EXPECT_TRUE(lit(FREQUENCY));
    EXPECT_TRUE(lit(SECOND)) << "the flight time";
    EXPECT_TRUE(lit(FLT));
    EXPECT_TRUE(lit(ADF));
    for (const Region& dark : {ANT, BFO, FRQ, ET}) {
        EXPECT_FALSE(lit(dark)) << dark.x0 << "," << dark.y0;
    }
}

TEST_F(AdfThroughTheModule, SwitchedOffOnlyItsUnlitSegmentsShow) {
    powerUp();
    host.set("AdfOnOffKnob", 0.0);
    frame();
    repaint();
    EXPECT_EQ(host.get("AdfFailFlag"), 1.0);
    EXPECT_EQ(count(WHOLE_ADF, LIT), 0);
    for (const Region& field : {FREQUENCY, SECOND, ANT, ADF, BFO, FRQ, FLT, ET}) {
        EXPECT_GT(count(field, UNLIT), 20) << field.x0 << "," << field.y0;
    }
    host.set("AdfOnOffKnob", 1.0);
    frame();
    runFor(410);
    repaint();
    EXPECT_EQ(host.get("AdfFailFlag"), 0.0);
    EXPECT_TRUE(lit(FLT));
}

TEST_F(AdfThroughTheModule, TheWindowsModesAndAnnunciatorsLightAsTheControlsSay) {
    powerUp();
    struct Step {
        const char* control;
        double value;
        std::vector<Region> lit;
        std::vector<Region> dark;
    };
    const Step steps[] = {
        {"AdfFrqButton", 1.0, {FLT, ADF}, {FRQ}}, // FRQ acts on release
        {"AdfFrqButton", 0.0, {FRQ, ADF, SECOND}, {FLT, ET}},
        {"AdfFrqEtButton", 1.0, {FLT}, {FRQ, ET}},
        {"AdfFrqEtButton", 0.0, {FLT}, {FRQ, ET}},
        {"AdfFrqEtButton", 1.0, {ET}, {FLT}},
        {"AdfFrqEtButton", 0.0, {ET}, {FLT}},
        {"AdfBfoButton", 1.0, {BFO}, {}},
        {"AdfAdfButton", 0.0, {ANT}, {ADF}},
        {"AdfBfoButton", 0.0, {ANT}, {BFO, ADF}},
        {"AdfAdfButton", 1.0, {ADF}, {ANT}},
    };
    for (const Step& step : steps) {
        host.set(step.control, step.value);
        frame();
        repaint();
        for (const Region& r : step.lit) {
            EXPECT_TRUE(lit(r)) << step.control << " " << step.value << " at " << r.x0 << "," << r.y0;
        }
        for (const Region& r : step.dark) {
            EXPECT_FALSE(lit(r)) << step.control << " " << step.value << " at " << r.x0 << "," << r.y0;
        }
    }
}

// The ADF's face has six-segment 6 and 9: the 6 has its top bar, the 9 its bottom bar, like the 8.
TEST_F(AdfThroughTheModule, SixAndNineHaveSixSegments) {
    powerUp();
    constexpr Region TOP_BARS{125, 203, 215, 206};
    constexpr Region BOTTOM_BARS{125, 230, 215, 233};
    auto bars = [&](double khz) {
        host.setSimVar("ADF ACTIVE FREQUENCY", "KHz", 1, khz);
        repaint();
        return std::pair<int, int>{count(TOP_BARS, LIT), count(BOTTOM_BARS, LIT)};
    };
    const auto eights = bars(1888);
    const auto sixes = bars(1666);
    const auto nines = bars(1999);
    const auto ones = bars(1111);
    ASSERT_GT(eights.first, 60);
    ASSERT_GT(eights.second, 60);
    EXPECT_LE(ones.first, 5) << "the strips catch the bars only";
    EXPECT_LE(ones.second, 5);
    EXPECT_GE(sixes.first * 10, eights.first * 8);
    EXPECT_GE(nines.second * 10, eights.second * 8);
}

// ---------------------------------------------------------------- tuning

struct TuneCase {
    const char* name;
    bool frq;
    const char* knob;
    double detents;
    bool pulled;
    std::vector<uint32_t> events;
};

class AdfTuningThroughTheModule : public AdfThroughTheModule,
                                  public ::testing::WithParamInterface<TuneCase> {};

TEST_P(AdfTuningThroughTheModule, KnobsSendTheirStepsSwappedAroundOutsideFrq) {
    const TuneCase& c = GetParam();
    powerUp();
    if (c.frq) {
        shortPress("AdfFrqButton");
    }
    host.set("AdfFreqInnerKnobPull", c.pulled ? 1.0 : 0.0);
    frame();
    host.transmissions.clear();
    turn(c.knob, c.detents);
    EXPECT_EQ(sentIds(), c.events);
    for (const auto& t : host.transmissions) {
        EXPECT_EQ(t.object, 0u);
        EXPECT_EQ(t.data, 0u);
        EXPECT_EQ(t.group, 0u);
        EXPECT_EQ(t.flags, 0u);
    }
    host.set("AdfFreqInnerKnobPull", 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Knobs, AdfTuningThroughTheModule,
    ::testing::Values(
        TuneCase{"FrqInnerUp", true, "AdfFreqInnerKnob", 1, false, {KHZ_1_INC}},
        TuneCase{"FrqInnerPulledDown", true, "AdfFreqInnerKnob", -1, true, {KHZ_10_DEC}},
        TuneCase{"FrqOuterUp", true, "AdfFreqOuterKnob", 1, false, {KHZ_100_INC}},
        TuneCase{"FltInnerUp", false, "AdfFreqInnerKnob", 1, false, {SWAP, KHZ_1_INC, SWAP}},
        TuneCase{"FltInnerPulledUp", false, "AdfFreqInnerKnob", 1, true, {SWAP, KHZ_10_INC, SWAP}},
        TuneCase{"FltOuterDown", false, "AdfFreqOuterKnob", -1, false, {SWAP, KHZ_100_DEC, SWAP}},
        TuneCase{"FltInnerDown", false, "AdfFreqInnerKnob", -1, false, {SWAP, KHZ_1_DEC, SWAP}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdfThroughTheModule, FrqSwapsOnEachReleaseInFrq) {
    powerUp();
    shortPress("AdfFrqButton");
    EXPECT_TRUE(sentIds().empty()) << "the first press only selects FRQ";
    shortPress("AdfFrqButton");
    shortPress("AdfFrqButton");
    EXPECT_EQ(sentIds(), (std::vector<uint32_t>{SWAP, SWAP}));
}

// ---------------------------------------------------------------- ET count-down and alarm

TEST_F(AdfThroughTheModule, CountdownAlarmSoundsForFifteenSecondsWhileTheTimeBlinks) {
    powerUp();
    toEt();
    press("AdfFrqRstButton");
    runFor(2100);
    release("AdfFrqRstButton");
    EXPECT_TRUE(sentIds().empty());
    // The ET label blinks while the time is set.
    std::set<bool> labelPhases;
    for (int i = 0; i < 12; ++i) {
        runFor(100);
        repaint();
        labelPhases.insert(lit(ET));
    }
    EXPECT_EQ(labelPhases.size(), 2u) << "the ET label blinks while setting";
    turn("AdfFreqInnerKnob", -1);
    turn("AdfFreqInnerKnob", -1);
    turn("AdfFreqInnerKnob", -1);
    turn("AdfFreqInnerKnob", -1);
    host.set("AdfFreqInnerKnobPull", 1.0);
    turn("AdfFreqInnerKnob", 1);
    host.set("AdfFreqInnerKnobPull", 0.0);
    EXPECT_TRUE(sentIds().empty()) << "setting tunes nothing";
    host.soundCalls.clear();

    press("AdfFrqRstButton"); // the count-down starts from 0:10
    const int32_t started = host.clockMs;
    release("AdfFrqRstButton");
    while (host.soundCalls.empty() && host.clockMs - started < 20000) {
        frame();
    }
    ASSERT_EQ(host.soundCalls.size(), 2u);
    EXPECT_EQ(host.soundCalls[0].call, "create");
    EXPECT_EQ(host.soundCalls[0].value, 8002);
    EXPECT_NE(host.soundCalls[0].loop, 0) << "looped";
    EXPECT_EQ(host.soundCalls[1].call, "play");
    const int32_t handle = host.soundCalls[1].value;
    EXPECT_GT(host.soundCalls[1].timeMs - started, 11000) << "ten seconds down, then the eleventh";
    EXPECT_LE(host.soundCalls[1].timeMs - started, 11020);

    std::set<bool> windowPhases;
    while (host.soundCalls.size() == 2u && host.clockMs - started < 40000) {
        frame();
        if ((host.clockMs / 10) % 10 == 0) {
            repaint();
            windowPhases.insert(lit(SECOND));
            EXPECT_TRUE(lit(ET));
        }
    }
    ASSERT_EQ(host.soundCalls.size(), 3u);
    EXPECT_EQ(host.soundCalls[2].call, "stop");
    EXPECT_EQ(host.soundCalls[2].value, handle);
    EXPECT_EQ(host.soundCalls[2].timeMs - host.soundCalls[1].timeMs, 15000);
    EXPECT_EQ(windowPhases.size(), 2u) << "the time blinks while the alarm sounds";
    for (int i = 0; i < 10; ++i) {
        runFor(100);
        repaint();
        EXPECT_TRUE(lit(SECOND)) << "steady once the alarm is over";
    }
}

TEST_F(AdfThroughTheModule, TheAvionicsBusGoingOffStopsTheAlarm) {
    powerUp();
    toEt();
    press("AdfFrqRstButton");
    runFor(2100);
    release("AdfFrqRstButton");
    for (int i = 0; i < 4; ++i) {
        turn("AdfFreqInnerKnob", -1);
    }
    press("AdfFrqRstButton"); // a count-down from 0: the alarm at the first second
    release("AdfFrqRstButton");
    host.soundCalls.clear();
    runFor(1100);
    ASSERT_EQ(host.soundCalls.size(), 2u);
    host.set("AvionicsElecPower", 0.0);
    frame();
    ASSERT_EQ(host.soundCalls.size(), 3u);
    EXPECT_EQ(host.soundCalls[2].call, "stop");
    EXPECT_EQ(host.soundCalls[2].value, host.soundCalls[1].value);
    EXPECT_EQ(host.get("AdfFailFlag"), 1.0);
}

// ---------------------------------------------------------------- values no receiver gives

TEST_F(AdfThroughTheModule, HostValuesThatAreNotNumbersStayInsideTheAdfAndThePointerOnItsDial) {
    powerUp();
    shortPress("AdfFrqButton"); // FRQ: both frequencies shown
    for (double odd : {NaN, Inf, -Inf, 1e300, -1e300, 1e12}) {
        host.setSimVar("ADF ACTIVE FREQUENCY", "KHz", 1, odd);
        host.setSimVar("ADF STANDBY FREQUENCY", "KHz", 1, odd);
        host.setSimVar("ADF SIGNAL", "number", 1, odd);
        host.setSimVar("ADF RADIAL", "degrees", 1, odd);
        runFor(200);
        repaint();
        EXPECT_TRUE(lit(FREQUENCY)) << odd;
        EXPECT_EQ(litOutside(WHOLE_ADF), 0) << odd;
        const double pointer = host.get("AdfCdiNeedle");
        EXPECT_TRUE(pointer >= 0.0 && pointer <= 100.0) << odd << " gave " << pointer;
    }
    // A strong signal with a bearing that is not a number parks the pointer too.
    host.setSimVar("ADF SIGNAL", "number", 1, 400.0);
    host.setSimVar("ADF RADIAL", "degrees", 1, NaN);
    runFor(10000);
    EXPECT_EQ(host.get("AdfCdiNeedle"), 75.0);
    host.setSimVar("ADF RADIAL", "degrees", 1, 90.0);
    runFor(10000);
    EXPECT_NEAR(host.get("AdfCdiNeedle"), 90 * 0.2778 + 50, 1e-9);
}

} // namespace
