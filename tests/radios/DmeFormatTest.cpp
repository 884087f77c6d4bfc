// The DME's window texts and its own frequency's steps, as tables of cases.
#include "avionics/radios/DmeFormat.h"
#include "avionics/radios/DmeFrequency.h"
#include "avionics/radios/RadioText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using avionics::DmeFormat;
using avionics::DmeFrequency;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// The lowest 32-bit value prints as -2147483648, eleven characters, so it exercises both the rules
// for negative input and the cut to the width of a window.
constexpr int32_t INT_MIN32 = std::numeric_limits<int32_t>::min();

// Narrows a window's UTF-16 text so that it can be compared with a plain literal. The cast loses
// nothing here because the expected texts hold only digits, blanks, dashes and points, all of them
// ASCII.
std::string text(const DmeFormat::Window& window) {
    std::string narrow;
    for (char16_t c : avionics::textOf(window)) {
        narrow.push_back(static_cast<char>(c));
    }
    return narrow;
}

// The decimal point is not part of the text: distance() returns whether it is lit. Below 100 nm
// the digits are tenths, cut and not rounded, so 12.34 gives "123" with the point and 99.99 gives
// "999". From 100.0 on they are whole miles without it. Anything under 0.1, negatives included,
// shows dashes.
TEST(DmeFormat, DistanceWindowShowsTenthsAroundThePointBelowOneHundredMiles) {
    struct Case {
        double nm;
        const char* shown;
        bool point;
    };
    const Case cases[] = {
        {0.05, "---", false},
        {0.0999, "---", false},
        {0.0, "---", false},
        {-3.0, "---", false},
        {0.1, " 01", true},
        {5.4, " 54", true},
        {9.99, " 99", true},
        {10.0, "100", true},
        {12.3, "123", true},
        {12.34, "123", true},
        {99.99, "999", true},
        {100.0, "100", false},
        {123.4, "123", false},
        {999.9, "999", false},
        {1234.5, "1234", false},
        // Not a number compares false everywhere and falls through to the tenths; numbers beyond the
        // 32-bit range truncate to the integer minimum. Either is cut to the window, never past it.
        {NaN, " -214", true},
        {INF, "-2147", false},
        {1e12, "-2147", false},
        {-INF, "---", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nm);
        // A fresh, zeroed window for each case keeps the characters of a longer text from reaching
        // the next comparison.
        DmeFormat::Window window = {};
        EXPECT_EQ(DmeFormat::distance(c.nm, window), c.point);
        EXPECT_EQ(text(window), c.shown);
    }
}

// Speeds above 999 are held at 999, and zero or less gives dashes. Below 100 a blank stands before
// two digits, so 1 knot reads " 01" and not "  1".
TEST(DmeFormat, SpeedWindowStopsAt999AndBlanksWithoutASpeed) {
    struct Case {
        int32_t knots;
        const char* shown;
    };
    const Case cases[] = {{1200, "999"}, {1000, "999"},      {999, "999"},      {100, "100"},
                          {99, " 99"},   {45, " 45"},        {1, " 01"},        {0, "---"},
                          {-7, "---"},   {INT_MIN32, "---"}, {INT32_MAX, "999"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knots);
        DmeFormat::Window window = {};
        DmeFormat::speed(c.knots, window);
        EXPECT_EQ(text(window), c.shown);
    }
}

// The value is nm / knots * 60, cut toward zero: 5.4 / 45 * 60 = 7.2 shows " 7", and -3.0 / 100 *
// 60 = -1.8 shows "-1". The limit works upward only, so 300 minutes becomes "99" while negatives
// pass. A speed of zero or less gives "--" in place of a division.
TEST(DmeFormat, MinutesAreDistanceOverSpeedLimitedTo99) {
    struct Case {
        double nm;
        int32_t knots;
        const char* shown;
    };
    const Case cases[] = {
        {30.0, 120, "15"}, {300.0, 60, "99"},   {99.0, 60, "99"}, {5.4, 45, " 7"},
        {0.05, 120, " 0"}, {30.0, 0, "--"},     {30.0, -5, "--"}, {INF, 100, "99"},
        {-3.0, 100, "-1"}, {NaN, 100, "-2147"}, // the truncated minimum, cut to the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nm) + " nm at " + std::to_string(c.knots));
        DmeFormat::Window window = {};
        DmeFormat::minutes(c.nm, c.knots, window);
        EXPECT_EQ(text(window), c.shown);
    }
}

// The MHz text carries its own point, unlike the distance, and the hundredths are padded with a
// zero, so 5 reads "05" and cannot be taken for 50.
TEST(DmeFormat, OwnFrequencyFillsTheSecondAndThirdWindows) {
    DmeFormat::Window mhz = {};
    DmeFormat::Window hundredths = {};
    DmeFormat::megahertz(113, mhz);
    DmeFormat::hundredths(5, hundredths);
    EXPECT_EQ(text(mhz), "113.");
    EXPECT_EQ(text(hundredths), "05");
    // The window still holds "113." here, so this also shows that a second call replaces the old
    // text. Five characters remain of the long number, and its point is cut off with the rest.
    DmeFormat::megahertz(INT_MIN32, mhz);
    EXPECT_EQ(text(mhz), "-2147");
}

// ---- own frequency ----

TEST(DmeFrequency, KnobStepsWrapWithinTheBand) {
    // The outer knob moves whole MHz between 108 and 117 and leaves the hundredths alone. The
    // inner knob moves ten hundredths, keeps the last digit and never carries into the MHz: 113.95
    // one step up is 113.05, not 114.05.
    struct Case {
        int32_t mhz, hundredths;
        enum { Outer, Inner } knob;
        bool up;
        int32_t wantMhz, wantHundredths;
    };
    const Case cases[] = {
        {117, 50, Case::Outer, true, 108, 50}, {108, 50, Case::Outer, false, 117, 50},
        {113, 85, Case::Outer, true, 114, 85}, {113, 95, Case::Inner, true, 113, 5},
        {113, 5, Case::Inner, false, 113, 95}, {113, 90, Case::Inner, true, 113, 0},
        {113, 0, Case::Inner, false, 113, 90}, {113, 45, Case::Inner, true, 113, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mhz) + "." + std::to_string(c.hundredths));
        DmeFrequency f{c.mhz, c.hundredths};
        if (c.knob == Case::Outer) {
            f.stepMhz(c.up);
        } else {
            f.stepTenth(c.up);
        }
        EXPECT_EQ(f.mhz, c.wantMhz);
        EXPECT_EQ(f.hundredths, c.wantHundredths);
    }
}

// applyPull() swaps only the last digit, 45 to 40 or 0 to 5, and returns whether the frequency
// changed. A knob position that already matches the digit returns false.
TEST(DmeFrequency, PullSelectsTheZeroStepAndPushingInTheFiveStep) {
    struct Case {
        int32_t hundredths;
        bool pulled;
        int32_t want;
        bool changed;
    };
    const Case cases[] = {{45, true, 40, true},   {40, false, 45, true}, {40, true, 40, false},
                          {45, false, 45, false}, {95, true, 90, true},  {0, false, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hundredths);
        DmeFrequency f{113, c.hundredths};
        EXPECT_EQ(f.applyPull(c.pulled), c.changed);
        EXPECT_EQ(f.hundredths, c.want);
    }
}

TEST(DmeFrequency, HertzAndTheValuesAFileMayHold) {
    // 113 * 1,000,000 + 85 * 10,000 = 113,850,000. The extra parentheses keep the preprocessor
    // from splitting the macro's arguments at the comma inside the braces.
    EXPECT_EQ((DmeFrequency{113, 85}.hertz()), 113850000);
    EXPECT_EQ((DmeFrequency{108, 0}.hertz()), 108000000);
    EXPECT_EQ((DmeFrequency{117, 95}.hertz()), 117950000);
    struct Case {
        int32_t mhz, hundredths;
        bool valid;
    };
    // Valid means 108 to 117 MHz and 0 to 95 hundredths in steps of five. 113.03 and 113.96 fall
    // between steps, and the extreme integers must be refused like other values outside the band.
    const Case cases[] = {{108, 0, true},   {117, 95, true},       {113, 85, true},        {107, 0, false},
                          {118, 0, false},  {113, 100, false},     {113, -5, false},       {113, 3, false},
                          {113, 96, false}, {INT32_MAX, 0, false}, {108, INT_MIN32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mhz) + " " + std::to_string(c.hundredths));
        EXPECT_EQ(DmeFrequency::valid(c.mhz, c.hundredths), c.valid);
    }
}

} // namespace
