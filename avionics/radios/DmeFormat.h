#pragma once
// The three window texts of the DME display: distance in tenths of a nautical mile around a separate
// decimal point below 100 nm, speed in knots, and minutes to the station.
#include <cstdint>

namespace avionics {

class DmeFormat {
public:
    // Six UTF-16 units per window, its terminating zero included.
    static constexpr int32_t WINDOW_CAPACITY = 6;
    using Window = char16_t[WINDOW_CAPACITY];

    // Below 0.1 nm "---"; from 100 nm the whole miles ("%3d"); between, the tenths with the point lit
    // ("%3d" from 10 nm, " %02d" below: 12.34 gives "123", 5.4 gives " 54"). Returns whether the
    // decimal point is lit. A distance that is not a number falls through to the tenths, truncated as
    // every host number is.
    static bool distance(double nauticalMiles, Window& out) noexcept;
    // 1000 kt and more show 999; 100..999 "%3d"; 1..99 " %02d"; 0 or less "---".
    static void speed(int32_t knots, Window& out) noexcept;
    // Time to go at `knots`: "%2d" of the minutes, at most 99, truncated; "--" without a speed.
    static void minutes(double nauticalMiles, int32_t knots, Window& out) noexcept;
    // The own frequency in the second and third windows: "108." and "05".
    static void megahertz(int32_t mhz, Window& out) noexcept;
    static void hundredths(int32_t hundredths, Window& out) noexcept;
};

} // namespace avionics
