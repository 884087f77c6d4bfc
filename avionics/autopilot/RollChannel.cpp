#include "avionics/autopilot/RollChannel.h"

#include "avionics/autopilot/HeadingMath.h"
#include "avionics/autopilot/HostReading.h"
#include "avionics/core/ClientEvent.h"
#include "avionics/core/SimEventBridge.h"
#include "host/HostServices.h"
#include "host/Numeric.h"

#include <algorithm>
#include <cmath>

namespace avionics {
namespace {

// The laws' time factor is the frame time divided by this (1.0 at 18 frames per second), computed
// as a division so that it rounds as the laws were tuned.
constexpr double LAW_FRAME_SECONDS = 1.0 / 18.0;
constexpr double TURN_RATE_GAIN = 1.1;
constexpr double KNOTS_PER_AIRSPEED_UNIT = 100.0;
constexpr double SLOWEST_AIRSPEED_FACTOR = 1.0;
constexpr double FASTEST_AIRSPEED_FACTOR = 1.5;
constexpr double GPS_MIRROR_GAIN = -10.0; // servo units per degree of left aileron

bool isOn(const host::SimVarBinding& binding) noexcept { return !(binding.read() == 0.0); }

void send(uint32_t eventId, int32_t data = 0) noexcept { SimEventBridge::instance().send(eventId, data); }

} // namespace

RollChannel::RollChannel() = default;

void RollChannel::bind(const double& frameSeconds) {
    frameSeconds_ = &frameSeconds;
    bug_.registerName("AutopilotHeadingBug");
    aileron_.registerName("AileronPosition");
    hsi_.registerName("HsiConfiguration");
    needle_.bind("HSI CDI NEEDLE", "number", 0);
    gyroHeading_.bind("PLANE HEADING DEGREES GYRO", "degrees", 0);
    hostHeadingHold_.bind("AUTOPILOT HEADING LOCK", "bool", 0);
    gpsDrivesNav1_.bind("GPS DRIVES NAV1", "bool", 0);
    hostNavHold_.bind("AUTOPILOT NAV1 LOCK", "bool", 0);
    hasNav_.bind("NAV HAS NAV", "bool", 1);
    hostWingLeveller_.bind("AUTOPILOT WING LEVELER", "bool", 0);
    turnRate_.bind("DELTA HEADING RATE", "degrees per second", 0);
    course_.bind("NAV OBS", "degrees", 1);
    airspeed_.bind("AIRSPEED INDICATED", "knots", 0);
    aileronDeflection_.bind("AILERON LEFT DEFLECTION", "degrees", 0);

    // The bug starts where the host's own heading hold has it; a reading that is no heading at all
    // starts it at north rather than writing garbage into the cockpit's bug.
    host::SimVarBinding hostBug;
    hostBug.bind("AUTOPILOT HEADING LOCK DIR", "degrees", 0);
    const double hostHeading = hostBug.read();
    const double startBug = reading::usable(hostHeading, reading::HEADING_LIMIT)
                                ? wrap360(static_cast<double>(host::truncToInt32(hostHeading)))
                                : 0.0;
    targetHeading_ = startBug;
    bug_.set(startBug);
    lastServoPosition_ = 0.0;

    loc_.setGains(0.8, 0.0023, 15.0, 10.0);
    hdg_.setGains(0.3, 0.0, 15.0, 1.0);
    l_.setGains(10.0, 0.025, 30.0, 1.0);
}

void RollChannel::reset() noexcept {
    lateralState_ = Off;
    navMode_ = NoNav;
    hdgMode_ = false;
    loc_.clear();
    hdg_.clear();
    l_.clear();
}

bool RollChannel::hasHsi() const noexcept { return !(hsi_.get() == 0.0); }

void RollChannel::hdgButton() noexcept {
    if (lateralState_ != Off) {
        lateralState_ = Off;
        navMode_ = NoNav;
        hdgMode_ = true;
    } else {
        hdgMode_ = !hdgMode_;
    }
    // The slewed target restarts from the present heading, so the turn toward the bug starts gently.
    const double heading = gyroHeading_.read();
    if (reading::usable(heading, reading::HEADING_LIMIT)) {
        bugSlew_.heading = heading;
    }
    l_.clear();
}

void RollChannel::enterNavMode(NavMode mode, int32_t now) noexcept {
    navMode_ = mode;
    if (hasHsi()) {
        lateralState_ = Armed;
        return;
    }
    // Without an HSI the bug serves as the course: "HDG" flashes for a while before the mode arms.
    promptTimer_.startAt(now);
    promptFlash_.startAt(now);
    promptFlashOn_ = false;
    lateralState_ = Prompt;
}

void RollChannel::navButton() noexcept {
    if (lateralState_ != Off) {
        lateralState_ = Off;
        navMode_ = NoNav;
    } else {
        enterNavMode(Nav, host::clockMs());
    }
    l_.clear();
}

void RollChannel::aprButton() noexcept {
    if (navMode_ == Nav && lateralState_ == Coupled) {
        navMode_ = Apr; // coupling and the gains in force stay
        return;
    }
    if (lateralState_ != Off) {
        lateralState_ = Off;
        navMode_ = NoNav;
        return;
    }
    enterNavMode(Apr, host::clockMs());
}

void RollChannel::revButton() noexcept {
    if (lateralState_ != Off) {
        lateralState_ = Off;
        navMode_ = NoNav;
        return;
    }
    enterNavMode(Rev, host::clockMs());
}

void RollChannel::bugStep(int32_t direction) noexcept {
    const int32_t t = host::clockMs();
    int32_t step = 1;
    if (host::tickDifference(static_cast<uint32_t>(t), static_cast<uint32_t>(lastBugStep_)) > repeatWindow_) {
        repeatCount_ = 1;
    } else {
        ++repeatCount_;
        if (repeatCount_ > countThreshold_) {
            step = fastStep_;
        }
    }
    lastBugStep_ = t;
    moveBug(direction * step);
}

void RollChannel::moveBug(int32_t delta) noexcept {
    const double bug = bug_.get();
    if (!reading::usable(bug, reading::HEADING_LIMIT)) {
        return; // no bug to move from; nothing is written or sent
    }
    // Whole turns are dropped first, so a set event from far outside the circle still lands on it.
    const double moved = wrap360(bug + static_cast<double>(delta % 360));
    bug_.set(moved);
    servoRun();
    send(clientevent::HEADING_BUG_SET, host::truncToInt32(moved));
}

void RollChannel::update(int32_t now) noexcept {
    const double bug = bug_.get();
    if (reading::usable(bug, reading::HEADING_LIMIT)) {
        bugSlew_.target = bug;
        bugSlew_.advance();
    }
    if (handOverToGps()) {
        return;
    }
    switchOffHostLateralModes();
    headingControl_ = hdgMode_ || lateralState_ == Coupled;
    if (lateralState_ != Off && hasNav_.read() == 0.0) {
        // Loss of the signal cancels prompt, armed and coupled at once.
        lateralState_ = Off;
        navMode_ = NoNav;
    }

    switch (lateralState_) {
    case Off:
        targetHeading_ = bugSlew_.heading;
        break;
    case Prompt:
        updatePrompt(now);
        break;
    case Armed:
        updateArmed();
        break;
    case Coupled:
        updateCoupled();
        break;
    }
    servoRun();
}

bool RollChannel::handOverToGps() noexcept {
    if (!isOn(gpsDrivesNav1_) || lateralState_ == Off) {
        return false;
    }
    if (hostNavHold_.read() == 0.0) {
        send(clientevent::AP_NAV1_HOLD_ON);
        writeServo(0.0);
    }
    lateralState_ = isOn(hostHeadingHold_) || isOn(hostWingLeveller_) ? Armed : Coupled;
    const double deflection = aileronDeflection_.read();
    if (reading::usable(deflection, reading::SERVO_LIMIT)) {
        writeServo(GPS_MIRROR_GAIN * deflection);
    }
    return true;
}

void RollChannel::switchOffHostLateralModes() noexcept {
    if (isOn(hostNavHold_)) {
        send(clientevent::AP_NAV1_HOLD_OFF);
    }
    if (isOn(hostHeadingHold_)) {
        send(clientevent::AP_HDG_HOLD_OFF);
    }
    if (isOn(hostWingLeveller_)) {
        send(clientevent::AP_WING_LEVELER_OFF);
    }
}

void RollChannel::updatePrompt(int32_t now) noexcept {
    if (promptFlash_.expired(now)) {
        promptFlashOn_ = !promptFlashOn_;
        promptFlash_.startAt(now);
    }
    if (promptTimer_.expired(now)) {
        promptTimer_.stop();
        lateralState_ = Armed;
    }
}

void RollChannel::updateArmed() noexcept {
    const double n = needle_.read();
    if (!reading::usable(n, reading::NEEDLE_LIMIT)) {
        return; // no capture and no intercept on a needle that means nothing
    }
    const double size = std::fabs(n);
    if (size < NAV_CAPTURE_BELOW && navMode_ == Nav) {
        lateralState_ = Coupled;
        loc_.setGains(0.8, 0.0023, 15.0, 10.0);
        loc_.clear();
    } else if (size < APPROACH_CAPTURE_BELOW && (navMode_ == Apr || navMode_ == Rev)) {
        lateralState_ = Coupled;
        loc_.setGains(0.4, 0.0012, 7.0, 10.0);
        loc_.clear();
    } else if (hdgMode_) {
        // The intercept heading: with an HSI the bug itself; without one the bug is the course,
        // intercepted at 45 degrees toward the needle (from the reciprocal on a back course).
        double b = static_cast<double>(host::truncToInt32(bugSlew_.heading));
        if (hasHsi()) {
            targetHeading_ = b;
            return;
        }
        double side = n > 0.0 ? 1.0 : -1.0;
        if (navMode_ == Rev) {
            side = -side;
            b = static_cast<double>(host::truncToInt32(wrap360(b + 180.0)));
        }
        targetHeading_ = wrap360(b + INTERCEPT_ANGLE * side);
    }
}

void RollChannel::updateCoupled() noexcept {
    const double n = needle_.read();
    const double course = hasHsi() ? course_.read() : bug_.get();
    if (!reading::usable(n, reading::NEEDLE_LIMIT) || !reading::usable(course, reading::HEADING_LIMIT)) {
        return; // the last target heading stands and "Loc" keeps its history
    }
    double correction = 0.0;
    if (navMode_ != Rev) {
        correction = std::clamp(loc_.step(n, 0.0, 1.0), -CORRECTION_LIMIT, CORRECTION_LIMIT);
    } else {
        correction = std::clamp(loc_.step(-n, 0.0, 1.0), -CORRECTION_LIMIT, CORRECTION_LIMIT) + 180.0;
    }
    targetHeading_ = wrap360(course + correction);
}

void RollChannel::servoRun() noexcept {
    if (isOn(hostNavHold_)) {
        writeServo(0.0);
        return;
    }
    const double position = aileron_.get();
    if (!reading::usable(position, reading::SERVO_LIMIT)) {
        writeServo(lastServoPosition_); // the servo holds its last finite position
        return;
    }
    lastServoPosition_ = position;
    const double c = frameSeconds_ != nullptr ? *frameSeconds_ / LAW_FRAME_SECONDS : 0.0;
    const double turnRate = turnRate_.read();
    const double heading = gyroHeading_.read();
    const double airspeed = airspeed_.read();
    if (!reading::usableFrameFactor(c) || !reading::usable(turnRate, reading::TURN_RATE_LIMIT) ||
        (headingControl_ && !reading::usable(heading, reading::HEADING_LIMIT)) || std::isnan(airspeed)) {
        return; // unusable inputs: the servo stays where it is and the controllers keep their state
    }

    const double r = TURN_RATE_GAIN * turnRate;
    double q = 0.0;
    if (headingControl_) {
        const double e = wrap180(targetHeading_ - heading);
        q = std::clamp(hdg_.step(e, 0.0, c), -TURN_RATE_LIMIT, TURN_RATE_LIMIT);
    }
    const double a = std::clamp(-l_.step(q - r, q, c), -DEMAND_LIMIT, DEMAND_LIMIT);
    const double k =
        std::clamp(airspeed / KNOTS_PER_AIRSPEED_UNIT, SLOWEST_AIRSPEED_FACTOR, FASTEST_AIRSPEED_FACTOR);
    double u = std::clamp(a * k - position, -SERVO_STEP_LIMIT, SERVO_STEP_LIMIT);
    if (u - lastAileronStep_ > SERVO_STEP_CHANGE_LIMIT) {
        u = lastAileronStep_ + SERVO_STEP_CHANGE_LIMIT;
    } else if (u - lastAileronStep_ < -SERVO_STEP_CHANGE_LIMIT) {
        u = lastAileronStep_ - SERVO_STEP_CHANGE_LIMIT;
    }
    lastAileronStep_ = u;
    writeServo(position + u);
}

void RollChannel::writeServo(double position) noexcept {
    if (!std::isfinite(position)) {
        position = lastServoPosition_;
    }
    lastServoPosition_ = position;
    aileron_.set(position);
}

} // namespace avionics
