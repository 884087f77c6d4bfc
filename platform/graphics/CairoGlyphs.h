#pragma once
// Rasterised glyphs of the Linux backend: one set per face, size and text variant, shared by every
// font that has them, each glyph a coverage mask that text drawing composites with pixman.
#include "platform/graphics/CairoFonts.h"
#include "platform/graphics/CairoNative.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace gfx::cairo {

struct GlyphSet {
    cairo_scaled_font_t* scaled = nullptr;
    std::unordered_map<uint32_t, native::GlyphImage> glyphs; // by glyph index

    GlyphSet() = default;
    GlyphSet(const GlyphSet&) = delete;
    GlyphSet& operator=(const GlyphSet&) = delete;
    ~GlyphSet();

    // The glyph's mask and advance; rasterised here on its first use.
    const native::GlyphImage& glyph(uint32_t index);
};

// The set of `face` at `emPixels` for `variant`, made (with the printable ASCII glyphs rasterised,
// which is every character the displays show) or found again; null when cairo cannot scale the face.
std::shared_ptr<GlyphSet> glyphSetFor(const std::shared_ptr<LoadedFace>& face, double emPixels,
                                      native::TextVariant variant);

// The font's set for a variant; the one-bit variants are made on first use.
GlyphSet* glyphSetOf(const native::Font& font, native::TextVariant variant);

} // namespace gfx::cairo
