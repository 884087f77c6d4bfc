/*
 * Feeds a knob accelerator chosen tick counts and checks each step's size: steps no more than 500
 * ticks apart form a run that moves by 1 ten times, then by 10 until a longer pause.
 */
#include "avionics/radios/KnobAccelerator.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using avionics::KnobAccelerator;

std::vector<int32_t> stepsEvery(KnobAccelerator& knob, int32_t start, int32_t gap, int count) {
    std::vector<int32_t> steps;
    steps.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        steps.push_back(knob.stepAt(start + i * gap));
    }
    return steps;
}

TEST(KnobAccelerator, TheEleventhQuickStepAndLaterMoveTen) {
    KnobAccelerator knob;
    EXPECT_EQ(stepsEvery(knob, 10000, 500, 13),
              (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 10, 10}));
}

TEST(KnobAccelerator, AGapLongerThanTheWindowStartsANewRun) {
    KnobAccelerator knob;
    stepsEvery(knob, 10000, 100, 12);
    // The run's last step was at 11100, so this one comes 501 ticks later, one past the widest
    // quick gap.
    EXPECT_EQ(knob.stepAt(10000 + 11 * 100 + 501), 1);
    EXPECT_EQ(stepsEvery(knob, 20000, 100, 11), (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10}));
}

TEST(KnobAccelerator, TheFirstStepAfterStartCountsFromTickZero) {
    KnobAccelerator knob;
    EXPECT_EQ(knob.stepAt(300), 1);
    EXPECT_EQ(knob.streak, 1);
}

TEST(KnobAccelerator, QuickStepsAcrossTheTickWrapStayQuick) {
    KnobAccelerator knob;
    const int32_t start = std::numeric_limits<int32_t>::max() - 450;
    std::vector<int32_t> steps;
    steps.reserve(11);
    for (int i = 0; i < 11; ++i) {
        // The sixth step passes the int32 maximum by 50 and wraps negative; the sum is unsigned
        // because signed overflow is undefined. The gap must still count as 100.
        steps.push_back(
            knob.stepAt(static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(i * 100))));
    }
    EXPECT_EQ(steps.back(), 10);
}

TEST(KnobAccelerator, AVeryLongFastRunKeepsMovingTen) {
    KnobAccelerator knob;
    int32_t last = 0;
    for (int i = 0; i < 100000; ++i) {
        last = knob.stepAt(1000 + i);
    }
    EXPECT_EQ(last, 10);
}

} // namespace
