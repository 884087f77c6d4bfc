// The controller primitives against sequences worked out by hand from their arithmetic.
#include "avionics/autopilot/HeadingSlew.h"
#include "avionics/autopilot/MovingSum.h"
#include "avionics/autopilot/PidController.h"
#include "avionics/autopilot/WindowedPidController.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using avionics::HeadingSlew;
using avionics::MovingSum;
using avionics::PidController;
using avionics::WindowedPidController;

TEST(MovingSumTest, ReturnsTheSumOfTheLastNValuesWithUnwrittenSlotsCountingAsZero) {
    MovingSum sum(3);
    const std::vector<std::pair<double, double>> pushes = {{1, 1},  {2, 3},   {4, 7},
                                                           {8, 14}, {16, 28}, {-32, -8}};
    for (const auto& [value, expected] : pushes) {
        EXPECT_DOUBLE_EQ(sum.push(value), expected) << "after pushing " << value;
    }
    EXPECT_EQ(sum.index(), 0u);
}

TEST(MovingSumTest, LengthOneReturnsTheLastValuePushed) {
    MovingSum sum(1);
    for (double v : {3.5, -2.0, 0.0, 7.25}) {
        EXPECT_DOUBLE_EQ(sum.push(v), v);
    }
}

TEST(MovingSumTest, LengthZeroIsTakenAsOne) {
    MovingSum sum(0);
    EXPECT_EQ(sum.length(), 1u);
    EXPECT_DOUBLE_EQ(sum.push(2.0), 2.0);
    EXPECT_DOUBLE_EQ(sum.push(5.0), 5.0);
}

// A huge value followed by ones loses the ones to rounding in the running sum (1 - 1e20 + 1e20 is 0);
// the recount at the start of the 1080th push brings the sum back to what the buffer holds.
TEST(MovingSumTest, RecountsFromTheBufferAtTheStartOfThe1080thPush) {
    MovingSum sum(1);
    EXPECT_DOUBLE_EQ(sum.push(1e20), 1e20);
    for (uint32_t push = 2; push < MovingSum::RECOUNT_PUSHES; ++push) {
        ASSERT_DOUBLE_EQ(sum.push(1.0), 0.0) << "push " << push << " still carries the rounding";
    }
    EXPECT_EQ(sum.pushes(), MovingSum::RECOUNT_PUSHES - 1);
    EXPECT_DOUBLE_EQ(sum.push(1.0), 1.0);
    EXPECT_EQ(sum.pushes(), 0u);
    // The next recount is another 1080 pushes away.
    EXPECT_DOUBLE_EQ(sum.push(3.0), 3.0);
    EXPECT_EQ(sum.pushes(), 1u);
}

// The recount at the start of push 1080 adds the buffer as it stands (1 + 1e20 rounds to 1e20), and
// only then does the push replace the 1e20 with 1: (1 - 1e20) + 1e20 = 0. A recount after the push
// would have found {1, 1} and given 2.
TEST(MovingSumTest, RecountTakesTheBufferBeforeTheNewValue) {
    MovingSum sum(2);
    for (uint32_t push = 1; push < MovingSum::RECOUNT_PUSHES; ++push) {
        sum.push(push % 2 == 1 ? 1.0 : 1e20); // odd pushes go to slot 0, even ones to slot 1
    }
    ASSERT_EQ(sum.index(), 1u);
    EXPECT_DOUBLE_EQ(sum.push(1.0), 0.0);
    EXPECT_EQ(sum.pushes(), 0u);
}

TEST(MovingSumTest, ClearZeroesTheSlotsButKeepsTheRingPosition) {
    MovingSum sum(3);
    sum.push(1.0);
    sum.push(2.0);
    sum.clear();
    EXPECT_DOUBLE_EQ(sum.sum(), 0.0);
    EXPECT_EQ(sum.index(), 2u);
    EXPECT_EQ(sum.pushes(), 2u);
    for (uint32_t slot = 0; slot < 3; ++slot) {
        EXPECT_DOUBLE_EQ(sum.at(slot), 0.0);
    }
    EXPECT_DOUBLE_EQ(sum.push(5.0), 5.0); // slot 2
    EXPECT_DOUBLE_EQ(sum.at(2), 5.0);
    EXPECT_DOUBLE_EQ(sum.push(6.0), 11.0); // slot 0
    EXPECT_DOUBLE_EQ(sum.push(7.0), 18.0); // slot 1
    EXPECT_DOUBLE_EQ(sum.push(8.0), 21.0); // slot 2 again: the 5 goes
}

// kp 1, ki 0.5, kd 4, threshold 0, Nd 2. Worked by hand:
//  1: e 2, s 0, c 1: integral 2 -> I 1; P 2; delta 2; ds 0; m = push(1) = 1; D 4         -> 7
//  2: e 2, s 0, c 1: integral 4 -> I 2; P 2; delta 0 -> 2 reused; m = push(1) = 2; D 8   -> 12
//  3: e 1, s 1, c 2: integral 6 -> I 3; P 1; delta -1; ds 1; m = push(-1) = 0; D 0       -> 4
//  4: e 1, s 1, c 2: integral 8 -> I 4; P 1; delta 0 -> -1 reused; ds 0; m = push(-0.5) = -1.5;
//     D = -1.5 * 4 / 2 = -3                                                              -> 2
TEST(PidControllerTest, FollowsTheHandComputedSequence) {
    PidController pid("T", 2);
    pid.setGains(1.0, 0.5, 4.0, 0.0);
    struct Step {
        double e, s, c, expected;
    };
    const Step steps[] = {{2, 0, 1, 7}, {2, 0, 1, 12}, {1, 1, 2, 4}, {1, 1, 2, 2}};
    int n = 0;
    for (const Step& step : steps) {
        EXPECT_DOUBLE_EQ(pid.step(step.e, step.s, step.c), step.expected) << "step " << ++n;
    }
    EXPECT_DOUBLE_EQ(pid.integral(), 8.0);
    EXPECT_DOUBLE_EQ(pid.lastDelta(), -1.0);
    EXPECT_DOUBLE_EQ(pid.lastError(), 1.0);
    EXPECT_DOUBLE_EQ(pid.lastSetpoint(), 1.0);
    EXPECT_EQ(pid.name, "T");
    EXPECT_EQ(pid.Nd(), 2u);
}

TEST(PidControllerTest, ARepeatedErrorReusesTheLastNonZeroChange) {
    PidController pid("T", 1);
    pid.setGains(0.0, 0.0, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(pid.step(3.0, 0.0, 1.0), 3.0);
    // Unchanged error: the derivative still sees +3, not 0.
    EXPECT_DOUBLE_EQ(pid.step(3.0, 0.0, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(pid.step(3.0, 0.0, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(pid.step(1.0, 0.0, 1.0), -2.0);
    EXPECT_DOUBLE_EQ(pid.step(1.0, 0.0, 1.0), -2.0);
}

TEST(PidControllerTest, TheDerivativeIsDividedByTheTimeFactor) {
    PidController pid("T", 1);
    pid.setGains(0.0, 0.0, 6.0, 0.0);
    EXPECT_DOUBLE_EQ(pid.step(2.0, 0.0, 3.0), 2.0 * 6.0 / 3.0);
}

TEST(PidControllerTest, BelowTheThresholdTheDerivativeIsOffButItsBufferAdvances) {
    PidController pid("T", 2);
    pid.setGains(0.0, 0.0, 1.0, 10.0);
    EXPECT_DOUBLE_EQ(pid.step(9.9, 0.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(pid.derivative().sum(), 9.9 / 2.0);
    // At the threshold the term acts, with the history gathered below it: (9.9 + 0.1) / 2.
    EXPECT_DOUBLE_EQ(pid.step(10.0, 0.0, 1.0), (9.9 + 0.1) / 2.0);
    EXPECT_DOUBLE_EQ(pid.step(-10.0, 0.0, 1.0), (0.1 - 20.0) / 2.0);
}

TEST(PidControllerTest, ClearForgetsTheStateButKeepsGainsAndThreshold) {
    PidController pid("T", 2);
    pid.setGains(1.0, 0.5, 4.0, 0.5);
    pid.step(2.0, 1.0, 1.0);
    pid.step(3.0, 2.0, 1.0);
    pid.clear();
    EXPECT_DOUBLE_EQ(pid.integral(), 0.0);
    EXPECT_DOUBLE_EQ(pid.derivative().sum(), 0.0);
    EXPECT_DOUBLE_EQ(pid.lastError(), 0.0);
    EXPECT_DOUBLE_EQ(pid.lastDelta(), 0.0);
    EXPECT_DOUBLE_EQ(pid.lastSetpoint(), 0.0);
    EXPECT_DOUBLE_EQ(pid.kp, 1.0);
    EXPECT_DOUBLE_EQ(pid.ki, 0.5);
    EXPECT_DOUBLE_EQ(pid.kd, 4.0);
    EXPECT_DOUBLE_EQ(pid.derivativeThreshold, 0.5);
    // As fresh: the first hand-computed step again.
    pid.setGains(1.0, 0.5, 4.0, 0.0);
    EXPECT_DOUBLE_EQ(pid.step(2.0, 0.0, 1.0), 7.0);
}

// kp 1, ki 1, kd 1, threshold 0, Ni 2, Nd 1:
//  1: e 3, c 1: I = push(3) = 3; P 3; delta 3; D 3                          -> 9
//  2: e 1, c 1: I = push(1) = 4; P 1; delta -2; D -2                        -> 3
//  3: e 5, c 2: I = push(10) = 11 (the 3 leaves); P 5; delta 4; D 4/2 = 2   -> 18
//  4: e 5, c 2: I = push(10) = 20 (the 1 leaves); P 5; delta 4 reused; D 2  -> 27
TEST(WindowedPidControllerTest, FollowsTheHandComputedSequence) {
    WindowedPidController pid("W", 2, 1);
    pid.setGains(1.0, 1.0, 1.0, 0.0);
    struct Step {
        double e, s, c, expected;
    };
    const Step steps[] = {{3, 0, 1, 9}, {1, 0, 1, 3}, {5, 0, 2, 18}, {5, 0, 2, 27}};
    int n = 0;
    for (const Step& step : steps) {
        EXPECT_DOUBLE_EQ(pid.step(step.e, step.s, step.c), step.expected) << "step " << ++n;
    }
    EXPECT_DOUBLE_EQ(pid.integral().sum(), 20.0);
}

TEST(WindowedPidControllerTest, TheSetpointChangeIsTakenOutOfTheDerivative) {
    WindowedPidController pid("W", 1, 2);
    pid.setGains(0.0, 0.0, 1.0, 0.0);
    // e 4 from s 4: the measurement did not move (delta 4, ds 4): m = 0.
    EXPECT_DOUBLE_EQ(pid.step(4.0, 4.0, 1.0), 0.0);
    // e 3 with s still 4: the measurement rose by 1, the error fell: m = (-1 - 0) / 2 + 0.
    EXPECT_DOUBLE_EQ(pid.step(3.0, 4.0, 1.0), -0.5);
    EXPECT_DOUBLE_EQ(pid.lastSetpoint(), 4.0);
}

TEST(WindowedPidControllerTest, ClearKeepsTheRingPositionsAndGains) {
    WindowedPidController pid("W", 3, 2);
    pid.setGains(0.0, 1.0, 0.0, 0.0);
    pid.step(1.0, 0.0, 1.0);
    pid.clear();
    EXPECT_EQ(pid.integral().index(), 1u);
    EXPECT_EQ(pid.derivative().index(), 1u);
    EXPECT_DOUBLE_EQ(pid.ki, 1.0);
    EXPECT_DOUBLE_EQ(pid.step(2.0, 0.0, 1.0), 2.0);
    EXPECT_DOUBLE_EQ(pid.integral().at(1), 2.0);
}

TEST(HeadingSlewTest, FollowsALargeChangeAtAGrowingRateThenSettlesExactly) {
    HeadingSlew slew;
    slew.heading = 0.0;
    slew.target = 170.0;
    double expected = 0.0;
    for (int update = 1; update <= 150; ++update) {
        slew.advance();
        expected += 0.01 * update;
        ASSERT_NEAR(slew.rate, 0.01 * update, 1e-9) << "update " << update;
        ASSERT_NEAR(slew.heading, expected, 1e-9) << "update " << update;
    }
    // Now at the fastest rate: 1.5 per update until within a degree, then exactly on the target.
    int updates = 0;
    while (slew.heading != slew.target && updates < 100) {
        slew.advance();
        ++updates;
        if (slew.heading != slew.target) {
            ASSERT_DOUBLE_EQ(slew.rate, 1.5);
        }
    }
    // 113.25 + 38 * 1.5 = 170.25 is the last step; the next update takes the target.
    EXPECT_EQ(updates, 39);
    EXPECT_DOUBLE_EQ(slew.heading, 170.0);
    EXPECT_NEAR(slew.rate, 1.5 - 0.01, 1e-9);
    slew.advance();
    EXPECT_NEAR(slew.rate, 1.5 - 0.02, 1e-9);
}

// A 90 degree change is over before the fastest rate: before update k the slew has covered
// 0.005 * (k - 1) * k degrees, 89.11 after update 133 (at 1.33 per update); update 134 takes the bug.
TEST(HeadingSlewTest, ANinetyDegreeChangeSettlesBeforeTheFastestRate) {
    HeadingSlew slew;
    slew.target = 90.0;
    for (int update = 1; update <= 133; ++update) {
        slew.advance();
        ASSERT_NEAR(slew.rate, 0.01 * update, 1e-9) << "update " << update;
    }
    EXPECT_NEAR(slew.heading, 89.11, 1e-9);
    slew.advance();
    EXPECT_DOUBLE_EQ(slew.heading, 90.0);
    EXPECT_NEAR(slew.rate, 1.32, 1e-9);
}

TEST(HeadingSlewTest, TurnsTheShortWayAcrossNorth) {
    struct Case {
        double heading, target, after;
    };
    const Case cases[] = {
        {350.0, 10.0, 350.01}, {10.0, 350.0, 9.99}, {359.995, 20.0, 0.005}, {0.005, 340.0, 359.995}};
    for (const Case& c : cases) {
        HeadingSlew slew;
        slew.heading = c.heading;
        slew.target = c.target;
        slew.advance();
        EXPECT_NEAR(slew.heading, c.after, 1e-9) << c.heading << " toward " << c.target;
    }
}

TEST(HeadingSlewTest, WithinADegreeTakesTheTargetAndSlowsDown) {
    HeadingSlew slew;
    slew.heading = 100.0;
    slew.target = 100.9;
    slew.rate = 0.005;
    slew.advance();
    EXPECT_DOUBLE_EQ(slew.heading, 100.9);
    EXPECT_DOUBLE_EQ(slew.rate, 0.0); // never below zero
}

} // namespace
