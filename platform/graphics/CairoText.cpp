// Text of the Linux backend, laid out as GDI+ lays out a string with its default string format:
//  - each line ("\n", "\r\n" or "\r" ends one) is aligned on its own: near starts 1/6 em after the
//    left edge of the layout box, far ends 1/6 em before its right edge, centre is centred in it; a box
//    of zero width is its left edge, so the text is placed at x, centred on x, or ends at x;
//  - trailing blanks do not count for the alignment (GDI+ does not measure them by default);
//  - the first line's top is at the box's top (near line alignment), each line one line spacing of
//    the face below the one before, the baseline one cell ascent below the top of its line;
//  - a box with both sides non-zero clips, one of zero size neither clips nor wraps; lines never wrap.
// Grid-fitted hints round line origins and glyph advances to whole pixels.
//
// Drawing allocates nothing. cairo's own glyph drawing makes a pixman source image and more at every
// call, and its font objects outlive the module in cairo's caches, so text does not go through it:
// glyphs are rasterised by FreeType into coverage masks kept with the font (CairoGlyphs.cpp), and a
// draw composites those masks with the brush's own pixman source straight into the context's pixels.
// An opaque brush drawn over (every display text) is blended here from each mask's lists of full and
// partial coverage instead, with pixman's arithmetic: the same pixels without pixman's set-up per
// glyph or its pass over the blank pixels of each mask.
#include "platform/graphics/Backend.h"
#include "platform/graphics/CairoFonts.h"
#include "platform/graphics/CairoGlyphs.h"
#include "platform/graphics/CairoNative.h"
#include "platform/graphics/CairoTesting.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx::backend {
namespace {

// GDI+'s StringFormatFlagsMeasureTrailingSpaces and StringFormatFlagsNoClip.
constexpr int32_t MEASURE_TRAILING_SPACES = 0x0800;
constexpr int32_t NO_CLIP = 0x4000;

native::TextVariant variantFor(TextRenderingHint hint) {
    switch (hint) {
    case TextRenderingHint::SingleBitPerPixelGridFit:
        return native::TextVariant::MonoGridFit;
    case TextRenderingHint::SingleBitPerPixel:
        return native::TextVariant::Mono;
    case TextRenderingHint::AntiAlias:
        return native::TextVariant::Grey;
    case TextRenderingHint::SystemDefault:
    case TextRenderingHint::AntiAliasGridFit:
    case TextRenderingHint::ClearTypeGridFit:
        break;
    }
    return native::TextVariant::GreyGridFit;
}

bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }

// Reads one code point at `i` of a line, advancing `i`; unpaired surrogates stand for themselves.
uint32_t nextCodePoint(const char16_t* text, int32_t end, int32_t& i) {
    const uint32_t unit = text[i++];
    if (unit >= 0xD800 && unit < 0xDC00 && i < end && text[i] >= 0xDC00 && text[i] < 0xE000) {
        return 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00u);
    }
    return unit;
}

// Control characters take no room and show nothing; a tab is as wide as a blank.
bool drawsNothing(uint32_t codePoint) { return codePoint < 0x20 && codePoint != u'\t'; }

bool isBlank(uint32_t codePoint) { return codePoint == u' ' || codePoint == u'\t'; }

struct LineText {
    int32_t begin = 0;
    int32_t end = 0;
};

// The line starting at `begin`, and where the next one starts.
LineText lineAt(const char16_t* text, int32_t length, int32_t begin, int32_t* next) {
    int32_t end = begin;
    while (end < length && !isLineBreak(text[end])) {
        ++end;
    }
    *next = end;
    if (*next < length) {
        *next += (text[*next] == u'\r' && *next + 1 < length && text[*next + 1] == u'\n') ? 2 : 1;
    }
    return {begin, end};
}

struct Box {
    int32_t left;
    int32_t top;
    int32_t right; // exclusive
    int32_t bottom;
};

class LineRenderer {
public:
    LineRenderer(native::Graphics& graphics, cairo::GlyphSet& glyphs, const native::Brush& brush, Box clip)
        : graphics_(graphics), glyphs_(glyphs), brush_(brush), clip_(clip),
          op_(graphics.compositingMode == CompositingMode::SourceCopy ? PIXMAN_OP_SRC : PIXMAN_OP_OVER),
          opaque_(op_ == PIXMAN_OP_OVER && (brush.pixel >> 24) == 0xFF && !testing::referencePathsOnly()),
          pixels_(pixman_image_get_data(graphics.pixels)), stride_(pixman_image_get_stride(graphics.pixels)) {
    }

    // The advance of the line, without its trailing blanks unless they are measured.
    double measure(const char16_t* text, LineText line, bool measureTrailingBlanks) const {
        double width = 0.0;
        double inked = 0.0;
        for (int32_t i = line.begin; i < line.end;) {
            const uint32_t codePoint = nextCodePoint(text, line.end, i);
            if (drawsNothing(codePoint)) {
                continue;
            }
            width += glyph(codePoint).advance;
            if (!isBlank(codePoint)) {
                inked = width;
            }
        }
        return measureTrailingBlanks ? width : inked;
    }

    // Draws the line with its origin (left end of the baseline) at x, y.
    void draw(const char16_t* text, LineText line, double x, double y) const {
        double pen = x;
        const auto baseline = static_cast<int32_t>(std::lround(y));
        for (int32_t i = line.begin; i < line.end;) {
            const uint32_t codePoint = nextCodePoint(text, line.end, i);
            if (drawsNothing(codePoint)) {
                continue;
            }
            const native::GlyphImage& image = glyph(codePoint);
            if (image.mask != nullptr) {
                // Glyph origins on whole pixels, as cairo places them.
                const auto left = static_cast<int32_t>(std::lround(pen)) + image.left;
                const Box area{left, baseline + image.top, left + image.width,
                               baseline + image.top + image.height};
                if (opaque_) {
                    blendGlyph(image, area);
                } else {
                    composite(image.mask, area);
                }
            }
            pen += image.advance;
        }
    }

    void fill(double x, double y, double width, double height) const {
        const auto left = static_cast<int32_t>(std::lround(x));
        const auto top = static_cast<int32_t>(std::lround(y));
        const auto right = static_cast<int32_t>(std::lround(x + width));
        const auto bottom = std::max(top + 1, static_cast<int32_t>(std::lround(y + height)));
        composite(nullptr, Box{left, top, right, bottom});
    }

private:
    const native::GlyphImage& glyph(uint32_t codePoint) const {
        return glyphs_.glyphOf(codePoint == u'\t' ? u' ' : codePoint);
    }

    Box cut(Box area) const {
        return {std::max(area.left, clip_.left), std::max(area.top, clip_.top),
                std::min(area.right, clip_.right), std::min(area.bottom, clip_.bottom)};
    }

    // An opaque brush through a glyph's mask over the pixels, from the mask's lists of ink: full
    // coverage takes the colour, partial coverage colour x coverage + pixel x (255 - coverage) per
    // channel, each product rounded as pixman rounds it, so that the result is the one pixman's
    // source-over composite gives. A glyph cut by the clip is composited by pixman.
    void blendGlyph(const native::GlyphImage& image, Box area) const {
        const Box inside = cut(area);
        if (!image.listed || !offsetsFor(image) || inside.left != area.left || inside.top != area.top ||
            inside.right != area.right || inside.bottom != area.bottom) {
            composite(image.mask, area);
            return;
        }
        const uint32_t colour = brush_.pixel;
        uint32_t* origin = pixelRow(area.top) + area.left;
        for (size_t i = 0; i < image.spans.size(); ++i) {
            fillSpan(origin + image.spanOffsets[i], image.spans[i].length, colour);
        }
        const uint32_t* offset = image.edgeOffsets.data();
        const uint32_t* const end = offset + image.edgeOffsets.size();
        const uint8_t* coverage = image.edgeCoverages.data();
#if defined(__SSE2__)
        for (; end - offset >= 4; offset += 4, coverage += 4) {
            blendFour(origin, offset, coverage, colour);
        }
#endif
        for (; offset != end; ++offset, ++coverage) {
            uint32_t* at = origin + *offset;
            *at = timesCoverage(colour, *coverage) + timesCoverage(*at, 255u - *coverage);
        }
    }

    // The glyph's offsets for this surface's rows, made when another stride made them last; false
    // when the surface's rows cannot be counted in them.
    bool offsetsFor(const native::GlyphImage& image) const {
        if (image.offsetsStride == stride_) {
            return true;
        }
        if (stride_ <= 0 || stride_ % 4 != 0 || static_cast<int64_t>(stride_ / 4) * 0x10000 > UINT32_MAX) {
            return false;
        }
        const auto rowPixels = static_cast<uint32_t>(stride_ / 4);
        image.spanOffsets.resize(image.spans.size()); // within the room reserved with the lists
        for (size_t i = 0; i < image.spans.size(); ++i) {
            image.spanOffsets[i] = image.spans[i].y * rowPixels + image.spans[i].x;
        }
        image.edgeOffsets.resize(image.edges.size());
        for (size_t i = 0; i < image.edges.size(); ++i) {
            image.edgeOffsets[i] = image.edges[i].y * rowPixels + image.edges[i].x;
        }
        image.offsetsStride = stride_;
        return true;
    }

    // A glyph's stretches are short (a few pixels of a segment's width): four pixels at a time, the
    // last four overlapping the ones before rather than a loop for the rest.
    static void fillSpan(uint32_t* at, uint32_t length, uint32_t colour) {
#if defined(__SSE2__)
        if (length >= 4) {
            const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
            for (uint32_t done = 0; done + 4 < length; done += 4) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + done), four);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + length - 4), four);
            return;
        }
#endif
        for (uint32_t i = 0; i < length; ++i) {
            at[i] = colour;
        }
    }

#if defined(__SSE2__)
    // Four partial pixels at once, each channel in 16 bits, with the same products and roundings as
    // timesCoverage: x * a / 255 rounded is ((x * a + 128) * 257) >> 16 for 8-bit x and a.
    static void blendFour(uint32_t* origin, const uint32_t* offset, const uint8_t* coverage,
                          uint32_t colour) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi16(0x80);
        const __m128i spread = _mm_set1_epi16(0x101);
        const __m128i full = _mm_set1_epi16(0xFF);
        const __m128i colourChannels = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
        const auto times = [&](__m128i channels, __m128i by) {
            return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(channels, by), half), spread);
        };
        uint32_t* at[4] = {origin + offset[0], origin + offset[1], origin + offset[2], origin + offset[3]};
        const __m128i pixels =
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(*at[0])),
                                                  _mm_cvtsi32_si128(static_cast<int>(*at[1]))),
                               _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(*at[2])),
                                                  _mm_cvtsi32_si128(static_cast<int>(*at[3]))));
        int32_t fourCoverages = 0;
        std::memcpy(&fourCoverages, coverage, 4);
        // Each pixel's coverage in its four channels: two pixels to a register.
        const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(fourCoverages), zero);
        const __m128i pairs = _mm_unpacklo_epi16(words, words);
        const __m128i low = _mm_unpacklo_epi32(pairs, pairs);
        const __m128i high = _mm_unpackhi_epi32(pairs, pairs);
        const __m128i blendedLow = _mm_add_epi16(
            times(colourChannels, low), times(_mm_unpacklo_epi8(pixels, zero), _mm_sub_epi16(full, low)));
        const __m128i blendedHigh = _mm_add_epi16(
            times(colourChannels, high), times(_mm_unpackhi_epi8(pixels, zero), _mm_sub_epi16(full, high)));
        const __m128i blended = _mm_packus_epi16(blendedLow, blendedHigh);
        *at[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(blended));
        *at[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(blended, 1)));
        *at[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(blended, 2)));
        *at[3] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(blended, 3)));
    }
#endif

    // The four channels of `pixel` times `coverage` / 255, each rounded (two channels at a time).
    static uint32_t timesCoverage(uint32_t pixel, uint32_t coverage) {
        uint32_t redBlue = (pixel & 0x00FF00FFu) * coverage + 0x00800080u;
        redBlue = ((redBlue + ((redBlue >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        uint32_t alphaGreen = ((pixel >> 8) & 0x00FF00FFu) * coverage + 0x00800080u;
        alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
        return redBlue | alphaGreen;
    }

    uint32_t* pixelRow(int32_t y) const {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(pixels_) +
                                           static_cast<std::ptrdiff_t>(y) * stride_);
    }

    // Composites the brush through `mask` (or everywhere) into `area`, cut to the clip box.
    void composite(pixman_image_t* mask, Box area) const {
        const Box inside = cut(area);
        if (inside.left >= inside.right || inside.top >= inside.bottom) {
            return;
        }
        pixman_image_composite32(op_, brush_.solid, mask, graphics_.pixels, 0, 0, inside.left - area.left,
                                 inside.top - area.top, inside.left, inside.top, inside.right - inside.left,
                                 inside.bottom - inside.top);
    }

    native::Graphics& graphics_;
    cairo::GlyphSet& glyphs_;
    const native::Brush& brush_;
    Box clip_;
    pixman_op_t op_;
    bool opaque_; // an opaque brush drawn over: the glyphs are blended here, not by pixman
    uint32_t* pixels_;
    int stride_;
};

double alignedStart(StringAlignment alignment, double boxStart, double boxSize, double content,
                    double padding) {
    switch (alignment) {
    case StringAlignment::Centre:
        return boxStart + (boxSize - content) / 2.0;
    case StringAlignment::Far:
        return boxStart + boxSize - padding - content;
    case StringAlignment::Near:
        break;
    }
    return boxStart + padding;
}

int32_t clampToInt(double value) { return static_cast<int32_t>(std::clamp(value, -1.0e9, 1.0e9)); }

} // namespace

Status drawString(native::Graphics* graphics, const char16_t* text, int32_t length, const native::Font* font,
                  const RectF& layout, const native::StringFormat* format, const native::Brush* brush) {
    if (graphics == nullptr || text == nullptr || font == nullptr || brush == nullptr || length < -1 ||
        !std::isfinite(layout.x) || !std::isfinite(layout.y) || !std::isfinite(layout.width) ||
        !std::isfinite(layout.height)) {
        return Status::InvalidParameter;
    }
    if (length == -1) {
        length = 0;
        while (text[length] != u'\0') {
            ++length;
        }
    }
    if (length == 0) {
        return Status::Ok;
    }
    const native::StringFormat defaults;
    const native::StringFormat& settings = format != nullptr ? *format : defaults;
    const native::TextVariant variant = variantFor(graphics->textHint);
    cairo::GlyphSet* glyphs = cairo::glyphSetOf(*font, variant);
    if (glyphs == nullptr) {
        return Status::OutOfMemory;
    }
    const bool gridFit =
        variant == native::TextVariant::GreyGridFit || variant == native::TextVariant::MonoGridFit;
    const bool measureTrailingBlanks = (settings.flags & MEASURE_TRAILING_SPACES) != 0;
    const double padding = font->emPixels / 6.0;

    int32_t lineCount = 0;
    for (int32_t next = 0; next < length;) {
        lineAt(text, length, next, &next);
        ++lineCount;
    }
    // A text that ends in a line break has an empty last line of its own.
    if (isLineBreak(text[length - 1])) {
        ++lineCount;
    }
    const double blockHeight = lineCount * font->lineSpacing;
    double top = layout.y;
    if (settings.lineAlignment == StringAlignment::Centre) {
        top = layout.y + (layout.height - blockHeight) / 2.0;
    } else if (settings.lineAlignment == StringAlignment::Far) {
        top = layout.y + layout.height - blockHeight;
    }

    cairo_surface_t* target = cairo_get_target(graphics->cr);
    Box clip{0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
    if (layout.width > 0.0f && layout.height > 0.0f && (settings.flags & NO_CLIP) == 0) {
        clip.left = std::max(clip.left, clampToInt(std::floor(layout.x)));
        clip.top = std::max(clip.top, clampToInt(std::floor(layout.y)));
        clip.right = std::min(clip.right, clampToInt(std::ceil(layout.x + layout.width)));
        clip.bottom = std::min(clip.bottom, clampToInt(std::ceil(layout.y + layout.height)));
    }
    cairo_surface_flush(target);
    const LineRenderer renderer(*graphics, *glyphs, *brush, clip);
    const bool underline = hasStyle(font->style, FontStyle::Underline);
    const bool strikeout = hasStyle(font->style, FontStyle::Strikeout);
    int32_t lineIndex = 0;
    for (int32_t next = 0; next < length; ++lineIndex) {
        const LineText line = lineAt(text, length, next, &next);
        const double width = renderer.measure(text, line, measureTrailingBlanks);
        double x = alignedStart(settings.alignment, layout.x, layout.width, width, padding);
        double baseline = top + lineIndex * font->lineSpacing + font->ascent;
        if (gridFit) {
            x = std::round(x);
            baseline = std::round(baseline);
        }
        renderer.draw(text, line, x, baseline);
        if (underline && width > 0.0) {
            renderer.fill(x, baseline + font->underlinePosition - font->underlineThickness / 2.0, width,
                          font->underlineThickness);
        }
        if (strikeout && width > 0.0) {
            renderer.fill(x, baseline - font->strikeoutPosition - font->strikeoutThickness / 2.0, width,
                          font->strikeoutThickness);
        }
    }
    cairo_surface_mark_dirty(target);
    return Status::Ok;
}

} // namespace gfx::backend
