// The simulation variables read from the state's own fields: each instance reads its own radio or
// altimeter, and a variable of one instance reads its field at any index.
#include "tools/gaugehost/host/SimState.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace gaugehost {
namespace {

// Checks that a variable looked up by name reads the right field of SimState, converted to its
// canonical unit. The parameterised test fills a fresh state with distinct values, turns the
// case's name into an id with find() and reads it at the case's index. The later tests take the
// Getter behind such a read on its own, then replace a variable's getter by adding the variable
// again under its name.
struct FieldCase {
    const char* name;
    int index;
    double expected; // canonical, after fillDistinct
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldCase; a failing case then prints as "COM TRANSMIT:2" instead of raw bytes.
void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name << ":" << c.index; }

// Every field a value of its own, so that a read of the wrong radio, the wrong half of a radio or
// the wrong flag shows.
void fillDistinct(SimState& state) {
    // Active, standby, transmit. Element 0 answers index 1, and 118100 kHz reads as 118100e3 Hz.
    state.com[0] = ComRadio{118100, 119200, false};
    state.com[1] = ComRadio{120300, 121400, true};
    state.nav[0] = NavRadio{108100, 109200, 45.5};
    state.nav[1] = NavRadio{110300, 111400, 270.25};
    // Tenths of a kilohertz: 3505 reads as 350500 Hz.
    state.adf[0] = AdfRadio{3505, 4016};
    state.adf[1] = AdfRadio{5127, 6238};
    state.transponderCode = 4617;
    state.kohlsmanMb = {1001.5, 1002.5, 1003.5};
    state.autopilot.nav1Lock = true;
    state.autopilot.headingBugDegrees = 123.5;
    state.latitudeDegrees = 47.25;
}

class SimStateFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(SimStateFields, EachInstanceReadsItsOwnField) {
    const UnitTable units;
    SimState state(units);
    fillDistinct(state);
    const FieldCase& c = GetParam();
    const SimVarId id = state.find(c.name);
    // An id of 0 means that the name is unknown.
    ASSERT_NE(id, 0) << c.name;
    // An exact comparison works because the expected values are whole numbers, halves or quarters,
    // which a double holds exactly.
    EXPECT_EQ(state.read(id, c.index), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    HostFields, SimStateFields,
    ::testing::Values(
        FieldCase{"COM ACTIVE FREQUENCY", 1, 118100e3}, FieldCase{"COM ACTIVE FREQUENCY", 2, 120300e3},
        FieldCase{"COM STANDBY FREQUENCY", 1, 119200e3}, FieldCase{"COM STANDBY FREQUENCY", 2, 121400e3},
        FieldCase{"COM TRANSMIT", 1, 0.0}, FieldCase{"COM TRANSMIT", 2, 1.0},
        FieldCase{"NAV ACTIVE FREQUENCY", 2, 110300e3}, FieldCase{"NAV STANDBY FREQUENCY", 1, 109200e3},
        FieldCase{"NAV OBS", 1, 45.5}, FieldCase{"NAV OBS", 2, 270.25},
        FieldCase{"ADF ACTIVE FREQUENCY", 1, 350500.0}, FieldCase{"ADF ACTIVE FREQUENCY", 2, 512700.0},
        FieldCase{"ADF STANDBY FREQUENCY", 1, 401600.0}, FieldCase{"ADF STANDBY FREQUENCY", 2, 623800.0},
        FieldCase{"TRANSPONDER CODE", 1, 4617.0}, FieldCase{"TRANSPONDER CODE", 0, 4617.0},
        FieldCase{"KOHLSMAN SETTING MB", 1, 1001.5}, FieldCase{"KOHLSMAN SETTING MB", 3, 1003.5},
        FieldCase{"KOHLSMAN SETTING HG", 2, 1002.5}, FieldCase{"AUTOPILOT NAV1 LOCK", 0, 1.0},
        FieldCase{"AUTOPILOT MASTER", 0, 0.0}, FieldCase{"AUTOPILOT HEADING LOCK DIR", 0, 123.5},
        FieldCase{"PLANE LATITUDE", 0, 47.25}));

// The optional arguments of Getter::of are the distance in bytes between instances and a scale
// factor.
TEST(SimStateGetter, ReadsAFieldAWholeNumberOrAFlagInPlaceAndAnythingElseThroughItsFunction) {
    const double values[3] = {1.5, -2.5, 3.25};
    const int32_t whole[2][2] = {{7, 70}, {8, 80}}; // the second of each pair, 8 bytes apart
    const bool flags[2][4] = {{true, false, false, false}, {false, true, true, true}};
    EXPECT_EQ(SimState::Getter::of(values)(2), 3.25);
    EXPECT_EQ(SimState::Getter::of(&values[1], 0)(1), -2.5) << "one field for every instance";
    // Instance 1 lies 8 bytes on, at the 80, and the scale of 1000 makes it 80000.
    EXPECT_EQ(SimState::Getter::of(&whole[0][1], sizeof whole[0], 1000.0)(1), 80000.0);
    EXPECT_EQ(SimState::Getter::of(&flags[0][0], sizeof flags[0])(0), 1.0);
    // The false flag is followed by three true ones, so a read wider than one byte, or at the
    // wrong distance, would show.
    EXPECT_EQ(SimState::Getter::of(&flags[0][0], sizeof flags[0])(1), 0.0);
    const SimState::Getter computed = [](int instance) { return instance * 0.5; };
    EXPECT_EQ(computed(3), 1.5);
    EXPECT_TRUE(computed);
    const SimState::Getter none;
    EXPECT_FALSE(none);
    EXPECT_THROW(none(0), std::bad_function_call) << "an empty getter fails as an empty function does";
}

TEST(SimStateGetter, AVariableReplacedByAFunctionReadsThroughIt) {
    const UnitTable units;
    SimState state(units);
    state.com[0].activeKHz = 118100;
    // Adding a name that already exists replaces its getter, and find() leads to the id returned
    // here.
    const SimVarId id = state.addVariable("COM ACTIVE FREQUENCY", Dimension::Frequency, "MHz", 2,
                                          [](int instance) { return 130000e3 + instance; });
    EXPECT_EQ(state.find("COM ACTIVE FREQUENCY"), id);
    // Index 2 reaches the function as instance 1: indexes count from 1, instances from 0.
    EXPECT_EQ(state.read(id, 2), 130000e3 + 1);
}

} // namespace
} // namespace gaugehost
