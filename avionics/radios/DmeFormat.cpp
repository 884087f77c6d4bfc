/*
 * Turns numbers into the short texts of the display windows. The functions keep no state: they
 * choose a pattern by range and go through put(), or write dashes straight to the window when
 * there is nothing to show.
 */
#include "avionics/radios/DmeFormat.h"

#include "avionics/radios/RadioText.h"
#include "host/Numeric.h"

#include <cstdio>

namespace avionics {
namespace {

constexpr int32_t FASTEST_SHOWN = 999;
constexpr double LONGEST_SHOWN_MINUTES = 99.0;

// snprintf into a narrow buffer of the window's size, then widened: never past the window.
template <typename... Args> void put(DmeFormat::Window& out, const char* pattern, Args... args) noexcept {
    char narrow[DmeFormat::WINDOW_CAPACITY] = {};
    std::snprintf(narrow, sizeof narrow, pattern, args...);
    widenInto(out, narrow);
}

} // namespace

bool DmeFormat::distance(double nauticalMiles, Window& out) noexcept {
    if (nauticalMiles < 0.1) {
        widenInto(out, "---");
        return false;
    }
    if (nauticalMiles >= 100.0) {
        put(out, "%3d", static_cast<int>(host::truncToInt32(nauticalMiles)));
        return false;
    }
    // Truncating keeps 99.99 at 999, so the text stays three digits wide. The smallest number that
    // gets here, 0.1, gives " 01".
    const int32_t tenths = host::truncToInt32(nauticalMiles * 10.0);
    put(out, nauticalMiles >= 10.0 ? "%3d" : " %02d", static_cast<int>(tenths));
    return true;
}

void DmeFormat::speed(int32_t knots, Window& out) noexcept {
    if (knots >= 1000) {
        put(out, "%3d", FASTEST_SHOWN);
    } else if (knots >= 100) {
        put(out, "%3d", static_cast<int>(knots));
    } else if (knots >= 1) {
        put(out, " %02d", static_cast<int>(knots));
    } else {
        widenInto(out, "---");
    }
}

void DmeFormat::minutes(double nauticalMiles, int32_t knots, Window& out) noexcept {
    if (knots <= 0) {
        widenInto(out, "--");
        return;
    }
    // 30 nm at 120 kt is 15 minutes. The cap below keeps 100 nm at 1 kt, 6000 minutes, to two
    // digits.
    double minutes = nauticalMiles / static_cast<double>(knots) * 60.0;
    if (minutes > LONGEST_SHOWN_MINUTES) {
        minutes = LONGEST_SHOWN_MINUTES;
    }
    put(out, "%2d", static_cast<int>(host::truncToInt32(minutes)));
}

void DmeFormat::megahertz(int32_t mhz, Window& out) noexcept { put(out, "%d.", static_cast<int>(mhz)); }

void DmeFormat::hundredths(int32_t hundredths, Window& out) noexcept {
    put(out, "%02d", static_cast<int>(hundredths));
}

} // namespace avionics
