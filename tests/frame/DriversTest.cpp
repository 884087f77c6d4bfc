/*
 * Checks the heading card and the ADF pointer against a fake host, with no simulator running. The
 * fixture binds the fake's import table before a driver binds its names; a test then sets
 * simulator and panel variables, runs update() or animate(), and reads back the variable the
 * driver wrote. The pointer's position lives in the host variable while its speed lives in the
 * needle object, so setting the variable moves the pointer but keeps its speed. Pointer positions
 * run from 0 to 100 and wrap, with the target at bearing * 0.2778 + 50.
 */
#include "avionics/core/AdfNeedle.h"
#include "avionics/core/HeadingDriver.h"
#include "host/Panels.h"
#include "tests/support/FakeHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake fills in the table first, so that it is complete when the drivers look names up
        // through it.
        host.attach(table);
        host::bindImportTable(&table);
    }
    // The table is a member of the fixture, so it is unbound before it is destroyed.
    void TearDown() override { host::bindImportTable(nullptr); }

    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    testing_host::FakeHost host;
};

using HeadingDriverTest = DriverTest;

// A sum above 360 loses 360 once and one below 0 gains 360 once; 0 and 360 themselves stay. So 350
// + 15 = 365 shows 5, 350 + 10 shows 360, and 10 - 400 = -390 shows -30, still outside the circle
// because there is no second turn.
TEST_F(HeadingDriverTest, IndicatedHeadingIsHeadingPlusDriftCorrectedOnce) {
    avionics::HeadingDriver driver;
    driver.bind();
    struct Case {
        double heading;
        double drift;
        double shown;
    };
    const Case cases[] = {{350, 15, 5},
                          {5, -10, 355},
                          {350, 10, 360},
                          {0, 0, 0},
                          {10, 400, 50},
                          {10, -400, -30},
                          {359.5, 0.25, 359.75},
                          {-350, -10, 0},
                          {700, 20, 360},
                          {360, 0.5, 0.5},
                          {-0.5, 0, 359.5},
                          // Huge but finite: one correction, as for any other value.
                          {1e308, 0, 1e308 - 360},
                          {-1e308, 0, -1e308 + 360}};
    for (const Case& c : cases) {
        host.setSimVar("PLANE HEADING DEGREES MAGNETIC", "degrees", 0, c.heading);
        host.set("GyroDriftAngle", c.drift);
        // The log grows over the whole loop, so each case is measured from its own starting size.
        const size_t writes = host.moduleWrites.size();
        driver.update();
        ASSERT_EQ(host.moduleWrites.size(), writes + 1) << "one write per update";
        EXPECT_EQ(host.moduleWrites.back().name, "HsiHeading");
        EXPECT_DOUBLE_EQ(host.get("HsiHeading"), c.shown) << c.heading << " + " << c.drift;
    }
}

// It is the sum that has to be finite: 1e308 + 1e308 overflows to infinity although both inputs
// are finite, and infinity minus infinity is not a number.
TEST_F(HeadingDriverTest, AHeadingThatIsNoFiniteNumberLeavesTheCardOnTheLastOne) {
    avionics::HeadingDriver driver;
    driver.bind();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double heading, drift;
    } cases[] = {{nan, 10}, {10, nan},   {inf, 0},       {-inf, 0},       {0, inf},
                 {0, -inf}, {inf, -inf}, {1e308, 1e308}, {-1e308, -1e308}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.heading) + " + " + std::to_string(c.drift));
        // A good frame first puts 90 + 1.5 = 91.5 on the card, so each bad case has a known value
        // to preserve, whatever the case before it did.
        host.setSimVar("PLANE HEADING DEGREES MAGNETIC", "degrees", 0, 90.0);
        host.set("GyroDriftAngle", 1.5);
        driver.update();
        ASSERT_EQ(host.get("HsiHeading"), 91.5);
        host.setSimVar("PLANE HEADING DEGREES MAGNETIC", "degrees", 0, c.heading);
        host.set("GyroDriftAngle", c.drift);
        const size_t writes = host.moduleWrites.size();
        driver.update();
        EXPECT_EQ(host.moduleWrites.size(), writes) << "nothing written";
        EXPECT_EQ(host.get("HsiHeading"), 91.5);
    }
}

class AdfNeedleTest : public DriverTest {
protected:
    void SetUp() override {
        // The needle is constructed with the fixture, before any table is bound, so its names are
        // bound here, after the base has set the table up.
        DriverTest::SetUp();
        needle.bind();
    }
    // Sets the inputs for the frames that follow. A signal of zero or below, or one that is not a
    // number, makes the needle ignore the bearing and park at 75.
    void station(double signal, double bearingDegrees) {
        host.setSimVar("ADF SIGNAL", "number", 1, signal);
        host.setSimVar("ADF RADIAL", "degrees", 1, bearingDegrees);
    }
    // Reads the variable that the tests also write to place the pointer.
    double pointer() { return host.get("AdfCdiNeedle"); }

    avionics::AdfNeedle needle;
};

// One frame of the pointer: what the host reports, the frame time, and the speed and position after.
struct NeedleStep {
    double signal;
    double bearing;
    double frameSeconds;
    double speed;
    double pointer;
};
// Each case runs on a fresh fixture, so the needle starts at rest at the start position and speed
// then carries from step to step.
struct NeedleCase {
    const char* name;
    double start;
    std::vector<NeedleStep> steps;
};

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
// A strong signal (no wander) and the bearing that puts the target at 50.
constexpr double STRONG = 400.0;

class AdfNeedleSteps : public AdfNeedleTest, public ::testing::WithParamInterface<NeedleCase> {};

// Plays one case frame by frame. Speed is settled first and then moves the pointer by speed *
// time, so the first frame from rest at 10 already gives 7 and 17. The distance that decides
// between speeding up and creeping is the one before the move: at 41 the target is 9 away, so the
// speed stays 12 and the step snaps to 50. On the next frame it falls by 7 to 5, then stops at the
// creep speed of 0.3 instead of going to -2.
TEST_P(AdfNeedleSteps, SpeedAndPositionAfterEachFrame) {
    host.set("AdfCdiNeedle", GetParam().start);
    int frame = 0;
    for (const NeedleStep& step : GetParam().steps) {
        station(step.signal, step.bearing);
        needle.animate(step.frameSeconds);
        ++frame;
        EXPECT_NEAR(needle.speed(), step.speed, 1e-9) << "frame " << frame;
        EXPECT_NEAR(pointer(), step.pointer, 1e-9) << "frame " << frame;
    }
}

// In the creep case each 0.02 s frame changes the speed by 0.14: 0.21 rises to 0.35, which is
// above 0.3 and would fall to 0.21, so it is held at 0.3; being no longer above the creep, it then
// rises to 0.44. The speed therefore hovers around 0.3. The lambda at the end names each test
// after its case, so the names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Dynamics, AdfNeedleSteps,
    ::testing::Values(
        // 7 units/s per second up to 12 units/s, a snap when one step would pass the target, then the
        // speed falls back toward the creep speed while on it.
        NeedleCase{"AcceleratesCapsAndSnaps",
                   10,
                   {{STRONG, 0, 1, 7, 17},
                    {STRONG, 0, 1, 12, 29},
                    {STRONG, 0, 1, 12, 41},
                    {STRONG, 0, 1, 12, 50},
                    {STRONG, 0, 1, 5, 50},
                    {STRONG, 0, 1, 0.3, 50}}},
        NeedleCase{
            "SmallFramesAccelerateGently", 10, {{STRONG, 0, 0.1, 0.7, 10.07}, {STRONG, 0, 0.1, 1.4, 10.21}}},
        // Within 5 units: a speed above the creep is lowered to it, one at or below is raised.
        NeedleCase{"CreepsOverTheLastFiveUnits",
                   46,
                   {{STRONG, 0, 0.01, 0.07, 46.0007},
                    {STRONG, 0, 0.02, 0.21, 46.0049},
                    {STRONG, 0, 0.02, 0.35, 46.0119},
                    {STRONG, 0, 0.02, 0.3, 46.0179},
                    {STRONG, 0, 0.02, 0.44, 46.0267}}},
        NeedleCase{
            "DownWhenJustPastTheTarget", 60, {{STRONG, 0, 0.5, -3.5, 58.25}, {STRONG, 0, 0.5, -7, 54.75}}},
        NeedleCase{"CreepsDownToo", 52, {{STRONG, 0, 0.1, -0.7, 51.93}, {STRONG, 0, 1, -0.3, 51.63}}},
        // 95 to 5: up through 100 to 0, the short way round.
        NeedleCase{"UpAcrossTheWrap", 95, {{STRONG, -162, 1, 7, 2}, {STRONG, -162, 1, 0.3, 2.3}}},
        // 5 to 95: down through 0 to 100.
        NeedleCase{"DownAcrossTheWrap", 5, {{STRONG, 162, 1, -7, 98}, {STRONG, 162, 1, -0.3, 97.7}}},
        // Exactly half a turn away it goes up.
        NeedleCase{"HalfATurnGoesUp", 0, {{STRONG, 0, 1, 7, 7}}},
        NeedleCase{"ParksAtSeventyFiveWithoutASignal",
                   70,
                   {{0, 0, 1, 7, 75}, {-1, 90, 1, 0.3, 75}, {NaN, 90, 1, 7.3, 75}}},
        // A long frame (a pause) moves at most 12 units/s and then snaps.
        NeedleCase{"ALongFrameSnaps", 10, {{STRONG, 0, 30, 12, 50}}},
        // What a receiver never gives: a bearing that is not a number parks the pointer, one of many
        // turns lands on the dial, a frame time that is not a number makes no step.
        NeedleCase{"BearingNotANumberParks",
                   70,
                   {{STRONG, NaN, 1, 7, 75}, {STRONG, Inf, 1, 0.3, 75}, {STRONG, -Inf, 1, 7.3, 75}}},
        NeedleCase{"BearingOfManyTurnsStaysOnTheDial", 45, {{STRONG, 3600 / 0.2778, 1, 7, 50}}},
        NeedleCase{"HugeBearingStaysOnTheDial",
                   45,
                   {{STRONG, 1e300, 30, -12, std::fmod(1e300 * 0.2778 + 50, 100.0)}}},
        NeedleCase{"FrameTimeNotANumberMakesNoStep",
                   10,
                   {{STRONG, 0, 1, 7, 17},
                    {STRONG, 0, NaN, 7, 17},
                    {STRONG, 0, Inf, 7, 17},
                    {STRONG, 0, 1, 12, 29}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdfNeedleTest, APointerThatIsNotANumberIsPutOnTheTarget) {
    // The same needle serves all three values, so the speed left by one round enters the next; the
    // final check shows that it never turned into NaN or infinity.
    for (double odd : {NaN, Inf, -Inf}) {
        station(STRONG, 90); // target 75.002
        host.set("AdfCdiNeedle", odd);
        needle.animate(0.1);
        EXPECT_NEAR(pointer(), 90 * 0.2778 + 50, 1e-9) << odd;
        needle.animate(0.1);
        EXPECT_TRUE(std::isfinite(needle.speed()));
    }
}

TEST_F(AdfNeedleTest, AcceleratesTowardTheBearingThenCreepsAndSnaps) {
    station(400, 0); // target 50, a strong signal that does not wander
    host.set("AdfCdiNeedle", 10);
    std::vector<double> speeds;
    // Each frame adds 0.7, so the seventeenth reaches 11.9 and the eighteenth is capped at 12. By
    // the fortieth the pointer is inside the last five units and slowing.
    for (int frame = 0; frame < 40; ++frame) {
        needle.animate(0.1);
        speeds.push_back(needle.speed());
    }
    EXPECT_NEAR(speeds[0], 0.7, 1e-12);
    EXPECT_NEAR(speeds[1], 1.4, 1e-12);
    EXPECT_DOUBLE_EQ(*std::max_element(speeds.begin(), speeds.end()), 12.0);

    double previous = pointer();
    double previousSpeed = needle.speed();
    int frames = 0;
    // The frame limit ends the loop if the pointer never lands on exactly 50; the check after the
    // loop then fails instead of the test hanging.
    while (pointer() != 50.0 && frames < 2000) {
        // Taken before the move, because the needle chooses between speeding up and slowing down
        // by the distance at the start of the frame.
        const bool near = 50.0 - pointer() <= 5.0;
        needle.animate(0.1);
        EXPECT_GE(pointer(), previous) << "moves up the short way and never overshoots";
        EXPECT_LE(pointer(), 50.0);
        if (near) {
            EXPECT_LT(needle.speed(), previousSpeed) << "slows down over the last five units";
            EXPECT_GE(needle.speed(), 0.3);
        }
        previous = pointer();
        previousSpeed = needle.speed();
        ++frames;
    }
    EXPECT_EQ(pointer(), 50.0) << "snaps onto the target";
}

TEST_F(AdfNeedleTest, CreepsAtThreeTenthsOfAUnitPerSecondNearTheTarget) {
    station(400, 0);
    host.set("AdfCdiNeedle", 48);
    needle.animate(1.0); // from rest: raised by 7 units/s
    EXPECT_DOUBLE_EQ(needle.speed(), 7.0);
    EXPECT_DOUBLE_EQ(pointer(), 50.0) << "a step longer than the distance snaps";
    // Only the position is reset. The speed of 7 remains, and one second of slowing takes off 7,
    // which the lower limit turns into 0.3.
    host.set("AdfCdiNeedle", 46);
    needle.animate(1.0); // within 5 units and faster than the creep: slowed, not below 0.3
    EXPECT_DOUBLE_EQ(needle.speed(), 0.3);
    EXPECT_DOUBLE_EQ(pointer(), 46.3);
}

TEST_F(AdfNeedleTest, TakesTheShortWayAcrossTheWrap) {
    station(400, -162); // target 4.9964
    host.set("AdfCdiNeedle", 95);
    bool wrapped = false;
    for (int frame = 0; frame < 400; ++frame) {
        needle.animate(0.1);
        const double p = pointer();
        // The short arc from 95 to 4.9964 passes through 100 and 0, about 10 units; a pointer
        // going the long way would show up between 5 and 95.
        EXPECT_TRUE(p >= 95.0 || p <= 5.0) << "left the short arc at " << p;
        wrapped = wrapped || p < 50.0;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_NEAR(pointer(), -162 * 0.2778 + 50, 1e-9);
}

TEST_F(AdfNeedleTest, MovesDownWhenThePointerIsJustPastTheTarget) {
    station(400, 0);
    host.set("AdfCdiNeedle", 60);
    // Half a second at 7 units/s per second gives -3.5, and half a second at that speed moves it
    // 1.75 down.
    needle.animate(0.5);
    EXPECT_DOUBLE_EQ(needle.speed(), -3.5);
    EXPECT_DOUBLE_EQ(pointer(), 60 - 1.75);
}

TEST_F(AdfNeedleTest, ParksAtSeventyFiveWithoutASignal) {
    for (double signal : {0.0, -3.0, std::nan("")}) {
        station(signal, 0);
        host.set("AdfCdiNeedle", 70);
        // Twenty seconds of frames leave time to creep over the last units, and the snap makes the
        // exact comparison with 75 valid.
        for (int frame = 0; frame < 200; ++frame) {
            needle.animate(0.1);
        }
        EXPECT_EQ(pointer(), 75.0) << "signal " << signal;
    }
}

TEST_F(AdfNeedleTest, WandersOnlyOnWeakSignalsAndOnlyAfterItsPeriod) {
    station(100, 0);
    host.set("AdfCdiNeedle", 50);
    needle.animate(0.1);
    EXPECT_EQ(needle.wander(), 0.0) << "the first period is 2000 ms";
    // The wander period follows the host's clock, not the frame time given to animate(), so the
    // clock is moved by hand, just past 2000 ms.
    host.clockMs += 2001;
    needle.animate(0.1);
    const double wander = needle.wander();
    // Only the range and the step size are checked, so a wander of zero passes here too.
    EXPECT_LE(std::fabs(wander), 2.0);
    EXPECT_NEAR(wander * 100, std::round(wander * 100), 1e-9) << "hundredths of a unit";

    station(400, 0);
    host.clockMs += 3001; // past any period
    needle.animate(0.1);
    EXPECT_EQ(needle.wander(), 0.0) << "no wander at 350 or more";
}

} // namespace
