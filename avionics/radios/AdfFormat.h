#pragma once
// The texts of the ADF's two LCD windows: the frequency in whole kHz, the standby frequency spread over
// the four digit cells around the second window's unlit colon, and the timers in minutes and seconds
// or, from an hour on, hours and minutes.
#include <cstdint>

namespace avionics {

class AdfFormat {
public:
    // Both windows hold seven characters and the terminating zero.
    static constexpr int32_t WINDOW_CAPACITY = 8;

    // "%4d" of the frequency truncated to whole kHz (a value that is not a number or out of the 32-bit
    // range truncates to the integer minimum, as every host number does, and is cut to the window).
    static void frequencyText(double kilohertz, char16_t (&out)[WINDOW_CAPACITY]) noexcept;

    // " %4d" of the truncated frequency with the second and third characters moved one place left and
    // "," (in the LCD face an empty cell as narrow as ":") put third: 350 gives " 3,50", 1234 "12,34".
    static void standbyText(double kilohertz, char16_t (&out)[WINDOW_CAPACITY]) noexcept;

    // Below an hour "%2d:%02d" of minutes and seconds with the minutes' units blanked while they are 0
    // (45 s gives "  :45"); from 60 minutes on "%02d:%02d" of hours and minutes (3725 s gives "01:02").
    static void timeText(uint32_t seconds, char16_t (&out)[WINDOW_CAPACITY]) noexcept;
};

} // namespace avionics
