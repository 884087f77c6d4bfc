/*
 * Checks the conversion of angles, counts and course deviations into the short texts a radio
 * window shows. Each table row goes through one parameterized test, which has the code fill a
 * fixed UTF-16 buffer, narrows the result and compares it with a literal; the reciprocal course is
 * compared as a plain number. The deviation line is tested twice over: first its 31 needle
 * positions one by one, then whole lines composed from signal flags, deviation, OBS and radial.
 * Rows with out-of-range or non-finite input pin exact results too, so a change in rounding,
 * cutting or conversion order shows up here.
 */
#include "avionics/radios/NavFormat.h"
#include "avionics/radios/CdiLine.h"
#include "avionics/radios/RadioText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using avionics::CdiLine;
using avionics::NavFormat;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

std::string narrow(std::u16string_view wide) {
    std::string text;
    for (char16_t c : wide) {
        // Keeping only the low byte loses nothing here, since the expected texts are all ASCII.
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// ---- reciprocal ----

struct ReciprocalCase {
    double angle;
    int32_t reciprocal;
};

class Reciprocal : public ::testing::TestWithParam<ReciprocalCase> {};

TEST_P(Reciprocal, NearestDegreePlus180ModuloFullCircle) {
    EXPECT_EQ(NavFormat::reciprocal(GetParam().angle), GetParam().reciprocal) << GetParam().angle;
}

INSTANTIATE_TEST_SUITE_P(
    Angles, Reciprocal,
    ::testing::Values(ReciprocalCase{90.0, 270}, ReciprocalCase{270.0, 90}, ReciprocalCase{0.0, 180},
                      ReciprocalCase{180.0, 0}, ReciprocalCase{359.6, 180}, ReciprocalCase{179.5, 0},
                      ReciprocalCase{179.49, 359}, ReciprocalCase{-0.5, 179}, ReciprocalCase{-200.0, -20},
                      // not a number: the integer minimum, plus 180, remainder
                      ReciprocalCase{NaN, -308}, ReciprocalCase{Inf, -308}, ReciprocalCase{1e12, -308}));

// ---- pointDigits ----

struct DigitsCase {
    int32_t value;
    const char* text;
};

class PointDigits : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(PointDigits, ThreeDigitsAroundTheUnlitPoint) {
    char16_t out[NavFormat::WINDOW_CAPACITY];
    NavFormat::pointDigits(GetParam().value, out);
    EXPECT_EQ(narrow(avionics::textOf(out)), GetParam().text);
}

// The number is padded with zeros to three characters, a minus sign included, and the comma goes
// after the first of them: 7 becomes 007 and then 0,07, while -20 is already three long and
// becomes -,20. Longer numbers run on to the right, as 1234 does.
INSTANTIATE_TEST_SUITE_P(Values, PointDigits,
                         ::testing::Values(DigitsCase{45, "  0,45"}, DigitsCase{7, "  0,07"},
                                           DigitsCase{0, "  0,00"}, DigitsCase{359, "  3,59"},
                                           DigitsCase{180, "  1,80"}, DigitsCase{-20, "  -,20"},
                                           DigitsCase{-128, "  -,128"}, DigitsCase{1234, "  1,234"},
                                           // cut at the window's seven characters
                                           DigitsCase{std::numeric_limits<int32_t>::min(), "  -,214"}));

// ---- timer ----

struct TimerCase {
    uint32_t seconds;
    const char* text;
};

class TimerText : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerText, MinutesAndSecondsThenHoursAndMinutes) {
    char16_t out[NavFormat::WINDOW_CAPACITY];
    NavFormat::timerText(GetParam().seconds, out);
    EXPECT_EQ(narrow(avionics::textOf(out)), GetParam().text) << GetParam().seconds;
}

// From 3600 seconds on, the text changes from minutes:seconds to hours:minutes and drops the
// seconds, so 60 and 3600 read the same and 3725 (1 h 2 min 5 s) reads 1:02. Zero minutes are left
// blank before the colon. The largest count is 1193046 hours, whose digits alone fill the seven
// characters, so the colon and minutes are cut off.
INSTANTIATE_TEST_SUITE_P(Counts, TimerText,
                         ::testing::Values(TimerCase{0, "   :00"}, TimerCase{3, "   :03"},
                                           TimerCase{45, "   :45"}, TimerCase{59, "   :59"},
                                           TimerCase{60, "  1:00"}, TimerCase{125, "  2:05"},
                                           TimerCase{3599, " 59:59"}, TimerCase{3600, "  1:00"},
                                           TimerCase{3725, "  1:02"}, TimerCase{36000, " 10:00"},
                                           TimerCase{360000, "100:00"}, TimerCase{3600000, "1000:00"},
                                           TimerCase{std::numeric_limits<uint32_t>::max(), "1193046"}));

// ---- the course deviation line ----

struct NeedleCase {
    int32_t position;
    int32_t cell;
    char fromGlyph; // with the FROM triangle
    char toGlyph;
    char localizerGlyph;
};

class CdiNeedle : public ::testing::TestWithParam<NeedleCase> {};

TEST_P(CdiNeedle, EveryPositionHasItsCellAndGlyph) {
    const NeedleCase& c = GetParam();
    EXPECT_EQ(CdiLine::cellOf(c.position), c.cell);
    EXPECT_EQ(CdiLine::glyphOf(c.position, CdiLine::Marker::From), c.fromGlyph);
    EXPECT_EQ(CdiLine::glyphOf(c.position, CdiLine::Marker::To), c.toGlyph);
    EXPECT_EQ(CdiLine::glyphOf(c.position, CdiLine::Marker::Localizer), c.localizerGlyph);

    // The deflection at the position's centre gives the position back, and the composed localizer
    // line carries the glyph in that cell and the plain scale elsewhere.
    const double deflection = c.position * CdiLine::FULL_SCALE / CdiLine::LAST_POSITION;
    // Going from position to deflection and back must be exact for all 31 positions, so
    // needlePosition has to round and not truncate: a quotient just under a whole number would
    // otherwise land one position too low.
    EXPECT_EQ(CdiLine::needlePosition(deflection), c.position);
    char16_t out[CdiLine::CAPACITY];
    // The localizer input is signed around zero, whereas the deflection counts from the left end,
    // hence the shift by 127.
    CdiLine::compose(out, 1.0, 1.0, deflection - 127.0, 0.0, 0.0);
    std::string expected = "_----x----_";
    // In cell 5 the needle's glyph replaces the x itself, which is why that cell needs its own
    // glyphs combining marker and needle.
    expected[static_cast<size_t>(c.cell)] = c.localizerGlyph;
    EXPECT_EQ(narrow(avionics::textOf(out)), expected);
}

// The two end cells hold two positions each and the nine between them three, 2 + 27 + 2 = 31, so
// the cell is (position + 1) / 3 in whole numbers: position 14 gives 15 / 3 = 5. Only positions 14
// to 16, in the centre cell, have glyphs that depend on the marker.
INSTANTIATE_TEST_SUITE_P(
    AllPositions, CdiNeedle,
    ::testing::Values(
        NeedleCase{0, 0, '{', '{', '{'}, NeedleCase{1, 0, '}', '}', '}'}, NeedleCase{2, 1, '[', '[', '['},
        NeedleCase{3, 1, '|', '|', '|'}, NeedleCase{4, 1, ']', ']', ']'}, NeedleCase{5, 2, '[', '[', '['},
        NeedleCase{6, 2, '|', '|', '|'}, NeedleCase{7, 2, ']', ']', ']'}, NeedleCase{8, 3, '[', '[', '['},
        NeedleCase{9, 3, '|', '|', '|'}, NeedleCase{10, 3, ']', ']', ']'}, NeedleCase{11, 4, '[', '[', '['},
        NeedleCase{12, 4, '|', '|', '|'}, NeedleCase{13, 4, ']', ']', ']'}, NeedleCase{14, 5, '6', '3', '0'},
        NeedleCase{15, 5, '7', '4', '1'}, NeedleCase{16, 5, '8', '5', '2'}, NeedleCase{17, 6, '[', '[', '['},
        NeedleCase{18, 6, '|', '|', '|'}, NeedleCase{19, 6, ']', ']', ']'}, NeedleCase{20, 7, '[', '[', '['},
        NeedleCase{21, 7, '|', '|', '|'}, NeedleCase{22, 7, ']', ']', ']'}, NeedleCase{23, 8, '[', '[', '['},
        NeedleCase{24, 8, '|', '|', '|'}, NeedleCase{25, 8, ']', ']', ']'}, NeedleCase{26, 9, '[', '[', '['},
        NeedleCase{27, 9, '|', '|', '|'}, NeedleCase{28, 9, ']', ']', ']'}, NeedleCase{29, 10, '{', '{', '{'},
        NeedleCase{30, 10, '}', '}', '}'}));

struct CourseCase {
    const char* name;
    double obs;
    double radial;
    const char* line;
};

class VorCourse : public ::testing::TestWithParam<CourseCase> {};

TEST_P(VorCourse, TheLineShowsTheObsAgainstTheRadial) {
    char16_t out[CdiLine::CAPACITY];
    CdiLine::compose(out, 1.0, 0.0, 0.0, GetParam().obs, GetParam().radial);
    EXPECT_EQ(narrow(avionics::textOf(out)), GetParam().line) << GetParam().name;
}

// Ten degrees is full scale, so one degree is 1.5 positions from the centre at 15. An OBS 5 above
// the radial gives 22.5, rounded to 23: cell 8, left glyph. On the TO side the difference is taken
// from the reciprocal with its sign reversed, so 275 against 90 gives 7.5, rounded to 8, left of
// centre. Differences wrap through north: 1 against 359 is 2 degrees, position 18.
INSTANTIATE_TEST_SUITE_P(Examples, VorCourse,
                         ::testing::Values(CourseCase{"centred FROM", 90.0, 90.0, "_----7----_"},
                                           CourseCase{"5 above", 95.0, 90.0, "_----v--[-_"},
                                           CourseCase{"5 below", 85.0, 90.0, "_--[-v----_"},
                                           CourseCase{"10 above pegs right", 100.0, 90.0, "_----v----}"},
                                           CourseCase{"40 above pegs right", 130.0, 90.0, "_----v----}"},
                                           CourseCase{"10 below pegs left", 80.0, 90.0, "{----v----_"},
                                           CourseCase{"reciprocal is TO", 270.0, 90.0, "_----4----_"},
                                           CourseCase{"TO, 5 off", 275.0, 90.0, "_--[-^----_"},
                                           CourseCase{"across north", 352.0, 2.0, "{----v----_"},
                                           CourseCase{"across north, 2 off", 1.0, 359.0, "_----v|---_"},
                                           CourseCase{"OBS 180 counts as -180", 180.0, 180.0, "_----7----_"},
                                           CourseCase{"radial not a number", 90.0, NaN, "{----v----_"},
                                           CourseCase{"OBS not a number", NaN, 90.0, "{----v----_"},
                                           CourseCase{"huge OBS", 1e300, 90.0, "{----^----_"}));

TEST(CdiLineText, WithoutAStationTheFlagShows) {
    char16_t out[CdiLine::CAPACITY];
    CdiLine::compose(out, 0.0, 1.0, 0.0, 90.0, 90.0);
    EXPECT_EQ(narrow(avionics::textOf(out)), "~FLAG ----_");
    // Negative zero compares equal to zero, so it also means no station; the localizer flag makes
    // no difference to either line.
    CdiLine::compose(out, -0.0, 0.0, 0.0, 90.0, 90.0);
    EXPECT_EQ(narrow(avionics::textOf(out)), "~FLAG ----_");
}

TEST(CdiLineText, SignalFlagsThatAreNotANumberCountAsSet) {
    char16_t out[CdiLine::CAPACITY];
    // NaN differs from zero, so both flags read as set. OBS 90 against radial 0 would peg the
    // needle on a VOR line, so the centred glyph 1 shows that the localizer branch was taken.
    CdiLine::compose(out, NaN, NaN, 0.0, 90.0, 0.0);
    EXPECT_EQ(narrow(avionics::textOf(out)), "_----1----_");
}

struct LocalizerCase {
    double cdi;
    const char* line;
};

class LocalizerDeviation : public ::testing::TestWithParam<LocalizerCase> {};

TEST_P(LocalizerDeviation, FullScaleIsPlusMinus127AndBeyondPegs) {
    char16_t out[CdiLine::CAPACITY];
    CdiLine::compose(out, 1.0, 1.0, GetParam().cdi, 0.0, 0.0);
    EXPECT_EQ(narrow(avionics::textOf(out)), GetParam().line) << GetParam().cdi;
}

// A deviation of 8 lies 135 / 254 of the way across, position 15.9, rounded to 16 and so glyph 2;
// -8 gives 14.06, position 14 and glyph 0. NaN ends at the left peg, like minus infinity.
INSTANTIATE_TEST_SUITE_P(
    Deviations, LocalizerDeviation,
    ::testing::Values(LocalizerCase{-127.0, "{----x----_"}, LocalizerCase{0.0, "_----1----_"},
                      LocalizerCase{127.0, "_----x----}"}, LocalizerCase{-300.0, "{----x----_"},
                      LocalizerCase{300.0, "_----x----}"}, LocalizerCase{-Inf, "{----x----_"},
                      LocalizerCase{Inf, "_----x----}"}, LocalizerCase{NaN, "{----x----_"},
                      LocalizerCase{8.0, "_----2----_"}, LocalizerCase{-8.0, "_----0----_"}));

} // namespace
