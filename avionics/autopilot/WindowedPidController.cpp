/*
 * Sums a windowed integral, a proportional and a windowed derivative term, carrying error and
 * setpoint from step to step until cleared.
 */
#include "avionics/autopilot/WindowedPidController.h"

#include <cmath>

namespace avionics {

// Nd_ is read from derivative_, so derivative_ must stay declared before it.
WindowedPidController::WindowedPidController(const char* controllerName, uint32_t integralLength,
                                             uint32_t derivativeLength)
    : name(controllerName), integral_(integralLength), derivative_(derivativeLength),
      Nd_(derivative_.length()) {}

double WindowedPidController::step(double error, double setpoint, double c) noexcept {
    const double integralTerm = ki * integral_.push(error * c);
    const double proportionalTerm = error * kp;

    double delta = error - lastError_;
    // An unchanged error repeats the last change: after clear(), errors 2, 5, 5 give deltas 2, 3,
    // 3.
    if (delta == 0.0) {
        delta = lastDelta_;
    }
    lastDelta_ = delta;
    lastError_ = error;
    const double setpointChange = setpoint - lastSetpoint_;
    lastSetpoint_ = setpoint;

    // Pushed even below the threshold, which keeps the window current.
    const double meanChange = derivative_.push((delta - setpointChange) / static_cast<double>(Nd_));
    const double derivativeTerm = std::fabs(error) >= derivativeThreshold ? meanChange * kd / c : 0.0;
    return integralTerm + proportionalTerm + derivativeTerm;
}

// Gains survive; the next delta is the whole error.
void WindowedPidController::clear() noexcept {
    integral_.clear();
    derivative_.clear();
    lastSetpoint_ = 0.0;
    lastError_ = 0.0;
    lastDelta_ = 0.0;
}

} // namespace avionics
