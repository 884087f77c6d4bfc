#include "avionics/core/AdfNeedle.h"
#include "avionics/core/HeadingDriver.h"
#include "host/Panels.h"
#include "tests/support/FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.attach(table);
        host::bindImportTable(&table);
    }
    void TearDown() override { host::bindImportTable(nullptr); }

    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    testing_host::FakeHost host;
};

using HeadingDriverTest = DriverTest;

TEST_F(HeadingDriverTest, IndicatedHeadingIsHeadingPlusDriftCorrectedOnce) {
    avionics::HeadingDriver driver;
    driver.bind();
    struct Case {
        double heading;
        double drift;
        double shown;
    };
    const Case cases[] = {{350, 15, 5},  {5, -10, 355},   {350, 10, 360},       {0, 0, 0},
                          {10, 400, 50}, {10, -400, -30}, {359.5, 0.25, 359.75}};
    for (const Case& c : cases) {
        host.setSimVar("PLANE HEADING DEGREES MAGNETIC", "degrees", 0, c.heading);
        host.set("GyroDriftAngle", c.drift);
        driver.update();
        EXPECT_DOUBLE_EQ(host.get("HsiHeading"), c.shown) << c.heading << " + " << c.drift;
    }
}

class AdfNeedleTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        needle.bind();
    }
    void station(double signal, double bearingDegrees) {
        host.setSimVar("ADF SIGNAL", "number", 1, signal);
        host.setSimVar("ADF RADIAL", "degrees", 1, bearingDegrees);
    }
    double pointer() { return host.get("AdfCdiNeedle"); }

    avionics::AdfNeedle needle;
};

TEST_F(AdfNeedleTest, AcceleratesTowardTheBearingThenCreepsAndSnaps) {
    station(400, 0); // target 50, a strong signal that does not wander
    host.set("AdfCdiNeedle", 10);
    std::vector<double> speeds;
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
    while (pointer() != 50.0 && frames < 2000) {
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
        EXPECT_TRUE(p >= 95.0 || p <= 5.0) << "left the short arc at " << p;
        wrapped = wrapped || p < 50.0;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_NEAR(pointer(), -162 * 0.2778 + 50, 1e-9);
}

TEST_F(AdfNeedleTest, MovesDownWhenThePointerIsJustPastTheTarget) {
    station(400, 0);
    host.set("AdfCdiNeedle", 60);
    needle.animate(0.5);
    EXPECT_DOUBLE_EQ(needle.speed(), -3.5);
    EXPECT_DOUBLE_EQ(pointer(), 60 - 1.75);
}

TEST_F(AdfNeedleTest, ParksAtSeventyFiveWithoutASignal) {
    for (double signal : {0.0, -3.0, std::nan("")}) {
        station(signal, 0);
        host.set("AdfCdiNeedle", 70);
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
    host.clockMs += 2001;
    needle.animate(0.1);
    const double wander = needle.wander();
    EXPECT_LE(std::fabs(wander), 2.0);
    EXPECT_NEAR(wander * 100, std::round(wander * 100), 1e-9) << "hundredths of a unit";

    station(400, 0);
    host.clockMs += 3001; // past any period
    needle.animate(0.1);
    EXPECT_EQ(needle.wander(), 0.0) << "no wander at 350 or more";
}

} // namespace
