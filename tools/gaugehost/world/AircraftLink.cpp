/*
 * Binds the flight model and the flight controls to the host's variables, so that a scenario can
 * read and change the aircraft between steps. Variables with a setter here write straight into the
 * model, the wind, the pilot's controls or the gyro drift, and refuse bad values by returning
 * false. Latitude, longitude, altitude and heading are plain host fields instead, so a change to
 * them is found by comparing with the values last published. A step takes those changes over,
 * works the controls, moves the model, publishes, and then advances the gyro drift.
 */
#include "tools/gaugehost/world/AircraftLink.h"

#include "tools/gaugehost/world/Angles.h"

#include <cmath>

namespace gaugehost::world {
namespace {

constexpr double fpsPerKnot = FlightModel::feetPerSecondPerKnot;

bool finite(double value) noexcept { return std::isfinite(value); }

} // namespace

// The order matters: the model takes the host's position, altitude and heading before publish()
// writes the model's values back over them. That publish also fills written_, so the first step
// sees only what changed after construction.
AircraftLink::AircraftLink(SimState& state, NamedVariables& named) : state_(state), named_(named) {
    ids_.apAileron = named_.registerName("ApDisableAileron");
    ids_.apElevator = named_.registerName("ApDisableElevator");
    ids_.aileronPosition = named_.registerName("AileronPosition");
    ids_.elevatorPosition = named_.registerName("ElevatorPosition");
    ids_.trimChange = named_.registerName("TrimChangeLastFrame");
    ids_.gyroDriftAngle = named_.registerName("GyroDriftAngle");
    ids_.paused = named_.registerName("Paused");
    // Start where the host's state says the aircraft is.
    AircraftState& s = model_.state();
    s.position = {state_.latitudeDegrees, state_.longitudeDegrees};
    s.altitudeFeet = state_.altitudeFeet;
    s.headingTrueDegrees = state_.headingTrueDegrees;
    registerVariables();
    publish();
}

// Changes the parameters without moving the aircraft: the whole state is carried over and only the
// indicated speed is set to the new cruise speed. The variables' getters hold a reference to the
// model's state, taken at registration, so the new model is assigned into model_ rather than kept
// as another object.
void AircraftLink::configure(const FlightModel::Parameters& parameters, const Wind& wind) {
    const AircraftState keep = model_.state();
    model_ = FlightModel(parameters);
    model_.state() = keep;
    model_.state().indicatedKnots = parameters.cruiseKnots;
    wind_ = wind;
}

// Magnetic heading is true heading less the variation, and the drift is added on top: true 90,
// variation 10 and drift 5 read 85.
double AircraftLink::gyroHeadingDegrees() const noexcept {
    return Angles::wrap360(model_.state().headingTrueDegrees - state_.magneticVariationDegrees + gyroDrift_);
}

AircraftPosition AircraftLink::position() const noexcept {
    const AircraftState& s = model_.state();
    return AircraftPosition{s.position, s.altitudeFeet, s.headingTrueDegrees};
}

AircraftFix AircraftLink::fix() const noexcept {
    const AircraftState& s = model_.state();
    return AircraftFix{model_.trigPosition(), s.altitudeFeet, s.headingTrueDegrees};
}

// Getters and setters exchange feet per second, degrees and degrees per second, whatever unit is
// named in the registration. That is why knots are multiplied by fpsPerKnot on the way out and
// divided by it on the way in.
void AircraftLink::registerVariables() {
    using D = Dimension;
    AircraftState& s = model_.state();
    // Builds a setter for a speed that is a fixed multiple of the indicated one. The limits are
    // read when the setter runs, so they follow a later configure().
    auto speedSetter = [this](double factorOfIndicated) {
        return [this, factorOfIndicated](int, double feetPerSecond) {
            const FlightModel::Parameters& limits = model_.parameters();
            const double indicated = feetPerSecond / fpsPerKnot / factorOfIndicated;
            // Written as a negated range so that NaN, which fails both comparisons, is refused as
            // well.
            if (!(indicated >= limits.minimumKnots && indicated <= limits.maximumKnots)) {
                return false;
            }
            model_.state().indicatedKnots = indicated;
            return true;
        };
    };
    state_.addVariable(
        "AIRSPEED INDICATED", D::Speed, "knots", 0, [&s](int) { return s.indicatedKnots * fpsPerKnot; },
        speedSetter(1.0));
    state_.addVariable(
        "AIRSPEED TRUE", D::Speed, "knots", 0, [&s](int) { return s.trueKnots * fpsPerKnot; },
        [this, speedSetter](int index, double feetPerSecond) {
            const AircraftState& now = model_.state();
            // The present ratio of true to indicated speed converts the request: at 100 knots
            // indicated and 120 true the factor is 1.2, so asking for 180 true sets 150 indicated.
            // At zero indicated speed the ratio is undefined, and 1 is used.
            const double factor = now.indicatedKnots > 0.0 ? now.trueKnots / now.indicatedKnots : 1.0;
            return speedSetter(factor)(index, feetPerSecond);
        });
    state_.addVariable("GROUND VELOCITY", D::Speed, "knots", 0,
                       [&s](int) { return s.groundSpeedKnots * fpsPerKnot; });
    auto verticalSpeed = [&s](int) { return s.verticalSpeedFps; };
    state_.addVariable("VELOCITY WORLD Y", D::Speed, "feet per second", 0, verticalSpeed,
                       [this](int, double feetPerSecond) {
                           AircraftState& now = model_.state();
                           const double speed = now.trueKnots * fpsPerKnot;
                           // The climb rate must stay below the true airspeed, or asin has no
                           // usable angle. This also refuses every value at zero speed. At 200
                           // feet per second a climb of 100 gives a flight path of 30 degrees.
                           if (!finite(feetPerSecond) || std::fabs(feetPerSecond) >= speed) {
                               return false;
                           }
                           // Climbing at that rate from now on: the attitude that holds it.
                           now.flightPathDegrees = Angles::degrees(std::asin(feetPerSecond / speed));
                           now.pitchDegrees = model_.parameters().levelPitchDegrees + now.flightPathDegrees;
                           // Stored at once so that a read before the next step returns the value
                           // just set.
                           now.verticalSpeedFps = feetPerSecond;
                           return true;
                       });
    state_.addVariable("VERTICAL SPEED", D::Speed, "feet per second", 0, verticalSpeed);
    state_.addVariable("DELTA HEADING RATE", D::AngularRate, "radians per second", 0,
                       [&s](int) { return s.turnRateDps; });
    state_.addVariable(
        "SIM ON GROUND", D::Boolean, "bool", 0, [&s](int) { return s.onGround ? 1.0 : 0.0; },
        [this](int, double onGround) {
            // Only a non-zero number puts the aircraft down, at ground altitude with wings level
            // and no climb. Zero and NaN are accepted but change nothing.
            if (onGround != 0.0 && !std::isnan(onGround)) {
                AircraftState& now = model_.state();
                setAltitude(state_.groundAltitudeFeet);
                now.verticalSpeedFps = 0.0;
                now.flightPathDegrees = 0.0;
                now.bankDegrees = 0.0;
                now.onGround = true;
            }
            return true;
        });
    registerAttitudeVariables();
    registerControlVariables();
    registerGyroVariables();
}

void AircraftLink::registerAttitudeVariables() {
    using D = Dimension;
    AircraftState& s = model_.state();
    state_.addVariable(
        "PLANE BANK DEGREES", D::Angle, "radians", 0, [&s](int) { return -s.bankDegrees; },
        [this](int, double degrees) {
            const double limit = model_.parameters().maximumBankDegrees;
            // NaN fails this comparison and is refused along with angles beyond the limit.
            if (!(std::fabs(degrees) <= limit)) {
                return false;
            }
            // The sign turns round here as in the getter: setting -20 stores a right bank of 20.
            model_.state().bankDegrees = -degrees;
            // Clears the roll rate left from before, so it does not carry into the new bank.
            model_.state().rollRateDps = 0.0;
            return true;
        });
    state_.addVariable(
        "PLANE PITCH DEGREES", D::Angle, "radians", 0, [&s](int) { return -s.pitchDegrees; },
        [this](int, double degrees) {
            const double limit = model_.parameters().maximumPitchDegrees;
            if (!(std::fabs(degrees) <= limit)) {
                return false;
            }
            model_.state().pitchDegrees = -degrees;
            return true;
        });
    state_.addVariable(
        "AMBIENT WIND DIRECTION", D::Angle, "degrees", 0, [this](int) { return wind_.fromDegreesTrue; },
        [this](int, double degrees) {
            if (!finite(degrees)) {
                return false;
            }
            wind_.fromDegreesTrue = Angles::wrap360(degrees);
            return true;
        });
    state_.addVariable(
        "AMBIENT WIND VELOCITY", D::Speed, "knots", 0, [this](int) { return wind_.knots * fpsPerKnot; },
        [this](int, double feetPerSecond) {
            const double knots = feetPerSecond / fpsPerKnot;
            // Accepts 0 to 200 knots; the negated form refuses NaN too.
            if (!(knots >= 0.0 && knots <= 200.0)) {
                return false;
            }
            wind_.knots = knots;
            return true;
        });
}

void AircraftLink::registerControlVariables() {
    using D = Dimension;
    auto control = [](double& target) {
        // The lambda refers to the member passed in, not to the factory's parameter, so it stays
        // valid after the factory returns and for as long as this object lives.
        return [&target](int, double position) {
            if (!(position >= -1.0 && position <= 1.0)) {
                return false;
            }
            target = position;
            return true;
        };
    };
    state_.addVariable(
        "AILERON POSITION", D::Number, "position", 0, [this](int) { return pilotAileron_; },
        control(pilotAileron_));
    state_.addVariable(
        "ELEVATOR POSITION", D::Number, "position", 0, [this](int) { return pilotElevator_; },
        control(pilotElevator_));
    // The deflections come from the last step that was not paused; a new control position shows
    // here only after the next one.
    state_.addVariable("AILERON LEFT DEFLECTION", D::Angle, "radians", 0,
                       [this](int) { return surfaces_.aileronLeftDegrees; });
    state_.addVariable("ELEVATOR DEFLECTION", D::Angle, "radians", 0,
                       [this](int) { return surfaces_.elevatorDegrees; });
}

void AircraftLink::registerGyroVariables() {
    using D = Dimension;
    state_.addVariable(
        "PLANE HEADING DEGREES GYRO", D::Angle, "radians", 0, [this](int) { return gyroHeadingDegrees(); },
        [this](int, double degrees) {
            if (!finite(degrees)) {
                return false;
            }
            // The inverse of gyroHeadingDegrees(): with drift 5 and variation 10, asking for 85
            // gives a true heading of 90. The drift itself is left alone and the aircraft is
            // turned.
            setHeading(Angles::wrap360(degrees - gyroDrift_ + state_.magneticVariationDegrees));
            return true;
        });
    state_.addVariable(
        "GYRO DRIFT ERROR", D::Angle, "radians", 0, [this](int) { return gyroDrift_; },
        [this](int, double degrees) {
            if (!finite(degrees)) {
                return false;
            }
            gyroDrift_ = Angles::wrap180(degrees);
            return true;
        });
    state_.addVariable(
        "GYRO DRIFT RATE", D::AngularRate, "degrees per minute", 0, [this](int) { return gyroDriftRate_; },
        [this](int, double degreesPerSecond) {
            // The limit of 1 degree per second equals 60 in the registered degrees per minute.
            if (!(std::fabs(degreesPerSecond) <= 1.0)) {
                return false;
            }
            gyroDriftRate_ = degreesPerSecond;
            return true;
        });
}

// Writing the host's field as well lets it be read correctly before the next step, and matching
// written_ keeps adoptHostFields() from taking the change for one made by the scenario.
void AircraftLink::setAltitude(double feet) noexcept {
    model_.state().altitudeFeet = state_.altitudeFeet = written_.altitude = feet;
}

void AircraftLink::setHeading(double trueDegrees) noexcept {
    model_.state().headingTrueDegrees = state_.headingTrueDegrees = written_.heading = trueDegrees;
}

// The comparisons are exact because publish() stores the same double in both places, so any
// difference comes from a write since then. Latitude and longitude are taken as a pair; the one
// that did not change still holds its published value.
void AircraftLink::adoptHostFields() noexcept {
    AircraftState& s = model_.state();
    if (state_.latitudeDegrees != written_.latitude || state_.longitudeDegrees != written_.longitude) {
        s.position = {state_.latitudeDegrees, state_.longitudeDegrees};
    }
    if (state_.altitudeFeet != written_.altitude) {
        s.altitudeFeet = state_.altitudeFeet;
    }
    if (state_.headingTrueDegrees != written_.heading) {
        s.headingTrueDegrees = state_.headingTrueDegrees;
    }
}

// Must run after the host's changes are adopted, since it overwrites those fields.
void AircraftLink::publish() noexcept {
    const AircraftState& s = model_.state();
    state_.latitudeDegrees = written_.latitude = s.position.latitudeDegrees;
    state_.longitudeDegrees = written_.longitude = s.position.longitudeDegrees;
    state_.altitudeFeet = written_.altitude = s.altitudeFeet;
    state_.headingTrueDegrees = written_.heading = s.headingTrueDegrees;
}

void AircraftLink::step(double dt) noexcept {
    // Returning before anything is adopted leaves edits made during a pause in the host's fields,
    // still different from written_, so the first running step picks them up. Controls, trim
    // change and gyro drift stand still too.
    if (namedOn(ids_.paused)) {
        return; // the world stands still
    }
    adoptHostFields();

    // Both the autopilot's and the pilot's positions are passed on with the two switches; the
    // choice between them is left to the controls.
    FlightControls::Inputs inputs;
    inputs.autopilotAileron = namedOn(ids_.apAileron);
    inputs.autopilotElevator = namedOn(ids_.apElevator);
    inputs.aileronPosition = namedValue(ids_.aileronPosition);
    inputs.elevatorPosition = namedValue(ids_.elevatorPosition);
    inputs.pilotAileron = pilotAileron_;
    inputs.pilotElevator = pilotElevator_;
    inputs.trim = state_.elevatorTrim;
    surfaces_ = controls_.apply(inputs);
    // The flight-control code reports each frame's trim change, zero included.
    named_.set(ids_.trimChange, controls_.trimChangeLastFrame());

    // Flies with the surfaces just worked out, so a control input acts in the same step.
    model_.step(surfaces_, wind_, state_.groundAltitudeFeet, dt);
    publish();

    // A rate of 0.05 degrees per second over a step of 0.5 seconds adds 0.025 degrees. Wrapping
    // keeps the sum within half a turn: 179.9 plus 0.2 becomes -179.9.
    gyroDrift_ = Angles::wrap180(gyroDrift_ + gyroDriftRate_ * dt);
    // The drift angle is the aircraft's to write only once it has a drift: until then a scenario
    // may set "GyroDriftAngle" itself.
    if (gyroDrift_ != driftWritten_) {
        named_.set(ids_.gyroDriftAngle, gyroDrift_);
        driftWritten_ = gyroDrift_;
    }
}

} // namespace gaugehost::world
