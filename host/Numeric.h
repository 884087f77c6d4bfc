#pragma once
// Conversions of host numbers. Every value the host hands us may be NaN or infinite; a plain
// double-to-int cast of such a value is undefined behaviour, so every truncation goes through here.
#include <cmath>
#include <cstdint>
#include <limits>

namespace host {

// Truncates toward zero when the value fits in 32 bits; NaN, infinities and out-of-range values give
// INT32_MIN, which is what the x86 conversion instruction yields on the shipping platform, so the
// Linux and Windows builds agree.
inline int32_t truncToInt32(double value) noexcept {
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// Milliseconds elapsed between two readings of the 32-bit tick, defined across its wrap.
inline int32_t tickDifference(uint32_t now, uint32_t start) noexcept {
    return static_cast<int32_t>(now - start);
}

// The 15-bit generator both modules use where a formula expects rand() in 0..32767. Our own, so that
// Linux and Windows give the same sequence.
class Random15 {
public:
    explicit Random15(uint32_t seed = 1) noexcept : state_(seed) {}
    int32_t next() noexcept {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int32_t>((state_ >> 16) & 0x7FFFu);
    }
    void seed(uint32_t seed) noexcept { state_ = seed; }

private:
    uint32_t state_;
};

} // namespace host
