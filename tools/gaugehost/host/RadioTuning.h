#pragma once
// The host's tuning rules for its radios: the bands, the steps and how each knob digit wraps. The
// modules only send step, swap and set events; these rules decide where the frequency goes.
#include <cstdint>
#include <optional>

namespace gaugehost::tuning {

// COM: 118.000-136.975 MHz in 25 kHz steps. Frequencies are held in kHz.
constexpr int32_t comLowKHz = 118000;
constexpr int32_t comHighKHz = 136975;
// NAV: 108.00-117.95 MHz in 50 kHz steps.
constexpr int32_t navLowKHz = 108000;
constexpr int32_t navHighKHz = 117950;
// ADF: 100.0-1799.9 kHz, held in tenths of a kHz.
constexpr int32_t adfLowTenths = 1000;
constexpr int32_t adfHighTenths = 17999;

// The kHz part steps by 25 (COM) or 50 (NAV) and wraps within the same MHz; direction is +1 or -1.
int32_t comFractionStep(int32_t kHz, int direction) noexcept;
int32_t comWholeStep(int32_t kHz, int direction) noexcept;
int32_t navFractionStep(int32_t kHz, int direction) noexcept;
int32_t navWholeStep(int32_t kHz, int direction) noexcept;

// ADF digits: `digit` is 100, 10 or 1 (kHz). The 100 kHz step runs over 1..17 hundreds and wraps;
// the 10 and 1 kHz digits wrap on their own without carrying. The tenths stay.
int32_t adfDigitStep(int32_t tenths, int digit, int direction) noexcept;

// A COM frequency from "Frequency BCD16" (0x1827 -> 118.275: the host adds the 5 kHz of the 25 kHz
// channels ending in 2 and 7). Empty when the digits are not BCD or outside the band.
std::optional<int32_t> comFromBcd16(uint32_t bcd) noexcept;
// A NAV frequency from "Frequency BCD16" (0x1050 -> 110.50). Empty outside the band.
std::optional<int32_t> navFromBcd16(uint32_t bcd) noexcept;
// An ADF frequency from eight BCD digits of Hz (0x00350000 -> 350.0 kHz). Empty outside the band.
std::optional<int32_t> adfFromBcd32(uint32_t bcd) noexcept;
// A squawk code from four BCD digits, each 0..7 (0x7700 -> 7700). Empty otherwise.
std::optional<int32_t> squawkFromBcd16(uint32_t bcd) noexcept;

bool isComFrequency(int32_t kHz) noexcept; // in the band and on the 25 kHz grid
bool isNavFrequency(int32_t kHz) noexcept; // in the band and on the 50 kHz grid
bool isAdfFrequency(int32_t tenths) noexcept;
bool isSquawk(int32_t code) noexcept;

} // namespace gaugehost::tuning
