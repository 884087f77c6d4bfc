#include "avionics/core/AdfNeedle.h"

#include "avionics/core/ModuleRandom.h"
#include "host/HostServices.h"

#include <algorithm>
#include <cmath>

namespace avionics {
namespace {

constexpr double FULL_TURN = 100.0;
constexpr double UNITS_PER_DEGREE = 0.2778;
constexpr double PARKED = 75.0;
constexpr double ACCELERATION = 7.0; // units per second squared
constexpr double TOP_SPEED = 12.0;   // units per second
constexpr double CREEP_SPEED = 0.3;
constexpr double CREEP_DISTANCE = 5.0;
// At this signal strength and above the pointer does not wander.
constexpr double STEADY_SIGNAL = 350.0;

// Into 0..100 by one turn at most.
double oneTurnIntoRange(double position) noexcept {
    if (position < 0.0) {
        return position + FULL_TURN;
    }
    if (position > FULL_TURN) {
        return position - FULL_TURN;
    }
    return position;
}

// A bearing far outside a turn (which no receiver gives) would put a target beyond one turn's
// correction into the cockpit's pointer; whole turns are taken off first so the pointer stays on its
// dial. Within a turn either side this is the same as the one-turn correction.
double targetOnTheDial(double position) noexcept {
    if (position < -FULL_TURN || position > 2.0 * FULL_TURN) {
        position = std::fmod(position, FULL_TURN);
    }
    return oneTurnIntoRange(position);
}

} // namespace

void AdfNeedle::bind() {
    signal_.bind("ADF SIGNAL", "number", 1);
    bearing_.bind("ADF RADIAL", "degrees", 1);
    needle_.registerName("AdfCdiNeedle");
    speed_ = 0.0;
    wanderTimer_.duration = 2000;
    wanderTimer_.startNow();
}

double AdfNeedle::target() noexcept {
    const double signal = signal_.read();
    const double bearing = bearing_.read();
    // Without a signal, or without a bearing that is a number, the pointer parks.
    if (!(signal > 0.0) || !std::isfinite(bearing)) {
        return PARKED;
    }
    const double target = targetOnTheDial(bearing * UNITS_PER_DEGREE + 50.0 + wander_);
    if (wanderTimer_.expired(host::clockMs())) {
        // A new wander, used from the next step on, for a new random period of 250 to 3000 ms.
        wanderTimer_.duration = 250 + moduleRandom() * 2751 / 32768;
        wanderTimer_.startNow();
        const double weakness = std::clamp((STEADY_SIGNAL - signal) / 100.0, 0.0, 1.0);
        // The wander is drawn as a whole number of hundredths, -200 to +200, then scaled.
        const int32_t wanderHundredths = -200 + moduleRandom() * 401 / 32768;
        wander_ = static_cast<double>(wanderHundredths) / 100.0 * weakness;
    }
    return target;
}

void AdfNeedle::animate(double frameSeconds) noexcept {
    const double goal = target();
    const double position = needle_.get();
    // A pointer that is not a number (written by someone else) could never move again: it is put on
    // the target. A frame time that is not a number would poison the speed for good: no step then.
    if (!std::isfinite(position)) {
        needle_.set(goal);
        return;
    }
    if (!std::isfinite(frameSeconds)) {
        return;
    }

    // The shorter way round: down when the pointer is less than half a turn past the target.
    const double error = position - goal;
    const int direction = ((error > 0.0 && error < 50.0) || (error > -100.0 && error < -50.0)) ? -1 : +1;
    double distance = std::fabs(error);
    if (distance > 50.0) {
        distance = FULL_TURN - distance;
    }

    const double change = frameSeconds * ACCELERATION;
    if (distance > CREEP_DISTANCE) {
        speed_ = direction > 0 ? std::min(speed_ + change, TOP_SPEED) : std::max(speed_ - change, -TOP_SPEED);
    } else if (direction > 0) {
        speed_ = speed_ > CREEP_SPEED ? std::max(speed_ - change, CREEP_SPEED)
                                      : std::min(speed_ + change, TOP_SPEED);
    } else {
        speed_ = speed_ < -CREEP_SPEED ? std::min(speed_ + change, -CREEP_SPEED)
                                       : std::max(speed_ - change, -TOP_SPEED);
    }

    const double step = std::clamp(frameSeconds * speed_, -FULL_TURN, FULL_TURN);
    needle_.set(std::fabs(step) > distance ? goal : oneTurnIntoRange(position + step));
}

} // namespace avionics
