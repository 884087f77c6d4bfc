/*
 * Advances the aircraft by cutting each frame into equal substeps, each running roll, pitch, speed
 * and position in that order on the shared state. The order carries data forward: pitch needs the
 * new bank, speed the new flight path, and position the new heading, path and true speed. Roll in
 * turn uses the speeds and ground contact left by the previous substep. Decay factors and wind
 * trigonometry are cached between substeps and worked out again when their inputs change.
 */
#include "tools/gaugehost/world/FlightModel.h"

#include "tools/gaugehost/world/Angles.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace gaugehost::world {
namespace {

// First-order approach of `value` toward `target`: `keep` is exp(-dt / time constant), exact for a
// constant target over dt, so any step length is stable.
double approach(double value, double target, double keep) noexcept {
    return target + (value - target) * keep;
}

// A time constant of 0 or less keeps nothing, so approach lands on the target at once and no
// division by zero occurs.
double keepFactor(double seconds, double dt) noexcept {
    return seconds > 0.0 ? std::exp(-dt / seconds) : 0.0;
}

double finiteOr(double value, double fallback) noexcept { return std::isfinite(value) ? value : fallback; }

} // namespace

double FlightModel::bankForTurnRate(double turnRateDps, double trueKnots) noexcept {
    const double speed = trueKnots * feetPerSecondPerKnot;
    return Angles::degrees(std::atan(Angles::radians(turnRateDps) * speed / gravityFps2));
}

double FlightModel::flightPathForVerticalSpeed(double feetPerMinute, double trueKnots) noexcept {
    // Feet per second over feet per second is the sine of the climb angle: 500 feet per minute at
    // 100 knots is 8.33 / 168.8, about 2.8 degrees. A climb faster than the airspeed is clamped to
    // straight up.
    const double ratio = feetPerMinute / 60.0 / (trueKnots * feetPerSecondPerKnot);
    return Angles::degrees(std::asin(Angles::clamp(ratio, -1.0, 1.0)));
}

void FlightModel::step(const ControlSurfaces& surfaces, const Wind& wind, double groundFeet,
                       double dt) noexcept {
    // The negated test also turns away NaN; a zero, negative or infinite frame leaves the state as
    // it was.
    if (!(dt > 0.0) || !std::isfinite(dt)) {
        return;
    }
    // One NaN would stay in the integrated state for good, so inputs that are not finite become
    // neutral surfaces, calm wind or sea-level ground.
    const ControlSurfaces safe{finiteOr(surfaces.aileronLeftDegrees, 0.0),
                               finiteOr(surfaces.elevatorDegrees, 0.0)};
    const Wind safeWind{finiteOr(wind.fromDegreesTrue, 0.0), finiteOr(wind.knots, 0.0)};
    const double ground = finiteOr(groundFeet, 0.0);
    // A frame counts for at most 10 seconds, which bounds the work after a long pause. Rounding up
    // gives at least one substep and none above the maximum: 0.05 s becomes 2 substeps of 0.025 s.
    const int substeps = static_cast<int>(std::ceil(std::fmin(dt, 10.0) / maximumSubstepSeconds));
    const double h = std::fmin(dt, 10.0) / substeps;
    for (int i = 0; i < substeps; ++i) {
        substep(safe, safeWind, ground, h);
    }
}

const FlightModel::Decay& FlightModel::decay(double dt) noexcept {
    const Parameters& p = parameters_;
    Decay& d = decay_;
    // The parameters can be changed through the mutable accessor at any time, so the time
    // constants are compared as well as the step. The initial dt of -1 matches no real step, which
    // forces the first calculation.
    if (d.dt != dt || d.rollSeconds != p.rollSeconds || d.pitchSeconds != p.pitchSeconds ||
        d.flightPathSeconds != p.flightPathSeconds || d.speedSeconds != p.speedSeconds) {
        d.dt = dt;
        d.rollSeconds = p.rollSeconds;
        d.pitchSeconds = p.pitchSeconds;
        d.flightPathSeconds = p.flightPathSeconds;
        d.speedSeconds = p.speedSeconds;
        d.roll = keepFactor(p.rollSeconds, dt);
        d.pitch = keepFactor(p.pitchSeconds, dt);
        d.flightPath = keepFactor(p.flightPathSeconds, dt);
        d.speed = keepFactor(p.speedSeconds, dt);
    }
    return d;
}

const FlightModel::WindTrig& FlightModel::windTrig(double towardRadians) noexcept {
    WindTrig& w = windTrig_;
    // The starting entry is already valid: all-zero bits are the angle 0.0, whose sine is 0 and
    // cosine 1.
    const auto bits = std::bit_cast<uint64_t>(towardRadians);
    if (bits != w.towardBits) {
        w.towardBits = bits;
        w.sine = std::sin(towardRadians);
        w.cosine = std::cos(towardRadians);
    }
    return w;
}

void FlightModel::substep(const ControlSurfaces& surfaces, const Wind& wind, double groundFeet,
                          double dt) noexcept {
    stepRoll(surfaces.aileronLeftDegrees, dt);
    stepPitch(surfaces.elevatorDegrees, dt);
    stepSpeed(dt);
    stepPosition(wind, groundFeet, dt);
}

void FlightModel::stepRoll(double aileronDegrees, double dt) noexcept {
    const Parameters& p = parameters_;
    AircraftState& s = state_;
    // One degree of aileron commands 3 degrees per second at 100 knots but 1.5 at 50.
    const double effectiveness = s.indicatedKnots / p.cruiseKnots;
    const double commandedRate = aileronDegrees * p.rollRatePerAileronDegree * effectiveness;
    s.rollRateDps = approach(s.rollRateDps, commandedRate, decay(dt).roll);
    // The pull toward level grows with the bank, so a held aileron settles at a bank instead of
    // rolling on. With the defaults at cruise, 0.1 degree commands 0.3 degrees per second and
    // balances at 0.3 x 30 = 9 degrees.
    const double bankRate = s.rollRateDps - s.bankDegrees / p.bankReturnSeconds;
    s.bankDegrees = Angles::clamp(s.bankDegrees + bankRate * dt, -p.maximumBankDegrees, p.maximumBankDegrees);
    // On the ground the wings are held level before the turn rate is worked out, so the heading
    // stays put there.
    if (s.onGround) {
        s.bankDegrees = 0.0;
        s.rollRateDps = 0.0;
    }

    // The floor of one knot keeps the division below finite.
    const double speed = std::fmax(s.trueKnots, 1.0) * feetPerSecondPerKnot;
    s.turnRateDps = Angles::degrees(gravityFps2 * std::tan(Angles::radians(s.bankDegrees)) / speed);
    s.headingTrueDegrees = Angles::wrap360(s.headingTrueDegrees + s.turnRateDps * dt);
}

void FlightModel::stepPitch(double elevatorDegrees, double dt) noexcept {
    const Parameters& p = parameters_;
    AircraftState& s = state_;
    const double commandedPitch =
        Angles::clamp(p.levelPitchDegrees - elevatorDegrees * p.pitchPerElevatorDegree,
                      -p.maximumPitchDegrees, p.maximumPitchDegrees);
    s.pitchDegrees = approach(s.pitchDegrees, commandedPitch, decay(dt).pitch);
    // The load factor is 1 with wings level and 2 at 60 degrees of bank, where the turn costs 5
    // degrees of path. A bank limit of 90 degrees or more would break this division.
    const double loadFactor = 1.0 / std::cos(Angles::radians(s.bankDegrees));
    const double commandedPath =
        s.pitchDegrees - p.levelPitchDegrees - (loadFactor - 1.0) * p.turnPathLossDegrees;
    s.flightPathDegrees = approach(s.flightPathDegrees, commandedPath, decay(dt).flightPath);
}

void FlightModel::stepSpeed(double dt) noexcept {
    const Parameters& p = parameters_;
    AircraftState& s = state_;
    // A steady climb of 2 degrees settles at 100 - 4 x 2 = 92 knots.
    const double target = p.cruiseKnots - p.knotsPerDegreeClimb * s.flightPathDegrees;
    s.indicatedKnots =
        Angles::clamp(approach(s.indicatedKnots, target, decay(dt).speed), p.minimumKnots, p.maximumKnots);
    // At 3000 feet, 100 knots indicated become 106 true; heights below sea level add no
    // correction.
    s.trueKnots =
        s.indicatedKnots * (1.0 + p.trueSpeedGainPerThousandFeet * std::fmax(s.altitudeFeet, 0.0) / 1000.0);
}

void FlightModel::stepPosition(const Wind& wind, double groundFeet, double dt) noexcept {
    AircraftState& s = state_;
    const double path = Angles::radians(s.flightPathDegrees);
    const double horizontalKnots = s.trueKnots * std::cos(path);
    const double heading = Angles::radians(s.headingTrueDegrees);
    // Wind is named by where it comes from, so it is turned round: from 270 it blows toward 90 and
    // adds only to the east component.
    const WindTrig& toward = windTrig(Angles::radians(wind.fromDegreesTrue + 180.0));
    const double northKnots = horizontalKnots * std::cos(heading) + wind.knots * toward.cosine;
    const double eastKnots = horizontalKnots * std::sin(heading) + wind.knots * toward.sine;
    s.groundSpeedKnots = std::hypot(northKnots, eastKnots);
    // With next to no ground speed the direction is meaningless, so the last track and position
    // are kept.
    if (s.groundSpeedKnots > 1e-9) {
        s.trackTrueDegrees = Angles::wrap360(Angles::degrees(std::atan2(eastKnots, northKnots)));
        s.position =
            GreatCircle::destination(trigPosition(), s.trackTrueDegrees, s.groundSpeedKnots * dt / 3600.0);
    }

    s.verticalSpeedFps = s.trueKnots * feetPerSecondPerKnot * std::sin(path);
    s.altitudeFeet += s.verticalSpeedFps * dt;
    // Contact is decided after the move, so a climb that gains height in this substep clears the
    // flag. Ground that rises above the aircraft lifts it along.
    s.onGround = s.altitudeFeet <= groundFeet;
    if (s.onGround) {
        s.altitudeFeet = groundFeet;
        // Only the downward part is removed. A descent left in the flight path would have to decay
        // before the aircraft could climb away.
        s.verticalSpeedFps = std::fmax(s.verticalSpeedFps, 0.0);
        s.flightPathDegrees = std::fmax(s.flightPathDegrees, 0.0);
    }
}

} // namespace gaugehost::world
