/*
 * Sends a radio's tuning events to the host and tells a short press of the flip-flop from a hold
 * by one timer: whichever of the release or the expiry comes first stops it, and the other then
 * finds nothing to do.
 */
#include "avionics/radios/FlipFlopTuning.h"

#include "avionics/core/SimEventBridge.h"

namespace avionics {

void FlipFlopTuning::step(uint32_t event, int32_t count) const {
    SimEventBridge& bridge = SimEventBridge::instance();
    if (directTune_) {
        bridge.send(swapEvent_);
    }
    for (int32_t i = 0; i < count; ++i) {
        bridge.send(event);
    }
    if (directTune_) {
        bridge.send(swapEvent_);
    }
}

void FlipFlopTuning::swap() const { SimEventBridge::instance().send(swapEvent_); }

void FlipFlopTuning::flipFlop(bool pressed) {
    if (pressed) {
        if (directTune_) {
            // No hold is started here, so the release of this press does not swap.
            directTune_ = false;
        } else {
            startHold();
        }
    } else if (releaseHold()) {
        // After a completed hold the frame has already stopped the timer and set direct tuning.
        swap();
    }
}

bool FlipFlopTuning::releaseHold() noexcept {
    if (!hold_.running) {
        return false;
    }
    hold_.stop();
    return true;
}

bool FlipFlopTuning::holdCompleted(int32_t now) noexcept {
    if (!hold_.expired(now)) {
        return false;
    }
    hold_.stop();
    return true;
}

} // namespace avionics
