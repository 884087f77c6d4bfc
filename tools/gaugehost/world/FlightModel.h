#pragma once
// A simple, stable flight model of a light trainer: about 100 knots in level flight, a few hundred
// feet per minute per degree of pitch, standard-rate turns at about 15 degrees of bank. It is meant
// to close the loop around the autopilot, not to teach flying: each axis is a first-order response
// with the rates and gains of a small single-engine aircraft.
//
// Axes:
// - Roll: the roll rate follows the aileron (more effective at higher speed) with a short lag; a weak
//   lateral stability brings the wings slowly back to level when the aileron is neutral.
// - Turn: coordinated, heading rate = g tan(bank) / true airspeed.
// - Pitch: the attitude follows the elevator; the flight path follows the attitude with a lag; a
//   turn costs a little flight path (the lift is tilted).
// - Speed: settles on the cruise speed less a few knots per degree of climb (constant power).
// - Position: the true-airspeed vector plus the wind, integrated on the sphere.
#include "tools/gaugehost/world/FlightControls.h"
#include "tools/gaugehost/world/GreatCircle.h"

#include <cstdint>

namespace gaugehost::world {

struct AircraftState {
    GeoPoint position;
    double altitudeFeet = 3000.0; // true altitude above sea level
    double headingTrueDegrees = 0.0;
    double bankDegrees = 0.0;       // right wing down positive
    double pitchDegrees = 2.0;      // nose up positive
    double flightPathDegrees = 0.0; // climb positive
    double rollRateDps = 0.0;       // right positive
    double turnRateDps = 0.0;       // heading rate, clockwise positive
    double indicatedKnots = 100.0;
    double trueKnots = 100.0;
    double groundSpeedKnots = 100.0;
    double trackTrueDegrees = 0.0;
    double verticalSpeedFps = 0.0; // up positive
    bool onGround = false;
};

struct Wind {
    double fromDegreesTrue = 0.0;
    double knots = 0.0;
};

class FlightModel {
public:
    struct Parameters {
        double cruiseKnots = 100.0; // level flight, trimmed
        double minimumKnots = 50.0; // a sane floor instead of a stall
        double maximumKnots = 160.0;
        double knotsPerDegreeClimb = 4.0; // speed traded for flight path
        double speedSeconds = 10.0;
        double rollRatePerAileronDegree = 3.0; // degrees per second per degree, at cruise
        double rollSeconds = 0.3;
        double bankReturnSeconds = 30.0; // lateral stability
        double maximumBankDegrees = 60.0;
        double levelPitchDegrees = 2.0; // attitude of level flight at cruise
        double pitchPerElevatorDegree = 0.5;
        double pitchSeconds = 1.0;
        double flightPathSeconds = 1.5;
        double maximumPitchDegrees = 25.0;
        double turnPathLossDegrees = 5.0; // flight path lost per unit of (load factor - 1)
        double trueSpeedGainPerThousandFeet = 0.02;
    };

    // A frame at 30 per second is one step; longer frames are split.
    static constexpr double maximumSubstepSeconds = 1.0 / 30.0;
    static constexpr double gravityFps2 = 32.174;
    static constexpr double feetPerSecondPerKnot = GreatCircle::feetPerNm / 3600.0;

    FlightModel() = default;
    explicit FlightModel(const Parameters& parameters) : parameters_(parameters) {}

    // Advances by dt seconds (split into short substeps) with the given surfaces and wind; the
    // aircraft does not sink below `groundFeet`.
    void step(const ControlSurfaces& surfaces, const Wind& wind, double groundFeet, double dt) noexcept;

    AircraftState& state() noexcept { return state_; }
    const AircraftState& state() const noexcept { return state_; }
    // The aircraft's position with its latitude's trigonometry, worked out once per position: the
    // next step starts from it, and the receivers measure from it in between.
    const TrigPoint& trigPosition() const noexcept { return positionTrig_.of(state_.position); }
    const Parameters& parameters() const noexcept { return parameters_; }
    Parameters& parameters() noexcept { return parameters_; }

    // The bank of a turn at `turnRateDps` at the given true airspeed (for tests and scenarios).
    static double bankForTurnRate(double turnRateDps, double trueKnots) noexcept;
    // The flight path for a vertical speed at the given true airspeed.
    static double flightPathForVerticalSpeed(double feetPerMinute, double trueKnots) noexcept;

private:
    void substep(const ControlSurfaces& surfaces, const Wind& wind, double groundFeet, double dt) noexcept;
    void stepRoll(double aileronDegrees, double dt) noexcept;
    void stepPitch(double elevatorDegrees, double dt) noexcept;
    void stepSpeed(double dt) noexcept;
    void stepPosition(const Wind& wind, double groundFeet, double dt) noexcept;

    // The first-order decay factors of one step length, kept while the length and the time
    // constants stay the same (every frame of a run).
    struct Decay {
        double dt = -1.0;
        double rollSeconds = 0.0, pitchSeconds = 0.0, flightPathSeconds = 0.0, speedSeconds = 0.0;
        double roll = 0.0, pitch = 0.0, flightPath = 0.0, speed = 0.0;
    };
    const Decay& decay(double dt) noexcept;

    // The sine and cosine of the direction the wind blows toward, kept while it blows from the same
    // direction (every frame of most runs).
    struct WindTrig {
        uint64_t towardBits = 0;
        double sine = 0.0, cosine = 1.0;
    };
    const WindTrig& windTrig(double towardRadians) noexcept;

    Parameters parameters_;
    AircraftState state_;
    Decay decay_;
    WindTrig windTrig_;
    mutable TrigPointCache positionTrig_;
};

} // namespace gaugehost::world
