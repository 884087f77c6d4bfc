// The flight model and the flight-control code: which way the aircraft answers the autopilot's
// servo positions, the pilot's controls and the trim, and where it settles.
#include "tools/gaugehost/world/FlightModel.h"
#include "tools/gaugehost/world/Angles.h"
#include "tools/gaugehost/world/FlightControls.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gaugehost::world {
namespace {

class FlightModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.state().altitudeFeet = 0.0; // true airspeed = indicated airspeed
        model.state().position = {45.0, 7.0};
        model.state().headingTrueDegrees = 0.0;
    }
    // Flies `seconds` at 30 frames per second through the flight-control code.
    void fly(const FlightControls::Inputs& inputs, double seconds, double groundFeet = -1e6) {
        for (int frame = 0; frame < static_cast<int>(seconds * 30.0); ++frame) {
            surfaces = controls.apply(inputs);
            model.step(surfaces, wind, groundFeet, 1.0 / 30.0);
        }
    }
    static FlightControls::Inputs autopilot(double aileronPosition, double elevatorPosition,
                                            double trim = 0.0) {
        FlightControls::Inputs in;
        in.autopilotAileron = true;
        in.autopilotElevator = true;
        in.aileronPosition = aileronPosition;
        in.elevatorPosition = elevatorPosition;
        in.trim = trim;
        return in;
    }

    FlightModel model;
    FlightControls controls;
    ControlSurfaces surfaces;
    Wind wind;
};

TEST_F(FlightModelTest, NeutralControlsSettleInLevelCruise) {
    model.state().bankDegrees = 20.0;
    model.state().pitchDegrees = 8.0;
    model.state().indicatedKnots = 80.0;
    fly(FlightControls::Inputs{}, 300.0);
    const AircraftState& s = model.state();
    EXPECT_NEAR(s.bankDegrees, 0.0, 0.1);
    EXPECT_NEAR(s.verticalSpeedFps * 60.0, 0.0, 5.0);
    EXPECT_NEAR(s.indicatedKnots, 100.0, 0.5);
    EXPECT_NEAR(s.pitchDegrees, model.parameters().levelPitchDegrees, 0.05);
    EXPECT_NEAR(s.turnRateDps, 0.0, 0.02);
}

TEST_F(FlightModelTest, NegativeAileronPositionRollsRightAndTurnsClockwise) {
    fly(autopilot(-10.0, 0.0), 2.0);
    EXPECT_NEAR(surfaces.aileronLeftDegrees, 1.0, 1e-12); // -AileronPosition / 10
    EXPECT_GT(model.state().bankDegrees, 2.0);
    EXPECT_GT(model.state().turnRateDps, 0.0);
    EXPECT_GT(model.state().headingTrueDegrees, 0.0);
    EXPECT_LT(model.state().headingTrueDegrees, 90.0);

    model.state() = AircraftState{};
    fly(autopilot(+10.0, 0.0), 2.0);
    EXPECT_LT(model.state().bankDegrees, -2.0);
    EXPECT_GT(model.state().headingTrueDegrees, 270.0); // turned left through north
}

TEST_F(FlightModelTest, NegativeElevatorPositionPitchesUpAndClimbs) {
    fly(autopilot(0.0, -4.0), 30.0);
    EXPECT_GT(model.state().pitchDegrees, model.parameters().levelPitchDegrees + 1.0);
    EXPECT_GT(model.state().verticalSpeedFps, 0.0);
    EXPECT_LT(model.state().indicatedKnots, 100.0); // the climb costs speed

    model.state() = AircraftState{};
    fly(autopilot(0.0, +4.0), 30.0);
    EXPECT_LT(model.state().verticalSpeedFps, 0.0);
    EXPECT_GT(model.state().indicatedKnots, 100.0);
}

TEST_F(FlightModelTest, AFewHundredFeetPerMinutePerDegreeOfPitch) {
    fly(autopilot(0.0, -2.0), 120.0); // one degree of pitch above level
    const AircraftState& s = model.state();
    const double pitchAboveLevel = s.pitchDegrees - model.parameters().levelPitchDegrees;
    ASSERT_NEAR(pitchAboveLevel, 1.0, 0.01);
    const double feetPerMinute = s.verticalSpeedFps * 60.0;
    EXPECT_GT(feetPerMinute / pitchAboveLevel, 150.0);
    EXPECT_LT(feetPerMinute / pitchAboveLevel, 400.0);
}

TEST_F(FlightModelTest, StandardRateTurnNeedsFifteenToTwentyDegreesOfBank) {
    // The aileron the autopilot would have to hold for a standard-rate (3 degrees per second)
    // turn to the right, found by bisection over the steady states.
    double low = -20.0;
    double high = 0.0;
    for (int i = 0; i < 30; ++i) {
        const double middle = (low + high) / 2.0;
        model.state() = AircraftState{};
        model.state().altitudeFeet = 0.0;
        fly(autopilot(middle, 0.0), 300.0);
        (model.state().turnRateDps > 3.0 ? low : high) = middle;
    }
    EXPECT_NEAR(model.state().turnRateDps, 3.0, 0.01);
    EXPECT_GE(model.state().bankDegrees, 15.0);
    EXPECT_LE(model.state().bankDegrees, 20.0);
    // Steady in the turn: the bank holds and the height loss stays small.
    const double bank = model.state().bankDegrees;
    fly(autopilot((low + high) / 2.0, 0.0), 10.0);
    EXPECT_NEAR(model.state().bankDegrees, bank, 0.05);
    EXPECT_GT(model.state().verticalSpeedFps * 60.0, -100.0);
}

TEST_F(FlightModelTest, TrimNoseUpClimbsWithTheStickNeutral) {
    FlightControls::Inputs pilot;
    pilot.trim = 0.2;
    fly(pilot, 60.0);
    EXPECT_GT(model.state().verticalSpeedFps, 0.0);
    pilot.trim = -0.2;
    fly(pilot, 120.0);
    EXPECT_LT(model.state().verticalSpeedFps, 0.0);
}

TEST_F(FlightModelTest, PilotControlsFlyWhileTheAutopilotDoesNotHoldTheServos) {
    FlightControls::Inputs inputs = autopilot(-30.0, -10.0);
    inputs.autopilotAileron = false; // "ApDisableAileron" 0: the servo position is ignored
    inputs.autopilotElevator = false;
    inputs.pilotAileron = -0.1; // a little left
    inputs.pilotElevator = 0.0;
    fly(inputs, 3.0);
    EXPECT_NEAR(surfaces.aileronLeftDegrees, -2.0, 1e-12);
    EXPECT_NEAR(surfaces.elevatorDegrees, 0.0, 1e-12);
    EXPECT_LT(model.state().bankDegrees, 0.0);
}

TEST(FlightControlsTest, TrimChangeIsReportedAsTheServoMoveThatKeepsTheElevator) {
    FlightControls controls;
    FlightControls::Inputs in;
    in.autopilotElevator = true;
    in.elevatorPosition = 6.0;
    in.trim = 0.0;
    const double before = controls.apply(in).elevatorDegrees;
    EXPECT_EQ(controls.trimChangeLastFrame(), 0.0);
    // The trim runs nose down by 35 units of 16384, as the autopilot sends it, and the servo follows
    // by the reported change on the next frame: the elevator ends where it was.
    in.trim = -35.0 / 16384.0;
    controls.apply(in);
    const double change = controls.trimChangeLastFrame();
    EXPECT_NEAR(change, -35.0 / 16384.0 * controls.parameters().trimAuthorityDegrees, 1e-12);
    in.elevatorPosition += change;
    EXPECT_NEAR(controls.apply(in).elevatorDegrees, before, 1e-12);
    EXPECT_EQ(controls.trimChangeLastFrame(), 0.0); // no change this frame
}

TEST_F(FlightModelTest, WindDriftsTheTrackAndChangesTheGroundSpeed) {
    wind = Wind{0.0, 20.0}; // from the north
    model.state().headingTrueDegrees = 90.0;
    fly(FlightControls::Inputs{}, 10.0);
    const AircraftState& s = model.state();
    EXPECT_NEAR(s.trackTrueDegrees, 90.0 + Angles::degrees(std::atan(20.0 / 100.0)), 0.2);
    EXPECT_NEAR(s.groundSpeedKnots, std::hypot(100.0, 20.0), 0.3);
}

// The model keeps the trigonometry of the wind's direction and of its latitude from step to step:
// a wind or a position changed in between (as a scenario does) must count at once, exactly as in a
// model that never saw the old ones.
TEST_F(FlightModelTest, AWindOrAPositionChangedBetweenStepsCountsAtOnce) {
    struct Change {
        Wind wind;
        GeoPoint position;
    };
    const Change changes[] = {
        {{0.0, 20.0}, {45.0, 7.0}},      // the wind alone
        {{270.0, 20.0}, {45.0, 7.0}},    // its direction alone
        {{270.0, 20.0}, {-33.9, 151.2}}, // the position
        {{270.0, 20.0}, {-0.0, 151.2}},  // onto the equator from the south
        {{-180.0, 35.0}, {89.99, 0.0}},
    };
    wind = Wind{90.0, 10.0};
    model.state().headingTrueDegrees = 30.0;
    fly(autopilot(-2.0, -1.0), 3.0);
    for (const Change& change : changes) {
        wind = change.wind;
        model.state().position = change.position;
        FlightModel fresh(model.parameters());
        fresh.state() = model.state();
        model.step(surfaces, wind, -1e6, 1.0 / 30.0);
        fresh.step(surfaces, wind, -1e6, 1.0 / 30.0);
        const AircraftState& a = model.state();
        const AircraftState& b = fresh.state();
        EXPECT_EQ(a.position.latitudeDegrees, b.position.latitudeDegrees);
        EXPECT_EQ(a.position.longitudeDegrees, b.position.longitudeDegrees);
        EXPECT_EQ(a.trackTrueDegrees, b.trackTrueDegrees);
        EXPECT_EQ(a.groundSpeedKnots, b.groundSpeedKnots);
        EXPECT_EQ(model.trigPosition().sinLatitude, TrigPoint(a.position).sinLatitude);
        EXPECT_EQ(model.trigPosition().cosLatitude, TrigPoint(a.position).cosLatitude);
    }
}

TEST_F(FlightModelTest, PositionMovesOneMilePerThirtySixSecondsAtOneHundredKnots) {
    const GeoPoint start = model.state().position;
    fly(FlightControls::Inputs{}, 36.0);
    EXPECT_NEAR(GreatCircle::distanceNm(start, model.state().position), 1.0, 0.002);
    EXPECT_NEAR(GreatCircle::bearingDegrees(start, model.state().position), 0.0, 0.01);
}

TEST_F(FlightModelTest, GroundStopsTheDescent) {
    model.state().altitudeFeet = 1050.0;
    fly(autopilot(0.0, 10.0), 60.0, 1000.0);
    EXPECT_DOUBLE_EQ(model.state().altitudeFeet, 1000.0);
    EXPECT_TRUE(model.state().onGround);
    EXPECT_EQ(model.state().verticalSpeedFps, 0.0);
    EXPECT_EQ(model.state().bankDegrees, 0.0);
}

TEST_F(FlightModelTest, InputsThatAreNotNumbersLeaveTheStateFinite) {
    FlightControls::Inputs in = autopilot(NAN, INFINITY, NAN);
    wind = Wind{NAN, INFINITY};
    fly(in, 5.0);
    model.step(surfaces, wind, NAN, NAN); // ignored
    model.step(surfaces, wind, NAN, -1.0);
    const AircraftState& s = model.state();
    for (double value :
         {s.altitudeFeet, s.headingTrueDegrees, s.bankDegrees, s.pitchDegrees, s.indicatedKnots,
          s.position.latitudeDegrees, s.position.longitudeDegrees, s.verticalSpeedFps}) {
        EXPECT_TRUE(std::isfinite(value));
    }
    EXPECT_NEAR(s.bankDegrees, 0.0, 1e-9);
}

TEST_F(FlightModelTest, LongFramesAreSplitAndStayStable) {
    // A stalled host delivers one 2 s frame: the result matches many short frames closely.
    FlightModel reference = model;
    const ControlSurfaces held{1.0, -2.0};
    model.step(held, wind, -1000.0, 2.0);
    for (int i = 0; i < 60; ++i) {
        reference.step(held, wind, -1000.0, 1.0 / 30.0);
    }
    EXPECT_NEAR(model.state().bankDegrees, reference.state().bankDegrees, 1e-9);
    EXPECT_NEAR(model.state().altitudeFeet, reference.state().altitudeFeet, 1e-6);
}

} // namespace
} // namespace gaugehost::world
