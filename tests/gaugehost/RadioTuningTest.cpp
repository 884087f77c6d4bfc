// The host's tuning rules: bands, steps, wraps and the set events' encodings.
#include "tools/gaugehost/host/RadioTuning.h"

#include <gtest/gtest.h>

namespace gaugehost::tuning {
namespace {

struct StepCase {
    const char* what;
    int32_t (*step)(int32_t, int);
    int32_t from;
    int direction;
    int32_t to;
};

class TuningStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(TuningStep, MovesToTheNextChannel) {
    const StepCase& c = GetParam();
    EXPECT_EQ(c.step(c.from, c.direction), c.to) << c.what;
}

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

TEST(TuningSet, ComStandbyFromBcd16AddsTheFiveOfTwentyFiveKilohertzChannels) {
    EXPECT_EQ(comFromBcd16(0x1827), 118275);
    EXPECT_EQ(comFromBcd16(0x1822), 118225);
    EXPECT_EQ(comFromBcd16(0x2150), 121500);
    EXPECT_EQ(comFromBcd16(0x3697), 136975);
    EXPECT_FALSE(comFromBcd16(0x1700)) << "117.00 is below the COM band";
    EXPECT_FALSE(comFromBcd16(0x37A0)) << "not BCD";
    EXPECT_FALSE(comFromBcd16(0x11827)) << "more than four digits";
}

TEST(TuningSet, NavAdfAndSquawkEncodings) {
    EXPECT_EQ(navFromBcd16(0x1050), 110500);
    EXPECT_FALSE(navFromBcd16(0x1800)) << "118.00 is a COM frequency";
    EXPECT_EQ(adfFromBcd32(0x00350000), 3500);
    EXPECT_EQ(adfFromBcd32(0x01234500), 12345);
    EXPECT_FALSE(adfFromBcd32(0x00050000)) << "50 kHz is below the ADF band";
    EXPECT_EQ(squawkFromBcd16(0x7700), 7700);
    EXPECT_EQ(squawkFromBcd16(0x0000), 0);
    EXPECT_FALSE(squawkFromBcd16(0x1280)) << "8 is not a transponder digit";
    EXPECT_FALSE(squawkFromBcd16(0x1A00));
}

} // namespace
} // namespace gaugehost::tuning
