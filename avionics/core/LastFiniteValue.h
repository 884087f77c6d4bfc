#pragma once
// The last finite reading of a host variable that a device steps with a knob and writes back (the
// NAV's digital OBS, the autopilot's selected altitude). Any value the host hands over may be NaN or
// an infinity, and a step from it (NaN + 1, inf - 100) would be written back just as broken, leaving
// the pilot's knob unable to bring the variable back. A device that reads such a variable remembers
// each finite reading and steps from the last one instead.
#include <cmath>

namespace avionics {

class LastFiniteValue {
public:
    // `initial` stands in until a finite reading is seen.
    constexpr explicit LastFiniteValue(double initial) noexcept : value_(initial) {}

    // The reading when it is finite (and remembered), otherwise the last finite reading.
    double follow(double reading) noexcept {
        if (std::isfinite(reading)) {
            value_ = reading;
        }
        return value_;
    }
    double value() const noexcept { return value_; }

private:
    double value_;
};

} // namespace avionics
