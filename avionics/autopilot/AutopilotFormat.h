#pragma once
// The three contents of the autopilot's six-character numeric field. The LCD face draws "," as the lit
// separator segment and "." as an unlit one of the same width; the separator always sits in the third
// character. Every text is cut to the field: a value too wide for it never writes past the buffer.
#include <cstdint>

namespace avionics {

class AutopilotFormat {
public:
    // Six characters and the terminating zero, with room to spare.
    static constexpr int32_t FIELD_CAPACITY = 8;

    // The vertical-speed target: "%6d" without its first character, the separator third, lit unless
    // the character before it is a space or a minus sign. 1500 gives " 1,500", -500 gives " -.500".
    static void verticalSpeed(int32_t feetPerMinute, char16_t (&out)[FIELD_CAPACITY]) noexcept;

    // The baro setting: "%6.3f" of the setting in bars when shown in hectopascals, else "%5.2f " of it
    // in inches of mercury; the third character becomes ",". 1.013 bar gives " 1,013", 29.92 inHg
    // gives "29,92 ".
    static void baro(double setting, bool hectopascals, char16_t (&out)[FIELD_CAPACITY]) noexcept;

    // The selected altitude in whole feet: "%06d" without its first character, "," third, a leading
    // "0" blanked. 3000 gives " 3,000", 12500 gives "12,500", 500 gives " 0,500".
    static void selectedAltitude(int32_t feet, char16_t (&out)[FIELD_CAPACITY]) noexcept;
};

} // namespace avionics
