// Simulation variables read through the PANELS slots in the units the modules use: a value is set
// in one unit and read back in another, names and units matched without regard to case.
#include "tools/gaugehost/host/Host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gaugehost {
namespace {

// One value written and the reading expected from it, with expected given in readUnit. A tolerance
// of 0 demands an exact match.
struct ConversionCase {
    const char* setName;
    int setIndex;
    const char* setUnit;
    double setValue;
    const char* readName;
    int readIndex;
    const char* readUnit;
    double expected;
    double tolerance;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConversionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* out) {
    *out << c.setName << ":" << c.setIndex << " = " << c.setValue << " " << c.setUnit << ", read "
         << c.readName << ":" << c.readIndex << " in \"" << c.readUnit << "\"";
}

// GoogleTest builds a new fixture for each case, so a value written by one case cannot reach the
// next.
class UnitConversion : public ::testing::TestWithParam<ConversionCase> {
protected:
    Host host;
};

// The two halves take different ways: the value is written straight into the state, converted by
// the unit table, and read back through function pointers from the PANELS slots, as a module would
// do it.
TEST_P(UnitConversion, ReadsTheValueInTheAskedUnit) {
    const ConversionCase& c = GetParam();
    SimState& state = host.state();
    const UnitDefinition* unit = host.units().definition(host.units().find(c.setUnit));
    // Must be an ASSERT: it leaves the test before the null definition would be dereferenced in
    // the write below.
    ASSERT_NE(unit, nullptr) << c.setUnit;
    ASSERT_TRUE(state.write(state.find(c.setName), c.setIndex, UnitTable::toCanonical(*unit, c.setValue)));

    auto varEnum = host.panelsSlot<int32_t (*)(const char*)>(0x240);
    auto unitsEnum = host.panelsSlot<int32_t (*)(const char*)>(0x238);
    auto varget = host.panelsSlot<double (*)(int32_t, int32_t, int32_t)>(0x248);
    const int32_t variable = varEnum(c.readName);
    const int32_t readUnit = unitsEnum(c.readUnit);
    // Id 0 means an unknown name. Stopping here keeps a misspelt name from looking like a wrong
    // conversion, since reading variable 0 gives 0.0.
    ASSERT_NE(variable, 0) << c.readName;
    ASSERT_NE(readUnit, 0) << c.readUnit;
    // The slot takes the unit before the index, unlike the order of the fields in ConversionCase.
    EXPECT_NEAR(varget(variable, readUnit, c.readIndex), c.expected, c.tolerance);
}

constexpr double pi = 3.14159265358979323846;

// Some expected values worked out: 118.275 MHz in BCD16 loses its leading 1 and its last digit,
// leaving the digits 1827, so 0x1827. The transponder's 0x1200 reads as the number 1200, digit by
// digit, not as 4608. One nautical mile is 1852 / 0.3048, about 6076.12 feet, so 12152.2310 feet
// are 2. -4 Fahrenheit is (-4 - 32) * 5 / 9 = -20 Celsius. Some rows write one variable and read
// another, such as the magnetic and gyro headings, which must agree here.
INSTANTIATE_TEST_SUITE_P(
    ModuleUnits, UnitConversion,
    ::testing::Values(
        ConversionCase{"COM ACTIVE FREQUENCY", 1, "MHz", 118.275, "COM ACTIVE FREQUENCY", 1, "MHz", 118.275,
                       1e-9},
        ConversionCase{"COM ACTIVE FREQUENCY", 2, "MHz", 136.975, "com active frequency", 2, "mhz", 136.975,
                       1e-9},
        ConversionCase{"COM STANDBY FREQUENCY", 1, "MHz", 118.275, "COM STANDBY FREQUENCY", 1,
                       "Frequency BCD16", 0x1827, 0},
        ConversionCase{"NAV ACTIVE FREQUENCY", 1, "MHz", 110.50, "NAV ACTIVE FREQUENCY", 1, "Hz", 110500000.0,
                       1e-3},
        ConversionCase{"NAV STANDBY FREQUENCY", 1, "MHz", 113.85, "NAV STANDBY FREQUENCY", 1,
                       "frequency bcd16", 0x1385, 0},
        ConversionCase{"ADF ACTIVE FREQUENCY", 1, "KHz", 1234.5, "ADF ACTIVE FREQUENCY", 1, "KHz", 1234.5,
                       1e-9},
        ConversionCase{"ADF STANDBY FREQUENCY", 1, "Hz", 350000, "ADF STANDBY FREQUENCY", 1, "kHz", 350,
                       1e-9},
        ConversionCase{"TRANSPONDER CODE", 1, "number", 4617, "TRANSPONDER CODE", 1, "number", 4617, 0},
        ConversionCase{"TRANSPONDER CODE", 1, "BCD16", 0x7700, "TRANSPONDER CODE", 1, "BCD16", 0x7700, 0},
        ConversionCase{"TRANSPONDER CODE", 1, "BCD16", 0x1200, "TRANSPONDER CODE", 1, "number", 1200, 0},
        ConversionCase{"AUTOPILOT MASTER", 0, "number", 1, "AUTOPILOT MASTER", 0, "Bool", 1, 0},
        ConversionCase{"NAV CDI", 1, "number", -63, "NAV CDI", 1, "number", -63, 0},
        ConversionCase{"PLANE HEADING DEGREES MAGNETIC", 0, "degrees", 87, "PLANE HEADING DEGREES GYRO", 0,
                       "degrees", 87, 1e-9},
        ConversionCase{"PLANE LATITUDE", 0, "degrees", 47.5, "Plane Latitude", 0, "radians", 47.5 * pi / 180,
                       1e-12},
        ConversionCase{"PLANE LONGITUDE", 0, "radians", -1.0, "PLANE LONGITUDE", 0, "degrees", -180 / pi,
                       1e-9},
        ConversionCase{"DELTA HEADING RATE", 0, "degrees per second", 3, "DELTA HEADING RATE", 0,
                       "radians per second", 3 * pi / 180, 1e-12},
        ConversionCase{"DELTA HEADING RATE", 0, "radians per second", 0.1, "DELTA HEADING RATE", 0,
                       "Degrees per second", 0.1 * 180 / pi, 1e-9},
        ConversionCase{"PLANE ALTITUDE", 0, "nmiles", 1, "PLANE ALTITUDE", 0, "feet", 1852 / 0.3048, 1e-6},
        ConversionCase{"PLANE ALTITUDE", 0, "feet", 12152.2310, "Plane Altitude", 0, "nmile", 2, 1e-6},
        ConversionCase{"NAV DME", 1, "nmiles", 12.5, "NAV DME", 1, "nmiles", 12.5, 1e-9},
        ConversionCase{"AIRSPEED INDICATED", 0, "knots", 110, "AIRSPEED INDICATED", 0, "knots", 110, 1e-9},
        ConversionCase{"NAV DMESPEED", 1, "knots", 120, "NAV DMESPEED", 1, "feet per second",
                       120 * 1852 / 0.3048 / 3600, 1e-9},
        ConversionCase{"VELOCITY WORLD Y", 0, "feet per minute", -750, "VELOCITY WORLD Y", 0,
                       "Feet per minute", -750, 1e-9},
        ConversionCase{"VELOCITY WORLD Y", 0, "feet per second", 10, "VELOCITY WORLD Y", 0, "Feet per minute",
                       600, 1e-9},
        ConversionCase{"ELEVATOR TRIM INDICATOR", 0, "position", -0.25, "ELEVATOR TRIM INDICATOR", 0,
                       "position", -0.25, 0},
        ConversionCase{"KOHLSMAN SETTING MB", 3, "Millibars", 1009, "KOHLSMAN SETTING MB", 3, "Millibars",
                       1009, 1e-9},
        ConversionCase{"KOHLSMAN SETTING MB", 2, "Millibars", 1013.25, "KOHLSMAN SETTING MB", 2, "milibars",
                       1013.25, 1e-9},
        ConversionCase{"KOHLSMAN SETTING MB", 2, "inHg", 29.92, "KOHLSMAN SETTING MB", 2, "inHg", 29.92,
                       1e-9},
        ConversionCase{"KOHLSMAN SETTING MB", 2, "Millibars", 1013.25, "KOHLSMAN SETTING MB", 2, "bars",
                       1.01325, 1e-12},
        ConversionCase{"KOHLSMAN SETTING MB", 1, "Millibars", 1013.25, "KOHLSMAN SETTING HG", 1, "inHg",
                       29.9213, 1e-4},
        ConversionCase{"AMBIENT TEMPERATURE", 0, "Celsius", 15, "AMBIENT TEMPERATURE", 0, "Celsius", 15,
                       1e-12},
        ConversionCase{"AMBIENT TEMPERATURE", 0, "Celsius", 15, "AMBIENT TEMPERATURE", 0, "fahrenheit", 59,
                       1e-9},
        ConversionCase{"AMBIENT TEMPERATURE", 0, "fahrenheit", -4, "AMBIENT TEMPERATURE", 0, "Celsius", -20,
                       1e-9},
        // A plain number reads a dimensioned variable in its own default unit.
        ConversionCase{"PLANE ALTITUDE", 0, "feet", 3000, "PLANE ALTITUDE", 0, "number", 3000, 1e-9}));

TEST(UnitConversion, IndicatedAltitudeFollowsTheAltimeterSetting) {
    Host host;
    SimState& state = host.state();
    state.altitudeFeet = 5000.0;
    state.seaLevelPressureMb = 1003.25;
    state.kohlsmanMb = {1003.25, 1013.25, 1013.25};
    const SimVarId indicated = state.find("Indicated Altitude");
    const UnitId feet = host.units().find("feet");
    EXPECT_NEAR(host.readVariable(indicated, feet, 1), 5000.0, 1e-9)
        << "set to the local pressure: true altitude";
    EXPECT_NEAR(host.readVariable(indicated, feet, 3), 5000.0 + 10.0 * 1000.0 / 33.8638866667, 1e-6)
        << "standard setting on a low-pressure day: reads higher";
}

// A bad name or id must not stop a module: the lookups answer 0, and both that 0 and an id never
// handed out, 99999, read as 0.0.
TEST(UnitConversion, UnknownNamesGiveZeroIdsAndReadZero) {
    Host host;
    auto varEnum = host.panelsSlot<int32_t (*)(const char*)>(0x240);
    auto unitsEnum = host.panelsSlot<int32_t (*)(const char*)>(0x238);
    auto varget = host.panelsSlot<double (*)(int32_t, int32_t, int32_t)>(0x248);
    EXPECT_EQ(varEnum("NO SUCH VARIABLE"), 0);
    EXPECT_EQ(unitsEnum("furlongs"), 0);
    EXPECT_EQ(varget(0, unitsEnum("feet"), 0), 0.0);
    EXPECT_EQ(varget(99999, unitsEnum("feet"), 0), 0.0);
    // Four calls above use something unknown, but only two warnings are required, so the test
    // leaves open which of them warn.
    EXPECT_GE(host.warningCount(), 2);
}

// The state holds whole kilohertz, so 121500 reads as 121.5 MHz. Indices 3 and -1 cover both ends
// of the range; the radio's value is not zero, so a reading clamped to the first radio would fail.
TEST(UnitConversion, AnIndexBeyondTheInstancesReadsZero) {
    Host host;
    SimState& state = host.state();
    state.com[0].activeKHz = 121500;
    const SimVarId active = state.find("COM ACTIVE FREQUENCY");
    const UnitId mhz = host.units().find("MHz");
    EXPECT_DOUBLE_EQ(host.readVariable(active, mhz, 0), 121.5) << "index 0 reads the first radio";
    EXPECT_EQ(host.readVariable(active, mhz, 3), 0.0);
    EXPECT_EQ(host.readVariable(active, mhz, -1), 0.0);
}

// 117.0 lies below the COM band. 118.010 and 110.525 lie inside their bands but between channels.
// 1280 contains an 8, while transponder digits run from 0 to 7.
TEST(UnitConversion, SettersRefuseValuesOffTheBand) {
    Host host;
    SimState& state = host.state();
    const UnitDefinition& mhz = *host.units().definition(host.units().find("MHz"));
    EXPECT_FALSE(state.write(state.find("COM ACTIVE FREQUENCY"), 1, UnitTable::toCanonical(mhz, 117.0)));
    EXPECT_FALSE(state.write(state.find("COM ACTIVE FREQUENCY"), 1, UnitTable::toCanonical(mhz, 118.010)));
    EXPECT_FALSE(state.write(state.find("NAV ACTIVE FREQUENCY"), 1, UnitTable::toCanonical(mhz, 110.525)));
    EXPECT_FALSE(state.write(state.find("TRANSPONDER CODE"), 1, 1280));
    EXPECT_FALSE(state.write(state.find("INDICATED ALTITUDE"), 1, 1000)) << "computed by the host";
    // A refused write must leave the old value in place: 118000 is what a new host starts with, as
    // nothing here sets it.
    EXPECT_EQ(state.com[0].activeKHz, 118000);
}

} // namespace
} // namespace gaugehost
