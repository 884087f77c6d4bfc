// The host's tuning rules (bands, steps, wraps, the set events' encodings) and its handling of its events.
#include "tools/gaugehost/host/RadioTuning.h"
#include "tools/gaugehost/host/HostEvents.h"
#include "tools/gaugehost/host/SimState.h"

#include <cmath>

#include <gtest/gtest.h>

namespace gaugehost::tuning {
namespace {

// Checks the tuning functions as plain arithmetic, then drives named host events through
// HostEvents against a SimState and reads the result back. Frequencies are integers, in kHz for
// COM and NAV and tenths of a kHz for ADF, so results compare exactly. The step functions take the
// present value and a direction; the decoders take packed BCD and give either a value or a refusal
// that tests false. The event half looks up an id by name, applies it to a state with known
// starting values, and compares both the returned words and the changed field.
struct StepCase {
    const char* what;
    // A function pointer lets one test body serve the COM and NAV steps, whole and fractional.
    int32_t (*step)(int32_t, int);
    // In kHz: 118025 is 118.025 MHz.
    int32_t from;
    int direction;
    int32_t to;
};

class TuningStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(TuningStep, MovesToTheNextChannel) {
    const StepCase& c = GetParam();
    // The row's words go into the failure because GoogleTest would print a plain struct as raw
    // bytes.
    EXPECT_EQ(c.step(c.from, c.direction), c.to) << c.what;
}

// The kHz and MHz parts turn independently, without a carry. From 118975, 25 more would be 119000,
// but the result stays in its MHz and is 118000. A whole step keeps the fraction while the MHz
// part cycles through 118 to 136 for COM and 108 to 117 for NAV. Off the grid, 118010 first drops
// to 118000 and then gains 25, so the answer is 118025 and not 118035.
INSTANTIATE_TEST_SUITE_P(
    Bands, TuningStep,
    ::testing::Values(StepCase{"COM kHz up by 25", comFractionStep, 118000, +1, 118025},
                      StepCase{"COM kHz up wraps within the MHz", comFractionStep, 118975, +1, 118000},
                      StepCase{"COM kHz down wraps within the MHz", comFractionStep, 121000, -1, 121975},
                      StepCase{"COM kHz off the grid falls onto it first", comFractionStep, 118010, +1,
                               118025},
                      StepCase{"COM MHz up keeps the kHz", comWholeStep, 121275, +1, 122275},
                      StepCase{"COM MHz up wraps 136 to 118", comWholeStep, 136975, +1, 118975},
                      StepCase{"COM MHz down wraps 118 to 136", comWholeStep, 118500, -1, 136500},
                      StepCase{"NAV kHz up by 50", navFractionStep, 110500, +1, 110550},
                      StepCase{"NAV kHz up wraps within the MHz", navFractionStep, 110950, +1, 110000},
                      StepCase{"NAV kHz down wraps within the MHz", navFractionStep, 117000, -1, 117950},
                      StepCase{"NAV MHz up wraps 117 to 108", navWholeStep, 117950, +1, 108950},
                      StepCase{"NAV MHz down wraps 108 to 117", navWholeStep, 108100, -1, 117100}));

struct AdfCase {
    int32_t from; // tenths of a kHz
    // The place value in whole kHz, 100, 10 or 1, while the frequencies are in tenths: a step of
    // digit 100 changes the number by 1000.
    int digit;
    int direction;
    int32_t to;
};

class AdfDigits : public ::testing::TestWithParam<AdfCase> {};

TEST_P(AdfDigits, StepOneDigitWithoutCarry) {
    const AdfCase& c = GetParam();
    EXPECT_EQ(adfDigitStep(c.from, c.digit, c.direction), c.to)
        << c.from / 10.0 << " kHz, digit " << c.digit << " direction " << c.direction;
}

INSTANTIATE_TEST_SUITE_P(Band, AdfDigits,
                         ::testing::Values(AdfCase{3500, 100, +1, 4500}, AdfCase{17995, 100, +1, 1995},
                                           AdfCase{1995, 100, -1, 17995}, AdfCase{3950, 10, +1, 3050},
                                           AdfCase{3050, 10, -1, 3950}, AdfCase{3595, 1, +1, 3505},
                                           AdfCase{3500, 1, -1, 3590}, AdfCase{12345, 1, +1, 12355}));

// Four BCD digits hold the frequency without its leading 1 and without the last kHz digit. So
// 0x1827 reads as 118.27, or 118270 kHz, and the final 7 marks a channel ending in 75, which adds
// 5. A final 0, as in 0x2150, adds nothing.
TEST(TuningSet, ComStandbyFromBcd16AddsTheFiveOfTwentyFiveKilohertzChannels) {
    EXPECT_EQ(comFromBcd16(0x1827), 118275);
    EXPECT_EQ(comFromBcd16(0x1822), 118225);
    EXPECT_EQ(comFromBcd16(0x2150), 121500);
    EXPECT_EQ(comFromBcd16(0x3697), 136975);
    EXPECT_FALSE(comFromBcd16(0x1700)) << "117.00 is below the COM band";
    EXPECT_FALSE(comFromBcd16(0x37A0)) << "not BCD";
    // The low four digits alone would be a good 118.275, so this fails if the upper bits are
    // dropped before the check.
    EXPECT_FALSE(comFromBcd16(0x11827)) << "more than four digits";
}

TEST(TuningSet, NavAdfAndSquawkEncodings) {
    EXPECT_EQ(navFromBcd16(0x1050), 110500);
    EXPECT_FALSE(navFromBcd16(0x1800)) << "118.00 is a COM frequency";
    // Eight BCD digits give hertz: 00350000 is 350000 Hz, which is 3500 tenths of a kHz.
    EXPECT_EQ(adfFromBcd32(0x00350000), 3500);
    EXPECT_EQ(adfFromBcd32(0x01234500), 12345);
    EXPECT_FALSE(adfFromBcd32(0x00050000)) << "50 kHz is below the ADF band";
    EXPECT_EQ(squawkFromBcd16(0x7700), 7700);
    // Code 0000 is a value like 7700, and must not be confused with the refusal tested below.
    EXPECT_EQ(squawkFromBcd16(0x0000), 0);
    EXPECT_FALSE(squawkFromBcd16(0x1280)) << "8 is not a transponder digit";
    // The row above has a decimal digit outside 0-7; here A is no decimal digit at all.
    EXPECT_FALSE(squawkFromBcd16(0x1A00));
}

} // namespace
} // namespace gaugehost::tuning

namespace gaugehost {
namespace {

// The host's own handling of its events, by kind: the autopilot's switches, its selected values and
// the radios' steps; each row one event from a known state, what the host says it did and its effect.
struct HostEventCase {
    const char* event;
    // Negative values travel as their 32-bit two's complement, so -500 is passed as 4294966796.
    uint32_t data;
    const char* said;
    // Reads back the one value the row is about. Switches become 1.0 or 0.0 so that every row can
    // share one comparison.
    double (*effect)(const SimState&);
    double expected;
};

class HostEventEffect : public ::testing::TestWithParam<HostEventCase> {};

TEST_P(HostEventEffect, ChangesTheHostAndSaysSo) {
    const HostEventCase& c = GetParam();
    const UnitTable units;
    SimState state(units);
    // The two holds start on, so switching one off or toggling it is visible. The autopilot master
    // is left as constructed, and its row expects the toggle to turn it on.
    state.autopilot.verticalHold = true;
    state.autopilot.headingLock = true;
    state.autopilot.altitudeFeet = 3000.0;
    // Index 1 is the second radio. Both standby values sit at a wrap: COM2 goes from 136.975 to
    // 136.000 and NAV2 from 108 down to 117.
    state.com[1].standbyKHz = 136975;
    state.nav[1].standbyKHz = 108000;
    HostEvents events;
    const auto id = HostEvents::idOf(c.event);
    ASSERT_TRUE(id) << c.event;
    // This call changes the state, so it must come before the effect is read.
    EXPECT_EQ(events.apply(*id, c.data, state), c.said) << c.event;
    EXPECT_DOUBLE_EQ(c.effect(state), c.expected) << c.event;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HostEventEffect,
    ::testing::Values(
        HostEventCase{"AP_PANEL_VS_OFF", 0, "vertical-speed hold off",
                      [](const SimState& s) { return s.autopilot.verticalHold ? 1.0 : 0.0; }, 0.0},
        HostEventCase{"AP_HDG_HOLD", 0, "heading hold off",
                      [](const SimState& s) { return s.autopilot.headingLock ? 1.0 : 0.0; }, 0.0},
        HostEventCase{"AP_PANEL_HEADING_ON", 0, "heading hold on",
                      [](const SimState& s) { return s.autopilot.headingLock ? 1.0 : 0.0; }, 1.0},
        HostEventCase{"AP_MASTER", 0, "autopilot master on",
                      [](const SimState& s) { return s.autopilot.master ? 1.0 : 0.0; }, 1.0},
        HostEventCase{"AP_ALT_VAR_DEC", 0, "selected altitude 2900 ft",
                      [](const SimState& s) { return s.autopilot.altitudeFeet; }, 2900.0},
        HostEventCase{"AP_ALT_VAR_SET_METRIC", 1000, "selected altitude 3281 ft",
                      [](const SimState& s) { return std::round(s.autopilot.altitudeFeet); }, 3281.0},
        HostEventCase{"AP_VS_VAR_SET_ENGLISH", static_cast<uint32_t>(-500),
                      "selected vertical speed -500 fpm",
                      [](const SimState& s) { return s.autopilot.verticalSpeedFpm; }, -500.0},
        HostEventCase{"COM2_RADIO_FRACT_INC", 0, "COM2 standby 136.000 MHz",
                      [](const SimState& s) { return static_cast<double>(s.com[1].standbyKHz); }, 136000.0},
        HostEventCase{"NAV2_RADIO_WHOLE_DEC", 0, "NAV2 standby 117.00 MHz",
                      [](const SimState& s) { return static_cast<double>(s.nav[1].standbyKHz); }, 117000.0},
        HostEventCase{"HEADING_BUG_SET", static_cast<uint32_t>(-10), "heading bug 350 degrees",
                      [](const SimState& s) { return s.autopilot.headingBugDegrees; }, 350.0}));

} // namespace
} // namespace gaugehost
