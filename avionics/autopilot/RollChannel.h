#pragma once
// The lateral half of the autopilot. It keeps the heading bug and the lateral modes (wings level,
// heading, NAV, approach and back course with their prompt, armed and coupled states), turns the
// active mode into a target heading and flies it by moving "AileronPosition", which the aircraft's
// flight-control code applies while "ApDisableAileron" is 1.
//
// The law is a cascade: target heading -> desired turn rate ("Hdg"), turn-rate error -> aileron demand
// ("L"), the demand scaled with airspeed moves the servo at a limited rate and a limited change of
// rate. In NAV, APR and REV the target heading is the course plus a correction from the course
// deviation needle ("Loc"). While the host's GPS drives NAV 1 the lateral guidance is handed to the
// host's own NAV hold and the servo only mirrors the host's aileron deflection.
//
// Values read from the host that are not finite or beyond any physical range (NaN, inf, 1e300) are
// never passed on: a frame whose inputs are unusable leaves the servo where it is (its last finite
// position) and the controllers untouched, so the law resumes cleanly when the values come back.
#include "avionics/autopilot/HeadingSlew.h"
#include "avionics/autopilot/PidController.h"
#include "avionics/autopilot/WindowedPidController.h"
#include "avionics/core/DelayTimer.h"
#include "avionics/core/RollChannelLink.h"
#include "host/NamedVariable.h"

#include <cstdint>

namespace avionics {

class RollChannel final : public RollChannelLink {
public:
    enum LateralState : int32_t { Off = 0, Prompt = 1, Armed = 2, Coupled = 3 };
    enum NavMode : int32_t { NoNav = 0, Nav = 1, Apr = 2, Rev = 3 };

    static constexpr int32_t PROMPT_FLASH_MS = 300;
    static constexpr int32_t PROMPT_MS = 5000;
    static constexpr int32_t FAST_STEP = 5;          // degrees, from the sixteenth step of a run
    static constexpr int32_t REPEAT_WINDOW_MS = 500; // steps closer than this continue a run
    static constexpr int32_t COUNT_THRESHOLD = 15;
    static constexpr double NAV_CAPTURE_BELOW = 50.0; // needle units
    static constexpr double APPROACH_CAPTURE_BELOW = 100.0;
    static constexpr double INTERCEPT_ANGLE = 45.0; // degrees, without an HSI
    static constexpr double CORRECTION_LIMIT = 45.0;
    static constexpr double TURN_RATE_LIMIT = 2.7; // degrees per second
    static constexpr double DEMAND_LIMIT = 35.0;
    static constexpr double SERVO_STEP_LIMIT = 0.6;
    static constexpr double SERVO_STEP_CHANGE_LIMIT = 0.2;

    RollChannel();
    RollChannel(const RollChannel&) = delete;
    RollChannel& operator=(const RollChannel&) = delete;

    // Registers the named variables, binds the host variables, takes the host's heading-hold bug as
    // the starting bug and sets the gains. `frameSeconds` is the frame's measured time (seconds
    // between the last two avionics frames); it is read at every servo run and must outlive the
    // channel.
    void bind(const double& frameSeconds);
    // Everything off: no lateral state, no NAV mode, no HDG; the three controllers cleared.
    void reset() noexcept;

    // The mode buttons (also the host's lateral-mode events, engaged or not).
    void hdgButton() noexcept override;
    void navButton() noexcept override;
    void aprButton() noexcept override;
    void revButton() noexcept override;

    // One detent of the bug knob, +1 or -1: 1 degree, or 5 from the sixteenth step of a run of steps
    // each within 500 ms of the previous one.
    void bugStep(int32_t direction) noexcept override;
    // Moves the bug by whole degrees, runs the servo once and sends the bug to the host.
    void moveBug(int32_t delta) noexcept override;
    double headingBug() const noexcept override { return bug_.get(); }

    // One engaged frame; `now` is the frame's clock() tick.
    void update(int32_t now) noexcept;

    // What the panel shows.
    LateralState lateralState() const noexcept { return lateralState_; }
    NavMode navMode() const noexcept { return navMode_; }
    bool hdgMode() const noexcept { return hdgMode_; }
    bool promptFlashOn() const noexcept { return promptFlashOn_; }

    // The law's inner state, for the panel's tests and diagnostics.
    bool headingControl() const noexcept { return headingControl_; }
    double targetHeading() const noexcept { return targetHeading_; }
    const HeadingSlew& bugSlew() const noexcept { return bugSlew_; }
    double lastAileronStep() const noexcept { return lastAileronStep_; }
    int32_t repeatCount() const noexcept { return repeatCount_; }
    const WindowedPidController& loc() const noexcept { return loc_; }
    const WindowedPidController& hdg() const noexcept { return hdg_; }
    const PidController& l() const noexcept { return l_; }

private:
    void enterNavMode(NavMode mode, int32_t now) noexcept;
    bool handOverToGps() noexcept;
    void switchOffHostLateralModes() noexcept;
    void updatePrompt(int32_t now) noexcept;
    void updateArmed() noexcept;
    void updateCoupled() noexcept;
    void servoRun() noexcept;
    void writeServo(double position) noexcept;
    bool hasHsi() const noexcept;

    DelayTimer promptFlash_{PROMPT_FLASH_MS};
    bool promptFlashOn_ = false;
    LateralState lateralState_ = Off;
    NavMode navMode_ = NoNav;
    host::NamedVariable bug_; // "AutopilotHeadingBug", degrees 0 to below 360
    host::SimVarBinding needle_;
    host::SimVarBinding gyroHeading_;
    host::SimVarBinding hostHeadingHold_;
    host::SimVarBinding gpsDrivesNav1_;
    host::SimVarBinding hostNavHold_;
    host::SimVarBinding hasNav_;
    host::SimVarBinding hostWingLeveller_;
    host::NamedVariable aileron_; // "AileronPosition", the servo position
    host::NamedVariable hsi_;     // "HsiConfiguration", 0 without an HSI
    host::SimVarBinding turnRate_;
    host::SimVarBinding course_;
    host::SimVarBinding airspeed_;
    host::SimVarBinding aileronDeflection_; // "AILERON LEFT DEFLECTION", mirrored in the GPS hand-over
    bool headingControl_ = false;
    double targetHeading_ = 0.0;
    int32_t lastBugStep_ = 0;
    int32_t fastStep_ = FAST_STEP;
    int32_t repeatWindow_ = REPEAT_WINDOW_MS;
    int32_t repeatCount_ = 0;
    int32_t countThreshold_ = COUNT_THRESHOLD;
    bool hdgMode_ = false;
    DelayTimer promptTimer_{PROMPT_MS};
    WindowedPidController loc_{"Loc", 180, 18};
    WindowedPidController hdg_{"Hdg", 1, 6};
    PidController l_{"L", 9};
    HeadingSlew bugSlew_;
    double lastAileronStep_ = 0.0;
    double lastServoPosition_ = 0.0; // the last finite position written, held when inputs are unusable
    const double* frameSeconds_ = nullptr;
};

} // namespace avionics
