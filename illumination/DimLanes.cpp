/*
 * Dims rows of pixel bytes by a level, and can add two dimmed rows, clamping the result to 0..255.
 * There are two routes to the same bytes: widen, scale and narrow (or narrowSum) through 16-bit
 * lane buffers, or dimPixels and dimPixelsSum in one pass without buffers. Each operation but
 * widen exists in a portable form and, where the build allows, in vector forms that must match it
 * bit for bit. The forms sit in a table ordered by width; the public functions at the end call the
 * last entry the processor can run. Wider forms hand their leftovers to narrower ones.
 */
#include "illumination/DimLanes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
// SSE2 is part of the build's baseline here, so its forms need no check at run time, unlike the
// wide ones below.
#define ILLUMINATION_LANES_SSE2 1
#if defined(__GNUC__)
// The wider forms are compiled for their own instruction sets and run only where the processor has them.
#include <immintrin.h>
#define ILLUMINATION_LANES_WIDE 1
#endif
#endif

namespace illumination::lanes {
namespace {

// Levels are in 128ths, matching the right shift by 7: 64 is half and 128 leaves a lane as it is.
constexpr int16_t FULL_LEVEL = 128;

// The lane value of a level, as a 16-bit vector lane holds it.
uint16_t levelLane(int32_t level) noexcept { return static_cast<uint16_t>(level); }

// Gives what the unsigned saturating pack of the vector forms gives: -5 becomes 0, 256 becomes
// 255.
uint8_t clampToByte(int16_t lane) noexcept {
    if (lane < 0) {
        return 0;
    }
    return lane > 255 ? uint8_t{255} : static_cast<uint8_t>(lane);
}

// Wraps at 16 bits as the vector addition does, so 32767 + 1 becomes -32768 and then clamps to 0.
// A saturating sum would differ from the vector forms.
int16_t wrappingSum(int16_t a, int16_t b) noexcept {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)));
}

// How a level scales one lane: the low 16 bits of lane x factor, shifted right arithmetically. Full
// level keeps the lane (factor 1, no shift), which is what scale's copy of the base lanes gives; so the
// fused passes need no second loop for it.
struct LaneScaling {
    uint32_t factor;
    int shift;
};

LaneScaling scalingOf(int32_t level) noexcept {
    // Full level cannot go through the multiplication: 256 x 128 is 32768, which reads as -32768
    // in a signed lane and would turn white into black. Up to level 127 the largest product is 256
    // x 127 = 32512, which still fits.
    return level == FULL_LEVEL ? LaneScaling{1, 0} : LaneScaling{levelLane(level), 7};
}

// A pixel byte's base lane: 255 is kept as 256, so that level 64 halves full brightness exactly.
int16_t baseLane(uint8_t byte) noexcept { return byte == 255 ? int16_t{256} : int16_t{byte}; }

int16_t scaledLane(int16_t lane, LaneScaling scaling) noexcept {
    // The unsigned 32-bit factor keeps the multiplication in unsigned arithmetic, where overflow
    // is defined; the casts then keep the low 16 bits and read them as signed. Lane 200 at level
    // 100 gives 20000, and 20000 >> 7 is 156.
    const auto product =
        static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(lane) * scaling.factor));
    return static_cast<int16_t>(product >> scaling.shift);
}

} // namespace

// First step of the buffered route. The lanes do not depend on a level, so one widened row can be
// scaled again at another level.
void widen(const uint8_t* bytes, int16_t* base, size_t count) noexcept {
    for (size_t n = 0; n < count; ++n) {
        base[n] = baseLane(bytes[n]);
    }
}

// Reference for the scale forms, which also use it to finish the lanes that do not fill a vector.
void scalePortable(const int16_t* base, int16_t* dimmed, size_t count, int32_t level) noexcept {
    if (level == FULL_LEVEL) {
        // The copy requires that base and dimmed do not overlap.
        std::memcpy(dimmed, base, count * sizeof(int16_t));
        return;
    }
    // A negative level becomes its 16-bit pattern, as in the vector forms: -1 turns into 65535,
    // and the low 16 bits of the product are the same for either reading.
    const uint32_t factor = levelLane(level);
    for (size_t n = 0; n < count; ++n) {
        const auto product =
            static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(base[n]) * factor));
        dimmed[n] = static_cast<int16_t>(product >> 7);
    }
}

// Lane 256, which stands for a full byte, comes back as 255 here; lanes 0 to 254 pass unchanged.
void narrowPortable(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept {
    for (size_t n = 0; n < count; ++n) {
        bytes[n] = clampToByte(dimmed[n]);
    }
}

// Adds first and clamps once, so two lanes of 128 give 256 and then 255.
void narrowSumPortable(const int16_t* a, const int16_t* b, uint8_t* bytes, size_t count) noexcept {
    for (size_t n = 0; n < count; ++n) {
        bytes[n] = clampToByte(wrappingSum(a[n], b[n]));
    }
}

// Does widen, scale and narrow for one byte at a time, with the same result and no lane buffer.
// The scaling is chosen once for the whole run.
void dimPixelsPortable(const uint8_t* pixels, uint8_t* bytes, size_t count, int32_t level) noexcept {
    const LaneScaling scaling = scalingOf(level);
    for (size_t n = 0; n < count; ++n) {
        bytes[n] = clampToByte(scaledLane(baseLane(pixels[n]), scaling));
    }
}

// Each row has its own level, applied before the sum. Two bytes of 255 at level 64 give 128 + 128
// = 256, which is stored as 255.
void dimPixelsSumPortable(const uint8_t* a, int32_t levelA, const uint8_t* b, int32_t levelB, uint8_t* bytes,
                          size_t count) noexcept {
    const LaneScaling scalingA = scalingOf(levelA);
    const LaneScaling scalingB = scalingOf(levelB);
    for (size_t n = 0; n < count; ++n) {
        bytes[n] = clampToByte(
            wrappingSum(scaledLane(baseLane(a[n]), scalingA), scaledLane(baseLane(b[n]), scalingB)));
    }
}

#if defined(ILLUMINATION_LANES_SSE2)

// Tells what was compiled in, not what the processor was found to support; runnableLaneForms()
// answers that.
bool vectorFormsAvailable() noexcept { return true; }

namespace {

// Both lane buffers must be 16-byte aligned, because the loads and stores are the aligned kind.
void scaleSse2(const int16_t* base, int16_t* dimmed, size_t count, int32_t level) noexcept {
    if (level == FULL_LEVEL) {
        std::memcpy(dimmed, base, count * sizeof(int16_t));
        return;
    }
    const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(levelLane(level)));
    const auto* from = reinterpret_cast<const __m128i*>(base);
    auto* to = reinterpret_cast<__m128i*>(dimmed);
    for (size_t v = 0; v < count / 8; ++v) {
        // Keeps the low 16 bits of each product and shifts in copies of the sign bit, the same
        // steps as scalePortable.
        _mm_store_si128(to + v, _mm_srai_epi16(_mm_mullo_epi16(_mm_load_si128(from + v), factor), 7));
    }
    // The tail starts after the last whole vector: with 20 lanes, two vectors cover 16 and the
    // portable form does the remaining 4 from index 16.
    scalePortable(base + count / 8 * 8, dimmed + count / 8 * 8, count % 8, level);
}

// Signed 16-bit lanes saturate to 0..255 when packed to bytes, which is the clamp the image needs.
void narrowSse2(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept {
    const auto* from = reinterpret_cast<const __m128i*>(dimmed);
    size_t v = 0;
    // One store of 16 bytes needs two lane vectors, so an odd one is left over: with 24 lanes the
    // loop ends at v = 2 and the portable form does the last 8. The lanes must be aligned, the
    // bytes need not be.
    for (; v + 2 <= count / 8; v += 2) {
        const __m128i packed = _mm_packus_epi16(_mm_load_si128(from + v), _mm_load_si128(from + v + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + v * 8), packed);
    }
    narrowPortable(dimmed + v * 8, bytes + v * 8, count - v * 8);
}

// Here too a and b must be 16-byte aligned. The lane addition wraps and the pack clamps, in the
// same order as narrowSumPortable.
void narrowSumSse2(const int16_t* a, const int16_t* b, uint8_t* bytes, size_t count) noexcept {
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

// A level's factor in every lane and its shift count, as the vector shifts take it.
struct VectorScaling {
    explicit VectorScaling(int32_t level) noexcept {
        // Level 100 gives factor 100 and shift 7; level 128 gives factor 1 and shift 0. Full level
        // thus takes the same path as the others, with no branch inside the loops.
        const LaneScaling scaling = scalingOf(level);
        factor = static_cast<int16_t>(scaling.factor);
        shift = _mm_cvtsi32_si128(scaling.shift);
    }
    // Kept as a plain number, so that each vector width can spread it over its own lanes.
    int16_t factor;
    __m128i shift;
};

// The shift count comes from a register because it varies with the level; the immediate shift in
// scaleSse2 is fixed at 7.
__m128i scaledSse2(__m128i lanes, __m128i factor, __m128i shift) noexcept {
    return _mm_sra_epi16(_mm_mullo_epi16(lanes, factor), shift);
}

// 16-bit lanes of 8 pixel bytes, 255 made 256 (the comparison's all-ones lanes are -1).
__m128i baseLanesSse2(__m128i bytesInLanes) noexcept {
    // Where a lane equals 255 this computes 255 - (-1) = 256; elsewhere it subtracts 0.
    return _mm_sub_epi16(bytesInLanes, _mm_cmpeq_epi16(bytesInLanes, _mm_set1_epi16(255)));
}

// The 16 lanes of 16 pixel bytes at `pixels`, scaled.
struct ScaledSse2 {
    // Bytes 0 to 7 go to low and 8 to 15 to high, the order in which the pack writes them back.
    __m128i low;
    __m128i high;
};

// The load accepts any address, so pixel rows need no alignment. Interleaving with zero bytes
// turns each byte into a 16-bit lane of the same value.
ScaledSse2 dimmedSse2(const uint8_t* pixels, __m128i factor, __m128i shift) noexcept {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i zero = _mm_setzero_si128();
    return {scaledSse2(baseLanesSse2(_mm_unpacklo_epi8(bytes, zero)), factor, shift),
            scaledSse2(baseLanesSse2(_mm_unpackhi_epi8(bytes, zero)), factor, shift)};
}

void dimPixelsSse2(const uint8_t* pixels, uint8_t* bytes, size_t count, int32_t level) noexcept {
    const VectorScaling scaling(level);
    const __m128i factor = _mm_set1_epi16(scaling.factor);
    size_t n = 0;
    for (; n + 16 <= count; n += 16) {
        const ScaledSse2 dimmed = dimmedSse2(pixels + n, factor, scaling.shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + n), _mm_packus_epi16(dimmed.low, dimmed.high));
    }
    // Fewer than 16 bytes remain. They get the original level, and the portable form derives the
    // same scaling from it.
    dimPixelsPortable(pixels + n, bytes + n, count - n, level);
}

void dimPixelsSumSse2(const uint8_t* a, int32_t levelA, const uint8_t* b, int32_t levelB, uint8_t* bytes,
                      size_t count) noexcept {
    const VectorScaling scalingA(levelA);
    const VectorScaling scalingB(levelB);
    const __m128i factorA = _mm_set1_epi16(scalingA.factor);
    const __m128i factorB = _mm_set1_epi16(scalingB.factor);
    size_t n = 0;
    for (; n + 16 <= count; n += 16) {
        const ScaledSse2 dimmedA = dimmedSse2(a + n, factorA, scalingA.shift);
        const ScaledSse2 dimmedB = dimmedSse2(b + n, factorB, scalingB.shift);
        // The rows are added as 16-bit lanes before packing: 200 + 100 makes 300 and clamps to
        // 255, where a plain byte addition would wrap to 44.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + n),
                         _mm_packus_epi16(_mm_add_epi16(dimmedA.low, dimmedB.low),
                                          _mm_add_epi16(dimmedA.high, dimmedB.high)));
    }
    dimPixelsSumPortable(a + n, levelA, b + n, levelB, bytes + n, count - n);
}

#if defined(ILLUMINATION_LANES_WIDE)

// Lanes per pass of the wide loops: 128 bytes of lanes, several loads in flight before the first
// store. A pass keeps the 16-byte alignment of the lanes, so the SSE2 forms finish the run.
constexpr size_t PASS_LANES = 64;

// Lets a single function use these instructions while the rest of the file keeps the build's
// baseline. Such a function may run only after runnableFormCount() has found support for it, and
// the helpers it calls carry the same attribute.
#define ILLUMINATION_AVX2 __attribute__((target("avx2")))
#define ILLUMINATION_AVX512 __attribute__((target("avx512f,avx512bw")))

// Unaligned load, since the lane buffers are only required to have 16-byte alignment, not 32.
ILLUMINATION_AVX2 __m256i loadAvx2(const int16_t* lanes) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
}

// Packing works within 16-byte halves; the permutation puts the two inputs' bytes back in order.
ILLUMINATION_AVX2 void storePackedAvx2(uint8_t* bytes, __m256i low, __m256i high) noexcept {
    // The pack leaves the 8-byte groups as low, high, low, high; 0xD8 selects groups 0, 2, 1, 3,
    // so both groups of low come before both of high.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), packed);
}

// Takes 64 lanes a pass as four vectors of 16, with the same multiplication and shift as
// scaleSse2.
ILLUMINATION_AVX2 void scaleAvx2(const int16_t* base, int16_t* dimmed, size_t count, int32_t level) noexcept {
    if (level == FULL_LEVEL) {
        std::memcpy(dimmed, base, count * sizeof(int16_t));
        return;
    }
    const __m256i factor = _mm256_set1_epi16(static_cast<int16_t>(levelLane(level)));
    size_t n = 0;
    for (; n + PASS_LANES <= count; n += PASS_LANES) {
        for (size_t k = 0; k < PASS_LANES; k += 16) {
            const __m256i scaled = _mm256_srai_epi16(_mm256_mullo_epi16(loadAvx2(base + n + k), factor), 7);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dimmed + n + k), scaled);
        }
    }
    // n is a multiple of 64 lanes, or 128 bytes, so the aligned loads of the SSE2 form still hold
    // at this address. A shorter pass must remain a multiple of 8 lanes.
    scaleSse2(base + n, dimmed + n, count - n, level);
}

ILLUMINATION_AVX2 void narrowAvx2(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept {
    size_t n = 0;
    for (; n + PASS_LANES <= count; n += PASS_LANES) {
        // Each step packs 32 lanes from two vectors into 32 bytes, so a pass takes two steps.
        for (size_t k = 0; k < PASS_LANES; k += 32) {
            storePackedAvx2(bytes + n + k, loadAvx2(dimmed + n + k), loadAvx2(dimmed + n + k + 16));
        }
    }
    narrowSse2(dimmed + n, bytes + n, count - n);
}

ILLUMINATION_AVX2 void narrowSumAvx2(const int16_t* a, const int16_t* b, uint8_t* bytes,
                                     size_t count) noexcept {
    size_t n = 0;
    for (; n + PASS_LANES <= count; n += PASS_LANES) {
        for (size_t k = 0; k < PASS_LANES; k += 32) {
            // Wrapping additions before the saturating pack, as in the narrower forms.
            const __m256i low = _mm256_add_epi16(loadAvx2(a + n + k), loadAvx2(b + n + k));
            const __m256i high = _mm256_add_epi16(loadAvx2(a + n + k + 16), loadAvx2(b + n + k + 16));
            storePackedAvx2(bytes + n + k, low, high);
        }
    }
    narrowSumSse2(a + n, b + n, bytes + n, count - n);
}

// The same for 64-byte vectors. (The zero-masking permutation with every lane kept is the plain one; the
// plain intrinsic's undefined source draws a false uninitialised-value warning from GCC 12.)
ILLUMINATION_AVX512 void storePackedAvx512(uint8_t* bytes, __m512i low, __m512i high) noexcept {
    // The arguments run from the highest group down, so the order read from the bottom is 0, 2, 4,
    // 6, 1, 3, 5, 7: the even groups came from low, the odd ones from high.
    const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
    const __m512i packed = _mm512_maskz_permutexvar_epi64(0xFF, order, _mm512_packus_epi16(low, high));
    _mm512_storeu_si512(bytes, packed);
}

// Same pass of 64 lanes as scaleAvx2, done as two vectors of 32.
ILLUMINATION_AVX512 void scaleAvx512(const int16_t* base, int16_t* dimmed, size_t count,
                                     int32_t level) noexcept {
    if (level == FULL_LEVEL) {
        std::memcpy(dimmed, base, count * sizeof(int16_t));
        return;
    }
    const __m512i factor = _mm512_set1_epi16(static_cast<int16_t>(levelLane(level)));
    size_t n = 0;
    for (; n + PASS_LANES <= count; n += PASS_LANES) {
        for (size_t k = 0; k < PASS_LANES; k += 32) {
            const __m512i scaled =
                _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_loadu_si512(base + n + k), factor), 7);
            _mm512_storeu_si512(dimmed + n + k, scaled);
        }
    }
    scaleSse2(base + n, dimmed + n, count - n, level);
}

ILLUMINATION_AVX512 void narrowAvx512(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept {
    size_t n = 0;
    for (; n + PASS_LANES <= count; n += PASS_LANES) {
        // Two vectors of 32 lanes fill one 64-byte store, so a pass needs no inner loop.
        storePackedAvx512(bytes + n, _mm512_loadu_si512(dimmed + n), _mm512_loadu_si512(dimmed + n + 32));
    }
    narrowSse2(dimmed + n, bytes + n, count - n);
}

ILLUMINATION_AVX512 void narrowSumAvx512(const int16_t* a, const int16_t* b, uint8_t* bytes,
                                         size_t count) noexcept {
    size_t n = 0;
    for (; n + PASS_LANES <= count; n += PASS_LANES) {
        const __m512i low = _mm512_add_epi16(_mm512_loadu_si512(a + n), _mm512_loadu_si512(b + n));
        const __m512i high = _mm512_add_epi16(_mm512_loadu_si512(a + n + 32), _mm512_loadu_si512(b + n + 32));
        storePackedAvx512(bytes + n, low, high);
    }
    // Up to 63 lanes can remain; the SSE2 form takes them by sixteens and passes the rest to the
    // portable one.
    narrowSumSse2(a + n, b + n, bytes + n, count - n);
}

// The wide one-pass forms widen with in-lane unpacks against zero and narrow with the in-lane pack:
// within each 16-byte lane the pack puts the unpacked low and high halves back in their order, so no
// cross-lane step is needed on either side.
struct ScaledAvx2 {
    // Not in pixel order: low holds bytes 0 to 7 and 16 to 23, high holds 8 to 15 and 24 to 31.
    // Only the matching in-lane pack restores the order, so storePackedAvx2 would shuffle these.
    __m256i low;
    __m256i high;
};

ILLUMINATION_AVX2 __m256i scaledAvx2(__m256i bytesInLanes, __m256i factor, __m128i shift) noexcept {
    // The same subtraction of -1 as in baseLanesSse2 turns 255 into 256.
    const __m256i base =
        _mm256_sub_epi16(bytesInLanes, _mm256_cmpeq_epi16(bytesInLanes, _mm256_set1_epi16(255)));
    return _mm256_sra_epi16(_mm256_mullo_epi16(base, factor), shift);
}

// 32 pixel bytes as scaled 16-bit lanes, 255 made 256.
ILLUMINATION_AVX2 ScaledAvx2 dimmedAvx2(const uint8_t* pixels, __m256i factor, __m128i shift) noexcept {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    const __m256i zero = _mm256_setzero_si256();
    return {scaledAvx2(_mm256_unpacklo_epi8(bytes, zero), factor, shift),
            scaledAvx2(_mm256_unpackhi_epi8(bytes, zero), factor, shift)};
}

ILLUMINATION_AVX2 void dimPixelsAvx2(const uint8_t* pixels, uint8_t* bytes, size_t count,
                                     int32_t level) noexcept {
    const VectorScaling scaling(level);
    const __m256i factor = _mm256_set1_epi16(scaling.factor);
    size_t n = 0;
    for (; n + 32 <= count; n += 32) {
        const ScaledAvx2 dimmed = dimmedAvx2(pixels + n, factor, scaling.shift);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + n),
                            _mm256_packus_epi16(dimmed.low, dimmed.high));
    }
    // With 50 bytes, 32 are done above, 16 by the SSE2 form and the last 2 by the portable form.
    dimPixelsSse2(pixels + n, bytes + n, count - n, level);
}

ILLUMINATION_AVX2 void dimPixelsSumAvx2(const uint8_t* a, int32_t levelA, const uint8_t* b, int32_t levelB,
                                        uint8_t* bytes, size_t count) noexcept {
    const VectorScaling scalingA(levelA);
    const VectorScaling scalingB(levelB);
    const __m256i factorA = _mm256_set1_epi16(scalingA.factor);
    const __m256i factorB = _mm256_set1_epi16(scalingB.factor);
    size_t n = 0;
    for (; n + 32 <= count; n += 32) {
        const ScaledAvx2 dimmedA = dimmedAvx2(a + n, factorA, scalingA.shift);
        const ScaledAvx2 dimmedB = dimmedAvx2(b + n, factorB, scalingB.shift);
        // Low is added to low and high to high; both rows were unpacked in the same way, so each
        // lane pairs the same pixel byte of a and b.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + n),
                            _mm256_packus_epi16(_mm256_add_epi16(dimmedA.low, dimmedB.low),
                                                _mm256_add_epi16(dimmedA.high, dimmedB.high)));
    }
    dimPixelsSumSse2(a + n, levelA, b + n, levelB, bytes + n, count - n);
}

// Split like ScaledAvx2, over four 16-byte lanes: low has the first 8 bytes of each, high the last
// 8.
struct ScaledAvx512 {
    __m512i low;
    __m512i high;
};

ILLUMINATION_AVX512 __m512i scaledAvx512(__m512i bytesInLanes, __m512i factor, __m128i shift) noexcept {
    // The comparison yields a bit mask here, not lanes of -1, so 1 is added where the mask is set;
    // the other lanes are taken over unchanged.
    const __m512i base =
        _mm512_mask_add_epi16(bytesInLanes, _mm512_cmpeq_epi16_mask(bytesInLanes, _mm512_set1_epi16(255)),
                              bytesInLanes, _mm512_set1_epi16(1));
    return _mm512_sra_epi16(_mm512_mullo_epi16(base, factor), shift);
}

// 64 pixel bytes as scaled 16-bit lanes, 255 made 256.
ILLUMINATION_AVX512 ScaledAvx512 dimmedAvx512(const uint8_t* pixels, __m512i factor, __m128i shift) noexcept {
    const __m512i bytes = _mm512_loadu_si512(pixels);
    const __m512i zero = _mm512_setzero_si512();
    return {scaledAvx512(_mm512_unpacklo_epi8(bytes, zero), factor, shift),
            scaledAvx512(_mm512_unpackhi_epi8(bytes, zero), factor, shift)};
}

ILLUMINATION_AVX512 void dimPixelsAvx512(const uint8_t* pixels, uint8_t* bytes, size_t count,
                                         int32_t level) noexcept {
    const VectorScaling scaling(level);
    const __m512i factor = _mm512_set1_epi16(scaling.factor);
    size_t n = 0;
    for (; n + 64 <= count; n += 64) {
        const ScaledAvx512 dimmed = dimmedAvx512(pixels + n, factor, scaling.shift);
        // The plain pack suffices because the unpacks split the bytes within the same 16-byte
        // lanes; no reordering as in storePackedAvx512 is needed.
        _mm512_storeu_si512(bytes + n, _mm512_packus_epi16(dimmed.low, dimmed.high));
    }
    dimPixelsSse2(pixels + n, bytes + n, count - n, level);
}

ILLUMINATION_AVX512 void dimPixelsSumAvx512(const uint8_t* a, int32_t levelA, const uint8_t* b,
                                            int32_t levelB, uint8_t* bytes, size_t count) noexcept {
    const VectorScaling scalingA(levelA);
    const VectorScaling scalingB(levelB);
    const __m512i factorA = _mm512_set1_epi16(scalingA.factor);
    const __m512i factorB = _mm512_set1_epi16(scalingB.factor);
    size_t n = 0;
    for (; n + 64 <= count; n += 64) {
        const ScaledAvx512 dimmedA = dimmedAvx512(a + n, factorA, scalingA.shift);
        const ScaledAvx512 dimmedB = dimmedAvx512(b + n, factorB, scalingB.shift);
        _mm512_storeu_si512(bytes + n, _mm512_packus_epi16(_mm512_add_epi16(dimmedA.low, dimmedB.low),
                                                           _mm512_add_epi16(dimmedA.high, dimmedB.high)));
    }
    dimPixelsSumSse2(a + n, levelA, b + n, levelB, bytes + n, count - n);
}

// The order matters: runnableFormCount() returns the length of a runnable prefix, and
// widestForms() takes the last entry of that prefix. A new form must go where everything before it
// can also run.
const LaneForms FORMS[] = {
    {"portable", scalePortable, narrowPortable, narrowSumPortable, dimPixelsPortable, dimPixelsSumPortable},
    {"sse2", scaleSse2, narrowSse2, narrowSumSse2, dimPixelsSse2, dimPixelsSumSse2},
    {"avx2", scaleAvx2, narrowAvx2, narrowSumAvx2, dimPixelsAvx2, dimPixelsSumAvx2},
    {"avx512bw", scaleAvx512, narrowAvx512, narrowSumAvx512, dimPixelsAvx512, dimPixelsSumAvx512},
};

// The processor's answer includes whether the system saves the wide registers.
size_t runnableFormCount() noexcept {
    // Makes the processor data ready even if the first call comes from a static initialiser.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) {
        return 2;
    }
    // AVX-512 counts only after AVX2 has passed, so the prefix has no gap. AVX512BW builds on
    // AVX512F, so one question covers both instruction sets named in the target.
    return __builtin_cpu_supports("avx512bw") ? 4 : 3;
}

#else

const LaneForms FORMS[] = {
    {"portable", scalePortable, narrowPortable, narrowSumPortable, dimPixelsPortable, dimPixelsSumPortable},
    {"sse2", scaleSse2, narrowSse2, narrowSumSse2, dimPixelsSse2, dimPixelsSumSse2},
};

// Both entries run on any processor this build targets, so nothing is queried.
size_t runnableFormCount() noexcept { return 2; }

#endif

} // namespace

std::span<const LaneForms> runnableLaneForms() noexcept {
    // The processor is queried once, at the first call. The span refers to a static array and
    // stays valid for the life of the program.
    static const size_t count = runnableFormCount();
    return {FORMS, count};
}

#else

bool vectorFormsAvailable() noexcept { return false; }

namespace {
const LaneForms FORMS[] = {
    {"portable", scalePortable, narrowPortable, narrowSumPortable, dimPixelsPortable, dimPixelsSumPortable}};
} // namespace

// The one-element array converts to a span of length 1, so callers find at least the portable form
// in this build too.
std::span<const LaneForms> runnableLaneForms() noexcept { return FORMS; }

#endif

namespace {
const LaneForms& widestForms() noexcept {
    // back() needs a non-empty span, which holds because each build lists the portable form. The
    // reference stays valid after the temporary span is gone, as it points into the static table.
    static const LaneForms& widest = runnableLaneForms().back();
    return widest;
}
} // namespace

// Callers should give both buffers 16-byte alignment whatever form is chosen, since the SSE2 code
// also finishes the runs of the wider forms. count is in lanes, not bytes.
void scale(const int16_t* base, int16_t* dimmed, size_t count, int32_t level) noexcept {
    widestForms().scale(base, dimmed, count, level);
}

void narrow(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept {
    widestForms().narrow(dimmed, bytes, count);
}

// a and b carry the alignment rule of scale(); bytes may start anywhere.
void narrowSum(const int16_t* a, const int16_t* b, uint8_t* bytes, size_t count) noexcept {
    widestForms().narrowSum(a, b, bytes, count);
}

// Rows may start at any address. Each form loads a block before it stores the block at the same
// offset, so bytes may be the same buffer as pixels, but not a shifted overlap.
void dimPixels(const uint8_t* pixels, uint8_t* bytes, size_t count, int32_t level) noexcept {
    widestForms().dimPixels(pixels, bytes, count, level);
}

void dimPixelsSum(const uint8_t* a, int32_t levelA, const uint8_t* b, int32_t levelB, uint8_t* bytes,
                  size_t count) noexcept {
    widestForms().dimPixelsSum(a, levelA, b, levelB, bytes, count);
}

} // namespace illumination::lanes
