/*
 * Computes reciprocal bearings and lays out bearing and timer texts in narrow buffers, which
 * widenInto copies into the caller's window.
 */
#include "avionics/radios/NavFormat.h"

#include "avionics/radios/RadioText.h"
#include "host/Numeric.h"

#include <cmath>
#include <cstdio>

namespace avionics {

int32_t NavFormat::reciprocal(double angle) noexcept {
    // Held in 64 bits so adding 180 cannot overflow; 270.4 rounds to 270 and gives 450 % 360 = 90.
    const int64_t whole = host::truncToInt32(std::round(angle));
    return static_cast<int32_t>((whole + 180) % 360);
}

void NavFormat::pointDigits(int32_t value, char16_t (&out)[WINDOW_CAPACITY]) noexcept {
    char narrow[WINDOW_CAPACITY] = {};
    std::snprintf(narrow, sizeof narrow, "   %03d", value);
    // The hundreds digit has to move before the comma overwrites its place.
    narrow[2] = narrow[3];
    narrow[3] = ',';
    widenInto(out, narrow);
}

void NavFormat::timerText(uint32_t seconds, char16_t (&out)[WINDOW_CAPACITY]) noexcept {
    // Room for the longest count (1193046 hours); the window then keeps its first seven characters.
    char narrow[16] = {};
    const uint32_t minutes = seconds / 60;
    // 3725 s is 62 minutes, shown as hour 1 and minute 62 % 60 = 2.
    if (minutes > 59) {
        std::snprintf(narrow, sizeof narrow, "%3u:%02u", seconds / 3600, minutes % 60);
    } else {
        std::snprintf(narrow, sizeof narrow, "%3u:%02u", minutes, seconds % 60);
        if (minutes == 0) {
            narrow[2] = ' ';
        }
    }
    widenInto(out, narrow);
}

} // namespace avionics
