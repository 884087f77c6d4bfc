#include "avionics/radios/AdfFormat.h"

#include "avionics/radios/RadioText.h"
#include "host/Numeric.h"

#include <cstdio>

namespace avionics {

void AdfFormat::frequencyText(double kilohertz, char16_t (&out)[WINDOW_CAPACITY]) noexcept {
    // Room for the longest integer; the window keeps its first seven characters.
    char narrow[16] = {};
    std::snprintf(narrow, sizeof narrow, "%4d", static_cast<int>(host::truncToInt32(kilohertz)));
    widenInto(out, narrow);
}

void AdfFormat::standbyText(double kilohertz, char16_t (&out)[WINDOW_CAPACITY]) noexcept {
    char narrow[16] = {};
    std::snprintf(narrow, sizeof narrow, " %4d", static_cast<int>(host::truncToInt32(kilohertz)));
    // The hundreds (and thousands) go left of the colon cell, the tens and units right of it.
    narrow[0] = narrow[1];
    narrow[1] = narrow[2];
    narrow[2] = ',';
    widenInto(out, narrow);
}

void AdfFormat::timeText(uint32_t seconds, char16_t (&out)[WINDOW_CAPACITY]) noexcept {
    // Room for the longest count (1193046 hours); the window keeps its first seven characters.
    char narrow[16] = {};
    const uint32_t minutes = seconds / 60;
    if (minutes > 59) {
        std::snprintf(narrow, sizeof narrow, "%02u:%02u", static_cast<unsigned>(seconds / 3600),
                      static_cast<unsigned>(minutes % 60));
    } else {
        std::snprintf(narrow, sizeof narrow, "%2u:%02u", static_cast<unsigned>(minutes),
                      static_cast<unsigned>(seconds % 60));
        if (minutes == 0) {
            narrow[1] = ' ';
        }
    }
    widenInto(out, narrow);
}

} // namespace avionics
