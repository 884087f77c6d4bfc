/*
 * Adds integral, proportional and averaged derivative terms for one error per call, carrying its
 * history over to the next call.
 */
#include "avionics/autopilot/PidController.h"

#include <cmath>

namespace avionics {

PidController::PidController(const char* controllerName, uint32_t derivativeLength)
    : name(controllerName), derivative_(derivativeLength), Nd_(derivative_.length()) {}

double PidController::step(double error, double setpoint, double c) noexcept {
    integral_ = error * c + integral_;
    const double integralTerm = integral_ * ki;
    const double proportionalTerm = error * kp;

    // Two equal errors in a row would show no change at all; the last real change stands in for it.
    double delta = error - lastError_;
    if (delta == 0.0) {
        delta = lastDelta_;
    }
    lastDelta_ = delta;
    lastError_ = error;
    const double setpointChange = setpoint - lastSetpoint_;
    lastSetpoint_ = setpoint;

    // When the setpoint jumps from 500 to 600 and the measurement stands still, both changes are
    // 100 and cancel, so a new command gives no derivative kick. Dividing by Nd_ before the push
    // makes the moving sum a mean.
    const double meanChange = derivative_.push((delta - setpointChange) / static_cast<double>(Nd_));
    const double derivativeTerm = std::fabs(error) >= derivativeThreshold ? meanChange * kd / c : 0.0;
    return integralTerm + proportionalTerm + derivativeTerm;
}

void PidController::clear() noexcept {
    integral_ = 0.0;
    derivative_.clear();
    lastSetpoint_ = 0.0;
    lastError_ = 0.0;
    lastDelta_ = 0.0;
}

} // namespace avionics
