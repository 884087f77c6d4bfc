#include "platform/graphics/GlyphInk.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define GLYPH_INK_SSE2 1
#if defined(__GNUC__)
// The wider form is compiled for its own instruction set and runs only where the processor has it.
#include <immintrin.h>
#define GLYPH_INK_AVX2 1
#endif
#endif

namespace gfx::cairo {
namespace {

// Positions are 16-bit, so a mask's rows and columns are too.
constexpr int32_t LARGEST_SIDE = 0xFFFF;
// Full pixels in a row this many or more are filled; shorter stretches are cheaper blended with the
// partial pixels around them.
constexpr int32_t SHORTEST_STRETCH = 8;
// A run reaches over up to this many blank pixels to the next ink on its row rather than end there.
constexpr int32_t LONGEST_GAP = 4;
constexpr int32_t GROUP = 4; // pixels a run's length is rounded up to

// The four channels of `pixel` times `coverage` / 255, each rounded as pixman rounds it (two channels
// at a time).
uint32_t timesCoverage(uint32_t pixel, uint32_t coverage) noexcept {
    uint32_t redBlue = (pixel & 0x00FF00FFu) * coverage + 0x00800080u;
    redBlue = ((redBlue + ((redBlue >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t alphaGreen = ((pixel >> 8) & 0x00FF00FFu) * coverage + 0x00800080u;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return redBlue | alphaGreen;
}

// An opaque colour over a pixel through a coverage: colour x coverage + pixel x (255 - coverage) per
// channel, each product rounded, which is pixman's source-over of the colour through a mask.
uint32_t blendPixel(uint32_t colour, uint32_t pixel, uint32_t coverage) noexcept {
    return timesCoverage(colour, coverage) + timesCoverage(pixel, 255u - coverage);
}

void blendRunsPortable(uint32_t* corner, const uint32_t* offsets, const uint16_t* lengths, size_t count,
                       const uint8_t* coverage, uint32_t colour) noexcept {
    for (size_t i = 0; i < count; ++i) {
        uint32_t* at = corner + offsets[i];
        for (uint32_t n = 0; n < lengths[i]; ++n) {
            at[n] = blendPixel(colour, at[n], *coverage++);
        }
    }
}

void fillStretchesPortable(uint32_t* corner, const uint32_t* offsets, const uint16_t* lengths, size_t count,
                           uint32_t colour) noexcept {
    for (size_t i = 0; i < count; ++i) {
        std::fill_n(corner + offsets[i], lengths[i], colour);
    }
}

#if defined(GLYPH_INK_SSE2)

// x * a / 255 rounded, for 8-bit x and a in 16-bit lanes: ((x * a + 128) * 257) >> 16, the same
// rounding as timesCoverage.
inline __m128i timesSse2(__m128i channels, __m128i by) noexcept {
    return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(channels, by), _mm_set1_epi16(0x80)),
                           _mm_set1_epi16(0x101));
}

// Two pixels' channels (16-bit lanes) blended at their coverages (each in its pixel's four lanes).
inline __m128i blendChannelsSse2(__m128i colourChannels, __m128i pixelChannels, __m128i coverage) noexcept {
    return _mm_add_epi16(timesSse2(colourChannels, coverage),
                         timesSse2(pixelChannels, _mm_sub_epi16(_mm_set1_epi16(0xFF), coverage)));
}

// Four neighbouring pixels at `at` blended at four coverages.
inline void blendFourSse2(uint32_t* at, const uint8_t* coverage, __m128i colourChannels) noexcept {
    const __m128i zero = _mm_setzero_si128();
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    int32_t fourCoverages = 0;
    std::memcpy(&fourCoverages, coverage, sizeof fourCoverages);
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(fourCoverages), zero);
    const __m128i pairs = _mm_unpacklo_epi16(words, words);
    const __m128i low =
        blendChannelsSse2(colourChannels, _mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(pairs, pairs));
    const __m128i high =
        blendChannelsSse2(colourChannels, _mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(pairs, pairs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(low, high));
}

inline __m128i colourChannelsSse2(uint32_t colour) noexcept {
    return _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), _mm_setzero_si128());
}

void blendRunsSse2(uint32_t* corner, const uint32_t* offsets, const uint16_t* lengths, size_t count,
                   const uint8_t* coverage, uint32_t colour) noexcept {
    const __m128i colourChannels = colourChannelsSse2(colour);
    for (size_t i = 0; i < count; ++i) {
        uint32_t* at = corner + offsets[i];
        uint32_t left = lengths[i];
        for (; left >= 4; left -= 4, at += 4, coverage += 4) {
            blendFourSse2(at, coverage, colourChannels);
        }
        for (; left > 0; --left, ++at, ++coverage) {
            *at = blendPixel(colour, *at, *coverage);
        }
    }
}

// Four pixels at a time, the last four overlapping the ones before rather than a loop for the rest.
inline void fillStretchSse2(uint32_t* at, uint32_t length, uint32_t colour) noexcept {
    if (length < 4) {
        std::fill_n(at, length, colour);
        return;
    }
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    for (uint32_t done = 0; done + 4 < length; done += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + done), four);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + length - 4), four);
}

void fillStretchesSse2(uint32_t* corner, const uint32_t* offsets, const uint16_t* lengths, size_t count,
                       uint32_t colour) noexcept {
    for (size_t i = 0; i < count; ++i) {
        fillStretchSse2(corner + offsets[i], lengths[i], colour);
    }
}

#endif

#if defined(GLYPH_INK_AVX2)

#define GLYPH_INK_AVX2_TARGET __attribute__((target("avx2")))

GLYPH_INK_AVX2_TARGET inline __m256i timesAvx2(__m256i channels, __m256i by) noexcept {
    return _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(channels, by), _mm256_set1_epi16(0x80)),
                              _mm256_set1_epi16(0x101));
}

GLYPH_INK_AVX2_TARGET inline __m256i blendChannelsAvx2(__m256i colourChannels, __m256i pixelChannels,
                                                       __m256i coverage) noexcept {
    return _mm256_add_epi16(timesAvx2(colourChannels, coverage),
                            timesAvx2(pixelChannels, _mm256_sub_epi16(_mm256_set1_epi16(0xFF), coverage)));
}

// Eight neighbouring pixels at `at` blended at eight coverages. Unpacking works within 16-byte halves
// (pixels 0, 1 and 4, 5 in the low words, 2, 3 and 6, 7 in the high ones), so each half's coverages
// are spread over its pixels' lanes by a shuffle of the coverages in both halves; packing puts the
// pixels back in order.
GLYPH_INK_AVX2_TARGET inline void blendEightAvx2(uint32_t* at, const uint8_t* coverage,
                                                 __m256i colourChannels, __m256i spreadLow,
                                                 __m256i spreadHigh) noexcept {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    long long eightCoverages = 0;
    std::memcpy(&eightCoverages, coverage, sizeof eightCoverages);
    const __m256i coverages = _mm256_set1_epi64x(eightCoverages);
    const __m256i low = blendChannelsAvx2(colourChannels, _mm256_unpacklo_epi8(pixels, zero),
                                          _mm256_shuffle_epi8(coverages, spreadLow));
    const __m256i high = blendChannelsAvx2(colourChannels, _mm256_unpackhi_epi8(pixels, zero),
                                           _mm256_shuffle_epi8(coverages, spreadHigh));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_packus_epi16(low, high));
}

// The shuffle that puts coverage `first` + k / 4 of each half's pixels into the low byte of lane k of
// the half (k = 0..7), `second` for the upper half, zero in the high bytes.
GLYPH_INK_AVX2_TARGET inline __m256i coverageSpread(char first, char second) noexcept {
    constexpr char Z = static_cast<char>(0x80); // a shuffle index that gives zero
    const char a = first;
    const char b = static_cast<char>(first + 1);
    const char c = second;
    const char d = static_cast<char>(second + 1);
    return _mm256_setr_epi8(a, Z, a, Z, a, Z, a, Z, b, Z, b, Z, b, Z, b, Z, //
                            c, Z, c, Z, c, Z, c, Z, d, Z, d, Z, d, Z, d, Z);
}

GLYPH_INK_AVX2_TARGET void blendRunsAvx2(uint32_t* corner, const uint32_t* offsets, const uint16_t* lengths,
                                         size_t count, const uint8_t* coverage, uint32_t colour) noexcept {
    const __m256i colourChannels =
        _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(colour)), _mm256_setzero_si256());
    const __m128i colourChannelsFour = colourChannelsSse2(colour);
    const __m256i spreadLow = coverageSpread(0, 4);
    const __m256i spreadHigh = coverageSpread(2, 6);
    for (size_t i = 0; i < count; ++i) {
        uint32_t* at = corner + offsets[i];
        uint32_t left = lengths[i];
        for (; left >= 8; left -= 8, at += 8, coverage += 8) {
            blendEightAvx2(at, coverage, colourChannels, spreadLow, spreadHigh);
        }
        if (left >= 4) {
            blendFourSse2(at, coverage, colourChannelsFour);
            left -= 4;
            at += 4;
            coverage += 4;
        }
        for (; left > 0; --left, ++at, ++coverage) {
            *at = blendPixel(colour, *at, *coverage);
        }
    }
}

GLYPH_INK_AVX2_TARGET void fillStretchesAvx2(uint32_t* corner, const uint32_t* offsets,
                                             const uint16_t* lengths, size_t count,
                                             uint32_t colour) noexcept {
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(colour));
    for (size_t i = 0; i < count; ++i) {
        uint32_t* at = corner + offsets[i];
        const uint32_t length = lengths[i];
        if (length < 8) {
            fillStretchSse2(at, length, colour);
            continue;
        }
        for (uint32_t done = 0; done + 8 < length; done += 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + done), eight);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + length - 8), eight);
    }
}

#endif

const GlyphInk::Form FORMS[] = {
    {"portable", blendRunsPortable, fillStretchesPortable},
#if defined(GLYPH_INK_SSE2)
    {"sse2", blendRunsSse2, fillStretchesSse2},
#endif
#if defined(GLYPH_INK_AVX2)
    {"avx2", blendRunsAvx2, fillStretchesAvx2},
#endif
};

size_t runnableFormCount() noexcept {
#if defined(GLYPH_INK_AVX2)
    // The processor's answer includes whether the system saves the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 3 : 2;
#else
    return std::size(FORMS);
#endif
}

const GlyphInk::Form*& chosenForm() noexcept {
    static const GlyphInk::Form* chosen = &GlyphInk::runnableForms().back();
    return chosen;
}

} // namespace

std::span<const GlyphInk::Form> GlyphInk::runnableForms() noexcept {
    static const size_t count = runnableFormCount();
    return {FORMS, count};
}

void GlyphInk::chooseForm(size_t index) noexcept {
    const std::span<const Form> forms = runnableForms();
    chosenForm() = &forms[std::min(index, forms.size() - 1)];
}

bool GlyphInk::build(const uint8_t* mask, std::ptrdiff_t maskStride, int32_t width, int32_t height) {
    *this = GlyphInk{};
    if (width > LARGEST_SIDE || height > LARGEST_SIDE) {
        return false;
    }
    std::vector<uint32_t> runPositions;
    std::vector<uint16_t> runLengths;
    std::vector<uint8_t> drawn(static_cast<size_t>(std::max(width, 0)));
    const auto position = [](int32_t x, int32_t y) {
        return static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x);
    };
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = mask + y * maskStride;
        std::fill(drawn.begin(), drawn.end(), uint8_t{0});
        for (int32_t x = 0; x < width;) {
            if (row[x] != 0xFF) {
                ++x;
                continue;
            }
            const int32_t start = x;
            while (x < width && row[x] == 0xFF) {
                ++x;
            }
            if (x - start >= SHORTEST_STRETCH) {
                positions_.push_back(position(start, y));
                lengths_.push_back(static_cast<uint16_t>(x - start));
                std::fill(drawn.begin() + start, drawn.begin() + x, uint8_t{1});
            }
        }
        for (int32_t x = 0; x < width;) {
            if (drawn[x] != 0 || row[x] == 0) {
                ++x;
                continue;
            }
            int32_t last = x;
            for (int32_t next = x + 1; next < width && drawn[next] == 0 && next - last <= LONGEST_GAP;
                 ++next) {
                if (row[next] != 0) {
                    last = next;
                }
            }
            // Whole groups, moved back from the mask's right edge if need be, over pixels drawn or
            // blank: no wider than the mask.
            const int32_t length = std::min((last + 1 - x + GROUP - 1) / GROUP * GROUP, width);
            const int32_t from = std::min(x, width - length);
            runPositions.push_back(position(from, y));
            runLengths.push_back(static_cast<uint16_t>(length));
            for (int32_t i = from; i < from + length; ++i) {
                coverages_.push_back(drawn[i] != 0 ? uint8_t{0} : row[i]);
                drawn[i] = 1;
            }
            x = from + length;
        }
    }
    stretchCount_ = positions_.size();
    positions_.insert(positions_.end(), runPositions.begin(), runPositions.end());
    lengths_.insert(lengths_.end(), runLengths.begin(), runLengths.end());
    positions_.shrink_to_fit();
    lengths_.shrink_to_fit();
    coverages_.shrink_to_fit();
    offsets_.reserve(positions_.size());
    listed_ = true;
    return true;
}

bool GlyphInk::offsetsFor(std::ptrdiff_t stride) const noexcept {
    if (stride <= 0 || stride % 4 != 0 || (stride / 4) * int64_t{0x10000} > int64_t{UINT32_MAX}) {
        return false;
    }
    if (offsetsStride_ == stride) {
        return true;
    }
    const auto rowPixels = static_cast<uint32_t>(stride / 4);
    offsets_.resize(positions_.size()); // within the room reserved with the lists
    for (size_t i = 0; i < positions_.size(); ++i) {
        offsets_[i] = (positions_[i] >> 16) * rowPixels + (positions_[i] & 0xFFFFu);
    }
    offsetsStride_ = stride;
    return true;
}

bool GlyphInk::draw(uint32_t* corner, std::ptrdiff_t stride, uint32_t colour) const noexcept {
    if (!listed_ || !offsetsFor(stride)) {
        return false;
    }
    const Form& form = *chosenForm();
    form.fillStretches(corner, offsets_.data(), lengths_.data(), stretchCount_, colour);
    form.blendRuns(corner, offsets_.data() + stretchCount_, lengths_.data() + stretchCount_,
                   positions_.size() - stretchCount_, coverages_.data(), colour);
    return true;
}

} // namespace gfx::cairo
