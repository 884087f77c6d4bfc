// Text of the Linux backend, laid out as GDI+ lays out a string with its default string format:
//  - each line ("\n", "\r\n" or "\r" ends one) is aligned on its own: near starts 1/6 em after the
//    left edge of the layout box, far ends 1/6 em before its right edge, centre is centred in it; a box
//    of zero width is its left edge, so the text is placed at x, centred on x, or ends at x;
//  - trailing spaces do not count for the alignment (GDI+ does not measure them by default);
//  - the first line's top is at the box's top (near line alignment), each line one line spacing of
//    the face below the one before, the baseline one cell ascent below the top of its line;
//  - a box with both sides non-zero clips, one of zero size neither clips nor wraps; lines never wrap.
// Grid-fitted hints round glyph advances and line origins to whole pixels. Drawing allocates nothing
// of its own: glyphs go to cairo in batches from a fixed array on the stack, with the font's prepared
// scaled font.
#include "platform/graphics/Backend.h"
#include "platform/graphics/CairoFonts.h"
#include "platform/graphics/CairoNative.h"

#include <cmath>

namespace gfx::backend {
namespace {

constexpr int32_t GLYPH_BATCH = 64;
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

// Control characters take no room and show nothing; a tab is as wide as a space.
bool drawsNothing(uint32_t codePoint) { return codePoint < 0x20 && codePoint != u'\t'; }

struct LineText {
    int32_t begin = 0;
    int32_t end = 0;
};

// The end of the line starting at `begin`, and where the next one starts.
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

class LineRenderer {
public:
    LineRenderer(cairo_t* cr, const native::Font& font, cairo_scaled_font_t* scaled)
        : cr_(cr), font_(font), scaled_(scaled) {}

    // The advance of the line, without its trailing spaces unless they are measured.
    double measure(const char16_t* text, LineText line, bool measureTrailingSpaces) const {
        double width = 0.0;
        double inked = 0.0;
        for (int32_t i = line.begin; i < line.end;) {
            const uint32_t codePoint = nextCodePoint(text, line.end, i);
            if (drawsNothing(codePoint)) {
                continue;
            }
            width += advance(codePoint);
            if (codePoint != u' ' && codePoint != u'\t') {
                inked = width;
            }
        }
        return measureTrailingSpaces ? width : inked;
    }

    // Draws the line with its origin (left end of the baseline) at x, y; returns the advance.
    double draw(const char16_t* text, LineText line, double x, double y) const {
        cairo_glyph_t glyphs[GLYPH_BATCH];
        int count = 0;
        double pen = x;
        for (int32_t i = line.begin; i < line.end;) {
            const uint32_t codePoint = nextCodePoint(text, line.end, i);
            if (drawsNothing(codePoint)) {
                continue;
            }
            const uint32_t shown = codePoint == u'\t' ? u' ' : codePoint;
            glyphs[count].index = font_.face->glyphIndex(shown);
            glyphs[count].x = pen;
            glyphs[count].y = y;
            pen += advanceOfGlyph(glyphs[count].index);
            if (++count == GLYPH_BATCH) {
                cairo_show_glyphs(cr_, glyphs, count);
                count = 0;
            }
        }
        if (count > 0) {
            cairo_show_glyphs(cr_, glyphs, count);
        }
        return pen - x;
    }

private:
    double advance(uint32_t codePoint) const {
        return advanceOfGlyph(font_.face->glyphIndex(codePoint == u'\t' ? u' ' : codePoint));
    }
    double advanceOfGlyph(unsigned long index) const {
        cairo_glyph_t glyph{index, 0.0, 0.0};
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(scaled_, &glyph, 1, &extents);
        return extents.x_advance;
    }

    cairo_t* cr_;
    const native::Font& font_;
    cairo_scaled_font_t* scaled_;
};

void setSourceArgb(cairo_t* cr, Argb colour) {
    cairo_set_source_rgba(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                          (colour & 0xFF) / 255.0, ((colour >> 24) & 0xFF) / 255.0);
}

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

void drawDecorations(cairo_t* cr, const native::Font& font, double x, double baseline, double width) {
    if (hasStyle(font.style, FontStyle::Underline)) {
        cairo_rectangle(cr, x, baseline + font.underlinePosition - font.underlineThickness / 2.0, width,
                        font.underlineThickness);
    }
    if (hasStyle(font.style, FontStyle::Strikeout)) {
        cairo_rectangle(cr, x, baseline - font.strikeoutPosition - font.strikeoutThickness / 2.0, width,
                        font.strikeoutThickness);
    }
    cairo_fill(cr);
}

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
    cairo_scaled_font_t* scaled = cairo::scaledFontFor(*font, variant);
    if (scaled == nullptr) {
        return Status::OutOfMemory;
    }
    const bool gridFit =
        variant == native::TextVariant::GreyGridFit || variant == native::TextVariant::MonoGridFit;
    const bool measureTrailingSpaces = (settings.flags & MEASURE_TRAILING_SPACES) != 0;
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

    cairo_t* cr = graphics->cr;
    const bool clipped = layout.width > 0.0f && layout.height > 0.0f && (settings.flags & NO_CLIP) == 0;
    if (clipped) {
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, layout.x, layout.y, layout.width, layout.height);
        cairo_clip(cr);
    }
    cairo_set_scaled_font(cr, scaled);
    setSourceArgb(cr, brush->colour);
    const bool decorated =
        hasStyle(font->style, FontStyle::Underline) || hasStyle(font->style, FontStyle::Strikeout);

    const LineRenderer renderer(cr, *font, scaled);
    int32_t lineIndex = 0;
    for (int32_t next = 0; next < length; ++lineIndex) {
        const LineText line = lineAt(text, length, next, &next);
        const double width = renderer.measure(text, line, measureTrailingSpaces);
        double x = alignedStart(settings.alignment, layout.x, layout.width, width, padding);
        double baseline = top + lineIndex * font->lineSpacing + font->ascent;
        if (gridFit) {
            x = std::round(x);
            baseline = std::round(baseline);
        }
        renderer.draw(text, line, x, baseline);
        if (decorated && width > 0.0) {
            drawDecorations(cr, *font, x, baseline, width);
        }
    }
    if (clipped) {
        cairo_restore(cr);
    }
    return Status::Ok;
}

} // namespace gfx::backend
