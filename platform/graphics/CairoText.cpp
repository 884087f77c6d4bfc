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
// An opaque brush drawn over (every display text) is drawn here from each mask's ink instead, with
// pixman's arithmetic (GlyphInk): the same pixels without pixman's set-up per glyph or its pass over
// the blank pixels of each mask.
#include "platform/graphics/Backend.h"
#include "platform/graphics/CairoFonts.h"
#include "platform/graphics/CairoGlyphs.h"
#include "platform/graphics/CairoNative.h"
#include "platform/graphics/CairoTesting.h"

#include <algorithm>
#include <climits>
#include <cmath>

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

    // Draws the line with its origin (left end of the baseline) at x, y: its glyphs placed a batch at
    // a time, the batch's pixels fetched into the cache together before any is drawn.
    void draw(const char16_t* text, LineText line, double x, double y) const {
        double pen = x;
        const auto baseline = static_cast<int32_t>(std::lround(y));
        PlacedGlyph batch[BATCH];
        for (int32_t i = line.begin; i < line.end;) {
            size_t placed = 0;
            Box inked{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
            while (i < line.end && placed < BATCH) {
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
                    batch[placed++] = {&image, area};
                    inked = {std::min(inked.left, area.left), std::min(inked.top, area.top),
                             std::max(inked.right, area.right), std::max(inked.bottom, area.bottom)};
                }
                pen += image.advance;
            }
            const Box drawn = cut(inked);
            graphics_.drewBox(drawn.left, drawn.top, drawn.right, drawn.bottom);
            if (opaque_) {
                prefetch(drawn);
            }
            for (size_t n = 0; n < placed; ++n) {
                if (opaque_) {
                    blendGlyph(*batch[n].image, batch[n].area);
                } else {
                    composite(batch[n].image->mask, batch[n].area);
                }
            }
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
    struct PlacedGlyph {
        const native::GlyphImage* image;
        Box area;
    };
    static constexpr size_t BATCH = 16;

    // The pixels of a surface are far apart row to row, beyond what the processor fetches ahead by
    // itself: every cache line of the box is asked for at once, so that they arrive together.
    void prefetch(Box box) const {
        constexpr int32_t LINE_PIXELS = 16; // a 64-byte cache line
        for (int32_t y = box.top; y < box.bottom; ++y) {
            const uint32_t* row = pixelRow(y);
            for (int32_t x = box.left; x < box.right; x += LINE_PIXELS) {
                __builtin_prefetch(row + x, 1);
            }
            if (box.left < box.right) {
                __builtin_prefetch(row + box.right - 1, 1);
            }
        }
    }

    const native::GlyphImage& glyph(uint32_t codePoint) const {
        return glyphs_.glyphOf(codePoint == u'\t' ? u' ' : codePoint);
    }

    Box cut(Box area) const {
        return {std::max(area.left, clip_.left), std::max(area.top, clip_.top),
                std::min(area.right, clip_.right), std::min(area.bottom, clip_.bottom)};
    }

    // An opaque brush through a glyph's mask over the pixels, drawn from the mask's ink (GlyphInk),
    // which gives the pixels pixman's source-over composite gives. A glyph cut by the clip is
    // composited by pixman.
    void blendGlyph(const native::GlyphImage& image, Box area) const {
        const Box inside = cut(area);
        if (!image.ink.listed() || inside.left != area.left || inside.top != area.top ||
            inside.right != area.right || inside.bottom != area.bottom ||
            !image.ink.draw(pixelRow(area.top) + area.left, stride_, brush_.pixel)) {
            composite(image.mask, area);
        }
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
        graphics_.drewBox(inside.left, inside.top, inside.right, inside.bottom);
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
