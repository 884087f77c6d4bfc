#pragma once
// The aircraft's flight-control code: it turns the autopilot's servo positions, or the pilot's
// controls, and the elevator trim into control-surface deflections, and reports the servo
// equivalent of each trim change.
//
// Why the servo positions have the signs used here (derived from the autopilot's own laws):
// - Roll: the autopilot forms the wanted turn rate q from wrap180(target heading - heading), which
//   is positive when the target lies clockwise (to the right), and writes
//   AileronPosition += step toward -L(q - turn rate). A right turn that is wanted but not yet flown
//   (q above the turn rate) drives "AileronPosition" negative, so a negative position rolls right.
//   When the host's GPS flies, the autopilot mirrors the host's aileron as
//   AileronPosition = -10 x "AILERON LEFT DEFLECTION" (degrees); the same position has to mean the
//   same control, so a positive left-aileron deflection (trailing edge down, left wing up) rolls
//   right and the deflection in degrees is -AileronPosition / 10.
// - Pitch: the autopilot writes ElevatorPosition toward -V(target - vertical speed); a climb that is
//   wanted but not flown drives it negative, so a negative position is nose up. One unit is one
//   degree of elevator, trailing edge down positive (the autopilot's travel is +-15).
// - Trim: the autopilot runs the trim value down ("falling") while its servo holds more than 4
//   nose down, so a rising trim value is nose up, as "ELEVATOR_TRIM_SET" +16384 is full nose up. The
//   trim adds -trim x authority degrees to the elevator. When the trim moves by d, the servo would
//   have to move by +d x authority to keep the same elevator; that is "TrimChangeLastFrame", which
//   the autopilot adds to its servo position so that the trim takes the load off the servo
//   without a jump.
namespace gaugehost::world {

struct ControlSurfaces {
    double aileronLeftDegrees = 0.0; // positive: left trailing edge down, rolls right
    double elevatorDegrees = 0.0;    // positive: trailing edge down, nose down (trim included)
};

class FlightControls {
public:
    struct Parameters {
        double maxAileronDegrees = 20.0;
        double maxElevatorDegrees = 20.0;   // travel of the surface, trim included
        double pilotElevatorDegrees = 15.0; // full stick
        double trimAuthorityDegrees = 10.0; // elevator equivalent of full trim
        double servoUnitsPerAileronDegree = 10.0;
    };

    struct Inputs {
        bool autopilotAileron = false;  // "ApDisableAileron" reads 1
        bool autopilotElevator = false; // "ApDisableElevator" reads 1
        double aileronPosition = 0.0;   // "AileronPosition"
        double elevatorPosition = 0.0;  // "ElevatorPosition"
        double pilotAileron = 0.0;      // -1..+1, +1 full right roll
        double pilotElevator = 0.0;     // -1..+1, +1 full nose up (stick back)
        double trim = 0.0;              // "ELEVATOR TRIM INDICATOR", -1..+1, +1 full nose up
    };

    FlightControls() = default;
    explicit FlightControls(const Parameters& parameters) : parameters_(parameters) {}

    // One frame. Values that are not numbers count as neutral.
    ControlSurfaces apply(const Inputs& inputs) noexcept;
    // The servo equivalent of the trim change since the previous frame (0 on the first frame).
    double trimChangeLastFrame() const noexcept { return trimChange_; }
    const Parameters& parameters() const noexcept { return parameters_; }

private:
    Parameters parameters_;
    bool haveTrim_ = false;
    double lastTrim_ = 0.0;
    double trimChange_ = 0.0;
};

} // namespace gaugehost::world
