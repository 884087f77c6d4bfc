#pragma once
// Drives the cockpit's ADF bearing pointer ("AdfCdiNeedle", 0..100 for a full turn) toward the
// bearing of the received station like a real needle: it accelerates along the shorter arc, creeps
// over the last few units, snaps onto the target, parks without a signal and wanders on weak signals.
#include "avionics/core/DelayTimer.h"
#include "host/NamedVariable.h"

namespace avionics {

class AdfNeedle {
public:
    // Binds the host's ADF signal and bearing and the pointer variable (at every install).
    void bind();
    // One step of `frameSeconds`; runs at every draw of the avionics gauge, powered or not.
    void animate(double frameSeconds) noexcept;

    double speed() const noexcept { return speed_; }
    double wander() const noexcept { return wander_; }

private:
    double target() noexcept;

    host::NamedVariable needle_;  // "AdfCdiNeedle"
    host::SimVarBinding signal_;  // "ADF SIGNAL", number, receiver 1
    host::SimVarBinding bearing_; // "ADF RADIAL", degrees, receiver 1
    DelayTimer wanderTimer_{2000};
    double speed_ = 0.0;  // pointer units per second
    double wander_ = 0.0; // pointer units
};

} // namespace avionics
