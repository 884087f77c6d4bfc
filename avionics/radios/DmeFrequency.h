#pragma once
// The DME's own frequency, 108.00 to 117.95 MHz in 0.05 MHz steps, as whole MHz and hundredths; the
// knobs' steps and wraps, and the 8-byte file it is kept in between flights.
#include <cstdint>
#include <string>

namespace avionics {

class DmeFrequency {
public:
    static constexpr int32_t LOWEST_MHZ = 108;
    static constexpr int32_t HIGHEST_MHZ = 117;

    int32_t mhz = LOWEST_MHZ;
    int32_t hundredths = 0;

    // (MHz x 100 + hundredths) x 10 000: 113.85 MHz is 113 850 000 Hz.
    int32_t hertz() const noexcept { return (mhz * 100 + hundredths) * 10000; }
    static bool valid(int32_t mhz, int32_t hundredths) noexcept;

    // Outer knob: one MHz, 117 up gives 108 and 108 down gives 117.
    void stepMhz(bool up) noexcept;
    // Inner knob: 0.1 MHz within the MHz, keeping the 0.05 step (.95 up gives .05).
    void stepTenth(bool up) noexcept;
    // The inner knob's pull: pulled selects .x0, pushed in .x5. Returns whether the frequency changed.
    bool applyPull(bool pulled) noexcept;

    // Two little-endian 32-bit integers, MHz then hundredths. A missing or short file, or one whose
    // values are not a frequency of the set (which the knob arithmetic could not bring back into
    // range), gives 108.00 and false; a longer file is read for its first 8 bytes.
    bool load(const std::u16string& path);
    // Replaces the file as a whole; false when it could not be written (the old file then stays).
    bool save(const std::u16string& path) const;
};

} // namespace avionics
