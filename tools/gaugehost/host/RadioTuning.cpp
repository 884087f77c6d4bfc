#include "tools/gaugehost/host/RadioTuning.h"

#include "tools/gaugehost/host/Units.h"

namespace gaugehost::tuning {
namespace {

// (value + step) wrapped into [low, high] for a range of whole steps.
int32_t wrapInRange(int32_t value, int32_t low, int32_t high) noexcept {
    const int32_t span = high - low + 1;
    int32_t offset = (value - low) % span;
    if (offset < 0) {
        offset += span;
    }
    return low + offset;
}

// Steps the kHz part of a frequency on a grid of `step` kHz, wrapping within the MHz. A frequency
// off the grid first falls onto the grid line below it.
int32_t fractionStep(int32_t kHz, int32_t step, int direction) noexcept {
    const int32_t mhz = kHz / 1000;
    const int32_t channels = 1000 / step;
    const int32_t channel = wrapInRange((kHz % 1000) / step + (direction > 0 ? 1 : -1), 0, channels - 1);
    return mhz * 1000 + channel * step;
}

int32_t wholeStep(int32_t kHz, int32_t lowMhz, int32_t highMhz, int direction) noexcept {
    const int32_t mhz = wrapInRange(kHz / 1000 + (direction > 0 ? 1 : -1), lowMhz, highMhz);
    return mhz * 1000 + kHz % 1000;
}

// The four BCD digits of a "Frequency BCD16" value as tens/units of MHz and the first two kHz digits.
std::optional<int32_t> bcd16ToKHz(uint32_t bcd) noexcept {
    uint32_t digits = 0;
    if (bcd > 0xFFFF || !UnitTable::fromBcd(bcd, 4, digits)) {
        return std::nullopt;
    }
    return static_cast<int32_t>(100000 + digits * 10);
}

} // namespace

int32_t comFractionStep(int32_t kHz, int direction) noexcept { return fractionStep(kHz, 25, direction); }

int32_t comWholeStep(int32_t kHz, int direction) noexcept {
    return wholeStep(kHz, comLowKHz / 1000, comHighKHz / 1000, direction);
}

int32_t navFractionStep(int32_t kHz, int direction) noexcept { return fractionStep(kHz, 50, direction); }

int32_t navWholeStep(int32_t kHz, int direction) noexcept {
    return wholeStep(kHz, navLowKHz / 1000, navHighKHz / 1000, direction);
}

int32_t adfDigitStep(int32_t tenths, int digit, int direction) noexcept {
    const int32_t sign = direction > 0 ? 1 : -1;
    const int32_t kHz = tenths / 10;
    const int32_t tenth = tenths % 10;
    int32_t hundreds = kHz / 100;
    int32_t tens = kHz / 10 % 10;
    int32_t units = kHz % 10;
    if (digit == 100) {
        hundreds = wrapInRange(hundreds + sign, adfLowTenths / 1000, adfHighTenths / 1000);
    } else if (digit == 10) {
        tens = wrapInRange(tens + sign, 0, 9);
    } else {
        units = wrapInRange(units + sign, 0, 9);
    }
    return ((hundreds * 100 + tens * 10 + units) * 10) + tenth;
}

std::optional<int32_t> comFromBcd16(uint32_t bcd) noexcept {
    auto kHz = bcd16ToKHz(bcd);
    if (!kHz) {
        return std::nullopt;
    }
    // 25 kHz channels are written with two kHz digits: .x2 stands for .x25 and .x7 for .x75.
    const int32_t lastDigit = (*kHz / 10) % 10;
    if (lastDigit == 2 || lastDigit == 7) {
        *kHz += 5;
    }
    if (!isComFrequency(*kHz)) {
        return std::nullopt;
    }
    return kHz;
}

std::optional<int32_t> navFromBcd16(uint32_t bcd) noexcept {
    auto kHz = bcd16ToKHz(bcd);
    if (!kHz || !isNavFrequency(*kHz)) {
        return std::nullopt;
    }
    return kHz;
}

std::optional<int32_t> adfFromBcd32(uint32_t bcd) noexcept {
    uint32_t hertz = 0;
    if (!UnitTable::fromBcd(bcd, 8, hertz)) {
        return std::nullopt;
    }
    const auto tenths = static_cast<int32_t>(hertz / 100);
    if (!isAdfFrequency(tenths)) {
        return std::nullopt;
    }
    return tenths;
}

std::optional<int32_t> squawkFromBcd16(uint32_t bcd) noexcept {
    uint32_t code = 0;
    if (bcd > 0xFFFF || !UnitTable::fromBcd(bcd, 4, code) || !isSquawk(static_cast<int32_t>(code))) {
        return std::nullopt;
    }
    return static_cast<int32_t>(code);
}

bool isComFrequency(int32_t kHz) noexcept { return kHz >= comLowKHz && kHz <= comHighKHz && kHz % 25 == 0; }

bool isNavFrequency(int32_t kHz) noexcept { return kHz >= navLowKHz && kHz <= navHighKHz && kHz % 50 == 0; }

bool isAdfFrequency(int32_t tenths) noexcept { return tenths >= adfLowTenths && tenths <= adfHighTenths; }

bool isSquawk(int32_t code) noexcept {
    if (code < 0 || code > 7777) {
        return false;
    }
    for (int32_t rest = code; rest > 0; rest /= 10) {
        if (rest % 10 > 7) {
            return false;
        }
    }
    return true;
}

} // namespace gaugehost::tuning
