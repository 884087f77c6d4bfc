#pragma once
// Heading arithmetic of the autopilot: one correction each way, as the control laws expect (inputs
// are within a turn of the range already).
namespace avionics {

// Into [0, 360) for h within (-360, 720).
constexpr double wrap360(double h) noexcept {
    if (h >= 360.0) {
        h -= 360.0;
    }
    if (h < 0.0) {
        h += 360.0;
    }
    return h;
}

// Into [-180, 180] for d within (-540, 540).
constexpr double wrap180(double d) noexcept {
    if (d > 180.0) {
        return d - 360.0;
    }
    if (d < -180.0) {
        return d + 360.0;
    }
    return d;
}

} // namespace avionics
