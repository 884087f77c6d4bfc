// The clock seen from outside the built module, as an independent host sees it: SELECT, CONTROL,
// OAT/VOLTS and the light knobs worked through their named variables, judged by the sounds the module
// plays and the pixels of the avionics and lightmap surfaces.
#include "tests/support/FakeHost.h"
#include "tests/support/HostedModule.h"
#include "tests/support/MarkedSurface.h"
#include "tests/support/SurfaceRegion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_host::FakeHost;
using testing_host::HostedModule;
using testing_host::MarkedSurface;
using testing_host::MARKER;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr uint32_t TEXT = 0xFF111111u;

// Parts of the clock's display on the surface (its origin is 726, 1).
using testing_host::Region;
constexpr Region CLOCK{726, 1, 1006, 186};
constexpr Region UPPER_LINE{786, 16, 967, 86};
constexpr Region LOWER_LINE{786, 97, 1002, 166};
constexpr Region LABELS[4] = {
    {741, 101, 772, 123}, {776, 101, 807, 123}, {741, 141, 772, 163}, {776, 141, 807, 163}};
constexpr Region ARROWS[4] = {
    {750, 127, 759, 131}, {785, 127, 794, 131}, {750, 167, 759, 171}, {785, 167, 794, 171}};
constexpr int BLANK_X = 738;
constexpr int BLANK_Y = 13;

int count(const MarkedSurface& surface, const Region& r, uint32_t colour) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            n += surface.at(x, y) == colour ? 1 : 0;
        }
    }
    return n;
}

class ClockThroughTheModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home = fs::temp_directory_path() / ("clock-module-" + std::to_string(::getpid()));
        fs::create_directories(home / "Documents");
        ::setenv("HOME", home.c_str(), 1);
        module = new HostedModule(ZARN_MODULE_PATH);
        ASSERT_TRUE(module->loaded()) << module->error();
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    void SetUp() override {
        ASSERT_TRUE(module != nullptr && module->loaded());
        module->attach(host);
        host.writesSurfaces = true; // the surfaces are marked before draws: every repaint draws in full
        // Time runs on across the tests of the process, so no timer sees it go back.
        host.clockMs = clock + 100000;
        host.counter = int64_t{host.clockMs} * 1000;
        host.set("FSXBusVoltage", 0.0);
        HostedModule::service(module->avionics(), host::PANEL_SERVICE_PRE_INSTALL);
        HostedModule::giveSurface(module->avionics(), surface.dc);
        HostedModule::giveSurface(module->lightmap(), lightmap.dc);
        frames(100);
        host.set("FSXBusVoltage", 28.0); // the clock powers on: LT, volts
        frames(100);
        host.soundCalls.clear();
    }
    void TearDown() override {
        HostedModule::service(module->avionics(), host::PANEL_SERVICE_PRE_KILL);
        clock = host.clockMs;
        module->detach();
    }

    // One host frame: update with the input poll, then both draws.
    void frame() {
        host.advanceMs(10);
        module->frameServices();
    }
    void frames(int32_t ms) {
        for (int32_t t = 0; t < ms; t += 10) {
            frame();
        }
    }
    void press(const char* button) {
        host.set(button, 1.0);
        frame();
    }
    void release(const char* button) {
        host.set(button, 0.0);
        frame();
    }
    void shortPress(const char* button) {
        press(button);
        frames(50);
        release(button);
        frames(50);
    }
    // Frames until both surfaces have been repainted by one frame's draws.
    bool repaint() {
        for (int i = 0; i < 4; ++i) {
            surface.mark();
            lightmap.mark();
            frame();
            if (!surface.untouched() && !lightmap.untouched()) {
                return true;
            }
        }
        return false;
    }
    std::vector<FakeHost::SoundCall> takeSounds() {
        auto calls = host.soundCalls;
        host.soundCalls.clear();
        return calls;
    }

    // From LT after power-on, a count-down of 00:10 in ET; the tick at which it was taken.
    int32_t enterTenSecondCountDown() {
        // LT -> FT -> ET with two short SELECT presses.
        shortPress("ClockSelect");
        shortPress("ClockSelect");
        // SELECT held and CONTROL pressed: the entry begins at 00:00. SELECT moves to the tens of
        // seconds, CONTROL makes them 1, two SELECT presses take 00:10.
        press("ClockSelect");
        shortPress("ClockControl");
        release("ClockSelect");
        shortPress("ClockSelect");
        shortPress("ClockSelect");
        shortPress("ClockControl");
        shortPress("ClockSelect");
        const int32_t entered = host.clockMs + 10; // the poll of the next press takes the entry
        shortPress("ClockSelect");
        return entered;
    }

    static inline fs::path home;
    static inline HostedModule* module = nullptr;
    static inline int32_t clock = 0;
    FakeHost host;
    // The module draws into the surfaces it was last given, so they live as long as the module.
    static inline MarkedSurface& surface = *new MarkedSurface;
    static inline MarkedSurface& lightmap = *new MarkedSurface;
};

TEST_F(ClockThroughTheModule, AnElapsedTimeCountDownSoundsTheLoopingAlarmUntilControl) {
    const int32_t entered = enterTenSecondCountDown();

    frames(10800);
    EXPECT_TRUE(takeSounds().empty()) << "00:10 down to 00:00 and nothing sounds";
    frames(400);
    const auto sounds = takeSounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].call, "create");
    EXPECT_EQ(sounds[0].value, 8002);
    EXPECT_EQ(sounds[0].loop, 1);
    EXPECT_EQ(sounds[1].call, "play");
    EXPECT_NEAR(sounds[1].timeMs - entered, 11000, 40);

    frames(3000);
    EXPECT_TRUE(takeSounds().empty()) << "one looping tone";
    press("ClockControl");
    const auto stop = takeSounds();
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].call, "stop");
    EXPECT_EQ(stop[0].value, sounds[1].value);
    release("ClockControl");
    frames(3000);
    EXPECT_TRUE(takeSounds().empty());
}

TEST_F(ClockThroughTheModule, AnInstallBelowEightVoltsStopsTheAlarmAtTheFirstFrameAndRunsNothing) {
    enterTenSecondCountDown();
    frames(11200);
    const auto sounds = takeSounds();
    ASSERT_EQ(sounds.size(), 2u) << "the alarm sounds";
    // Killed and installed again at 5 V: on at install (above 0 V), off at the first frame.
    HostedModule::service(module->avionics(), host::PANEL_SERVICE_PRE_KILL);
    host.set("FSXBusVoltage", 5.0);
    HostedModule::service(module->avionics(), host::PANEL_SERVICE_PRE_INSTALL);
    EXPECT_TRUE(takeSounds().empty()) << "nothing before the first frame";
    frame();
    const auto stop = takeSounds();
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].call, "stop");
    EXPECT_EQ(stop[0].value, sounds[1].value);
    frames(5000);
    EXPECT_TRUE(takeSounds().empty());
    ASSERT_TRUE(repaint());
    EXPECT_TRUE(
        std::all_of(lightmap.pixels.begin(), lightmap.pixels.end(), [](uint32_t p) { return p == 0u; }));
    EXPECT_EQ(count(surface, LOWER_LINE, TEXT), 0) << "not drawn";
}

TEST_F(ClockThroughTheModule, EveryFieldIsDrawnOnBothSurfacesInTheirColours) {
    host.set("GlareshieldLightKnob", 100.0);
    host.set("PanelLightKnob", 16.0);
    press("ClockSelect");
    frames(3100); // held: the display test lights every segment and all four arrows
    ASSERT_TRUE(repaint());
    const uint32_t grey = 0xFFC8C8C8u; // glareshield 100: level 200 in each channel
    for (const Region& r : {UPPER_LINE, LOWER_LINE, LABELS[0], LABELS[1], LABELS[2], LABELS[3]}) {
        EXPECT_GT(count(surface, r, TEXT), 20) << "panel text at " << r.x0 << ", " << r.y0;
        EXPECT_GT(count(lightmap, r, grey), 20) << "lightmap text at " << r.x0 << ", " << r.y0;
    }
    for (const Region& r : ARROWS) {
        EXPECT_GT(count(surface, r, TEXT), 10) << "arrow at " << r.x0;
        EXPECT_GT(count(lightmap, r, grey), 10) << "arrow at " << r.x0;
    }
    EXPECT_EQ(lightmap.at(100, 400), MARKER) << "the lightmap holds only the clock";
    release("ClockSelect");

    // Released: only the LT arrow.
    ASSERT_TRUE(repaint());
    for (int arrow = 0; arrow < 4; ++arrow) {
        EXPECT_EQ(count(surface, ARROWS[arrow], TEXT) > 10, arrow == 1) << "arrow " << arrow;
    }
}

TEST_F(ClockThroughTheModule, KnobReadingsOfAnyKindGiveTheFormulasLight) {
    // The backlight's share of the face at a blank spot grows with the panel knob up to 32 (0.9) and
    // stays at the unlit face for readings that are no number or below 0.
    const struct {
        double panelKnob;
        bool lit;
    } cases[] = {{0.0, false}, {32.0, true},   {NaN, false},  {-INF, false},
                 {INF, false}, {1e300, false}, {-7.0, false}, {5000.0, true}};
    ASSERT_TRUE(repaint());
    host.set("PanelLightKnob", 0.0);
    frame();
    ASSERT_TRUE(repaint());
    const uint32_t unlitFace = surface.at(BLANK_X, BLANK_Y);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panelKnob);
        host.set("PanelLightKnob", c.panelKnob);
        host.set("GlareshieldLightKnob", c.panelKnob);
        frame();
        ASSERT_TRUE(repaint());
        EXPECT_EQ(surface.at(BLANK_X, BLANK_Y) != unlitFace, c.lit);
        EXPECT_EQ(count(surface, CLOCK, MARKER), 0);
        EXPECT_EQ(count(lightmap, CLOCK, MARKER), 0) << "the lightmap face is whole";
    }
}

TEST_F(ClockThroughTheModule, WithTheBusDownTheLightmapIsTransparentAndThePanelShowsTheUnlitFace) {
    host.set("PanelLightKnob", 32.0);
    ASSERT_TRUE(repaint());
    const uint32_t lit = surface.at(BLANK_X, BLANK_Y);
    for (double volts : {8.0, 0.0, NaN, -INF}) {
        SCOPED_TRACE(volts);
        host.set("FSXBusVoltage", volts);
        frame();
        ASSERT_TRUE(repaint());
        EXPECT_TRUE(
            std::all_of(lightmap.pixels.begin(), lightmap.pixels.end(), [](uint32_t p) { return p == 0u; }));
        EXPECT_NE(surface.at(BLANK_X, BLANK_Y), lit) << "no backlight";
        EXPECT_EQ(count(surface, LOWER_LINE, TEXT), 0) << "no live texts";
        host.set("FSXBusVoltage", 28.0);
        frame();
        ASSERT_TRUE(repaint());
        EXPECT_EQ(surface.at(BLANK_X, BLANK_Y), lit);
        EXPECT_GT(count(surface, LOWER_LINE, TEXT), 20);
    }
}

} // namespace
