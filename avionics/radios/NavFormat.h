#pragma once
// The number texts of the NAV radio's right-hand window: three-digit bearings around the window's unlit
// decimal point, and the elapsed timer in minutes and seconds or hours and minutes.
#include <cstdint>

namespace avionics {

class NavFormat {
public:
    static constexpr int32_t WINDOW_CAPACITY = 8;

    // The reciprocal of an angle in whole degrees: the angle to the nearest degree (halves away from
    // zero), plus 180, remainder of the division by 360 (negative for angles below -180, as the
    // remainder of a negative number is). An angle that is not a number or out of the 32-bit range
    // counts as the integer minimum, as every truncation of a host number does.
    static int32_t reciprocal(double angle) noexcept;

    // "   %03d" of `value` with the fourth character moved onto the third and "," put in its place: 45
    // gives "  0,45", which the LCD face shows as 045 around the unlit decimal point.
    static void pointDigits(int32_t value, char16_t (&out)[WINDOW_CAPACITY]) noexcept;

    // Up to 59:59 minutes and seconds ("%3d:%02d", the minutes' units blanked while they are 0, so
    // 45 s is "   :45"), from 60 minutes on hours and minutes ("  1:02").
    static void timerText(uint32_t seconds, char16_t (&out)[WINDOW_CAPACITY]) noexcept;
};

} // namespace avionics
