#include "illumination/DimLanes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ILLUMINATION_LANES_SSE2 1
#endif

namespace illumination::lanes {
namespace {

constexpr int16_t FULL_LEVEL = 128;

// The lane value of a level, as a 16-bit vector lane holds it.
uint16_t levelLane(int32_t level) noexcept { return static_cast<uint16_t>(level); }

uint8_t clampToByte(int16_t lane) noexcept {
    if (lane < 0) {
        return 0;
    }
    return lane > 255 ? uint8_t{255} : static_cast<uint8_t>(lane);
}

int16_t wrappingSum(int16_t a, int16_t b) noexcept {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)));
}

} // namespace

void widen(const uint8_t* bytes, int16_t* base, size_t count) noexcept {
    for (size_t n = 0; n < count; ++n) {
        base[n] = bytes[n] == 255 ? int16_t{256} : int16_t{bytes[n]};
    }
}

void scalePortable(const int16_t* base, int16_t* dimmed, size_t count, int32_t level) noexcept {
    if (level == FULL_LEVEL) {
        std::memcpy(dimmed, base, count * sizeof(int16_t));
        return;
    }
    const uint32_t factor = levelLane(level);
    for (size_t n = 0; n < count; ++n) {
        const auto product =
            static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(base[n]) * factor));
        dimmed[n] = static_cast<int16_t>(product >> 7);
    }
}

void narrowPortable(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept {
    for (size_t n = 0; n < count; ++n) {
        bytes[n] = clampToByte(dimmed[n]);
    }
}

void narrowSumPortable(const int16_t* a, const int16_t* b, uint8_t* bytes, size_t count) noexcept {
    for (size_t n = 0; n < count; ++n) {
        bytes[n] = clampToByte(wrappingSum(a[n], b[n]));
    }
}

#if defined(ILLUMINATION_LANES_SSE2)

bool vectorFormsAvailable() noexcept { return true; }

void scale(const int16_t* base, int16_t* dimmed, size_t count, int32_t level) noexcept {
    if (level == FULL_LEVEL) {
        std::memcpy(dimmed, base, count * sizeof(int16_t));
        return;
    }
    const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(levelLane(level)));
    const auto* from = reinterpret_cast<const __m128i*>(base);
    auto* to = reinterpret_cast<__m128i*>(dimmed);
    for (size_t v = 0; v < count / 8; ++v) {
        _mm_store_si128(to + v, _mm_srai_epi16(_mm_mullo_epi16(_mm_load_si128(from + v), factor), 7));
    }
    scalePortable(base + count / 8 * 8, dimmed + count / 8 * 8, count % 8, level);
}

// Signed 16-bit lanes saturate to 0..255 when packed to bytes, which is the clamp the image needs.
void narrow(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept {
    const auto* from = reinterpret_cast<const __m128i*>(dimmed);
    size_t v = 0;
    for (; v + 2 <= count / 8; v += 2) {
        const __m128i packed = _mm_packus_epi16(_mm_load_si128(from + v), _mm_load_si128(from + v + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + v * 8), packed);
    }
    narrowPortable(dimmed + v * 8, bytes + v * 8, count - v * 8);
}

void narrowSum(const int16_t* a, const int16_t* b, uint8_t* bytes, size_t count) noexcept {
    const auto* fromA = reinterpret_cast<const __m128i*>(a);
    const auto* fromB = reinterpret_cast<const __m128i*>(b);
    size_t v = 0;
    for (; v + 2 <= count / 8; v += 2) {
        const __m128i low = _mm_add_epi16(_mm_load_si128(fromA + v), _mm_load_si128(fromB + v));
        const __m128i high = _mm_add_epi16(_mm_load_si128(fromA + v + 1), _mm_load_si128(fromB + v + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + v * 8), _mm_packus_epi16(low, high));
    }
    narrowSumPortable(a + v * 8, b + v * 8, bytes + v * 8, count - v * 8);
}

#else

bool vectorFormsAvailable() noexcept { return false; }

void scale(const int16_t* base, int16_t* dimmed, size_t count, int32_t level) noexcept {
    scalePortable(base, dimmed, count, level);
}

void narrow(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept {
    narrowPortable(dimmed, bytes, count);
}

void narrowSum(const int16_t* a, const int16_t* b, uint8_t* bytes, size_t count) noexcept {
    narrowSumPortable(a, b, bytes, count);
}

#endif

} // namespace illumination::lanes
