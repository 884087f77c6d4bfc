#pragma once
// Angle helpers shared by the world: conversions and wrapping of headings and angle differences.
#include <cmath>

namespace gaugehost::world {

struct Angles {
    static constexpr double pi = 3.14159265358979323846;
    static constexpr double radiansPerDegree = pi / 180.0;
    static constexpr double degreesPerRadian = 180.0 / pi;

    static double radians(double degrees) noexcept { return degrees * radiansPerDegree; }
    static double degrees(double radians) noexcept { return radians * degreesPerRadian; }

    // Into [0, 360).
    static double wrap360(double degrees) noexcept {
        // Most angles are in range already, and there fmod gives them back exactly as they are.
        if (degrees >= 0.0 && degrees < 360.0) {
            return degrees;
        }
        double wrapped = std::fmod(degrees, 360.0);
        if (wrapped < 0.0) {
            wrapped += 360.0;
        }
        return wrapped >= 360.0 ? 0.0 : wrapped;
    }
    // Into (-180, 180].
    static double wrap180(double degrees) noexcept {
        double wrapped = wrap360(degrees);
        return wrapped > 180.0 ? wrapped - 360.0 : wrapped;
    }
    static double clamp(double value, double low, double high) noexcept {
        return value < low ? low : (value > high ? high : value);
    }
};

} // namespace gaugehost::world
