#pragma once
// Three-term controller whose integral accumulates for ever and whose derivative is the average, over
// the last `Nd` steps, of the change of the measured quantity, divided by the time factor. The
// derivative acts only while the error is at least `derivativeThreshold` in size; its buffer advances
// on every step regardless, so switching it in does not start from stale history.
#include "avionics/autopilot/MovingSum.h"

#include <cstdint>
#include <string>

namespace avionics {

class PidController {
public:
    PidController(const char* name, uint32_t derivativeLength);

    // `error` is the controlled error, `setpoint` the command it was formed from (only its change is
    // used), `c` the positive time factor (frame time over 1/18 s, or 1.0).
    double step(double error, double setpoint, double c) noexcept;
    // Integral, derivative buffer and the three remembered values back to zero; gains, threshold and
    // name stay.
    void clear() noexcept;

    void setGains(double proportional, double integralGain, double derivativeGain,
                  double threshold) noexcept {
        kp = proportional;
        ki = integralGain;
        kd = derivativeGain;
        derivativeThreshold = threshold;
    }

    double kp = 0.0;
    double ki = 0.0;
    double kd = 0.0;
    const std::string name;

    double integral() const noexcept { return integral_; }
    const MovingSum& derivative() const noexcept { return derivative_; }
    uint32_t Nd() const noexcept { return Nd_; }
    double lastSetpoint() const noexcept { return lastSetpoint_; }
    double lastError() const noexcept { return lastError_; }
    double lastDelta() const noexcept { return lastDelta_; }

    double derivativeThreshold = 0.0;

private:
    double integral_ = 0.0;
    MovingSum derivative_;
    uint32_t Nd_;
    double lastSetpoint_ = 0.0;
    double lastError_ = 0.0;
    double lastDelta_ = 0.0;
};

} // namespace avionics
