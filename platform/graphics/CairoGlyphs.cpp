#include "platform/graphics/CairoGlyphs.h"

#include FT_BITMAP_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace gfx::cairo {
namespace {

bool isMono(native::TextVariant variant) {
    return variant == native::TextVariant::MonoGridFit || variant == native::TextVariant::Mono;
}

bool isGridFit(native::TextVariant variant) {
    return variant == native::TextVariant::GreyGridFit || variant == native::TextVariant::MonoGridFit;
}

// Unhinted outlines (the fonts' own hinting would move the LCD segments), one-bit ones for the
// aliased variants: what cairo asks FreeType for with hinting off.
FT_Int32 loadFlagsFor(native::TextVariant variant) {
    const FT_Int32 flags = FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
    return isMono(variant) ? flags | FT_LOAD_MONOCHROME : flags;
}

// How cairo's FreeType backend sets a face to a scale of `scale` pixels to the em, kept to its
// arithmetic so that every glyph comes out as cairo made it: the character size from the scale's
// basis vectors (one pixel at least, in whole 1/64 pixels), and what is left of the scale as
// FreeType's transform (the fraction of a size below one pixel, or a 1/size x size that rounds to
// just below one).
struct FaceScale {
    double xScale = 1.0; // character width and height in pixels
    double yScale = 1.0;
    FT_Matrix shape{0x10000, 0, 0, 0x10000};
};

// FreeType cannot size a face beyond 0xFFFF pixels to the em.
constexpr double LARGEST_SCALE = 65535.0;

FaceScale faceScaleFor(double scale) {
    FaceScale result;
    const double major = std::hypot(scale, 0.0);
    const double minor = scale * scale / major;
    result.xScale = major < 1.0 ? 1.0 : major;
    result.yScale = minor < 1.0 ? 1.0 : minor;
    result.shape.xx = static_cast<FT_Fixed>(1.0 / result.xScale * scale * 65536.0);
    result.shape.yy = static_cast<FT_Fixed>(1.0 / result.yScale * scale * 65536.0);
    return result;
}

// Scales are positive, so rounding half away from zero is rounding to nearest, half up.
FT_F26Dot6 characterSize(double pixels) { return static_cast<FT_F26Dot6>(std::lround(pixels * 64.0)); }

bool scaleFace(LoadedFace& face, double scale, FaceScale& applied) {
    if (!(scale > 0.0 && scale <= LARGEST_SCALE)) {
        return false;
    }
    applied = faceScaleFor(scale);
    if (face.scaledTo == scale) {
        return true;
    }
    FT_Set_Transform(face.ftFace, &applied.shape, nullptr);
    if (FT_Set_Char_Size(face.ftFace, characterSize(applied.xScale), characterSize(applied.yScale), 0, 0) !=
        0) {
        face.scaledTo = 0.0;
        return false;
    }
    face.scaledTo = scale;
    return true;
}

// Loads a glyph at `scale` into the face's glyph slot, with the face's synthesised styles.
FT_GlyphSlot loadGlyph(LoadedFace& face, uint32_t index, double scale, FT_Int32 flags, FaceScale& applied) {
    if (!scaleFace(face, scale, applied) || FT_Load_Glyph(face.ftFace, index, flags) != 0) {
        return nullptr;
    }
    FT_GlyphSlot slot = face.ftFace->glyph;
    if ((face.synthesis & SYNTH_BOLD) != 0) {
        FT_GlyphSlot_Embolden(slot);
    }
    if ((face.synthesis & SYNTH_OBLIQUE) != 0) {
        FT_GlyphSlot_Oblique(slot);
    }
    return slot;
}

// A glyph's ink box from its pen position on the baseline (y down) and its advance, in pixels.
struct GlyphExtents {
    double xBearing = 0.0;
    double yBearing = 0.0;
    double width = 0.0;
    double height = 0.0;
    double advance = 0.0;
};

double fromF26Dot6(FT_Pos value) { return static_cast<double>(value) / 64.0; }

// One axis of the box from font space (a start and a length) to pixels, with cairo's roundings.
void toPixels(double start, double length, double emPixels, double& pixelStart, double& pixelLength) {
    const double first = emPixels * start;
    const double second = emPixels * (start + length);
    const double low = std::min(first, second);
    const double end = low + (std::max(first, second) - low);
    pixelStart = low;
    pixelLength = end - low;
}

// The extents as cairo measures them, in font space first (the metrics over the character size)
// and then in pixels. Grid-fitted variants take them at the font's size, the box widened to whole
// pixels and the advance rounded to one; the others at a size of one em in font units, where
// unhinted metrics are exact, with the outline's linear advance.
bool measure(LoadedFace& face, uint32_t index, double emPixels, native::TextVariant variant,
             GlyphExtents& extents) {
    const bool gridFit = isGridFit(variant);
    const double measuredAt =
        gridFit ? emPixels : (face.ftFace->units_per_EM > 0 ? face.ftFace->units_per_EM : face.unitsPerEm);
    FaceScale applied;
    const FT_GlyphSlot slot = loadGlyph(face, index, measuredAt, loadFlagsFor(variant), applied);
    if (slot == nullptr) {
        return false;
    }
    const double xFactor = 1.0 / applied.xScale;
    const double yFactor = 1.0 / applied.yScale;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    double xBearing = 0.0;
    double yBearing = 0.0;
    double width = 0.0;
    double height = 0.0;
    double advance = 0.0;
    if (gridFit) {
        const FT_Pos left = metrics.horiBearingX & -64;
        const FT_Pos right = (metrics.horiBearingX + metrics.width + 63) & -64;
        const FT_Pos top = (-metrics.horiBearingY) & -64;
        const FT_Pos bottom = (-metrics.horiBearingY + metrics.height + 63) & -64;
        xBearing = fromF26Dot6(left) * xFactor;
        yBearing = fromF26Dot6(top) * yFactor;
        width = fromF26Dot6(right - left) * xFactor;
        height = fromF26Dot6(bottom - top) * yFactor;
        advance = fromF26Dot6((metrics.horiAdvance + 32) & -64) * xFactor;
    } else {
        xBearing = fromF26Dot6(metrics.horiBearingX) * xFactor;
        yBearing = fromF26Dot6(-metrics.horiBearingY) * yFactor;
        width = fromF26Dot6(metrics.width) * xFactor;
        height = fromF26Dot6(metrics.height) * yFactor;
        advance = slot->format == FT_GLYPH_FORMAT_OUTLINE
                      ? static_cast<double>(slot->linearHoriAdvance) / 65536.0 * xFactor
                      : fromF26Dot6(metrics.horiAdvance) * xFactor;
    }
    if (width == 0.0 || height == 0.0) {
        extents = GlyphExtents{};
    } else {
        toPixels(xBearing, width, emPixels, extents.xBearing, extents.width);
        toPixels(yBearing, height, emPixels, extents.yBearing, extents.height);
    }
    extents.advance = emPixels * advance;
    return true;
}

// Whole pixels of an extent, bounded so that no font can ask for a mask beyond any glyph's size.
int32_t pixelFloor(double value) {
    return static_cast<int32_t>(std::clamp(std::floor(value), -65536.0, 65536.0));
}
int32_t pixelCeil(double value) {
    return static_cast<int32_t>(std::clamp(std::ceil(value), -65536.0, 65536.0));
}

// The glyph slot's bitmap as 8-bit coverage: grey bitmaps as they are, others (one-bit outlines,
// embedded bitmaps of fewer greys) converted, each level spread over 0..255 as cairo spreads them.
class Coverage {
public:
    Coverage(FT_Library library, const FT_Bitmap& bitmap) : library_(library), bitmap_(&bitmap) {
        FT_Bitmap_Init(&converted_);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256) {
            return;
        }
        bitmap_ = nullptr;
        if (FT_Bitmap_Convert(library, &bitmap, &converted_, 1) != 0 || converted_.num_grays < 2) {
            return;
        }
        const unsigned spread = 255u / (converted_.num_grays - 1u);
        for (unsigned y = 0; y < converted_.rows; ++y) {
            unsigned char* row = rowOf(converted_, y);
            for (unsigned x = 0; x < converted_.width; ++x) {
                row[x] = static_cast<unsigned char>(row[x] * spread);
            }
        }
        bitmap_ = &converted_;
    }
    ~Coverage() { FT_Bitmap_Done(library_, &converted_); }
    Coverage(const Coverage&) = delete;
    Coverage& operator=(const Coverage&) = delete;

    bool valid() const { return bitmap_ != nullptr; }
    unsigned width() const { return bitmap_->width; }
    unsigned rows() const { return bitmap_->rows; }
    const unsigned char* row(unsigned y) const { return rowOf(*bitmap_, y); }

private:
    // A negative pitch stores the rows bottom-up.
    static unsigned char* rowOf(const FT_Bitmap& bitmap, unsigned y) {
        const long pitch = bitmap.pitch;
        const long stored = pitch >= 0 ? static_cast<long>(y) : static_cast<long>(bitmap.rows - 1 - y);
        return bitmap.buffer + stored * std::labs(pitch);
    }

    FT_Library library_;
    const FT_Bitmap* bitmap_;
    FT_Bitmap converted_;
};

// Copies the rendered glyph into the mask, whose top left corner is at (`left`, `top`) from the pen;
// what falls outside the mask is cut, as cairo cut it when it drew the glyph into a mask this size.
void copyInto(pixman_image_t* mask, int32_t left, int32_t top, const Coverage& coverage, FT_Int bitmapLeft,
              FT_Int bitmapTop) {
    const int32_t maskWidth = pixman_image_get_width(mask);
    const int32_t maskHeight = pixman_image_get_height(mask);
    const int stride = pixman_image_get_stride(mask);
    auto* target = reinterpret_cast<unsigned char*>(pixman_image_get_data(mask));
    const int64_t offsetX = int64_t{bitmapLeft} - left;
    const int64_t offsetY = -int64_t{bitmapTop} - top;
    for (unsigned y = 0; y < coverage.rows(); ++y) {
        const int64_t maskY = offsetY + y;
        if (maskY < 0 || maskY >= maskHeight) {
            continue;
        }
        const unsigned char* source = coverage.row(y);
        unsigned char* line = target + maskY * stride;
        for (unsigned x = 0; x < coverage.width(); ++x) {
            const int64_t maskX = offsetX + x;
            if (maskX >= 0 && maskX < maskWidth) {
                line[maskX] = source[x];
            }
        }
    }
}

native::GlyphImage rasterise(LoadedFace& face, uint32_t index, double emPixels, native::TextVariant variant) {
    native::GlyphImage glyph;
    GlyphExtents extents;
    if (!measure(face, index, emPixels, variant, extents)) {
        return glyph; // a glyph FreeType cannot load draws nothing and takes no room
    }
    glyph.advance = extents.advance;
    if (!(extents.width > 0.0 && extents.height > 0.0)) {
        return glyph; // a blank
    }
    // One pixel of margin for the anti-aliased edges.
    glyph.left = pixelFloor(extents.xBearing) - 1;
    glyph.top = pixelFloor(extents.yBearing) - 1;
    glyph.width = pixelCeil(extents.xBearing + extents.width) + 1 - glyph.left;
    glyph.height = pixelCeil(extents.yBearing + extents.height) + 1 - glyph.top;

    FaceScale applied;
    const FT_GlyphSlot slot = loadGlyph(face, index, emPixels, loadFlagsFor(variant), applied);
    if (slot == nullptr ||
        (slot->format != FT_GLYPH_FORMAT_BITMAP &&
         FT_Render_Glyph(slot, isMono(variant) ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)) {
        return glyph;
    }
    const Coverage coverage(face.library->handle(), slot->bitmap);
    if (!coverage.valid()) {
        return glyph;
    }
    glyph.mask = pixman_image_create_bits(PIXMAN_a8, glyph.width, glyph.height, nullptr, 0); // cleared
    if (glyph.mask != nullptr) {
        copyInto(glyph.mask, glyph.left, glyph.top, coverage, slot->bitmap_left, slot->bitmap_top);
        glyph.ink.build(reinterpret_cast<const uint8_t*>(pixman_image_get_data(glyph.mask)),
                        pixman_image_get_stride(glyph.mask), glyph.width, glyph.height);
    }
    return glyph;
}

} // namespace

GlyphSet::~GlyphSet() {
    for (auto& entry : glyphs) {
        if (entry.second.mask != nullptr) {
            pixman_image_unref(entry.second.mask);
        }
    }
}

const native::GlyphImage& GlyphSet::glyphOf(uint32_t codePoint) {
    if (codePoint < byCodePoint.size() && byCodePoint[codePoint] != nullptr) {
        return *byCodePoint[codePoint];
    }
    const native::GlyphImage& found = glyph(face->glyphIndex(codePoint));
    if (codePoint < byCodePoint.size()) {
        byCodePoint[codePoint] = &found; // the table's elements stay where they are
    }
    return found;
}

const native::GlyphImage& GlyphSet::glyph(uint32_t index) {
    auto found = glyphs.find(index);
    if (found != glyphs.end()) {
        return found->second;
    }
    return glyphs.emplace(index, rasterise(*face, index, emPixels, variant)).first->second;
}

std::shared_ptr<GlyphSet> glyphSetFor(const std::shared_ptr<LoadedFace>& face, double emPixels,
                                      native::TextVariant variant) {
    // Sets live as long as a font uses them, and hold their face, so a face's address names one face
    // for as long as a set made for it lives. The table itself goes at unload, after the fonts of the
    // module's own static objects may still hold their sets.
    using Key = std::tuple<const LoadedFace*, double, int>;
    static std::map<Key, std::weak_ptr<GlyphSet>> sets;
    const Key key{face.get(), emPixels, static_cast<int>(variant)};
    auto found = sets.find(key);
    if (found != sets.end()) {
        if (std::shared_ptr<GlyphSet> existing = found->second.lock()) {
            return existing;
        }
    }
    FaceScale applied;
    if (!scaleFace(*face, emPixels, applied)) {
        return nullptr;
    }
    auto set = std::make_shared<GlyphSet>();
    set->face = face;
    set->emPixels = emPixels;
    set->variant = variant;
    set->glyphs.reserve(128);
    for (uint32_t codePoint = 0x20; codePoint < 0x7F; ++codePoint) {
        set->glyphOf(codePoint);
    }
    std::erase_if(sets, [](const auto& entry) { return entry.second.expired(); });
    sets[key] = set;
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
