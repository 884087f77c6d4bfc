#pragma once
// The vertical half of the autopilot. It holds the vertical modes (vertical speed, altitude hold,
// glideslope) with the altitude and glideslope arms, turns the active mode into a target vertical
// speed, flies it by moving "ElevatorPosition" (applied by the aircraft's flight-control code while
// "ApDisableElevator" is 1), and trims through the host when the servo stays deflected.
//
// The law is a cascade: mode -> target vertical speed (fixed in VS, proportional to the altitude
// error in ALT and in the capture of an armed altitude, controller "G" on the glideslope);
// controller "V" turns the vertical-speed error into an elevator demand; the servo moves toward it at
// a fixed rate outside a dead band; after 1.5 s beyond +-4 the trim runs against the deflection.
//
// Values read from the host that are not finite or beyond any physical range are never passed on: a
// frame whose inputs are unusable leaves the servo at its last finite position, sends no trim and
// leaves the controllers untouched; a target that cannot be formed from the present vertical speed
// keeps the previous one.
#include "avionics/autopilot/PidController.h"
#include "avionics/autopilot/WindowedPidController.h"
#include "avionics/core/DelayTimer.h"
#include "avionics/core/PitchChannelLink.h"
#include "host/NamedVariable.h"

#include <cstdint>

namespace avionics {

class PitchChannel final : public PitchChannelLink {
public:
    enum ArmMode : int32_t { NoArm = 0, AltArmed = 1, GsArmed = 2 };
    enum VerticalMode : int32_t { Vs = 0, Alt = 1, Gs = 2 };
    enum TrimState : int32_t { NoTrim = 0, TrimRising = 1, TrimFalling = 2 };

    static constexpr int32_t VS_STEP = 100;                      // feet per minute
    static constexpr int32_t VS_HIGHEST_BEFORE_STEP_UP = 1500;   // a step up only below this
    static constexpr int32_t VS_LOWEST_BEFORE_STEP_DOWN = -2000; // a step down only above this
    static constexpr int32_t TRIM_DELAY_MS = 1500;
    static constexpr double ALT_CAPTURE_BELOW = 50.0; // feet
    static constexpr double GS_CAPTURE_BELOW = 0.1;   // degrees
    static constexpr double SERVO_LIMIT = 15.0;
    static constexpr double SERVO_DEAD_BAND = 0.4;
    static constexpr double SERVO_STEP = 0.25;
    static constexpr double TRIM_BEYOND = 4.0;
    static constexpr double TRIM_UNITS_PER_FRAME = 35.0; // of the +-16384 range, per 1/18 s
    static constexpr double TRIM_FULL_SCALE = 16384.0;

    PitchChannel();
    PitchChannel(const PitchChannel&) = delete;
    PitchChannel& operator=(const PitchChannel&) = delete;

    // Binds the host variables, registers the servo and trim-change variables and sets the gains.
    // `frameSeconds` is the frame's measured time, read at every servo run; it must outlive the
    // channel.
    void bind(const double& frameSeconds);
    // No override, no arm, VS mode, the trim stopped, both controllers cleared.
    void reset() noexcept;
    // VS becomes ALT hold at the present altitude (rounded to 20 ft); ALT or GS becomes VS at the
    // present vertical speed.
    void altButton() noexcept;
    // The target becomes the present vertical speed (truncated toward zero to a multiple of 100),
    // sent to the host; the altitude arm is cleared.
    void syncVerticalSpeed() noexcept;
    // One engaged frame, after the roll channel.
    void update() noexcept;

    // One step of 100 ft/min up or down within the stepping limits, sent to the host when taken.
    // Returns whether the target changed.
    bool stepVsTarget(bool up) noexcept;

    // The event bridge's and the panel's access to the target (no transmission: the writer sends).
    int32_t vsTarget() const noexcept override { return vsTarget_; }
    void setVsTarget(int32_t feetPerMinute) noexcept override { vsTarget_ = feetPerMinute; }

    // State the panel reads and writes directly.
    ArmMode armMode() const noexcept { return armMode_; }
    void setArmMode(ArmMode mode) noexcept { armMode_ = mode; }
    VerticalMode verticalMode() const noexcept { return verticalMode_; }
    void setVerticalMode(VerticalMode mode) noexcept { verticalMode_ = mode; }
    int32_t armedAltitude() const noexcept { return armedAltitude_; }
    void setArmedAltitude(int32_t feet) noexcept { armedAltitude_ = feet; }
    int32_t holdAltitude() const noexcept { return holdAltitude_; }
    void setHoldAltitude(int32_t feet) noexcept { holdAltitude_ = feet; }
    bool vsOverride() const noexcept { return vsOverride_; }
    void setVsOverride(bool on) noexcept { vsOverride_ = on; }

    TrimState trimState() const noexcept { return trimState_; }
    bool trimRunning() const noexcept { return trimRunning_; }
    const DelayTimer& trimDelay() const noexcept { return trimDelay_; }
    const PidController& v() const noexcept { return v_; }
    const WindowedPidController& g() const noexcept { return g_; }

    // 10 * q with q = a / 10 truncated toward zero, plus 1 when q is odd: a multiple of 20 ft.
    static int32_t round20(int32_t altitude) noexcept;
    // Truncated to an integer, then toward zero to a multiple of 100.
    static int32_t truncateToHundreds(double feetPerMinute) noexcept;

private:
    void switchOffHostPitchModes() noexcept;
    void vsControl(double target) noexcept;
    void trim(TrimState command, double c) noexcept;
    void sendVsTarget() noexcept;

    PidController v_{"V", 5};
    WindowedPidController g_{"G", 180, 18};
    ArmMode armMode_ = NoArm;
    VerticalMode verticalMode_ = Vs;
    TrimState trimState_ = NoTrim;
    int32_t vsTarget_ = 0;
    int32_t armedAltitude_ = 0;
    int32_t holdAltitude_ = 0;
    bool vsOverride_ = false;
    host::SimVarBinding hostVsHold_;
    host::SimVarBinding hostAttitudeHold_;
    host::SimVarBinding hostAltitudeHold_;
    host::SimVarBinding verticalSpeed_;
    host::SimVarBinding altitude_;
    host::SimVarBinding trimIndicator_;
    host::SimVarBinding glideslopeError_;
    host::SimVarBinding glideslopeFlag_;
    host::NamedVariable elevator_;   // "ElevatorPosition", the servo position
    host::NamedVariable trimChange_; // "TrimChangeLastFrame", written by the flight-control code
    DelayTimer trimDelay_{TRIM_DELAY_MS};
    bool trimRunning_ = false;
    double lastServoPosition_ = 0.0; // the last finite position written, held when inputs are unusable
    const double* frameSeconds_ = nullptr;
};

} // namespace avionics
