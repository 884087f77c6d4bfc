#pragma once
// The Linux backend's native objects: what the opaque gfx::native handles point at. Internal to the
// cairo/FreeType layer.
#include "platform/graphics/GlyphInk.h"
#include "platform/graphics/GraphicsTypes.h"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace gfx::cairo {
struct LoadedFace;
struct FaceEntry;
struct GlyphSet;
} // namespace gfx::cairo

namespace gfx::native {

// A picture: ARGB32 (premultiplied) for bitmaps with alpha, RGB24 for opaque ones (24-bit resources
// and their copies), so that drawing onto an opaque bitmap keeps it opaque, as GDI+ does.
struct Image {
    cairo_surface_t* surface = nullptr;
    // The same pixels for pixman, which unscaled pictures are composited with directly.
    pixman_image_t* pixels = nullptr;
};

struct Graphics {
    cairo_t* cr = nullptr;
    // The same pixels for pixman, which text and polygons are composited with directly.
    pixman_image_t* pixels = nullptr;
    // Coverage mask for polygons, lines and outlines: the surface's size (grown if a shape needs more).
    pixman_image_t* coverage = nullptr;
    // A one-pixel repeating mask over `alphaPixel`: the constant alpha of a picture drawn through an
    // alpha-scaling colour matrix, rewritten per draw.
    uint32_t alphaPixel = 0;
    pixman_image_t* alpha = nullptr;
    // Identifies this context for the cached bitmaps made for it; never reused.
    uint64_t serial = 0;
    // The rows drawn on since an opaque copy last covered the whole surface (none when top >= bottom):
    // the next such copy does them last, so that they are in the cache for the drawing that follows.
    int32_t drawnTop = 0;
    int32_t drawnBottom = 0;
    void drewRows(int64_t top, int64_t bottom) noexcept {
        if (top >= bottom) {
            return;
        }
        const auto from = static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX));
        const auto to = static_cast<int32_t>(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX));
        if (drawnTop >= drawnBottom) {
            drawnTop = from;
            drawnBottom = to;
            return;
        }
        drawnTop = std::min(drawnTop, from);
        drawnBottom = std::max(drawnBottom, to);
    }
    // Where the host keeps the surface's pixels between draws, the tiles drawn on since the last
    // opaque copy of a cached bitmap over the whole surface: copying the same bitmap to the same place
    // again restores those tiles only, every other pixel still holding it. Every write to the pixels
    // marks the tiles it may touch (or all of them). Surfaces larger than the map copy in full.
    static constexpr int32_t TILE = 32;
    static constexpr int32_t TILE_WORDS = 2; // 64-bit words of a tile row
    static constexpr int32_t MAX_TILE_COLUMNS = TILE_WORDS * 64;
    static constexpr int32_t MAX_TILE_ROWS = 128;
    uint64_t drawnTiles[MAX_TILE_ROWS][TILE_WORDS] = {};
    bool surfaceKept = false;
    // The last whole-surface copy, valid only while the surface has been kept since: the bitmap's
    // contents (CachedBitmap::contentSerial) and its top left corner.
    bool lastCopyValid = false;
    uint64_t lastCopyContent = 0;
    int32_t lastCopyX = 0;
    int32_t lastCopyY = 0;
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;

    // Marks the tiles that pixels [left, right) x [top, bottom) lie in, cut to the surface.
    void drewBox(int64_t left, int64_t top, int64_t right, int64_t bottom) noexcept {
        left = std::max<int64_t>(left, 0);
        top = std::max<int64_t>(top, 0);
        right = std::min<int64_t>(right, surfaceWidth);
        bottom = std::min<int64_t>(bottom, surfaceHeight);
        if (left >= right || top >= bottom) {
            return;
        }
        drewRows(top, bottom);
        const int64_t firstColumn = left / TILE;
        const int64_t endColumn = std::min<int64_t>((right + TILE - 1) / TILE, MAX_TILE_COLUMNS);
        const int64_t endRow = std::min<int64_t>((bottom + TILE - 1) / TILE, MAX_TILE_ROWS);
        for (int64_t row = top / TILE; row < endRow; ++row) {
            for (int64_t column = firstColumn; column < endColumn; ++column) {
                drawnTiles[row][column / 64] |= uint64_t{1} << (column % 64);
            }
        }
    }
    // Conservative box of a shape in floating-point pixels: grown by `margin` whole pixels for
    // anti-aliasing and rounding, and safe for any finite or infinite value.
    void drewArea(double left, double top, double right, double bottom, double margin) noexcept {
        if (std::isnan(left) || std::isnan(top) || std::isnan(right) || std::isnan(bottom)) {
            drewEverything();
            return;
        }
        const auto toPixel = [](double value) {
            return static_cast<int64_t>(std::clamp(value, -1.0e9, 1.0e9));
        };
        drewBox(toPixel(std::floor(std::min(left, right) - margin)),
                toPixel(std::floor(std::min(top, bottom) - margin)),
                toPixel(std::ceil(std::max(left, right) + margin)),
                toPixel(std::ceil(std::max(top, bottom) + margin)));
    }
    void drewEverything() noexcept { drewBox(0, 0, surfaceWidth, surfaceHeight); }
    // Whether the tiles of this surface fit the map.
    bool tilesFit() const noexcept {
        return surfaceWidth <= MAX_TILE_COLUMNS * TILE && surfaceHeight <= MAX_TILE_ROWS * TILE;
    }
    TextRenderingHint textHint = TextRenderingHint::SystemDefault;
    CompositingMode compositingMode = CompositingMode::SourceOver;
    CompositingQuality compositingQuality = CompositingQuality::Default;
    SmoothingMode smoothingMode = SmoothingMode::Default;
    InterpolationMode interpolationMode = InterpolationMode::Bilinear;
};

struct CachedBitmap {
    cairo_surface_t* surface = nullptr; // ARGB32, the format of the surfaces it is drawn on
    uint64_t graphicsSerial = 0;
    // Identifies the pixels: new at every creation and refresh, never reused.
    uint64_t contentSerial = 0;
    bool opaque = false; // every pixel fully opaque: drawing it is a plain copy
};

struct StringFormat {
    int32_t flags = 0;
    StringAlignment alignment = StringAlignment::Near;
    StringAlignment lineAlignment = StringAlignment::Near;
    StringTrimming trimming = StringTrimming::Character;
};

struct Brush {
    Argb colour = 0;
    // The colour, premultiplied, as a one-pixel repeating pixman source over `pixel`: a colour
    // change rewrites the pixel and allocates nothing.
    uint32_t pixel = 0;
    pixman_image_t* solid = nullptr;
};

struct Pen {
    Argb colour = 0;
    float width = 1.0f;
    // The colour, premultiplied, as a one-pixel repeating pixman source (as for brushes), for the
    // lines and outlines that are drawn as rectangles.
    uint32_t pixel = 0;
    pixman_image_t* solid = nullptr;
};

struct ImageAttributes {
    bool hasMatrix = false;
    ColourMatrix matrix = ColourMatrix::identity();
    // Recoloured copy of the last source drawn through a general matrix; kept so that a redraw of
    // the same size allocates nothing.
    mutable cairo_surface_t* scratch = nullptr;
    mutable pixman_image_t* scratchPixels = nullptr; // the same pixels for pixman
};

struct FontCollection {
    std::vector<std::shared_ptr<cairo::LoadedFace>> faces;
    // One family object per distinct family name, lent out by getFamilyList.
    std::vector<std::unique_ptr<FontFamily>> families;
};

struct FontFamily {
    char16_t name[32] = {};
    std::vector<std::shared_ptr<cairo::FaceEntry>> faces;
};

// One glyph rasterised for one text variant: its coverage and where it sits from the pen position.
struct GlyphImage {
    pixman_image_t* mask = nullptr; // null for glyphs without ink (blanks)
    // The mask's ink laid out for an opaque colour (not listed for a mask too large for it): text in
    // an opaque colour is drawn from it, so that blank pixels cost nothing and no pixel asks which
    // kind it is.
    cairo::GlyphInk ink;
    int32_t left = 0; // mask's top left corner relative to the pen on the baseline
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    double advance = 0.0;
};

// Text rendering variants of a font, chosen by the context's text rendering hint.
enum class TextVariant : int { GreyGridFit = 0, Grey = 1, MonoGridFit = 2, Mono = 3, Count = 4 };

struct Font {
    std::shared_ptr<cairo::LoadedFace> face;
    // Rasterised glyphs per text variant, shared with the fonts of the same face and size; the
    // anti-aliased variants are made with the font, the one-bit ones on first use.
    mutable std::shared_ptr<cairo::GlyphSet> glyphSets[static_cast<int>(TextVariant::Count)];
    FontStyle style = FontStyle::Regular;
    double emPixels = 0.0;
    double ascent = 0.0;            // baseline below the top of a line
    double lineSpacing = 0.0;       // baseline to baseline
    double underlinePosition = 0.0; // below the baseline
    double underlineThickness = 0.0;
    double strikeoutPosition = 0.0; // above the baseline
    double strikeoutThickness = 0.0;
};

} // namespace gfx::native
