#include "platform/graphics/CairoGlyphs.h"

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace gfx::cairo {
namespace {

cairo_scaled_font_t* makeScaledFont(cairo_font_face_t* face, double emPixels, native::TextVariant variant) {
    // Start from what an image surface asks for, as cairo merges surface and context options.
    static cairo_surface_t* reference = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(reference, options);
    const bool mono = variant == native::TextVariant::MonoGridFit || variant == native::TextVariant::Mono;
    const bool gridFit =
        variant == native::TextVariant::GreyGridFit || variant == native::TextVariant::MonoGridFit;
    cairo_font_options_set_antialias(options, mono ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, gridFit ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
    cairo_matrix_t fontMatrix;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&fontMatrix, emPixels, emPixels);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &fontMatrix, &identity, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(scaled);
        return nullptr;
    }
    return scaled;
}

native::GlyphImage rasterise(cairo_scaled_font_t* scaled, uint32_t index) {
    native::GlyphImage glyph;
    cairo_glyph_t probe{index, 0.0, 0.0};
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(scaled, &probe, 1, &extents);
    glyph.advance = extents.x_advance;
    if (!(extents.width > 0.0 && extents.height > 0.0)) {
        return glyph; // a blank
    }
    // One pixel of margin for the anti-aliased edges.
    glyph.left = static_cast<int32_t>(std::floor(extents.x_bearing)) - 1;
    glyph.top = static_cast<int32_t>(std::floor(extents.y_bearing)) - 1;
    glyph.width = static_cast<int32_t>(std::ceil(extents.x_bearing + extents.width)) + 1 - glyph.left;
    glyph.height = static_cast<int32_t>(std::ceil(extents.y_bearing + extents.height)) + 1 - glyph.top;
    cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, glyph.width, glyph.height);
    cairo_t* cr = cairo_create(coverage);
    cairo_set_scaled_font(cr, scaled);
    const cairo_glyph_t placed{index, static_cast<double>(-glyph.left), static_cast<double>(-glyph.top)};
    cairo_show_glyphs(cr, &placed, 1);
    cairo_destroy(cr);
    cairo_surface_flush(coverage);
    if (cairo_surface_status(coverage) == CAIRO_STATUS_SUCCESS) {
        glyph.mask = pixman_image_create_bits(PIXMAN_a8, glyph.width, glyph.height, nullptr, 0);
    }
    if (glyph.mask != nullptr) {
        const int sourceStride = cairo_image_surface_get_stride(coverage);
        const int targetStride = pixman_image_get_stride(glyph.mask);
        const unsigned char* source = cairo_image_surface_get_data(coverage);
        auto* target = reinterpret_cast<unsigned char*>(pixman_image_get_data(glyph.mask));
        for (int32_t y = 0; y < glyph.height; ++y) {
            std::memcpy(target + y * targetStride, source + y * sourceStride,
                        static_cast<std::size_t>(glyph.width));
        }
    }
    cairo_surface_destroy(coverage);
    return glyph;
}

} // namespace

GlyphSet::~GlyphSet() {
    for (auto& entry : glyphs) {
        if (entry.second.mask != nullptr) {
            pixman_image_unref(entry.second.mask);
        }
    }
    if (scaled != nullptr) {
        cairo_scaled_font_destroy(scaled);
    }
}

const native::GlyphImage& GlyphSet::glyph(uint32_t index) {
    auto found = glyphs.find(index);
    if (found != glyphs.end()) {
        return found->second;
    }
    return glyphs.emplace(index, rasterise(scaled, index)).first->second;
}

std::shared_ptr<GlyphSet> glyphSetFor(const std::shared_ptr<LoadedFace>& face, double emPixels,
                                      native::TextVariant variant) {
    // Sets live as long as a font uses them; the face pointer cannot be reused while one does, since
    // the set's scaled font holds the face.
    using Key = std::tuple<const cairo_font_face_t*, double, int>;
    static auto* sets = new std::map<Key, std::weak_ptr<GlyphSet>>();
    const Key key{face->cairoFace, emPixels, static_cast<int>(variant)};
    auto found = sets->find(key);
    if (found != sets->end()) {
        if (std::shared_ptr<GlyphSet> existing = found->second.lock()) {
            return existing;
        }
        sets->erase(found);
    }
    auto set = std::make_shared<GlyphSet>();
    set->scaled = makeScaledFont(face->cairoFace, emPixels, variant);
    if (set->scaled == nullptr) {
        return nullptr;
    }
    set->glyphs.reserve(128);
    for (uint32_t codePoint = 0x20; codePoint < 0x7F; ++codePoint) {
        set->glyph(face->glyphIndex(codePoint));
    }
    sets->emplace(key, set);
    return set;
}

GlyphSet* glyphSetOf(const native::Font& font, native::TextVariant variant) {
    std::shared_ptr<GlyphSet>& slot = font.glyphSets[static_cast<int>(variant)];
    if (!slot) {
        slot = glyphSetFor(font.face, font.emPixels, variant);
    }
    return slot.get();
}

} // namespace gfx::cairo
