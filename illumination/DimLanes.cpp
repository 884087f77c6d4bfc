#include "illumination/DimLanes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ILLUMINATION_LANES_SSE2 1
#if defined(__GNUC__)
// The wider forms are compiled for their own instruction sets and run only where the processor has them.
#include <immintrin.h>
#define ILLUMINATION_LANES_WIDE 1
#endif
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

// How a level scales one lane: the low 16 bits of lane x factor, shifted right arithmetically. Full
// level keeps the lane (factor 1, no shift), which is what scale's copy of the base lanes gives; so the
// fused passes need no second loop for it.
struct LaneScaling {
    uint32_t factor;
    int shift;
};

LaneScaling scalingOf(int32_t level) noexcept {
    return level == FULL_LEVEL ? LaneScaling{1, 0} : LaneScaling{levelLane(level), 7};
}

int16_t scaledLane(int16_t lane, LaneScaling scaling) noexcept {
    const auto product =
        static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(lane) * scaling.factor));
    return static_cast<int16_t>(product >> scaling.shift);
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

void scaleNarrowPortable(const int16_t* base, uint8_t* bytes, size_t count, int32_t level) noexcept {
    const LaneScaling scaling = scalingOf(level);
    for (size_t n = 0; n < count; ++n) {
        bytes[n] = clampToByte(scaledLane(base[n], scaling));
    }
}

void scaleNarrowSumPortable(const int16_t* a, int32_t levelA, const int16_t* b, int32_t levelB,
                            uint8_t* bytes, size_t count) noexcept {
    const LaneScaling scalingA = scalingOf(levelA);
    const LaneScaling scalingB = scalingOf(levelB);
    for (size_t n = 0; n < count; ++n) {
        bytes[n] = clampToByte(wrappingSum(scaledLane(a[n], scalingA), scaledLane(b[n], scalingB)));
    }
}

#if defined(ILLUMINATION_LANES_SSE2)

bool vectorFormsAvailable() noexcept { return true; }

namespace {

void scaleSse2(const int16_t* base, int16_t* dimmed, size_t count, int32_t level) noexcept {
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
void narrowSse2(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept {
    const auto* from = reinterpret_cast<const __m128i*>(dimmed);
    size_t v = 0;
    for (; v + 2 <= count / 8; v += 2) {
        const __m128i packed = _mm_packus_epi16(_mm_load_si128(from + v), _mm_load_si128(from + v + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + v * 8), packed);
    }
    narrowPortable(dimmed + v * 8, bytes + v * 8, count - v * 8);
}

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
        const LaneScaling scaling = scalingOf(level);
        factor = static_cast<int16_t>(scaling.factor);
        shift = _mm_cvtsi32_si128(scaling.shift);
    }
    int16_t factor;
    __m128i shift;
};

__m128i scaledSse2(__m128i lanes, __m128i factor, __m128i shift) noexcept {
    return _mm_sra_epi16(_mm_mullo_epi16(lanes, factor), shift);
}

void scaleNarrowSse2(const int16_t* base, uint8_t* bytes, size_t count, int32_t level) noexcept {
    const VectorScaling scaling(level);
    const __m128i factor = _mm_set1_epi16(scaling.factor);
    const auto* from = reinterpret_cast<const __m128i*>(base);
    size_t v = 0;
    for (; v + 2 <= count / 8; v += 2) {
        const __m128i low = scaledSse2(_mm_load_si128(from + v), factor, scaling.shift);
        const __m128i high = scaledSse2(_mm_load_si128(from + v + 1), factor, scaling.shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + v * 8), _mm_packus_epi16(low, high));
    }
    scaleNarrowPortable(base + v * 8, bytes + v * 8, count - v * 8, level);
}

void scaleNarrowSumSse2(const int16_t* a, int32_t levelA, const int16_t* b, int32_t levelB, uint8_t* bytes,
                        size_t count) noexcept {
    const VectorScaling scalingA(levelA);
    const VectorScaling scalingB(levelB);
    const __m128i factorA = _mm_set1_epi16(scalingA.factor);
    const __m128i factorB = _mm_set1_epi16(scalingB.factor);
    const auto* fromA = reinterpret_cast<const __m128i*>(a);
    const auto* fromB = reinterpret_cast<const __m128i*>(b);
    size_t v = 0;
    for (; v + 2 <= count / 8; v += 2) {
        const __m128i low = _mm_add_epi16(scaledSse2(_mm_load_si128(fromA + v), factorA, scalingA.shift),
                                          scaledSse2(_mm_load_si128(fromB + v), factorB, scalingB.shift));
        const __m128i high =
            _mm_add_epi16(scaledSse2(_mm_load_si128(fromA + v + 1), factorA, scalingA.shift),
                          scaledSse2(_mm_load_si128(fromB + v + 1), factorB, scalingB.shift));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + v * 8), _mm_packus_epi16(low, high));
    }
    scaleNarrowSumPortable(a + v * 8, levelA, b + v * 8, levelB, bytes + v * 8, count - v * 8);
}

#if defined(ILLUMINATION_LANES_WIDE)

// Lanes per pass of the wide loops: 128 bytes of lanes, several loads in flight before the first
// store. A pass keeps the 16-byte alignment of the lanes, so the SSE2 forms finish the run.
constexpr size_t PASS_LANES = 64;

#define ILLUMINATION_AVX2 __attribute__((target("avx2")))
#define ILLUMINATION_AVX512 __attribute__((target("avx512f,avx512bw")))

ILLUMINATION_AVX2 __m256i loadAvx2(const int16_t* lanes) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
}

// Packing works within 16-byte halves; the permutation puts the two inputs' bytes back in order.
ILLUMINATION_AVX2 void storePackedAvx2(uint8_t* bytes, __m256i low, __m256i high) noexcept {
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), packed);
}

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
    scaleSse2(base + n, dimmed + n, count - n, level);
}

ILLUMINATION_AVX2 void narrowAvx2(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept {
    size_t n = 0;
    for (; n + PASS_LANES <= count; n += PASS_LANES) {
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
    const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
    const __m512i packed = _mm512_maskz_permutexvar_epi64(0xFF, order, _mm512_packus_epi16(low, high));
    _mm512_storeu_si512(bytes, packed);
}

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
    narrowSumSse2(a + n, b + n, bytes + n, count - n);
}

ILLUMINATION_AVX2 __m256i scaledAvx2(const int16_t* lanes, __m256i factor, __m128i shift) noexcept {
    return _mm256_sra_epi16(_mm256_mullo_epi16(loadAvx2(lanes), factor), shift);
}

ILLUMINATION_AVX2 void scaleNarrowAvx2(const int16_t* base, uint8_t* bytes, size_t count,
                                       int32_t level) noexcept {
    const VectorScaling scaling(level);
    const __m256i factor = _mm256_set1_epi16(scaling.factor);
    size_t n = 0;
    for (; n + PASS_LANES <= count; n += PASS_LANES) {
        for (size_t k = 0; k < PASS_LANES; k += 32) {
            storePackedAvx2(bytes + n + k, scaledAvx2(base + n + k, factor, scaling.shift),
                            scaledAvx2(base + n + k + 16, factor, scaling.shift));
        }
    }
    scaleNarrowSse2(base + n, bytes + n, count - n, level);
}

ILLUMINATION_AVX2 void scaleNarrowSumAvx2(const int16_t* a, int32_t levelA, const int16_t* b, int32_t levelB,
                                          uint8_t* bytes, size_t count) noexcept {
    const VectorScaling scalingA(levelA);
    const VectorScaling scalingB(levelB);
    const __m256i factorA = _mm256_set1_epi16(scalingA.factor);
    const __m256i factorB = _mm256_set1_epi16(scalingB.factor);
    size_t n = 0;
    for (; n + PASS_LANES <= count; n += PASS_LANES) {
        for (size_t k = 0; k < PASS_LANES; k += 32) {
            const size_t low = n + k;
            const size_t high = low + 16;
            storePackedAvx2(bytes + low,
                            _mm256_add_epi16(scaledAvx2(a + low, factorA, scalingA.shift),
                                             scaledAvx2(b + low, factorB, scalingB.shift)),
                            _mm256_add_epi16(scaledAvx2(a + high, factorA, scalingA.shift),
                                             scaledAvx2(b + high, factorB, scalingB.shift)));
        }
    }
    scaleNarrowSumSse2(a + n, levelA, b + n, levelB, bytes + n, count - n);
}

ILLUMINATION_AVX512 __m512i scaledAvx512(const int16_t* lanes, __m512i factor, __m128i shift) noexcept {
    return _mm512_sra_epi16(_mm512_mullo_epi16(_mm512_loadu_si512(lanes), factor), shift);
}

ILLUMINATION_AVX512 void scaleNarrowAvx512(const int16_t* base, uint8_t* bytes, size_t count,
                                           int32_t level) noexcept {
    const VectorScaling scaling(level);
    const __m512i factor = _mm512_set1_epi16(scaling.factor);
    size_t n = 0;
    for (; n + PASS_LANES <= count; n += PASS_LANES) {
        storePackedAvx512(bytes + n, scaledAvx512(base + n, factor, scaling.shift),
                          scaledAvx512(base + n + 32, factor, scaling.shift));
    }
    scaleNarrowSse2(base + n, bytes + n, count - n, level);
}

ILLUMINATION_AVX512 void scaleNarrowSumAvx512(const int16_t* a, int32_t levelA, const int16_t* b,
                                              int32_t levelB, uint8_t* bytes, size_t count) noexcept {
    const VectorScaling scalingA(levelA);
    const VectorScaling scalingB(levelB);
    const __m512i factorA = _mm512_set1_epi16(scalingA.factor);
    const __m512i factorB = _mm512_set1_epi16(scalingB.factor);
    size_t n = 0;
    for (; n + PASS_LANES <= count; n += PASS_LANES) {
        storePackedAvx512(bytes + n,
                          _mm512_add_epi16(scaledAvx512(a + n, factorA, scalingA.shift),
                                           scaledAvx512(b + n, factorB, scalingB.shift)),
                          _mm512_add_epi16(scaledAvx512(a + n + 32, factorA, scalingA.shift),
                                           scaledAvx512(b + n + 32, factorB, scalingB.shift)));
    }
    scaleNarrowSumSse2(a + n, levelA, b + n, levelB, bytes + n, count - n);
}

const LaneForms FORMS[] = {
    {"portable", scalePortable, narrowPortable, narrowSumPortable, scaleNarrowPortable,
     scaleNarrowSumPortable},
    {"sse2", scaleSse2, narrowSse2, narrowSumSse2, scaleNarrowSse2, scaleNarrowSumSse2},
    {"avx2", scaleAvx2, narrowAvx2, narrowSumAvx2, scaleNarrowAvx2, scaleNarrowSumAvx2},
    {"avx512bw", scaleAvx512, narrowAvx512, narrowSumAvx512, scaleNarrowAvx512, scaleNarrowSumAvx512},
};

// The processor's answer includes whether the system saves the wide registers.
size_t runnableFormCount() noexcept {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) {
        return 2;
    }
    return __builtin_cpu_supports("avx512bw") ? 4 : 3;
}

#else

const LaneForms FORMS[] = {
    {"portable", scalePortable, narrowPortable, narrowSumPortable, scaleNarrowPortable,
     scaleNarrowSumPortable},
    {"sse2", scaleSse2, narrowSse2, narrowSumSse2, scaleNarrowSse2, scaleNarrowSumSse2},
};

size_t runnableFormCount() noexcept { return 2; }

#endif

} // namespace

std::span<const LaneForms> runnableLaneForms() noexcept {
    static const size_t count = runnableFormCount();
    return {FORMS, count};
}

#else

bool vectorFormsAvailable() noexcept { return false; }

namespace {
const LaneForms FORMS[] = {{"portable", scalePortable, narrowPortable, narrowSumPortable, scaleNarrowPortable,
                            scaleNarrowSumPortable}};
} // namespace

std::span<const LaneForms> runnableLaneForms() noexcept { return FORMS; }

#endif

namespace {
const LaneForms& widestForms() noexcept {
    static const LaneForms& widest = runnableLaneForms().back();
    return widest;
}
} // namespace

void scale(const int16_t* base, int16_t* dimmed, size_t count, int32_t level) noexcept {
    widestForms().scale(base, dimmed, count, level);
}

void narrow(const int16_t* dimmed, uint8_t* bytes, size_t count) noexcept {
    widestForms().narrow(dimmed, bytes, count);
}

void narrowSum(const int16_t* a, const int16_t* b, uint8_t* bytes, size_t count) noexcept {
    widestForms().narrowSum(a, b, bytes, count);
}

void scaleNarrow(const int16_t* base, uint8_t* bytes, size_t count, int32_t level) noexcept {
    widestForms().scaleNarrow(base, bytes, count, level);
}

void scaleNarrowSum(const int16_t* a, int32_t levelA, const int16_t* b, int32_t levelB, uint8_t* bytes,
                    size_t count) noexcept {
    widestForms().scaleNarrowSum(a, levelA, b, levelB, bytes, count);
}

} // namespace illumination::lanes
