/*
 * Checks how three numbers become the six-character field of an autopilot display: a vertical
 * speed target, a barometer setting and a selected altitude. Each test walks a table of inputs,
 * writes one into a marker-filled buffer and compares the narrowed text with a literal. It then
 * looks just behind the terminator, so oversized and non-numeric values must be cut to the field
 * as well.
 */
#include "avionics/autopilot/AutopilotFormat.h"
#include "avionics/radios/RadioText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using avionics::AutopilotFormat;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr int32_t INT_MIN32 = std::numeric_limits<int32_t>::min();
constexpr int32_t INT_MAX32 = std::numeric_limits<int32_t>::max();

std::string text(const char16_t (&wide)[AutopilotFormat::FIELD_CAPACITY]) {
    std::string narrow;
    for (char16_t c : avionics::textOf(wide)) {
        // Plain narrowing is enough here, because the expected texts consist of ASCII characters
        // only.
        narrow.push_back(static_cast<char>(c));
    }
    return narrow;
}

// A field written over a buffer filled with a marker: everything past the terminator stays untouched.
struct Field {
    char16_t buffer[AutopilotFormat::FIELD_CAPACITY];
    Field() {
        for (char16_t& c : buffer) {
            c = u'#';
        }
    }
};

TEST(AutopilotFormat, VerticalSpeedTargetDropsTheFirstCharacterAndPutsTheSeparatorThird) {
    // The separator is a comma from 1000 upwards and a full stop below. INT_MAX32 is 2147483647:
    // without its first digit it is 147483647, cut to 14 and 748 around the comma.
    struct Case {
        int32_t target;
        const char* shown;
    } cases[] = {
        {1500, " 1,500"},      {-1500, "-1,500"},     {500, "  .500"},  {-500, " -.500"},
        {0, "  .  0"},         {100, "  .100"},       {-100, " -.100"}, {-2000, "-2,000"},
        {1000, " 1,000"},      {99999, "99,999"}, // the widest target the six cells hold
        {-10000, "10,000"}, // one character too wide: the sign goes with the dropped first character
        {INT_MIN32, "21,474"}, {INT_MAX32, "14,748"}, // cut to the field, never beyond it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Field field;
        AutopilotFormat::verticalSpeed(c.target, field.buffer);
        EXPECT_EQ(text(field.buffer), c.shown);
        // Six characters take indices 0 to 5 and the terminator index 6, so index 7 must keep its
        // marker.
        EXPECT_EQ(field.buffer[7], u'#');
    }
}

TEST(AutopilotFormat, BaroInHectopascalsOrInchesWithTheThirdCharacterLit) {
    // Bars are scaled by 1000 and the comma is inserted, while in inches it replaces the third
    // character: 123.456 rounds to 123.46, whose 3 becomes the comma.
    struct Case {
        double setting;
        bool hectopascals;
        const char* shown;
    } cases[] = {
        {1.013, true, " 1,013"},    {29.92, false, "29,92 "}, {0.9876, true, " 0,988"},
        {31.0, false, "31,00 "},    {28.1, false, "28,10 "},  {1.05, true, " 1,050"},
        {NaN, true, "  ,nan"},      {NaN, false, "  ,an "},   {Inf, true, "  ,inf"},
        {-Inf, false, " -,nf "},    {1e300, true, "10,000"},  {-1e300, false, "-1,000"},
        {123.456, false, "12,.46"}, // too wide: cut to six characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + (c.hectopascals ? " hPa" : " inHg"));
        Field field;
        AutopilotFormat::baro(c.setting, c.hectopascals, field.buffer);
        EXPECT_EQ(text(field.buffer), c.shown);
        EXPECT_EQ(field.buffer[7], u'#');
    }
}

TEST(AutopilotFormat, SelectedAltitudeInThousandsWithALeadingZeroBlanked) {
    // The sign is not shown, so -500 reads like 500.
    struct Case {
        int32_t feet;
        const char* shown;
    } cases[] = {
        {3000, " 3,000"},  {12500, "12,500"},  {500, " 0,500"},       {0, " 0,000"},
        {99900, "99,900"}, {100, " 0,100"},    {10000, "10,000"},     {3050, " 3,050"},
        {-500, " 0,500"},  {123456, "23,456"}, {INT_MIN32, "21,474"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feet);
        Field field;
        AutopilotFormat::selectedAltitude(c.feet, field.buffer);
        EXPECT_EQ(text(field.buffer), c.shown);
        EXPECT_EQ(field.buffer[7], u'#');
    }
}

} // namespace
