/*
 * Turns the selected vertical mode into a servo position and trim commands, one pass per frame.
 * The update first switches off the host's own pitch holds, then picks a target vertical speed and
 * hands it to the servo step, which ends by deciding the trim. Paths that lack a usable reading
 * return early, before any later state changes. Binding has to come first, since without a frame
 * time the servo step rejects its time factor.
 */
#include "avionics/autopilot/PitchChannel.h"

#include "avionics/autopilot/HostReading.h"
#include "avionics/core/ClientEvent.h"
#include "avionics/core/SimEventBridge.h"
#include "host/HostServices.h"
#include "host/Numeric.h"

#include <algorithm>
#include <cmath>

namespace avionics {
namespace {

// The laws' time factor is the frame time divided by this (1.0 at 18 frames per second).
constexpr double LAW_FRAME_SECONDS = 1.0 / 18.0;
constexpr double GLIDESLOPE_BIAS = 350.0; // feet per minute down on the glideslope's centre
constexpr double GLIDESLOPE_FASTEST = -1000.0;
constexpr double GLIDESLOPE_SLOWEST = -100.0;
constexpr double ALT_HOLD_GAIN = 5.0; // feet per minute per foot
constexpr double ALT_HOLD_LIMIT = 250.0;
constexpr double ALT_CAPTURE_GAIN = 10.0;

// Any non-zero reading counts as on, NaN included.
bool isOn(const host::SimVarBinding& binding) noexcept { return !(binding.read() == 0.0); }

void send(uint32_t eventId, int32_t data = 0) noexcept { SimEventBridge::instance().send(eventId, data); }

} // namespace

PitchChannel::PitchChannel() = default;

// Only the address of the frame time is kept, so each servo run sees the current value.
void PitchChannel::bind(const double& frameSeconds) {
    frameSeconds_ = &frameSeconds;
    hostVsHold_.bind("AUTOPILOT VERTICAL HOLD", "bool", 0);
    hostAttitudeHold_.bind("AUTOPILOT PITCH HOLD", "bool", 0);
    hostAltitudeHold_.bind("AUTOPILOT ALTITUDE LOCK", "bool", 0);
    verticalSpeed_.bind("VELOCITY WORLD Y", "Feet per minute", 0);
    altitude_.bind("Indicated Altitude", "feet", 2);
    trimIndicator_.bind("ELEVATOR TRIM INDICATOR", "position", 0);
    glideslopeError_.bind("NAV GLIDE SLOPE ERROR", "degrees", 1);
    glideslopeFlag_.bind("NAV GS FLAG", "bool", 1);
    elevator_.registerName("ElevatorPosition");
    trimChange_.registerName("TrimChangeLastFrame");
    lastServoPosition_ = 0.0;

    // The last argument is the derivative threshold: "V" uses its derivative only while the
    // vertical speed is at least 30 ft/min off target.
    v_.setGains(0.04, 0.0001, 0.4, 30.0);
    g_.setGains(2000.0, 20.0, 4000.0, 0.0); // the derivative always acts
}

// The vertical speed target, both altitudes and the last servo position are kept. The zero time
// factor is never used, because NoTrim returns before reaching it.
void PitchChannel::reset() noexcept {
    vsOverride_ = false;
    armMode_ = NoArm;
    verticalMode_ = Vs;
    trim(NoTrim, 0.0);
    v_.clear();
    g_.clear();
}

int32_t PitchChannel::round20(int32_t altitude) noexcept {
    int32_t q = altitude / 10;
    // A negative odd number leaves -1 here, hence the test against zero. 1234 gives 123, then 124
    // and 1240; -1230 gives -123, then -122 and -1220.
    if (q % 2 != 0) {
        ++q;
    }
    return 10 * q;
}

int32_t PitchChannel::truncateToHundreds(double feetPerMinute) noexcept {
    // The integer division drops the remainder toward zero: 1578.9 becomes 1500 and -1578.9
    // becomes -1500.
    return host::truncToInt32(feetPerMinute) / VS_STEP * VS_STEP;
}

void PitchChannel::sendVsTarget() noexcept { send(clientevent::AP_VS_VAR_SET_ENGLISH, vsTarget_); }

void PitchChannel::syncVerticalSpeed() noexcept {
    // Without a usable vertical speed the previous target stands; it is sent all the same so the
    // host's variable follows the panel.
    const double v = verticalSpeed_.read();
    if (reading::usable(v, reading::VERTICAL_SPEED_LIMIT)) {
        vsTarget_ = truncateToHundreds(v);
    }
    sendVsTarget();
    // A glideslope arm is dropped here as well as an altitude arm.
    armMode_ = NoArm;
}

void PitchChannel::altButton() noexcept {
    // Only ALT turns into VS; from any other mode, GS included, the press goes on to altitude
    // hold.
    if (verticalMode_ == Alt) {
        verticalMode_ = Vs;
        const double v = verticalSpeed_.read();
        if (reading::usable(v, reading::VERTICAL_SPEED_LIMIT)) {
            vsTarget_ = truncateToHundreds(v);
        }
        sendVsTarget();
        return;
    }
    // ALT needs an altitude to hold: without a usable one the button leaves the mode as it is.
    const double a = altitude_.read();
    if (!reading::usable(a, reading::ALTITUDE_LIMIT)) {
        return;
    }
    verticalMode_ = Alt;
    armMode_ = NoArm;
    holdAltitude_ = round20(host::truncToInt32(a));
}

bool PitchChannel::stepVsTarget(bool up) noexcept {
    // From 1400 a step reaches 1500 and the next is refused; downward, -1900 reaches -2000 and
    // stops there.
    if (up ? vsTarget_ >= VS_HIGHEST_BEFORE_STEP_UP : vsTarget_ <= VS_LOWEST_BEFORE_STEP_DOWN) {
        return false;
    }
    vsTarget_ += up ? VS_STEP : -VS_STEP;
    sendVsTarget();
    return true;
}

// Each off event is sent only while the host reports that hold as on, so a frame with all three
// off sends nothing.
void PitchChannel::switchOffHostPitchModes() noexcept {
    if (isOn(hostVsHold_)) {
        send(clientevent::AP_PANEL_VS_OFF);
    }
    if (isOn(hostAltitudeHold_)) {
        send(clientevent::AP_ALT_HOLD_OFF);
    }
    if (isOn(hostAttitudeHold_)) {
        send(clientevent::AP_ATT_HOLD_OFF);
    }
}

void PitchChannel::update() noexcept {
    switchOffHostPitchModes();

    double target = static_cast<double>(vsTarget_);
    // Glideslope tracking is tested first, so neither the override nor an arm can displace it.
    if (verticalMode_ == Gs) {
        const double e = glideslopeError_.read();
        if (!reading::usable(e, reading::GLIDESLOPE_LIMIT)) {
            return; // the servo holds; "G" keeps its history
        }
        const double g = g_.step(-e, 0.0, 1.0);
        // The clamp allows descent only: an output of 100 gives -250, 400 gives 50 and is held to
        // -100, and -800 gives -1150 and is held to -1000.
        target = std::clamp(std::trunc(g) - GLIDESLOPE_BIAS, GLIDESLOPE_FASTEST, GLIDESLOPE_SLOWEST);
    } else if (armMode_ == GsArmed && std::fabs(glideslopeError_.read()) < GS_CAPTURE_BELOW &&
               isOn(glideslopeFlag_)) {
        verticalMode_ = Gs; // the arm stays GS; the law starts on the next frame
        return;
    } else if (vsOverride_) {
        // The override outranks altitude hold and capture, so an armed altitude is not captured
        // while it is on.
        target = static_cast<double>(vsTarget_);
    } else if (verticalMode_ == Alt || armMode_ == AltArmed) {
        const double indicated = altitude_.read();
        if (!reading::usable(indicated, reading::ALTITUDE_LIMIT)) {
            return;
        }
        const double a = static_cast<double>(host::truncToInt32(indicated));
        if (verticalMode_ == Alt) {
            // Being 30 ft low asks for 150 ft/min; from 50 ft of error onward the demand stays at
            // 250.
            target = std::clamp(ALT_HOLD_GAIN * (static_cast<double>(holdAltitude_) - a), -ALT_HOLD_LIMIT,
                                ALT_HOLD_LIMIT);
        } else {
            const double d = static_cast<double>(armedAltitude_) - a;
            // The mode changes here, but this frame still flies the capture law below; the hold
            // law takes over on the next one.
            if (std::fabs(d) < ALT_CAPTURE_BELOW) {
                verticalMode_ = Alt;
                armMode_ = NoArm;
                holdAltitude_ = armedAltitude_;
            }
            // The selected vertical speed is kept until ten times the altitude difference asks for less.
            const double asked = ALT_CAPTURE_GAIN * d;
            const double selected = static_cast<double>(vsTarget_);
            // With 1500 selected, 800 ft to climb keeps 1500, while 100 ft asks for 1000. A
            // selected speed leading away from the altitude also stands: -500 remains -500 with
            // 800 ft to climb.
            target = asked >= 0.0 ? std::min(asked, selected) : std::max(asked, selected);
        }
    }
    vsControl(target);
}

void PitchChannel::vsControl(double target) noexcept {
    const double position = elevator_.get();
    if (!reading::usable(position, reading::SERVO_LIMIT)) {
        lastServoPosition_ = std::isfinite(lastServoPosition_) ? lastServoPosition_ : 0.0;
        elevator_.set(lastServoPosition_); // the servo holds its last finite position
        return;
    }
    lastServoPosition_ = position;
    // A frame of 1/36 s gives 0.5. An unbound frame time gives 0, which the check below refuses.
    const double c = frameSeconds_ != nullptr ? *frameSeconds_ / LAW_FRAME_SECONDS : 0.0;
    const double v = verticalSpeed_.read();
    const double trimChange = trimChange_.get();
    if (!reading::usableFrameFactor(c) || !reading::usable(v, reading::VERTICAL_SPEED_LIMIT) ||
        !reading::usable(trimChange, reading::SERVO_LIMIT)) {
        return; // unusable inputs: the servo stays where it is, no trim is sent
    }

    // The sign is reversed because a negative servo position means climb. The controller steps
    // only after the checks above, so a bad reading never enters its integral.
    const double wanted = std::clamp(-v_.step(target - v, target, c), -SERVO_LIMIT, SERVO_LIMIT);
    const double e = wanted - position;
    // The step is smaller than the dead band, so the servo cannot overshoot the demand: with no
    // trim change, 2.0 moves toward 3.0 as 2.25, 2.5, 2.75 and then rests.
    const double u = std::fabs(e) <= SERVO_DEAD_BAND ? 0.0 : std::clamp(e, -SERVO_STEP, SERVO_STEP);
    // The trim change is added even inside the dead band, so the servo can move without a step of
    // its own.
    const double p = std::clamp(trimChange + position + u, -SERVO_LIMIT, SERVO_LIMIT);
    lastServoPosition_ = p;
    elevator_.set(p);

    TrimState command = NoTrim;
    if (p > TRIM_BEYOND) {
        command = TrimFalling;
    } else if (p < -TRIM_BEYOND) {
        command = TrimRising;
    }
    trim(command, c);
}

void PitchChannel::trim(TrimState command, double c) noexcept {
    trimState_ = command;
    if (trimState_ == NoTrim) {
        trimRunning_ = false;
        trimDelay_.stop();
        return;
    }
    const int32_t now = host::clockMs();
    // The delay starts on the first frame beyond the limit and is not restarted once the trim
    // runs. Only NoTrim ends the run, so a direct change of direction does not wait again.
    if (!trimRunning_ && !trimDelay_.running) {
        trimDelay_.startAt(now);
    }
    if (trimDelay_.expired(now)) {
        trimDelay_.stop();
        trimRunning_ = true; // the trim starts on this very frame
    } else if (!trimRunning_) {
        return;
    }
    const double indicator = trimIndicator_.read();
    if (!reading::usable(indicator, reading::TRIM_LIMIT)) {
        return; // no trim position to step from: nothing is sent this frame
    }
    // Half a nominal frame gives 17.5, cut to 17 units.
    const double s = std::trunc(c * TRIM_UNITS_PER_FRAME);
    // The host gets an absolute position, built afresh from its present indicator: 0.1 with 35
    // units rising is 1638.4 + 35, sent as 1673.
    const double value = (trimState_ == TrimFalling ? -s : s) + TRIM_FULL_SCALE * indicator;
    send(clientevent::ELEVATOR_TRIM_SET, host::truncToInt32(value));
}

} // namespace avionics
