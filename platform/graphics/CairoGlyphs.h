#pragma once
// Rasterised glyphs of the Linux backend: one set per face, size and text variant, shared by every
// font that has them, each glyph a coverage mask that text drawing composites with pixman. FreeType
// rasterises them, loading and measuring each glyph as cairo's FreeType backend would for the same
// options (no hinting; grey or one-bit coverage; advances rounded for the grid-fitted variants), so
// the text looks as it did when cairo made them, and no cairo font object ever exists.
#include "platform/graphics/CairoFonts.h"
#include "platform/graphics/CairoNative.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace gfx::cairo {

struct GlyphSet {
    std::shared_ptr<LoadedFace> face; // held, so that no other face can take its address as a key
    double emPixels = 0.0;
    native::TextVariant variant = native::TextVariant::GreyGridFit;
    std::unordered_map<uint32_t, native::GlyphImage> glyphs; // by glyph index
    // The glyphs of the ASCII code points met so far, found without the face's character map.
    std::array<const native::GlyphImage*, 128> byCodePoint{};

    GlyphSet() = default;
    GlyphSet(const GlyphSet&) = delete;
    GlyphSet& operator=(const GlyphSet&) = delete;
    ~GlyphSet();

    // The glyph's mask and advance; rasterised here on its first use.
    const native::GlyphImage& glyph(uint32_t index);
    // The same for a character.
    const native::GlyphImage& glyphOf(uint32_t codePoint);
};

// The set of `face` at `emPixels` for `variant`, made (with the printable ASCII glyphs rasterised,
// which is every character the displays show) or found again; null when FreeType cannot scale the
// face to that size.
std::shared_ptr<GlyphSet> glyphSetFor(const std::shared_ptr<LoadedFace>& face, double emPixels,
                                      native::TextVariant variant);

// The font's set for a variant; the one-bit variants are made on first use.
GlyphSet* glyphSetOf(const native::Font& font, native::TextVariant variant);

} // namespace gfx::cairo
