#pragma once
// The pixel arithmetic of a dimmable bitmap, on 16-bit lanes, one lane per colour byte. Lane arrays are
// 16-byte aligned and hold a multiple of 8 lanes; the SSE2 forms work on 8 lanes (16 bytes) at a time.
// Each operation has a portable form, and on x86-64 an SSE2 form that gives the same bytes, and AVX2 and
// AVX-512 forms chosen at run time when the processor has them: a texture's lanes are 6 MiB, the work is
// bound by the cache's bandwidth, and 16-byte vectors do not reach it.
#include <cstddef>
#include <cstdint>
#include <span>

namespace illumination::lanes {

// base[n] := byte n, except that 255 becomes 256, so that level 64 halves full brightness exactly.
void widen(const uint8_t* bytes, int16_t* base, size_t count) noexcept;

// dimmed[n] := (base[n] * level) >> 7 in 16-bit lanes (low 16 bits of the product, arithmetic shift);
// level 128 copies base. The level takes part as a 16-bit lane value.
void scale(const int16_t* base, int16_t* dimmed, size_t count, int32_t level) noexcept;
void scalePortable(const int16_t* base, int16_t* dimmed, size_t count, int32_t level) noexcept;

// bytes[n] := dimmed[n] limited to 0..255.
void narrow(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept;
void narrowPortable(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept;

// bytes[n] := (a[n] + b[n], a 16-bit lane sum) limited to 0..255.
void narrowSum(const int16_t* a, const int16_t* b, uint8_t* bytes, size_t count) noexcept;
void narrowSumPortable(const int16_t* a, const int16_t* b, uint8_t* bytes, size_t count) noexcept;

// The bytes of widen, scale and narrow, in one pass from the file's pixel bytes that writes no lanes:
// when only the picture is needed, a texture's 6 MiB of dimmed lanes are neither written nor read back,
// and the 3 MiB of pixel bytes are read instead of the 6 MiB of base lanes.
void dimPixels(const uint8_t* pixels, uint8_t* bytes, size_t count, int32_t level) noexcept;
void dimPixelsPortable(const uint8_t* pixels, uint8_t* bytes, size_t count, int32_t level) noexcept;

// The bytes of widening a and b, scaling them to levelA and levelB and narrowSum, in one pass.
void dimPixelsSum(const uint8_t* a, int32_t levelA, const uint8_t* b, int32_t levelB, uint8_t* bytes,
                  size_t count) noexcept;
void dimPixelsSumPortable(const uint8_t* a, int32_t levelA, const uint8_t* b, int32_t levelB, uint8_t* bytes,
                          size_t count) noexcept;

// One set of the operations above for one instruction set. Every set gives the portable forms' results.
struct LaneForms {
    const char* name;
    void (*scale)(const int16_t* base, int16_t* dimmed, size_t count, int32_t level) noexcept;
    void (*narrow)(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept;
    void (*narrowSum)(const int16_t* a, const int16_t* b, uint8_t* bytes, size_t count) noexcept;
    void (*dimPixels)(const uint8_t* pixels, uint8_t* bytes, size_t count, int32_t level) noexcept;
    void (*dimPixelsSum)(const uint8_t* a, int32_t levelA, const uint8_t* b, int32_t levelB, uint8_t* bytes,
                         size_t count) noexcept;
};
// The sets this processor can run, narrowest first; the operations above without a form's suffix run
// the last one.
std::span<const LaneForms> runnableLaneForms() noexcept;

// True when the vector forms are built in (x86-64 with SSE2); otherwise the portable forms run.
bool vectorFormsAvailable() noexcept;

} // namespace illumination::lanes
