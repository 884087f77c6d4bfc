#pragma once
// The three-term controller whose integral term sums e * c over the last `Ni` steps only (so an old
// error is forgotten after the window), with the same windowed, thresholded derivative as
// PidController.
#include "avionics/autopilot/MovingSum.h"

#include <cstdint>
#include <string>

namespace avionics {

class WindowedPidController {
public:
    WindowedPidController(const char* name, uint32_t integralLength, uint32_t derivativeLength);

    double step(double error, double setpoint, double c) noexcept;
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

    const MovingSum& integral() const noexcept { return integral_; }
    const MovingSum& derivative() const noexcept { return derivative_; }
    uint32_t Nd() const noexcept { return Nd_; }
    double lastSetpoint() const noexcept { return lastSetpoint_; }
    double lastError() const noexcept { return lastError_; }
    double lastDelta() const noexcept { return lastDelta_; }

    double derivativeThreshold = 0.0;

private:
    MovingSum integral_;
    MovingSum derivative_;
    uint32_t Nd_;
    double lastSetpoint_ = 0.0;
    double lastError_ = 0.0;
    double lastDelta_ = 0.0;
};

} // namespace avionics
