/*
 * Drives the avionics gauge through simulated host frames against a fake host and checks which
 * draws repaint, which variables are written and in what order devices register their watches. The
 * fixture binds an import table to the fake host, installs the frame and gives it a pixel buffer
 * as its surface; tests then set host variables and read back pixels, variables or the watch list.
 * A full frame runs update, poll and draw in that order, and several expected frame numbers depend
 * on it. Redraw state, input monitor and event bridge outlive a single test, so the fixture resets
 * or closes them.
 */
#include "avionics/core/Avionics.h"
#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
#include "host/HostServices.h"
#include "host/Panels.h"
#include "platform/GaugeHostDC.h"
#include "tests/resources/ProgramHandle.h"
#include "tests/support/FakeHost.h"
#include "tests/support/StackDevices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using avionics::Avionics;
using avionics::GaugeSurface;

// Written over the whole surface before a draw. It has to differ from PANEL, or a repaint could
// not be told from a skipped draw; its red byte, 0x34, also stays below the level that countRegion
// takes as lit.
constexpr uint32_t UNTOUCHED = 0x12345678;
constexpr uint32_t PANEL = 0xFF040000;

// A cockpit control the test watches itself, so that a change goes through the input monitor's poll
// and its change hook exactly as a device's watch does.
class Knob : public avionics::InputMonitorListener {
public:
    void onInputChanged(int32_t, double, double) override { ++changes; }
    int changes = 0;
};

class FrameTest : public ::testing::Test {
protected:
    // The redraw fields are static and would carry over from the test before, shifting the
    // periodic repaint, so they start at zero here. Both buses start powered; a test that needs
    // them off sets the variables before it calls install().
    void SetUp() override {
        host::resetHostServicesForTesting();
        host.attach(table);
        host::bindImportTable(&table);
        // The surface is painted before each draw to see which draws repaint: a host that writes its
        // surfaces, for which every repaint draws in full.
        host.writesSurfaces = true;
        Avionics::redrawCount = 0;
        Avionics::lightmapRepaint = false;
        Avionics::frameCount = 0;
        host.set("AvionicsElecPower", 1.0);
        host.set("FSXBusVoltage", 12.0);
    }
    // A Knob local to a test body is already destroyed when this runs, while the monitor still
    // holds its pointer. Clearing the watches comes first so that no later poll can reach it.
    void TearDown() override {
        avionics::InputMonitor::instance().clear();
        avionics::SimEventBridge::instance().close();
        host::bindImportTable(nullptr);
    }

    // Clears the monitor first so that a test can install repeatedly without piling up a second
    // set of watches. That drops a Knob's watch too, so a Knob must be watched after this call.
    void install() {
        avionics::InputMonitor::instance().clear();
        frame.install();
        frame.createSurface(GaugeSurface::Avionics, &dc);
    }
    // One host frame: pre-update, the poll, then pre-draw. True when the draw repainted the surface.
    bool runFrame() {
        // Moves the host's clock before the update, so that the update sees a frame of 55 ms.
        host.advanceMs(55);
        frame.update();
        avionics::InputMonitor::instance().poll();
        return drawFrame();
    }
    // Draws without update or poll, so it neither counts a frame nor makes a request: it only uses
    // up requests already pending. The first pixel is enough to detect a repaint, because a
    // repaint begins by laying down the panel colour. After a false result the buffer holds
    // nothing but the fill value.
    bool drawFrame() {
        std::fill(pixels.begin(), pixels.end(), UNTOUCHED);
        frame.drawAvionics();
        return pixels[0] != UNTOUCHED;
    }
    // Numbers the frames from 1 at the call, which matches the periodic count only if no frame has
    // run since that count was zero. Tests that run frames beforehand use their own loop with a
    // later starting number.
    std::vector<int> repaintedFrames(int frames) {
        std::vector<int> repainted;
        for (int i = 1; i <= frames; ++i) {
            if (runFrame()) {
                repainted.push_back(i);
            }
        }
        return repainted;
    }
    // Counts log entries, not changes of value, so writing the same value twice counts as two.
    // Tests clear the log after install when only the writes of later frames matter.
    int writesOf(const std::string& name) const {
        return static_cast<int>(std::count_if(host.moduleWrites.begin(), host.moduleWrites.end(),
                                              [&](const auto& write) { return write.name == name; }));
    }

    // Members are destroyed in reverse order, so the frame goes before the fake host and the table
    // it was used with.
    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    testing_host::FakeHost host;
    Avionics frame{programHandle()};
    // Must be declared before dc, which takes the buffer's address when it is initialised. The
    // vector must not be resized afterwards, or dc would point at freed memory.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(std::size_t{1024} * 447, UNTOUCHED);
    platform::GaugeHostDC dc{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels.data()};
};

TEST_F(FrameTest, WithNothingChangingEveryThirdFrameRepaints) {
    install();
    EXPECT_EQ(repaintedFrames(10), (std::vector<int>{3, 6, 9}));
    // Frames 11 and 12: the second is a multiple of three and repaints, so the buffer holds a
    // drawn picture again when its first pixel is checked.
    runFrame();
    runFrame();
    EXPECT_EQ(pixels[0], PANEL) << "a repaint starts with the panel colour";
}

TEST_F(FrameTest, AKnobStepRepaintsTheNextThreeDraws) {
    install();
    Knob knob;
    avionics::InputMonitor::instance().watch(&knob, "TestKnob", 0, true);
    host.set("TestKnob", 1.0); // in frame 1, two frames before the periodic request
    // The step leaves three draws pending in frame 1. Frames 1 and 2 use two of them, and in frame
    // 3 the periodic request for one draw coincides with the last, so nothing is left for frame 4
    // and the next repaint is frame 6.
    EXPECT_EQ(repaintedFrames(8), (std::vector<int>{1, 2, 3, 6}));
    EXPECT_EQ(knob.changes, 1);
    EXPECT_TRUE(Avionics::lightmapRepaint);
}

TEST_F(FrameTest, ALaterPeriodicRequestCutsAPendingThreeToOne) {
    install();
    Knob knob;
    avionics::InputMonitor::instance().watch(&knob, "TestKnob", 0, true);
    runFrame();
    host.set("TestKnob", 1.0); // in frame 2: frame 3's periodic request comes before the third draw
    std::vector<int> repainted;
    for (int i = 2; i <= 8; ++i) {
        if (runFrame()) {
            repainted.push_back(i);
        }
    }
    // Frame 2 draws the first of three and leaves two. The update of frame 3 then sets the count
    // to one instead of adding to it or keeping the larger number, so frame 3 uses the last and
    // frame 4 stays unpainted.
    EXPECT_EQ(repainted, (std::vector<int>{2, 3, 6}));
}

TEST_F(FrameTest, AKnobStepInThePeriodicFrameStillGivesThree) {
    install();
    Knob knob;
    avionics::InputMonitor::instance().watch(&knob, "TestKnob", 0, true);
    runFrame();
    runFrame();
    host.set("TestKnob", 1.0); // in frame 3: the periodic request comes first, then the poll's three
    std::vector<int> repainted;
    for (int i = 3; i <= 9; ++i) {
        if (runFrame()) {
            repainted.push_back(i);
        }
    }
    // The update of frame 3 asks for one draw, then the poll raises that to three, covering frames
    // 3, 4 and 5. Frame 6 is the next periodic one. With the poll ahead of the update the list
    // would be 3, 6, 9.
    EXPECT_EQ(repainted, (std::vector<int>{3, 4, 5, 6, 9}));
}

TEST_F(FrameTest, InstallDoesNotResetTheRedrawState) {
    Avionics::redrawCount = 2;
    Avionics::frameCount = 1;
    Avionics::lightmapRepaint = true;
    install();
    EXPECT_EQ(Avionics::redrawCount, 2);
    EXPECT_EQ(Avionics::frameCount, 1);
    EXPECT_TRUE(Avionics::lightmapRepaint);
    // No update runs between these draws, so no periodic request can interfere: the preset count
    // of 2 allows two repaints and the third draw is skipped.
    EXPECT_TRUE(drawFrame());
    EXPECT_TRUE(drawFrame());
    EXPECT_FALSE(drawFrame());
}

TEST_F(FrameTest, InstallHooksTheRedrawRequestAndOpensSimConnect) {
    // Emptied first, so that the check below proves this install set the hook and not an earlier
    // test.
    avionics::InputMonitor::instance().changeHook = nullptr;
    install();
    EXPECT_EQ(avionics::InputMonitor::instance().changeHook, &Avionics::requestRedraw);
    EXPECT_TRUE(avionics::SimEventBridge::instance().isOpen());
    EXPECT_EQ(host.mappings.size(), 73u);
    // The power variables are registered first, in this order.
    EXPECT_EQ(host.variableId("AvionicsElecPower"), 0);
    EXPECT_EQ(host.variableId("FSXBusVoltage"), 1);
}

TEST_F(FrameTest, BusThresholdsAtInstallAndEveryFrame) {
    struct Case {
        double avionicsPower;
        double busVoltage;
        bool avionicsAtInstall;
        bool busAtInstall;
        bool avionicsAfterFrame;
        bool busAfterFrame;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Avionics power must exceed 0.5 both at install and in each frame. The bus uses two limits: a
    // voltage above zero is enough at install, but a frame needs more than 8 V. Hence 0.001 V and
    // 5 V are on after install and off after one update. Not-a-number fails a greater-than
    // comparison, so it reads as off; a negated less-or-equal test would turn it on.
    const Case cases[] = {
        {0.5, 8.0, false, true, false, false},  // exactly at the thresholds: off (8 V counts at install)
        {0.51, 8.01, true, true, true, true},   //
        {1.0, 5.0, true, true, true, false},    // 5 V: on at install, off at the first frame
        {0.0, 0.0, false, false, false, false}, // nothing in the aircraft writes them
        {nan, nan, false, false, false, false}, // not a number: off
        {-1.0, 0.001, false, true, false, false},
    };
    for (const Case& c : cases) {
        host.set("AvionicsElecPower", c.avionicsPower);
        host.set("FSXBusVoltage", c.busVoltage);
        // A fresh install for each case makes both flags follow the new values instead of staying
        // as the previous case left them.
        install();
        EXPECT_EQ(frame.avionicsPowered(), c.avionicsAtInstall) << c.avionicsPower;
        EXPECT_EQ(frame.busPowered(), c.busAtInstall) << c.busVoltage;
        frame.update();
        EXPECT_EQ(frame.avionicsPowered(), c.avionicsAfterFrame) << c.avionicsPower;
        EXPECT_EQ(frame.busPowered(), c.busAfterFrame) << c.busVoltage;
    }
}

TEST_F(FrameTest, BusEdgesFollowTheVariablesFrameByFrame) {
    host.set("AvionicsElecPower", 0.0);
    host.set("FSXBusVoltage", 0.0);
    install();
    host.set("AvionicsElecPower", 1.0);
    host.set("FSXBusVoltage", 13.8);
    frame.update();
    EXPECT_TRUE(frame.avionicsPowered());
    EXPECT_TRUE(frame.busPowered());
    // Falls below 0.5 while the bus voltage stays at 13.8, which shows that the two flags are
    // decided independently.
    host.set("AvionicsElecPower", 0.2);
    frame.update();
    EXPECT_FALSE(frame.avionicsPowered());
    EXPECT_TRUE(frame.busPowered());
}

TEST_F(FrameTest, HeadingAndNeedleAreWrittenAtEveryDrawWithBothBusesOff) {
    host.set("AvionicsElecPower", 0.0);
    host.set("FSXBusVoltage", 0.0);
    host.setSimVar("PLANE HEADING DEGREES MAGNETIC", "degrees", 0, 350.0);
    host.set("GyroDriftAngle", 15.0);
    install();
    // Drops the writes made during install, so that the counts below cover the four draws alone.
    host.moduleWrites.clear();
    for (int i = 0; i < 4; ++i) {
        runFrame(); // repaints only at the third
    }
    EXPECT_EQ(writesOf("HsiHeading"), 4);
    EXPECT_EQ(writesOf("AdfCdiNeedle"), 4);
    // 350 degrees of magnetic heading plus 15 of gyro drift is 365, which wraps round to 5.
    EXPECT_DOUBLE_EQ(host.get("HsiHeading"), 5.0);
    // No signal: the pointer heads for 75, the short way down from 0 through 100.
    EXPECT_GT(host.get("AdfCdiNeedle"), 75.0);
    EXPECT_LT(host.get("AdfCdiNeedle"), 100.0);
}

TEST_F(FrameTest, WithoutASurfaceNothingIsDrawnOrWritten) {
    // Calls the frame directly because the fixture's install() would also create the surface.
    frame.install();
    host.moduleWrites.clear();
    frame.update();
    frame.drawAvionics();
    EXPECT_FALSE(frame.hasSurface(GaugeSurface::Avionics));
    EXPECT_EQ(writesOf("HsiHeading"), 0);
    // A null device context is accepted and leaves the gauge without a surface.
    frame.createSurface(GaugeSurface::Avionics, nullptr);
    EXPECT_FALSE(frame.hasSurface(GaugeSurface::Avionics));
}

TEST_F(FrameTest, FrameSecondsComeFromThePerformanceCounter) {
    host.frequency = 1000000;
    install();
    // 55,000 counts at 1,000,000 per second make 0.055 s. The second update finds the counter
    // unmoved and must give exactly zero, which shows that each update measures from the one
    // before.
    host.counter += 55000;
    frame.update();
    EXPECT_DOUBLE_EQ(Avionics::frameSeconds, 0.055);
    frame.update();
    EXPECT_DOUBLE_EQ(Avionics::frameSeconds, 0.0);
}

TEST_F(FrameTest, TheNeedleMovesByTheMeasuredFrameTime) {
    host.setSimVar("ADF SIGNAL", "number", 1, 400.0);
    host.setSimVar("ADF RADIAL", "degrees", 1, 0.0);
    host.set("AdfCdiNeedle", 10.0);
    install();
    host.counter += 1000000; // one second
    // The update measures the elapsed second and the draw moves and writes the needle, so both are
    // needed, in this order. The needle goes from 10 to 17.
    frame.update();
    drawFrame();
    EXPECT_DOUBLE_EQ(host.get("AdfCdiNeedle"), 17.0) << "7 units/s after one second from rest";
}

TEST_F(FrameTest, LightmapDrawClearsItsPendingRepaint) {
    install();
    std::vector<uint32_t> lightPixels(std::size_t{1024} * 447, 0);
    platform::GaugeHostDC light{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, lightPixels.data()};
    // Marks the lightmap for repainting along with the avionics surface. The mark is cleared only
    // by a lightmap draw that has a surface, so a request made before the surface exists is not
    // lost.
    Avionics::requestRedraw();
    frame.drawLightmap(); // no lightmap surface yet: the request stays
    EXPECT_TRUE(Avionics::lightmapRepaint);
    frame.createSurface(GaugeSurface::Lightmap, &light);
    frame.drawLightmap();
    EXPECT_FALSE(Avionics::lightmapRepaint);
}

// Pixels of a region that show the lit LCD colour (red well above the unlit segments' level) and
// pixels that differ from the panel colour at all.
struct RegionCount {
    int lit = 0;
    int marked = 0;
};

// The upper bounds are exclusive: 0, 0, 360, 94 covers columns 0 to 359 and rows 0 to 93. Rows are
// 1024 pixels apart, so the buffer must have that width. Count only after a draw that repainted,
// because a pixel still holding the fill value differs from PANEL and would be counted as marked.
RegionCount countRegion(const std::vector<uint32_t>& pixels, int x0, int y0, int x1, int y1) {
    RegionCount count;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
            count.lit += ((pixel >> 16) & 0xFF) > 0x80 ? 1 : 0;
            count.marked += pixel != PANEL ? 1 : 0;
        }
    }
    return count;
}

TEST_F(FrameTest, TheRadiosWatchInBuildOrderAndOnceAfterEachInstall) {
    install();
    // One unbroken run of watches per device in the stack, COM 1 first.
    const size_t devices = std::size(testing_stack::DEVICES_IN_STACK);
    // Gets a new entry whenever the listener changes from one watch to the next. A device whose
    // watches were split by another's would appear twice, which the size check and the set of
    // distinct listeners would both reveal.
    std::vector<const avionics::InputMonitorListener*> runs;
    for (const avionics::Watch& watch : avionics::InputMonitor::instance().watches()) {
        if (runs.empty() || runs.back() != watch.listener) {
            runs.push_back(watch.listener);
        }
    }
    ASSERT_EQ(runs.size(), devices);
    EXPECT_EQ(std::set<const void*>(runs.begin(), runs.end()).size(), devices);
    EXPECT_EQ(avionics::InputMonitor::instance().watches().back().variable.name, "ClockControl");
    EXPECT_EQ(avionics::InputMonitor::instance().watches().front().variable.name.substr(0, 4), "Com1");
    for (const avionics::Watch& watch : avionics::InputMonitor::instance().watches()) {
        if (watch.listener == runs[4]) {
            EXPECT_EQ(watch.variable.name, "AdfFreqInnerKnob") << "the ADF is built after NAV 2";
            break;
        }
    }
    // The DME comes after the ADF (and the transponder), before the autopilot and the clock.
    for (const avionics::Watch& watch : avionics::InputMonitor::instance().watches()) {
        if (watch.variable.name == "kn62Function") {
            const auto run = std::find(runs.begin(), runs.end(), watch.listener) - runs.begin();
            EXPECT_GT(run, 4) << "the DME is built after the ADF";
            break;
        }
    }
    // The autopilot comes after the DME.
    auto runWatching = [&](const std::string& name) {
        for (const avionics::Watch& watch : avionics::InputMonitor::instance().watches()) {
            if (watch.variable.name == name) {
                return std::find(runs.begin(), runs.end(), watch.listener) - runs.begin();
            }
        }
        return std::ptrdiff_t{-1};
    };
    EXPECT_GT(runWatching("kap140_ap_button"), runWatching("kn62Function"))
        << "the autopilot is built after the DME";
    const size_t watches = avionics::InputMonitor::instance().watches().size();
    avionics::InputMonitor::instance().clear(); // pre-kill
    frame.install();
    EXPECT_EQ(avionics::InputMonitor::instance().watches().size(), watches);
}

TEST_F(FrameTest, TheBackgroundHoldsTheUnlitSegmentsAndSurvivesANewSurface) {
    install();
    // No frame has run, so no draw is pending; without this request the draw would be skipped.
    Avionics::requestRedraw();
    ASSERT_TRUE(drawFrame());
    const RegionCount first = countRegion(pixels, 0, 0, 360, 94);
    EXPECT_GT(first.marked, 200) << "COM 1's unlit segments come from the cached background";

    // The host gives the gauge a new surface: the old cached copy fails there and is made again.
    std::vector<uint32_t> newPixels(std::size_t{1024} * 447, UNTOUCHED);
    platform::GaugeHostDC newDc{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, newPixels.data()};
    frame.createSurface(GaugeSurface::Avionics, &newDc);
    Avionics::requestRedraw();
    // Called directly because drawFrame() fills and checks the old buffer, not this one.
    frame.drawAvionics();
    EXPECT_EQ(newPixels[0], PANEL);
    EXPECT_EQ(countRegion(newPixels, 0, 0, 360, 94).marked, first.marked);
}

TEST_F(FrameTest, PoweredRadiosAreDrawnAndGoDarkWhenTheAvionicsBusGoesOff) {
    host.set("Com1OnOff", 1.0);
    host.set("Nav1OnOff", 1.0);
    install();
    // 80 frames of 55 ms are 4.4 simulated seconds.
    for (int i = 0; i < 80; ++i) { // past the radios' power-up
        runFrame();
    }
    Avionics::requestRedraw();
    runFrame();
    const RegionCount on = countRegion(pixels, 0, 0, 360, 94);
    EXPECT_GT(on.lit, 100) << "COM 1's frequencies are lit";

    host.set("AvionicsElecPower", 0.0);
    // This is frame 82, which is no multiple of three. The explicit request guarantees a repaint,
    // so that the counts below describe a drawn picture and not the fill value.
    Avionics::requestRedraw();
    runFrame();
    const RegionCount off = countRegion(pixels, 0, 0, 360, 94);
    EXPECT_EQ(off.lit, 0);
    EXPECT_GT(off.marked, 200) << "the unlit segments stay";
    // Up to the clock, whose face (lit or not) follows the main bus.
    EXPECT_EQ(countRegion(pixels, 362, 0, 726, 94).lit, 0) << "NAV 1 is dark too";
}

// Runs each test in an empty working directory of its own, because the gauge file is looked for
// relative to the current directory.
class RxpTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        previous = fs::current_path();
        // The process id keeps test processes running at the same time apart; removing the folder
        // first discards what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("rxp-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    void TearDown() override {
        // Leaves the folder before deleting it, since it is still the working directory.
        fs::current_path(previous);
        fs::remove_all(folder);
        FrameTest::TearDown();
    }
    fs::path previous;
    fs::path folder;
};

TEST_F(RxpTest, RxpInstalledTellsWhetherTheNavigatorGaugeIsThere) {
    install();
    EXPECT_EQ(host.get("RxpInstalled"), 0.0);
    fs::create_directories(folder / "Gauges");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // frames run.
    std::ofstream(folder / "Gauges" / "rxpGNS.dll") << "x";
    for (int i = 0; i < 3; ++i) {
        runFrame();
    }
    EXPECT_EQ(host.get("RxpInstalled"), 0.0) << "written only at install";
    install();
    EXPECT_EQ(host.get("RxpInstalled"), 1.0);
    fs::remove(folder / "Gauges" / "rxpGNS.dll");
    fs::create_directories(folder / "Gauges" / "rxpGNS.dll"); // a folder of that name counts too
    install();
    EXPECT_EQ(host.get("RxpInstalled"), 1.0);
}

} // namespace
