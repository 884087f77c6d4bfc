// The world bound to the host simulator: its variables in the host's state with their units and
// signs, the controls from the autopilot's servo variables, the receivers tuned by the host's radios,
// the electrical system and the air, the scenario sections, and a whole run that writes its trace
// and report without allocating per frame.
#include "MarkupChecker.h"
#include "tests/support/AllocationCounter.h"

#include "tests/support/ScratchFolder.h"
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/report/ReportBuilder.h"
#include "tools/gaugehost/scenario/ScenarioError.h"
#include "tools/gaugehost/scenario/ScenarioParser.h"
#include "tools/gaugehost/scenario/ScenarioRunner.h"
#include "tools/gaugehost/world/Angles.h"
#include "tools/gaugehost/world/World.h"
#include "tools/gaugehost/world/WorldScenarioReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gaugehost::world {
namespace {

namespace fs = std::filesystem;

constexpr double frame = 1.0 / 30.0;

// A VOR-DME 20 nm east of the start, an NDB north of it and an ILS; the aircraft at 3000 ft heading
// north at 47N 8E.
const char* const worldText = R"toml(
[[navaid]]
type = "VOR-DME"
ident = "EAS"
frequency = 114.50
latitude = 47.0
longitude = 8.4887
elevation = 1500
magnetic_variation = 2
range = 80

[[navaid]]
type = "NDB"
ident = "NO"
frequency = 402.5
latitude = 47.25
longitude = 8.0
range = 40

[[navaid]]
type = "ILS"
ident = "IZR"
frequency = 110.30
latitude = 47.10
longitude = 8.0
localizer_course = 180
glideslope_elevation = 1400

[wind]
from = 270
speed = 10

[trace]
interval = 0.1
)toml";

class WorldTest : public ::testing::Test {
protected:
    WorldTest() : world(host) {}
    void SetUp() override {
        settings = WorldScenarioReader::readText(worldText, "world.toml");
        const fs::path out = testing_host::scratchFolder();
        world.configure(settings, scenario, out.string(), 30.0, 60.0);
        write("PLANE LATITUDE", 0, "degrees", 47.0);
        write("PLANE LONGITUDE", 0, "degrees", 8.0);
        write("PLANE ALTITUDE", 0, "feet", 3000.0);
        write("PLANE HEADING DEGREES TRUE", 0, "degrees", 0.0);
        write("MAGVAR", 0, "degrees", 2.0);
    }
    double read(const char* name, int index, const char* unit) {
        return host.readVariable(host.state().find(name), host.units().find(unit), index);
    }
    bool write(const char* name, int index, const char* unit, double value) {
        const UnitDefinition* definition = host.units().definition(host.units().find(unit));
        return host.state().write(host.state().find(name), index, UnitTable::toCanonical(*definition, value));
    }
    void named(const char* name, double value) {
        host.namedVariables().set(host.namedVariables().registerName(name), value);
    }
    double named(const char* name) {
        return host.namedVariables().get(host.namedVariables().registerName(name));
    }
    // Frames as the runner gives them: the clock first, then the world's step.
    void fly(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / frame)); ++i) {
            host.clock().setFrame(++frames, 30.0);
            host.state().step(frame);
        }
    }

    Host host;
    World world;
    Scenario scenario;
    WorldSettings settings;
    int64_t frames = 0;
};

TEST_F(WorldTest, AutopilotServoPositionsFlyTheAircraftWithTheHostsSigns) {
    named("ApDisableAileron", 1.0);
    named("AileronPosition", -20.0); // roll right
    fly(2.0);
    EXPECT_NEAR(read("AILERON LEFT DEFLECTION", 0, "degrees"), 2.0, 1e-9);
    EXPECT_LT(read("PLANE BANK DEGREES", 0, "degrees"), -3.0); // the host counts a left bank positive
    EXPECT_GT(read("DELTA HEADING RATE", 0, "degrees per second"), 0.0);
    EXPECT_GT(read("PLANE HEADING DEGREES TRUE", 0, "degrees"), 0.0);

    named("AileronPosition", 0.0);
    ASSERT_TRUE(write("PLANE BANK DEGREES", 0, "degrees", 0.0));
    named("ApDisableElevator", 1.0);
    named("ElevatorPosition", -6.0); // nose up
    fly(10.0);
    EXPECT_LT(read("PLANE PITCH DEGREES", 0, "degrees"), 0.0); // nose up is negative for the host
    EXPECT_GT(read("VELOCITY WORLD Y", 0, "feet per minute"), 100.0);
    EXPECT_GT(read("PLANE ALTITUDE", 0, "feet"), 3000.0);

    // Released by the autopilot, the servo positions no longer count: the pilot's controls do.
    named("ApDisableAileron", 0.0);
    fly(0.1);
    EXPECT_NEAR(read("AILERON LEFT DEFLECTION", 0, "degrees"), 0.0, 1e-9);
}

TEST_F(WorldTest, TrimChangesAreReportedInServoUnits) {
    host.state().elevatorTrim = 0.0;
    fly(frame);
    EXPECT_EQ(named("TrimChangeLastFrame"), 0.0);
    // As the host applies "ELEVATOR_TRIM_SET" with -35 units of 16384.
    host.state().elevatorTrim = -35.0 / 16384.0;
    fly(frame);
    EXPECT_NEAR(named("TrimChangeLastFrame"), -35.0 / 16384.0 * 10.0, 1e-12);
    fly(frame);
    EXPECT_EQ(named("TrimChangeLastFrame"), 0.0);
}

TEST_F(WorldTest, ScenarioChangesBetweenFramesAreTakenOver) {
    fly(1.0);
    ASSERT_TRUE(write("PLANE ALTITUDE", 0, "feet", 8000.0));
    ASSERT_TRUE(write("PLANE HEADING DEGREES MAGNETIC", 0, "degrees", 178.0)); // true 180
    ASSERT_TRUE(write("AIRSPEED INDICATED", 0, "knots", 90.0));
    ASSERT_TRUE(write("PLANE BANK DEGREES", 0, "degrees", 10.0)); // left
    fly(frame);
    EXPECT_NEAR(read("PLANE ALTITUDE", 0, "feet"), 8000.0, 1.0);
    EXPECT_NEAR(read("PLANE HEADING DEGREES TRUE", 0, "degrees"), 180.0 - 0.15, 0.1);
    EXPECT_NEAR(read("AIRSPEED INDICATED", 0, "knots"), 90.0, 0.1);
    EXPECT_GT(read("AIRSPEED TRUE", 0, "knots"), 90.0 * 1.15);           // 2 % per 1000 ft
    EXPECT_LT(read("DELTA HEADING RATE", 0, "degrees per second"), 0.0); // turning left
    // Out of the model's range: refused, as the runner reports it.
    EXPECT_FALSE(write("AIRSPEED INDICATED", 0, "knots", 400.0));
    EXPECT_FALSE(write("PLANE BANK DEGREES", 0, "degrees", 80.0));
    EXPECT_FALSE(write("AILERON POSITION", 0, "position", 1.5));
}

TEST_F(WorldTest, ReceiverOutputsAreComputedFromTheTunedStations) {
    host.state().nav[0].activeKHz = 114500;
    host.state().nav[0].obsDegrees = 268.0;
    host.state().adf[0].activeTenths = 4025;
    fly(frame);
    // 20 nm west of EAS on its 270 true radial: 268 magnetic with 2 degrees east variation.
    EXPECT_EQ(read("NAV HAS NAV", 1, "bool"), 1.0);
    EXPECT_NEAR(read("NAV RADIAL", 1, "degrees"), 268.0, 0.2);
    EXPECT_NEAR(read("NAV CDI", 1, "number"), 0.0, 3.0);
    EXPECT_EQ(read("NAV TOFROM", 1, "number"), 2.0);
    EXPECT_NEAR(read("NAV DME", 1, "nmiles"), 20.0, 0.05);
    EXPECT_EQ(read("NAV HAS DME", 1, "bool"), 1.0);
    EXPECT_EQ(read("HSI CDI NEEDLE", 0, "number"), read("NAV CDI", 1, "number"));
    EXPECT_EQ(read("NAV HAS NAV", 2, "bool"), 0.0); // NAV 2 tuned to nothing
    // The NDB 15 nm ahead on the nose.
    EXPECT_GT(read("ADF SIGNAL", 1, "number"), 300.0);
    EXPECT_NEAR(Angles::wrap180(read("ADF RADIAL", 1, "degrees")), 0.0, 0.5);
    // Computed: a scenario cannot set them while the world runs.
    EXPECT_FALSE(write("NAV HAS NAV", 1, "bool", 1.0));
    EXPECT_FALSE(write("ADF RADIAL", 1, "degrees", 45.0));

    // The DME speed follows the aircraft (100 knots north, wind across): the distance to EAS
    // changes slowly abeam.
    fly(10.0);
    EXPECT_LT(read("NAV DMESPEED", 1, "knots"), 40.0);
}

TEST_F(WorldTest, LocalizerAndGlideSlopeOnTheApproach) {
    // 6 nm north of IZR's localizer on the extended centreline, flying the 180 course.
    host.state().nav[1].activeKHz = 110300;
    ASSERT_TRUE(write("PLANE LATITUDE", 0, "degrees", 47.20));
    ASSERT_TRUE(write("PLANE ALTITUDE", 0, "feet", 2400.0));
    ASSERT_TRUE(write("PLANE HEADING DEGREES TRUE", 0, "degrees", 180.0));
    fly(frame);
    EXPECT_EQ(read("NAV HAS LOCALIZER", 2, "bool"), 1.0);
    EXPECT_NEAR(read("NAV CDI", 2, "number"), 0.0, 1.0);
    EXPECT_EQ(read("NAV HAS GLIDE SLOPE", 2, "bool"), 1.0);
    EXPECT_EQ(read("NAV GS FLAG", 2, "bool"), 1.0);
    // 1000 ft above the glideslope antenna 4.6 nm away: about 2 degrees, below the 3 degree path.
    EXPECT_LT(read("NAV GLIDE SLOPE ERROR", 2, "degrees"), -0.5);
    EXPECT_GT(read("NAV GSI", 2, "number"), 100.0);
}

TEST_F(WorldTest, SimConnectFacilityListComesFromTheSameStations) {
    const std::vector<VorStation>& stations = world.facilities();
    ASSERT_EQ(stations.size(), 2u); // the NDB is not a VOR facility
    const VorStation& vor = stations[0];
    EXPECT_EQ(vor.ident, "EAS");
    EXPECT_EQ(vor.frequencyHz, 114'500'000u);
    EXPECT_EQ(vor.flags, simconnect::vorHasNavSignal | simconnect::vorHasDme);
    EXPECT_NEAR(vor.altitudeMetres, 1500 * 0.3048, 1e-9);
    const VorStation& ils = stations[1];
    EXPECT_EQ(ils.flags,
              simconnect::vorHasNavSignal | simconnect::vorHasLocalizer | simconnect::vorHasGlideSlope);
    EXPECT_FLOAT_EQ(ils.localizerCourse, 180.0F);
    EXPECT_FLOAT_EQ(ils.glideSlopeAngle, 3.0F);
    // The glideslope stands 1.4 nm before the localizer along the approach (north of it here).
    EXPECT_NEAR(GreatCircle::distanceNm({ils.latitudeDegrees, ils.longitudeDegrees},
                                        {ils.glideSlopeLatitude, ils.glideSlopeLongitude}),
                1.4, 1e-6);
    EXPECT_GT(ils.glideSlopeLatitude, ils.latitudeDegrees);
    EXPECT_EQ(world.navaids().navaids().size(), 3u);
}

TEST_F(WorldTest, BusVoltageViewsFollowWhicheverWasSetLast) {
    fly(frame);
    EXPECT_EQ(named("FSXBusVoltage"), 28.0); // powered from the start
    EXPECT_EQ(named("AvionicsElecPower"), 1.0);
    EXPECT_EQ(named("Interior"), 1.0);
    named("FSXBusVoltage", 24.5);
    fly(frame);
    EXPECT_EQ(read("ELECTRICAL MAIN BUS VOLTAGE", 0, "volts"), 24.5);
    ASSERT_TRUE(write("ELECTRICAL MAIN BUS VOLTAGE", 0, "volts", 9.5));
    fly(frame);
    EXPECT_EQ(named("FSXBusVoltage"), 9.5);
    // The avionics circuit and the avionics bus stay apart (the radio lighting has its own circuit).
    ASSERT_TRUE(write("CIRCUIT AVIONICS ON", 0, "bool", 0.0));
    fly(frame);
    EXPECT_EQ(named("AvionicsElecPower"), 1.0);
}

TEST_F(WorldTest, OutsideAirCoolsWithHeightFromTheTemperatureSet) {
    ASSERT_TRUE(write("AMBIENT TEMPERATURE", 0, "celsius", 10.0)); // at 3000 ft
    EXPECT_NEAR(read("AMBIENT TEMPERATURE", 0, "celsius"), 10.0, 1e-9);
    ASSERT_TRUE(write("PLANE ALTITUDE", 0, "feet", 8000.0));
    EXPECT_NEAR(read("AMBIENT TEMPERATURE", 0, "celsius"), 10.0 - 5 * 1.98, 1e-9);
    EXPECT_NEAR(read("AMBIENT TEMPERATURE", 0, "fahrenheit"), (10.0 - 5 * 1.98) * 1.8 + 32.0, 1e-9);
    EXPECT_FALSE(write("AMBIENT TEMPERATURE", 0, "celsius", NAN));
}

TEST_F(WorldTest, GyroDriftsAwayFromTheMagneticHeading) {
    ASSERT_TRUE(write("GYRO DRIFT RATE", 0, "degrees per minute", 0.5));
    fly(60.0);
    const double magnetic = read("PLANE HEADING DEGREES MAGNETIC", 0, "degrees");
    EXPECT_NEAR(Angles::wrap180(read("PLANE HEADING DEGREES GYRO", 0, "degrees") - magnetic), 0.5, 0.01);
    EXPECT_NEAR(named("GyroDriftAngle"), 0.5, 0.01); // the heading indicator shows the same drift
    ASSERT_TRUE(write("GYRO DRIFT ERROR", 0, "degrees", 0.0));
    ASSERT_TRUE(write("GYRO DRIFT RATE", 0, "degrees per minute", 0.0));
    fly(frame);
    EXPECT_NEAR(read("PLANE HEADING DEGREES GYRO", 0, "degrees"),
                read("PLANE HEADING DEGREES MAGNETIC", 0, "degrees"), 1e-9);
}

TEST_F(WorldTest, PausedWorldStandsStill) {
    fly(1.0);
    const double latitude = read("PLANE LATITUDE", 0, "degrees");
    named("Paused", 1.0);
    fly(5.0);
    EXPECT_EQ(read("PLANE LATITUDE", 0, "degrees"), latitude);
    named("Paused", 0.0);
    fly(1.0);
    EXPECT_GT(read("PLANE LATITUDE", 0, "degrees"), latitude);
}

// The changes of state go onto the time axis at the frame they happen, whether that frame takes a
// row of the trace (every third here) or not.
TEST_F(WorldTest, ChangesOfStateAreNotedAtTheirFrameWithOrWithoutARow) {
    fly(0.5);
    std::vector<std::pair<double, std::string>> expected;
    for (int offset = 0; offset < 3; ++offset) {
        fly(offset * frame);
        named("ApDisableAileron", 1.0);
        fly(frame);
        expected.emplace_back(host.clock().seconds(), "autopilot flies the ailerons");
        named("ApDisableAileron", 0.0);
        fly(frame);
        expected.emplace_back(host.clock().seconds(), "ailerons released");
    }
    fly(frame);
    host.state().nav[0].activeKHz = 114500;
    fly(frame);
    expected.emplace_back(host.clock().seconds(), "NAV 1 receives EAS");
    std::vector<std::pair<double, std::string>> noted;
    for (const ReportEvent& event : world.recorder().events()) {
        noted.emplace_back(event.seconds, event.text);
    }
    EXPECT_EQ(noted, expected);
}

// Each column of a row holds what its source shows at that frame: the world's own values, the
// host's fields (flags as 1 or 0, frequencies in MHz), named and simulation variables.
TEST_F(WorldTest, ARowHoldsWhatEachSourceShowsAtItsFrame) {
    host.state().nav[0].activeKHz = 114500;
    host.state().nav[0].obsDegrees = 268.0;
    host.state().nav[1].activeKHz = 110300;
    host.state().com[1].activeKHz = 121725;
    host.state().adf[0].activeTenths = 4025;
    host.state().autopilot.master = true;
    host.state().autopilot.verticalSpeedFpm = -500.0;
    named("ApDisableAileron", 1.0);
    named("AileronPosition", -4.0);
    named("AdfCdiNeedle", 62.5);
    fly(2.0);
    const FlightTrace& trace = world.recorder().trace();
    while (trace.times().back() != host.clock().seconds()) {
        fly(frame); // onto a frame with a row (one in three)
    }
    const AircraftState& a = world.aircraft().aircraft();
    const NavReading& nav1 = world.receivers().nav(0);
    const AdfReading& adf1 = world.receivers().adf(0);
    const SimState& state = host.state();
    const struct {
        const char* column;
        double expected;
    } cases[] = {
        {"latitude", a.position.latitudeDegrees},
        {"longitude", a.position.longitudeDegrees},
        {"altitude_indicated", state.read(state.find("INDICATED ALTITUDE"), 2)},
        {"heading_gyro", world.aircraft().gyroHeadingDegrees()},
        {"vertical_speed", a.verticalSpeedFps * 60.0},
        {"vs_target", -500.0},
        {"autopilot_master", 1.0},
        {"ap_disable_aileron", 1.0},
        {"aileron_position", -4.0},
        {"aileron_deflection", world.aircraft().surfaces().aileronLeftDegrees},
        {"nav1_frequency", 114.5},
        {"nav1_has_nav", 1.0},
        {"nav1_radial", nav1.radialDegrees},
        {"nav1_tofrom", static_cast<double>(nav1.toFrom)},
        {"nav1_dme", nav1.dmeNm},
        {"nav1_gs_flag", 0.0},
        {"hsi_cdi", nav1.cdi},
        {"adf1_signal", adf1.signal},
        {"adf1_station_bearing", adf1.relativeBearingDegrees},
        {"adf_pointer", 62.5},
        {"adf_pointer_bearing", Angles::wrap360((62.5 - 50.0) / 0.2778)},
        {"com2_active", 121.725},
        {"nav2_frequency", 110.3},
    };
    const size_t row = trace.rowCount() - 1;
    for (const auto& c : cases) {
        const int column = trace.column(c.column);
        ASSERT_GE(column, 0) << c.column;
        EXPECT_EQ(trace.value(row, static_cast<size_t>(column)), c.expected) << c.column;
    }
    EXPECT_EQ(nav1.toFrom, NavReading::From); // west of EAS on its 268 radial
}

TEST_F(WorldTest, FramesDoNotAllocate) {
    host.state().nav[0].activeKHz = 114500;
    host.state().adf[0].activeTenths = 4025;
    named("ApDisableAileron", 1.0);
    named("AileronPosition", -5.0);
    fly(2.0); // first rows, the trace file opened
    // The frames' own allocations: the trace's file is encoded and written on a thread of its own.
    const uint64_t before = testing_support::allocationCountOnThisThread();
    fly(50.0);
    EXPECT_EQ(testing_support::allocationCountOnThisThread() - before, 0u);
    EXPECT_GE(world.recorder().trace().rowCount(), 500u); // every 0.1 s
}

// A navaid data set around 47N 8E: a VOR-DME 10 nm east, a DME alone with its own antenna 12 nm
// south, an NDB 15 nm west, a TACAN at the start and a VOR 40 nm north, beyond a 20 nm radius.
class WorldDataSetTest : public WorldTest {
protected:
    void SetUp() override {
        const fs::path folder = testing_host::scratchFolder();
        std::ofstream(folder / "navaids.csv")
            << "\"ident\",\"name\",\"type\",\"frequency_khz\",\"latitude_deg\",\"longitude_deg\","
               "\"elevation_ft\",\"dme_frequency_khz\",\"dme_latitude_deg\",\"dme_longitude_deg\","
               "\"dme_elevation_ft\",\"slaved_variation_deg\",\"magnetic_variation_deg\",\"usageType\","
               "\"power\"\n"
               "\"EST\",\"East\",\"VOR-DME\",114500,47.0,8.2444,1500,114500,,,,2,2,\"LO\",\"LOW\"\n"
               "\"STH\",\"South, "
               "Field\",\"DME\",111900,46.8,8.0,1000,111900,46.801,8.0,1100,,2,\"LO\",\"LOW\"\n"
               "\"WS\",\"West\",\"NDB\",402,47.0,7.6333,,,,,,,2,\"LO\",\"MEDIUM\"\n"
               "\"TAC\",\"Tacan\",\"TACAN\",1176000,47.0,8.0,,,,,,,2,\"HI\",\"HIGH\"\n"
               "\"NTH\",\"North\",\"VOR\",113300,47.6667,8.0,,,,,,,2,\"HI\",\"HIGH\"\n";
        settings = WorldScenarioReader::readText("[world]\nnavaids = \"navaids.csv\"\nnavaid_radius = 20\n",
                                                 (folder / "scenario.toml").string());
        world.configure(settings, scenario, folder.string(), 30.0, 60.0);
        write("PLANE LATITUDE", 0, "degrees", 47.0);
        write("PLANE LONGITUDE", 0, "degrees", 8.0);
        write("PLANE ALTITUDE", 0, "feet", 3000.0);
        world.attach(options);
        options.beforeModules(host, scenario);
    }
    bool inWorld(const char* ident) const {
        const auto& all = world.navaids().navaids();
        return std::any_of(all.begin(), all.end(), [&](const Navaid& n) { return n.ident == ident; });
    }
    RunOptions options;
};

TEST_F(WorldDataSetTest, StationsWithinTheRadiusJoinTheWorldAndTheFacilityList) {
    EXPECT_EQ(world.dataSetNavaids().size(), 4u); // the TACAN is left out
    EXPECT_TRUE(inWorld("EST"));
    EXPECT_TRUE(inWorld("STH"));
    EXPECT_TRUE(inWorld("WS"));
    EXPECT_FALSE(inWorld("NTH"));
    const std::vector<VorStation>& sent = host.simConnect().stations();
    ASSERT_EQ(sent.size(), 2u); // the VOR-DME and the DME; nearest first
    EXPECT_EQ(sent[0].ident, "EST");
    EXPECT_EQ(sent[0].flags, simconnect::vorHasNavSignal | simconnect::vorHasDme);
    EXPECT_EQ(sent[1].ident, "STH");
    EXPECT_EQ(sent[1].flags, simconnect::vorHasDme); // no VOR signal

    // A DME alone: a distance to its own antenna, nothing to steer by.
    host.state().nav[0].activeKHz = 111900;
    host.state().adf[0].activeTenths = 4020;
    fly(frame);
    EXPECT_EQ(read("NAV HAS NAV", 1, "bool"), 0.0);
    EXPECT_EQ(read("NAV HAS DME", 1, "bool"), 1.0);
    EXPECT_NEAR(read("NAV DME", 1, "nmiles"), GreatCircle::distanceNm({47.0, 8.0}, {46.801, 8.0}), 0.05);
    EXPECT_GT(read("ADF SIGNAL", 1, "number"), 0.0);
}

TEST_F(WorldDataSetTest, TheFacilityListGrowsAsTheAircraftFlies) {
    fly(1.0);
    EXPECT_FALSE(inWorld("NTH"));
    // 35 nm north: the northern VOR comes within the radius at the next check, and the list the
    // modules were sent grows by it; nothing is dropped.
    ASSERT_TRUE(write("PLANE LATITUDE", 0, "degrees", 47.5833));
    fly(World::navaidSelectionSeconds);
    EXPECT_TRUE(inWorld("NTH"));
    EXPECT_TRUE(inWorld("EST"));
    const std::vector<VorStation>& sent = host.simConnect().stations();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].ident, "NTH");
    fly(World::navaidSelectionSeconds);
    EXPECT_EQ(world.navaids().navaids().size(), 4u); // each station joins once
}

// The stations near the aircraft are looked for every few seconds; while none joins, that costs
// the frames no allocation either.
TEST_F(WorldDataSetTest, LookingForStationsThatDoNotJoinDoesNotAllocate) {
    fly(1.0); // the first rows, the trace file opened
    // The frames' own allocations: the trace's file is encoded and written on a thread of its own.
    const uint64_t before = testing_support::allocationCountOnThisThread();
    fly(3 * World::navaidSelectionSeconds);
    EXPECT_EQ(testing_support::allocationCountOnThisThread() - before, 0u);
    EXPECT_FALSE(inWorld("NTH"));
}

TEST(WorldDataSetReaderTest, TheWorldSectionNamesItsMistakes) {
    struct Case {
        const char* text;
        const char* says;
    };
    for (const Case& c :
         {Case{"[world]\nnavaids = \"\"\n", "navaids"}, Case{"[world]\nnavaids = 3\n", "string"},
          Case{"[world]\nnavaid_radius = 5\n", "10..1000"}, Case{"[world]\nnavaid = \"real\"\n", "navaid"}}) {
        try {
            WorldScenarioReader::readText(c.text, "bad.toml");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScenarioError& error) {
            EXPECT_EQ(error.line(), 2) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
    const WorldSettings real = WorldScenarioReader::readText("[world]\nnavaids = \"real\"\n", "x.toml");
    EXPECT_EQ(real.navaidFile, RealNavaids::builtInPath());
    EXPECT_EQ(real.navaidRadiusNm, 200.0);
    Host host;
    World world(host);
    WorldSettings missing;
    missing.navaidFile = "/nonexistent/navaids.csv";
    EXPECT_THROW(world.configure(missing, Scenario{}, testing_host::scratchFolder().string(), 30.0, 1.0),
                 ScenarioError);
}

TEST(WorldScenarioReaderTest, ReadsTheSectionsAndNamesTheLineOfEachMistake) {
    const WorldSettings settings = WorldScenarioReader::readText(worldText, "world.toml");
    ASSERT_EQ(settings.navaids.size(), 3u);
    EXPECT_EQ(settings.navaids[0].kind, NavaidKind::Vor);
    EXPECT_TRUE(settings.navaids[0].dme);
    EXPECT_EQ(settings.navaids[1].frequencyHz, 402'500u);
    EXPECT_EQ(settings.navaids[2].kind, NavaidKind::Ils);
    EXPECT_EQ(settings.navaids[2].rangeNm, 25.0);
    EXPECT_TRUE(settings.navaids[2].glideSlope);
    EXPECT_EQ(settings.wind.knots, 10.0);
    EXPECT_EQ(settings.traceInterval, 0.1);

    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"[[navaid]]\ntype = \"TACAN\"\nident = \"X\"\nfrequency = 110\nlatitude = 0\nlongitude = 0\n", 2,
         "TACAN"},
        {"[[navaid]]\ntype = \"VOR\"\nident = \"X\"\nfrequency = 120\nlatitude = 0\nlongitude = 0\n", 1,
         "108.00"},
        {"[[navaid]]\ntype = \"NDB\"\nident = \"X\"\nfrequency = 400\nlatitude = 0\nlongitude = 0\nrange = "
         "30\nrnage = 3\n",
         8, "rnage"},
        {"[[navaid]]\ntype = \"ILS\"\nident = \"X\"\nfrequency = 110.1\nlatitude = 0\nlongitude = 0\n", 1,
         "localizer_course"},
        {"[wind]\nspeed = -4\n", 2, "0..200"},
        {"[trace]\ninterval = \"often\"\n", 2, "number"},
        {"[flight_model]\ncruise_speed = 300\n", 2, "50..160"},
        {"[wind\n", 1, ""},
    };
    for (const Case& c : cases) {
        try {
            WorldScenarioReader::readText(c.text, "bad.toml");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScenarioError& error) {
            EXPECT_EQ(error.line(), c.line) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

TEST(WorldScenarioReaderTest, HostStationsBecomeNavaidsAndBack) {
    VorStation station;
    station.ident = "LOC";
    station.frequencyHz = 109'900'000;
    station.latitudeDegrees = 46.5;
    station.longitudeDegrees = 7.5;
    station.altitudeMetres = 500.0;
    station.magneticVariation = -1.5F;
    station.flags = simconnect::vorHasNavSignal | simconnect::vorHasLocalizer | simconnect::vorHasDme;
    station.localizerCourse = 243.0F;
    const Navaid navaid = WorldScenarioReader::fromStation(station);
    EXPECT_EQ(navaid.kind, NavaidKind::Ils);
    EXPECT_TRUE(navaid.dme);
    EXPECT_FALSE(navaid.glideSlope);
    EXPECT_NEAR(navaid.elevationFeet, 500.0 / 0.3048, 1e-9);
    const VorStation back = WorldScenarioReader::toStation(navaid);
    EXPECT_EQ(back.flags, station.flags);
    EXPECT_EQ(back.localizerCourse, station.localizerCourse);
    EXPECT_EQ(back.magneticVariation, station.magneticVariation);
    EXPECT_NEAR(back.altitudeMetres, station.altitudeMetres, 1e-9);
}

// The scenario file is parsed once: the world reads its sections from the host reader's document.
TEST(WorldSections, TheWorldReadsTheDocumentTheHostParsed) {
    Host host;
    World world(host);
    Scenario scenario = ScenarioParser(&host.state(), WorldScenarioReader::sectionNames())
                            .parseText("[trace]\ninterval = 0.5\n[run]\nduration = 1\n", "doc.toml");
    ASSERT_TRUE(scenario.document);
    scenario.text = "[trace]\ninterval = = broken"; // not read again
    world.configure(scenario, testing_host::scratchFolder().string(), 30.0, 1.0);
    EXPECT_EQ(world.recorder().trace().interval(), 0.5);
}

// Every trace column is in the README's table, so the documentation grows with the trace.
TEST(TraceDocumentation, EveryColumnIsDescribed) {
    Host host;
    World world(host);
    std::ifstream in(std::string(ZARN_SOURCE_ROOT) + "/tools/gaugehost/world/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const size_t table = readme.find("## The trace");
    ASSERT_NE(table, std::string::npos);
    const std::string section = readme.substr(table, readme.find("\n## ", table + 1) - table);
    EXPECT_NE(section.find(std::string("its first column `") + FlightTrace::timeColumn + "`"),
              std::string::npos)
        << "the time column is not named as the first column in tools/gaugehost/world/README.md";
    ASSERT_FALSE(world.recorder().trace().columns().empty());
    for (const std::string& column : world.recorder().trace().columns()) {
        EXPECT_NE(section.find("`" + column + "`"), std::string::npos)
            << "trace column \"" << column << "\" is not described under \"## The trace\" in "
            << "tools/gaugehost/world/README.md";
    }
}

TEST(ReportBuilderTest, ScreenshotsAreFoundByTheirEntryAndEventRunsAreMerged) {
    Scenario scenario;
    scenario.screenshotsAt.push_back({2.0, "engaged", {}, {}});
    scenario.screenshotsAt.push_back({5.0, "", {}, {}});
    RunResult result;
    result.screenshots = {"engaged_avionics.png", "t005.000_c2.png", "engaged_lightmap.png"};
    const std::vector<ReportScreenshot> shots = ReportBuilder::screenshots(scenario, result, "/out");
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].seconds, 2.0);
    EXPECT_EQ(shots[0].group, "engaged");
    EXPECT_EQ(shots[0].caption, "avionics");
    EXPECT_EQ(shots[0].path, "/out/engaged_avionics.png");
    EXPECT_EQ(shots[1].seconds, 5.0);
    EXPECT_EQ(shots[1].group, "t005.000");
    EXPECT_EQ(shots[1].caption, "c2");

    // The trim set every frame for a second and a half is one event; a bug step 3 s later is another.
    std::vector<Observation> observations;
    observations.reserve(45);
    for (int frame = 0; frame < 45; ++frame) {
        observations.push_back(
            {Observation::Kind::Transmit, 10.0 + frame / 30.0, 65706, 100u + frame, 0, {}});
    }
    observations.push_back({Observation::Kind::Transmit, 14.0, 65706, 7, 0, {}});
    observations.push_back({Observation::Kind::SoundStart, 12.0, 0, 0, 8001, {}});
    Action press;
    press.type = Action::Type::Press;
    press.at = 11.0;
    press.target.name = "kap140_alt";
    scenario.actions.push_back(press);
    ReportBuilder::Inputs inputs;
    inputs.scenario = &scenario;
    inputs.observations = &observations;
    const std::vector<ReportEvent> events = ReportBuilder::events(inputs);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].seconds, 10.0);
    EXPECT_EQ(events[0].kind, ReportEvent::Kind::Event);
    EXPECT_NE(events[0].text.find("ELEVATOR_TRIM_SET 100 (x45 to 11.47 s, last: ELEVATOR_TRIM_SET 144)"),
              std::string::npos)
        << events[0].text;
    EXPECT_EQ(events[1].kind, ReportEvent::Kind::Press);
    EXPECT_EQ(events[1].text, "press \"kap140_alt\"");
    EXPECT_EQ(events[2].kind, ReportEvent::Kind::Sound);
    EXPECT_EQ(events[2].text, "sound 8001 started");
    EXPECT_EQ(events[3].text, "ELEVATOR_TRIM_SET 7");
}

// Event data as a scenario writes it: binary-coded decimal in hex, the rest in decimal.
TEST(ReportBuilderTest, EventDataIsShownInTheFormTheScenarioUses) {
    Scenario scenario;
    Action set;
    set.type = Action::Type::Event;
    set.at = 1.0;
    set.eventId = *HostEvents::idOf("COM_STBY_RADIO_SET");
    set.data = 0x2005;
    scenario.actions.push_back(set);
    std::vector<Observation> observations = {
        {Observation::Kind::Transmit, 2.0, *HostEvents::idOf("XPNDR_SET"), 0x1200, 0, {}},
        {Observation::Kind::Transmit, 3.0, *HostEvents::idOf("HEADING_BUG_SET"), 270, 0, {}},
    };
    ReportBuilder::Inputs inputs;
    inputs.scenario = &scenario;
    inputs.observations = &observations;
    const std::vector<ReportEvent> events = ReportBuilder::events(inputs);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].text, "raise COM_STBY_RADIO_SET 0x2005");
    EXPECT_EQ(events[1].text, "XPNDR_SET 0x1200");
    EXPECT_EQ(events[2].text, "HEADING_BUG_SET 270");
}

// A whole run through the host's scenario runner (no modules): the trace and the report are written.
TEST(WorldRunTest, RunWritesTraceAndWellFormedReport) {
    const fs::path out = testing_host::scratchFolder() / "out";
    const fs::path cwd = fs::current_path();
    const std::string text = std::string(R"toml(
[run]
frame_rate = 30
duration = 6
[modules]
avionics = "none"
illumination = false
[aircraft]
latitude = 47.0
longitude = 8.0
altitude = 3000
heading = 90
[[action]]
at = 1.0
set = "ApDisableAileron"
value = 1
[[action]]
at = 1.0
set = "AileronPosition"
value = -15
[[action]]
at = 2.0
press = "kap140_hdg"
)toml") + worldText;
    Host host;
    World world(host);
    const Scenario scenario =
        ScenarioParser(&host.state(), WorldScenarioReader::sectionNames()).parseText(text, "run.toml");
    world.configure(scenario, out.string(), 30.0, 6.0);
    RunOptions options;
    options.outDir = out.string();
    options.writeLog = false;
    world.attach(options);
    ScenarioRunner runner(host, scenario, options);
    const RunResult result = runner.run();
    fs::current_path(cwd);
    ASSERT_EQ(result.exitCode, RunResult::Passed) << result.error;
    // The host's SimConnect stand-in got the world's stations before the modules loaded.
    EXPECT_EQ(host.simConnect().stations().size(), 2u);

    std::ifstream csv(world.tracePath());
    std::string header;
    std::getline(csv, header);
    EXPECT_EQ(header.rfind("time,latitude,longitude,altitude,", 0), 0u) << header;
    int rows = 0;
    for (std::string line; std::getline(csv, line);) {
        ++rows;
    }
    EXPECT_EQ(rows, 60); // 6 s at one row per 0.1 s (the world steps from the second frame on)

    std::ifstream page(world.reportPath());
    std::stringstream html;
    html << page.rdbuf();
    EXPECT_EQ(testing::markupProblem(html.str()), "");
    EXPECT_NE(html.str().find("press &quot;kap140_hdg&quot;"), std::string::npos);
    EXPECT_NE(html.str().find(">Bank <tspan"), std::string::npos);
    // The aircraft turned right under the servo: the trace says so.
    const FlightTrace& trace = world.recorder().trace();
    const int bank = trace.column("bank");
    ASSERT_GE(bank, 0);
    EXPECT_GT(trace.value(trace.rowCount() - 1, static_cast<size_t>(bank)), 5.0);
    fs::remove_all(out);
}

} // namespace
} // namespace gaugehost::world
