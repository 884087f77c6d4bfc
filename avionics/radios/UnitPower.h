#pragma once
// A radio's own power switch and the power-up delay it starts. COM, NAV and ADF share the rule: when
// the avionics bus comes on, the unit resets and, with its switch on, starts its delay; a change of
// the switch starts the delay when it turns the unit on, and resets the unit otherwise. The owner
// keeps its reset (what a reset clears differs per unit) and acts on the delay's expiry itself.
#include "avionics/core/DelayTimer.h"
#include "host/NamedVariable.h"

#include <cstdint>

namespace avionics {

class UnitPower {
public:
    explicit UnitPower(int32_t powerUpMs) noexcept : powerUpMs_(powerUpMs), delay_(powerUpMs) {}

    void registerSwitch(const char* variableName) { switch_.registerName(variableName); }
    const host::NamedVariable& powerSwitch() const noexcept { return switch_; }

    // The bus came on: `reset` runs, and the delay starts when the switch is on (otherwise the unit
    // is reset once more, as a switch that is off resets it).
    template <class Reset> void busOn(Reset&& reset) {
        reset();
        if (switch_.switchedOn()) {
            startDelay();
        } else {
            reset();
        }
    }

    // The switch's value changed (`rising`: it grew).
    template <class Reset> void switchChanged(bool rising, Reset&& reset) {
        if (rising && switch_.switchedOn()) {
            startDelay();
        } else {
            reset();
        }
    }

    // The delay, for the owner's power-up stages (a unit with more than one stage restarts it with
    // its own durations).
    DelayTimer& delay() noexcept { return delay_; }
    const DelayTimer& delay() const noexcept { return delay_; }

private:
    void startDelay() noexcept {
        delay_.duration = powerUpMs_;
        delay_.startNow();
    }

    host::NamedVariable switch_;
    int32_t powerUpMs_;
    DelayTimer delay_;
};

} // namespace avionics
