#pragma once
// The knob stepping and flip-flop button of a radio whose active and standby frequencies the host
// keeps. A short press of the flip-flop swaps them; holding it 2 s turns on direct tuning, in which
// the knobs retune the active frequency (swap, step, swap) and the standby window is blank; the next
// press turns direct tuning off.
#include "avionics/core/DelayTimer.h"

#include <cstdint>

namespace avionics {

class FlipFlopTuning {
public:
    static constexpr int32_t HOLD_MS = 2000;

    void setSwapEvent(uint32_t swapEvent) noexcept { swapEvent_ = swapEvent; }
    bool directTune() const noexcept { return directTune_; }
    void setDirectTune(bool on) noexcept { directTune_ = on; }

    // `count` knob events; in direct tuning wrapped in swaps so that the active frequency moves.
    void step(uint32_t event, int32_t count = 1) const;
    // One swap of the active and standby frequencies.
    void swap() const;

    // The flip-flop in the standby-frequency window: a press ends direct tuning or starts the hold; a
    // release before the hold completed swaps.
    void flipFlop(bool pressed);

    // Starts timing a hold of the button.
    void startHold() noexcept { hold_.startNow(); }
    // A release: true when a hold was being timed (and is no longer), false after it completed.
    bool releaseHold() noexcept;
    // True once, at the frame in which a hold has lasted 2 s; what it does is the owner's choice
    // (direct tuning by default, see completeHold).
    bool holdCompleted(int32_t now) noexcept;
    // Direct tuning after a completed hold.
    void completeHold(int32_t now) noexcept {
        if (holdCompleted(now)) {
            directTune_ = true;
        }
    }

private:
    uint32_t swapEvent_ = 0;
    bool directTune_ = false;
    DelayTimer hold_{HOLD_MS};
};

} // namespace avionics
