// The Linux backend of the drawing layer: contexts, images, cached bitmaps, shapes and the small
// drawing objects on cairo. Text is in CairoText.cpp, faces and fonts in CairoFonts.cpp.
//
// Coordinates follow GDI+'s default pixel offset mode, in which pixel centres lie on whole numbers:
// vector shapes are shifted by half a pixel into cairo's convention, where pixel edges do. Images and
// text are placed by their pixel edges in both, so they are not shifted.
#include "platform/GaugeHostDC.h"
#include "platform/Resources.h"
#include "platform/graphics/Backend.h"
#include "platform/graphics/BmpDecoder.h"
#include "platform/graphics/CairoNative.h"
#include "platform/graphics/CairoTesting.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace gfx::backend {
namespace {

// Added to the coordinates of lines, rectangles, ellipses and polygons, and not to those of
// images. With it a horizontal line of width 1 at y = 10 runs from 10.0 to 11.0 in cairo's terms
// and fills exactly row 10; without it the line would be spread half and half over rows 9 and 10.
constexpr double PIXEL_CENTRE = 0.5;
// What cairo may touch around a shape's or picture's exact bounds: its anti-aliased edge, the half
// pixel shift and rounding, with room to spare.
constexpr double SHAPE_MARGIN = 2.0;

// Set through testing::useReferencePaths and shared by all contexts. While it is on,
// compositeUnscaled declines and leaves the picture to cairo, and opaque boxes go through the
// coverage mask instead of straight into the pixels, so that the results of both ways can be
// compared.
bool referencePaths = false;

// Gives each context its own number. A cached bitmap stores the number of the context it was made
// for, and drawCachedBitmap compares the two; a number, unlike an address, is not handed out again
// after a context is deleted.
std::atomic<uint64_t> nextGraphicsSerial{1};
// Starts at 1 because copyOpaque reads a content number of 0 as pixels without identity, which can
// never count as the picture copied last.
std::atomic<uint64_t> nextContentSerial{1};

// The colour is straight ARGB, and cairo takes straight components too and premultiplies them
// itself, so nothing is multiplied here. 0x80FF0000 becomes red 1.0 with alpha 128/255, about
// 0.502. The pixman paths need the premultiplied form from premultipliedPixel instead.
void setSourceArgb(cairo_t* cr, Argb colour) {
    cairo_set_source_rgba(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                          (colour & 0xFF) / 255.0, ((colour >> 24) & 0xFF) / 255.0);
}

// The drawing functions reject NaN and infinity with this before they compute anything, because
// the coordinates are later converted to integers, and such a conversion has no defined result for
// them.
bool finite(const RectF& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

bool finite(PointF p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The high-quality modes map to cairo's GOOD filter: it filters properly when a picture shrinks by
// more than a little and interpolates bilinearly otherwise. BEST builds a wide convolution kernel
// even for the clock face's 185 -> 184 rows and costs about thirty times more for no visible gain.
cairo_filter_t filterFor(InterpolationMode mode) {
    switch (mode) {
    case InterpolationMode::NearestNeighbor:
        return CAIRO_FILTER_NEAREST;
    case InterpolationMode::HighQualityBilinear:
    case InterpolationMode::HighQuality:
    case InterpolationMode::Bicubic:
    case InterpolationMode::HighQualityBicubic:
        return CAIRO_FILTER_GOOD;
    case InterpolationMode::Default:
    case InterpolationMode::LowQuality:
    case InterpolationMode::Bilinear:
        break;
    }
    // Reached by the three modes that break out of the switch and by a value that matches none of
    // the cases, so the function has an answer for whatever is stored in the context.
    return CAIRO_FILTER_BILINEAR;
}

// Builds a context whose cairo_t and pixman image look at the same pixel memory. Code that writes
// through pixman therefore flushes the cairo surface first and marks it dirty afterwards. The
// caller keeps its own reference to the surface, and the cairo_t takes another. The output pointer
// is written on success only, so callers set it to null beforehand.
Status newGraphics(cairo_surface_t* surface, native::Graphics** graphics) {
    cairo_t* cr = cairo_create(surface);
    // cairo_create returns a context object even when it fails, with the error in its status, so
    // the status is what has to be tested, and the failed object is destroyed like a good one.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return Status::OutOfMemory;
    }
    // Drawing that cairo still holds back must be in memory before pixman is pointed at that
    // memory.
    cairo_surface_flush(surface);
    // The top byte of an RGB24 pixel is undefined. The x8r8g8b8 format makes pixman ignore it and
    // take the pixel as opaque, where a8r8g8b8 would read it as an alpha.
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    pixman_image_t* pixels = pixman_image_create_bits(
        opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface),
        reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
        cairo_image_surface_get_stride(surface));
    // The object is allocated only when the pixman image exists, so the one null test below covers
    // both failures, and the image is released only if it was made.
    auto* created = pixels != nullptr ? new (std::nothrow) native::Graphics() : nullptr;
    if (created == nullptr) {
        if (pixels != nullptr) {
            pixman_image_unref(pixels);
        }
        cairo_destroy(cr);
        return Status::OutOfMemory;
    }
    created->cr = cr;
    created->pixels = pixels;
    // The coverage mask of shapes, as large as the surface from the start, so that no shape drawn in
    // a frame has to grow it.
    created->coverage = pixman_image_create_bits(PIXMAN_a8, cairo_image_surface_get_width(surface),
                                                 cairo_image_surface_get_height(surface), nullptr, 0);
    // A 1 x 1 picture over the context's own alphaPixel (4 bytes a row), repeated so that it acts
    // as an even mask of whatever size a draw needs. compositeUnscaled sets the strength by
    // writing alphaPixel. If this image or the coverage mask cannot be made, creation still
    // succeeds: clearedCoverage tries again, and compositeUnscaled declines without the alpha
    // image.
    created->alpha = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &created->alphaPixel, 4);
    if (created->alpha != nullptr) {
        pixman_image_set_repeat(created->alpha, PIXMAN_REPEAT_NORMAL);
    }
    created->serial = nextGraphicsSerial.fetch_add(1);
    created->surfaceWidth = cairo_image_surface_get_width(surface);
    created->surfaceHeight = cairo_image_surface_get_height(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE); // GDI+'s default smoothing draws aliased shapes
    *graphics = created;
    return Status::Ok;
}

// A picture over an image surface, with the pixman view of its pixels; null when either cannot be
// made (the surface is then released).
native::Image* newImage(cairo_surface_t* surface) {
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    pixman_image_t* pixels = pixman_image_create_bits(
        opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface),
        reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
        cairo_image_surface_get_stride(surface));
    auto* image = pixels != nullptr ? new (std::nothrow) native::Image{surface, pixels} : nullptr;
    if (image == nullptr) {
        if (pixels != nullptr) {
            pixman_image_unref(pixels);
        }
        // The caller handed its reference over with the call, so it ends here on failure.
        // createBitmap, cloneImage and createBitmapFromResource rely on that and return without
        // destroying the surface themselves.
        cairo_surface_destroy(surface);
    }
    return image;
}

// Paints a source surface (already set) into a rectangle of the surface.
void fillRectangleWithSource(cairo_t* cr, double x, double y, double width, double height) {
    // cairo_rectangle adds to the current path, so a path left over from earlier would be filled
    // along with the rectangle.
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
}

// The comparison is exact. A matrix that differs from the identity only by a rounding error counts
// as a real one and costs a blend or a recolouring, but it still draws correctly.
bool isIdentity(const ColourMatrix& matrix) {
    const ColourMatrix identity = ColourMatrix::identity();
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            if (matrix.m[row][column] != identity.m[row][column]) {
                return false;
            }
        }
    }
    return true;
}

// True when the matrix only scales alpha (a factor in m[3][3]).
bool scalesAlphaOnly(const ColourMatrix& matrix) {
    // With the alpha factor of the copy set to 1, whatever still differs from the identity is
    // something other than alpha scaling. The identity itself passes as well, with a factor of 1.
    ColourMatrix probe = matrix;
    probe.m[3][3] = 1.0f;
    return isIdentity(probe);
}

// Clamps first, so results of a matrix outside 0 to 1 saturate instead of wrapping round in the
// byte. Halves round away from zero: 0.5 gives 127.5 and so 128.
uint8_t toByte(float value) {
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::lround(clamped * 255.0f));
}

// The pixman view points into the scratch surface's memory, so it goes first. Both pointers are
// set to null, which makes a second call harmless and tells recoloured to build a new pair. The
// attributes are const for callers, as the scratch is only a cache and not part of their settings.
void releaseScratch(const native::ImageAttributes& attributes) {
    if (attributes.scratchPixels != nullptr) {
        pixman_image_unref(attributes.scratchPixels);
        attributes.scratchPixels = nullptr;
    }
    if (attributes.scratch != nullptr) {
        cairo_surface_destroy(attributes.scratch);
        attributes.scratch = nullptr;
    }
}

// The source recoloured through a general matrix, into the attributes' scratch surface.
cairo_surface_t* recoloured(const native::ImageAttributes& attributes, cairo_surface_t* source) {
    const int width = cairo_image_surface_get_width(source);
    const int height = cairo_image_surface_get_height(source);
    // A reference to the pointer in the attributes, so that the new surface is stored there and
    // the reset in releaseScratch is seen here. The returned surface stays the attributes'
    // property: the caller must not destroy it, and the next recolouring with the same attributes
    // may overwrite it.
    cairo_surface_t*& scratch = attributes.scratch;
    // Only the size decides whether the scratch is reused, since its pixels are computed again at
    // each call. Drawing pictures of one size allocates once; alternating between two sizes
    // allocates each time.
    if (scratch == nullptr || cairo_image_surface_get_width(scratch) != width ||
        cairo_image_surface_get_height(scratch) != height) {
        releaseScratch(attributes);
        scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(scratch) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(scratch);
            scratch = nullptr;
            return nullptr;
        }
        // This may come back null without failing the recolouring: compositeUnscaled then declines
        // the picture, and cairo draws it from the surface.
        attributes.scratchPixels =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height,
                                     reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(scratch)),
                                     cairo_image_surface_get_stride(scratch));
    }
    cairo_surface_flush(source);
    cairo_surface_flush(scratch);
    const bool opaque = cairo_image_surface_get_format(source) == CAIRO_FORMAT_RGB24;
    const auto& m = attributes.matrix.m;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(source) +
                                                           static_cast<std::ptrdiff_t>(y) *
                                                               cairo_image_surface_get_stride(source));
        auto* out = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(scratch) +
                                                static_cast<std::ptrdiff_t>(y) *
                                                    cairo_image_surface_get_stride(scratch));
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = in[x];
            // An RGB24 pixel has no defined alpha byte, so 255 stands in for it.
            const uint32_t alpha = opaque ? 255u : pixel >> 24;
            // The vector is red, green, blue, alpha and a constant 1, which lets the matrix's last
            // row add fixed offsets. Under alpha 0 the colours stay 0, because there is no
            // straight colour to recover and the division below would be by zero.
            float v[5] = {0.0f, 0.0f, 0.0f, alpha / 255.0f, 1.0f};
            if (alpha != 0) {
                for (int c = 0; c < 3; ++c) {
                    // Shifts of 16, 8 and 0 pick red, green and blue. The matrix works on straight
                    // colours while cairo stores premultiplied ones, so the alpha is divided out:
                    // red 64 under alpha 128 becomes 0.5. The minimum holds a channel that is
                    // larger than its alpha at 1.
                    const uint32_t premultipliedValue = (pixel >> (16 - 8 * c)) & 0xFF;
                    v[c] = std::min(1.0f, static_cast<float>(premultipliedValue) / static_cast<float>(alpha));
                }
            }
            float result[4];
            for (int j = 0; j < 4; ++j) {
                // The pixel is a row vector multiplied from the left, so m[i][j] says how much
                // input i adds to output j. The fifth column yields no channel and is not read.
                result[j] =
                    v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + v[3] * m[3][j] + v[4] * m[4][j];
            }
            const uint32_t a = toByte(result[3]);
            // Multiplies the new alpha back in, since the scratch is premultiplied too. A straight
            // red of 0.5 at alpha 0.5 gives bytes 128 and 128, and (128 x 128 + 127) / 255 stores
            // 64.
            auto channel = [a](float value) {
                return (static_cast<uint32_t>(toByte(value)) * a + 127) / 255;
            };
            out[x] = (a << 24) | (channel(result[0]) << 16) | (channel(result[1]) << 8) | channel(result[2]);
        }
    }
    // The pixels were written behind cairo's back; this makes it drop whatever it had cached of
    // the surface.
    cairo_surface_mark_dirty(scratch);
    return scratch;
}

// Draws through a cairo pattern: the general way, for scaled pictures and for those
// compositeUnscaled declines. The destination's sides must not be zero, as the pattern matrix
// divides by them; drawImageRectRect has checked that. A negative side mirrors the picture.
Status drawScaled(native::Graphics* graphics, cairo_surface_t* source, const RectF& destination,
                  const RectF& region, double alpha) {
    cairo_t* cr = graphics->cr;
    graphics->drewArea(destination.x, destination.y, double{destination.x} + destination.width,
                       double{destination.y} + destination.height, SHAPE_MARGIN);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
    cairo_matrix_t matrix;
    // A pattern matrix leads from the surface to the picture, the reverse of a drawing transform,
    // and the step added last is applied first. With a 200 x 100 region at (0, 0) drawn into 100 x
    // 50 at (10, 20), the point (60, 45) becomes (50, 25) and then (100, 50): centre to centre.
    cairo_matrix_init_translate(&matrix, region.x, region.y);
    cairo_matrix_scale(&matrix, region.width / destination.width, region.height / destination.height);
    cairo_matrix_translate(&matrix, -destination.x, -destination.y);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_filter(pattern, filterFor(graphics->interpolationMode));
    // Edge pixels repeat outward, so a scaled picture keeps solid borders.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_new_path(cr);
    cairo_rectangle(cr, destination.x, destination.y, destination.width, destination.height);
    if (alpha >= 1.0) {
        cairo_fill(cr);
    } else {
        // cairo can fill only at full strength, while painting takes an alpha, so the rectangle
        // becomes a clip for one paint. The reset removes the whole clip of the context, not just
        // this one, so code that sets a clip of its own could not keep it across this call.
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
        cairo_reset_clip(cr);
    }
    // The context holds its own reference to the pattern as its source, so only the one taken at
    // creation is given back.
    cairo_pattern_destroy(pattern);
    return Status::Ok;
}

// cairo's constant alpha as the 8-bit mask it composites with: the alpha taken to 16 bits, rounded
// with cairo's own arithmetic (the alpha is in (0, 1)), then its high byte.
uint32_t alphaMaskByte(double alpha) {
    // An alpha of 0.5 gives 32768 and so the byte 128. The ends collapse: 0.999 gives 65469 and
    // the byte 255, and 0.003 gives 197 and the byte 0. compositeUnscaled treats those two results
    // as no mask and as nothing to draw.
    const auto alpha16 = static_cast<uint32_t>(alpha * 65535.0 + 0.5); // NOLINT(bugprone-incorrect-roundings)
    return alpha16 >> 8;
}

// The limit keeps the later conversion to int32_t in range and stays below 2^24, up to which a
// float holds each whole number exactly. NaN fails the first test, and infinity passes it but
// fails the second.
bool wholeNumber(float value) { return value == std::floor(value) && std::fabs(value) < 1.0e7f; }

// A picture drawn unscaled at whole pixels from inside its own bounds, over the surface (or copied,
// when fully opaque is asked in copy mode), composited by pixman as cairo would composite it, without
// the pattern and path cairo makes at every call. False when the draw is not of that kind.
bool compositeUnscaled(native::Graphics& graphics, const native::Image& image, const RectF& destination,
                       const RectF& source, double alpha) {
    // Equal sizes and whole coordinates mean that each picture pixel lands on exactly one surface
    // pixel, so no filter comes into play and the interpolation mode does not matter. The null
    // tests let cairo take over where a pixman image could not be made.
    if (referencePaths || image.surface == nullptr || image.pixels == nullptr || graphics.alpha == nullptr ||
        destination.width != source.width || destination.height != source.height ||
        !wholeNumber(destination.x) || !wholeNumber(destination.y) || !wholeNumber(source.x) ||
        !wholeNumber(source.y) || !wholeNumber(source.width) || !wholeNumber(source.height)) {
        return false;
    }
    const bool copy = graphics.compositingMode == CompositingMode::SourceCopy;
    // Copy mode replaces the pixels below, and only at full strength is that a plain copy. With a
    // partial alpha the draw is left to cairo.
    if (copy && alpha < 1.0) {
        return false;
    }
    const int32_t imageWidth = pixman_image_get_width(image.pixels);
    const int32_t imageHeight = pixman_image_get_height(image.pixels);
    if (source.x < 0.0f || source.y < 0.0f || source.x + source.width > static_cast<float>(imageWidth) ||
        source.y + source.height > static_cast<float>(imageHeight)) {
        return false; // cairo pads the picture's edges outward there
    }
    const auto left = static_cast<int32_t>(destination.x);
    const auto top = static_cast<int32_t>(destination.y);
    const auto width = static_cast<int32_t>(destination.width);
    const auto height = static_cast<int32_t>(destination.height);
    const auto fromX = static_cast<int32_t>(source.x);
    const auto fromY = static_cast<int32_t>(source.y);
    // Beyond pixman's 16-bit coordinates of a composite: cairo draws it.
    constexpr int32_t LIMIT = 30000;
    // The width and height need no absolute value: they equal the source's sides, which
    // drawImageRectRect has found to be positive. The position can be negative when the picture
    // hangs over the left or top edge.
    if (std::abs(left) > LIMIT || std::abs(top) > LIMIT || width > LIMIT || height > LIMIT) {
        return false;
    }
    pixman_image_t* mask = nullptr;
    const uint32_t maskByte = alphaMaskByte(alpha);
    // An alpha just under 1 whose mask byte is already 255 is composited without a mask, like an
    // opaque draw.
    if (alpha < 1.0 && maskByte < 0xFF) {
        if (maskByte == 0) {
            return true; // nothing shows
        }
        // The mask image reads this field directly, so changing the strength means writing one
        // pixel and allocates nothing. Only the top byte matters to a mask.
        graphics.alphaPixel = maskByte << 24;
        mask = graphics.alpha;
    }
    // Both surfaces are flushed because pixman reads the one and reads and writes the other
    // directly in memory. The target is marked dirty after the composite for the same reason.
    cairo_surface_flush(image.surface);
    cairo_surface_t* target = cairo_get_target(graphics.cr);
    cairo_surface_flush(target);
    pixman_image_composite32(copy ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, image.pixels, mask, graphics.pixels,
                             fromX, fromY, 0, 0, left, top, width, height);
    // Marks the box as drawn on, so that the next copy of an unchanged background puts those
    // pixels back. A draw that skipped this would leave its traces on the surface. The sums are
    // made in 64 bits so that they cannot overflow.
    graphics.drewBox(left, top, int64_t{left} + width, int64_t{top} + height);
    cairo_surface_mark_dirty(target);
    return true;
}

// Reads the top byte as alpha, so the surface must be ARGB32; the cached copies passed in are
// created in that format. Stops at the first pixel that is not opaque, so only opaque pictures
// cost a full pass.
bool everyPixelOpaque(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                            static_cast<std::ptrdiff_t>(y) *
                                                                cairo_image_surface_get_stride(surface));
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) != 0xFF) {
                return false;
            }
        }
    }
    return true;
}

// A copy over the whole surface, by `copyRows(first, end)`. The surface is larger than a core's own
// cache, which keeps what was copied last: the rows drawn on since the last such copy (where the
// drawing after this one is likely to go again) are copied after the others, from the bottom up in
// blocks, so that the first of them stay in the cache too.
template <typename CopyRows> void copyWholeSurface(native::Graphics& graphics, const CopyRows& copyRows) {
    const int64_t height = pixman_image_get_height(graphics.pixels);
    // The recorded range may reach beyond the surface, so it is cut to it. The bottom is clamped
    // to no less than the top, which keeps the three parts in order and free of overlap even when
    // nothing was drawn.
    const int64_t drawnTop = std::clamp<int64_t>(graphics.drawnTop, 0, height);
    const int64_t drawnBottom = std::clamp<int64_t>(graphics.drawnBottom, drawnTop, height);
    graphics.drawnTop = 0;
    graphics.drawnBottom = 0;
    // Both calls may get an empty range, for instance when the drawn rows start at 0, so copyRows
    // has to accept one.
    copyRows(0, drawnTop);
    copyRows(drawnBottom, height);
    constexpr int64_t BLOCK_ROWS = 32;
    // With rows 100 to 170 drawn on, the blocks copied are 138 to 170, 106 to 138 and the short
    // rest 100 to 106. The topmost drawn rows are thus the last ones touched.
    for (int64_t end = drawnBottom; end > drawnTop; end -= BLOCK_ROWS) {
        copyRows(std::max(drawnTop, end - BLOCK_ROWS), end);
    }
}

// Copies, for each run of drawn tiles in a row of tiles, the picture's pixels under them: the rest of
// the surface still holds the picture. The picture covers the surface (x, y <= 0).
void copyDrawnTiles(native::Graphics& graphics, const unsigned char* from, std::ptrdiff_t fromStride,
                    int64_t x, int64_t y) {
    constexpr int32_t TILE = native::Graphics::TILE;
    auto* to = reinterpret_cast<unsigned char*>(pixman_image_get_data(graphics.pixels));
    const std::ptrdiff_t toStride = pixman_image_get_stride(graphics.pixels);
    const int64_t width = graphics.surfaceWidth;
    const int64_t height = graphics.surfaceHeight;
    // Rounded up, so that a partial tile at the right or bottom edge counts as a tile.
    const int64_t tileRows = (height + TILE - 1) / TILE;
    const int64_t tileColumns = (width + TILE - 1) / TILE;
    // One bit for each tile, 64 to a word: column 70 is bit 6 of word 1. The array has a fixed
    // size, so the caller must have asked tilesFit before coming here.
    const auto drawn = [&](int64_t row, int64_t column) {
        return ((graphics.drawnTiles[row][column / 64] >> (column % 64)) & 1u) != 0;
    };
    for (int64_t row = 0; row < tileRows; ++row) {
        const int64_t firstLine = row * TILE;
        const int64_t endLine = std::min(height, firstLine + TILE);
        for (int64_t column = 0; column < tileColumns;) {
            if (!drawn(row, column)) {
                ++column;
                continue;
            }
            const int64_t first = column;
            // Neighbouring drawn tiles are joined, so that each line of the run is one memcpy
            // instead of one for each tile.
            while (column < tileColumns && drawn(row, column)) {
                ++column;
            }
            const int64_t left = first * TILE;
            // The last tile may stick out past the surface and is cut to its width, as the lines
            // are cut to its height above.
            const int64_t right = std::min(width, column * TILE);
            const auto bytes = static_cast<std::size_t>(right - left) * 4;
            for (int64_t line = firstLine; line < endLine; ++line) {
                // Subtracting the picture's corner turns a surface position into a picture
                // position. With x = -5, surface column 0 comes from picture column 5. As x and y
                // are not positive here, the offsets cannot fall before the picture's first pixel.
                std::memcpy(to + line * toStride + left * 4, from + (line - y) * fromStride + (left - x) * 4,
                            bytes);
            }
        }
    }
}

// Copies the rows of an opaque ARGB32 picture (its pixels identified by `content`; 0 when they have
// no identity) into the surface with its top left corner at (x, y), cut to the surface.
void copyOpaque(native::Graphics& graphics, cairo_surface_t* picture, uint64_t content, int32_t x,
                int32_t y) {
    const int64_t surfaceWidth = pixman_image_get_width(graphics.pixels);
    const int64_t surfaceHeight = pixman_image_get_height(graphics.pixels);
    // The picture is cut to the surface in 64-bit numbers, so a position near the end of the
    // int32_t range plus the picture's size does not overflow.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right =
        std::min<int64_t>(int64_t{x} + cairo_image_surface_get_width(picture), surfaceWidth);
    const int64_t bottom =
        std::min<int64_t>(int64_t{y} + cairo_image_surface_get_height(picture), surfaceHeight);
    // A picture wholly outside the surface changes no pixel, so the record of the last copy stays
    // as it is.
    if (left >= right || top >= bottom) {
        return;
    }
    cairo_surface_t* target = cairo_get_target(graphics.cr);
    cairo_surface_flush(target);
    auto* to = reinterpret_cast<unsigned char*>(pixman_image_get_data(graphics.pixels));
    const std::ptrdiff_t toStride = pixman_image_get_stride(graphics.pixels);
    const unsigned char* from = cairo_image_surface_get_data(picture);
    const std::ptrdiff_t fromStride = cairo_image_surface_get_stride(picture);
    const bool whole = left == 0 && top == 0 && right == surfaceWidth && bottom == surfaceHeight;
    // True when the surface can differ from this picture only in the tiles drawn on since: the
    // same content at the same place was the last whole copy, and the owner has declared that the
    // pixels are kept between draws. It has to be worked out before the record is overwritten
    // below.
    const bool sameAsLast = whole && content != 0 && graphics.surfaceKept && graphics.lastCopyValid &&
                            graphics.lastCopyContent == content && graphics.lastCopyX == x &&
                            graphics.lastCopyY == y && graphics.tilesFit();
    // Only a copy over the whole surface is remembered. A partial one counts as drawing on top of
    // the last whole copy and is marked through drewBox further down. Content without a number, or
    // a surface that is not kept, makes the record invalid.
    if (whole) {
        graphics.lastCopyValid = graphics.surfaceKept && content != 0;
        graphics.lastCopyContent = content;
        graphics.lastCopyX = x;
        graphics.lastCopyY = y;
    }
    if (sameAsLast) {
        copyDrawnTiles(graphics, from, fromStride, x, y);
        // Cleared only after copyDrawnTiles has read them. From here on the surface equals the
        // picture again, and drawing starts a new set of marks.
        std::memset(graphics.drawnTiles, 0, sizeof graphics.drawnTiles);
        graphics.drawnTop = 0;
        graphics.drawnBottom = 0;
        cairo_surface_mark_dirty(target);
        return;
    }
    const auto rowBytes = static_cast<std::size_t>(right - left) * 4;
    // Equal strides that are exactly as long as the copied part mean that there is no padding
    // between rows and that the full width is copied, so several rows can go in one memcpy. The
    // test of left against x excludes a picture cut at its left side, whose rows start further in.
    if (static_cast<std::size_t>(toStride) == rowBytes && toStride == fromStride && left == x) {
        // Whole rows of the same length on both sides: the rows are blocks.
        const auto copyRows = [&](int64_t first, int64_t end) {
            // copyWholeSurface also passes empty ranges, and for those there is nothing to copy.
            if (first < end) {
                std::memcpy(to + first * toStride, from + (first - y) * fromStride,
                            rowBytes * static_cast<std::size_t>(end - first));
            }
        };
        if (whole) {
            copyWholeSurface(graphics, copyRows);
        } else {
            copyRows(top, bottom);
        }
    } else {
        for (int64_t row = top; row < bottom; ++row) {
            std::memcpy(to + row * toStride + left * 4, from + (row - y) * fromStride + (left - x) * 4,
                        rowBytes);
        }
    }
    if (whole) {
        // Every pixel is the picture's now: nothing is drawn over it.
        std::memset(graphics.drawnTiles, 0, sizeof graphics.drawnTiles);
        // copyWholeSurface has reset these already, but a whole copy made row by row in the branch
        // above has not passed through it.
        graphics.drawnTop = 0;
        graphics.drawnBottom = 0;
    } else {
        graphics.drewBox(left, top, right, bottom);
    }
    cairo_surface_mark_dirty(target);
}

// The coverage mask of the context, at least `width` x `height`, that many pixels cleared; null when
// it cannot be made. It grows to the largest shape drawn and is then reused without allocating.
pixman_image_t* clearedCoverage(native::Graphics& graphics, int32_t width, int32_t height) {
    // A reference to the context's own pointer, so that a larger mask replaces the old one for
    // later shapes too. If the allocation fails the context keeps null, and the next shape tries
    // again.
    pixman_image_t*& mask = graphics.coverage;
    if (mask == nullptr || pixman_image_get_width(mask) < width || pixman_image_get_height(mask) < height) {
        // Each side only grows. A shape of 300 x 20 followed by one of 20 x 300 ends with a mask
        // of 300 x 300, and neither needs an allocation again.
        const int32_t maskWidth = std::max(width, mask != nullptr ? pixman_image_get_width(mask) : 0);
        const int32_t maskHeight = std::max(height, mask != nullptr ? pixman_image_get_height(mask) : 0);
        if (mask != nullptr) {
            pixman_image_unref(mask);
        }
        mask = pixman_image_create_bits(PIXMAN_a8, maskWidth, maskHeight, nullptr, 0);
        if (mask == nullptr) {
            return nullptr;
        }
    }
    const int stride = pixman_image_get_stride(mask);
    auto* coverage = reinterpret_cast<unsigned char*>(pixman_image_get_data(mask));
    // Only the part about to be used is cleared. What lies beyond it may still hold earlier
    // shapes, so the mask must be composited with the same width and height that were asked for
    // here.
    for (int32_t y = 0; y < height; ++y) {
        std::memset(coverage + static_cast<std::ptrdiff_t>(y) * stride, 0, static_cast<std::size_t>(width));
    }
    return mask;
}

// Composites `solid` through the first width x height pixels of the coverage mask at (left, top).
void compositeCoverage(native::Graphics& graphics, pixman_image_t* solid, int32_t left, int32_t top,
                       int32_t width, int32_t height) {
    graphics.drewBox(left, top, int64_t{left} + width, int64_t{top} + height);
    cairo_surface_t* target = cairo_get_target(graphics.cr);
    cairo_surface_flush(target);
    const pixman_op_t op =
        graphics.compositingMode == CompositingMode::SourceCopy ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
    // The solid picture and the mask are both read from (0, 0), so the shape must have been
    // rasterised relative to (left, top). The solid is a single repeated pixel and covers whatever
    // size is asked.
    pixman_image_composite32(op, solid, graphics.coverage, graphics.pixels, 0, 0, 0, 0, left, top, width,
                             height);
    cairo_surface_mark_dirty(target);
}

// The four channels of a pixel times a coverage, each rounded as cairo's span filler rounds it (two
// channels at a time; no channel carries into the next).
uint32_t scaleChannels(uint32_t pixel, uint32_t coverage) {
    // Red and blue sit 16 bits apart, and a product is at most 255 x 255 + 127 = 65152, so it
    // stays in its own half. Adding the high byte and shifting divides by 255: 200 at coverage 128
    // gives 25727, then 25827, then 100.
    uint32_t redBlue = (pixel & 0x00FF00FFu) * coverage + 0x007F007Fu;
    redBlue = ((redBlue + ((redBlue >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    // Alpha and green are moved down for the multiplication. Their result is left in the high byte
    // of each half, which is where these channels belong, so no shift back is needed.
    uint32_t alphaGreen = ((pixel >> 8) & 0x00FF00FFu) * coverage + 0x007F007Fu;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return redBlue | alphaGreen;
}

// An opaque colour over a pixel at a coverage, as cairo blends an opaque colour's spans: each channel
// colour x coverage + pixel x (255 - coverage), each product rounded (the sum never passes 255).
uint32_t blendOpaque(uint32_t colour, uint32_t pixel, uint32_t coverage) {
    // The two ends are the most direct cases and need no arithmetic. Between them, a colour
    // channel of 255 over 0 at coverage 128 gives 128. The colour must have alpha 255, since its
    // own alpha is not used to weigh the pixel below.
    if (coverage == 0) {
        return pixel;
    }
    if (coverage == 255) {
        return colour;
    }
    return scaleChannels(colour, coverage) + scaleChannels(pixel, 255 - coverage);
}

// An opaque colour through the first width x height pixels of the coverage mask, into the surface at
// (left, top). The boxes' reference path: the direct fill must leave the same pixels.
void blendThroughCoverage(native::Graphics& graphics, uint32_t colour, int64_t left, int64_t top,
                          int32_t width, int32_t height) {
    graphics.drewBox(left, top, left + width, top + height);
    cairo_surface_t* target = cairo_get_target(graphics.cr);
    cairo_surface_flush(target);
    const int maskStride = pixman_image_get_stride(graphics.coverage);
    const auto* mask = reinterpret_cast<const unsigned char*>(pixman_image_get_data(graphics.coverage));
    auto* pixels = reinterpret_cast<unsigned char*>(pixman_image_get_data(graphics.pixels));
    const std::ptrdiff_t stride = pixman_image_get_stride(graphics.pixels);
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char* coverage = mask + static_cast<std::ptrdiff_t>(y) * maskStride;
        // Moved on by left, so that x counts from the shape's left side in both the mask and the
        // surface. Nothing is cut here: the caller must pass an area inside the surface, as
        // fillFixedBoxes does after clipping.
        auto* row = reinterpret_cast<uint32_t*>(pixels + (top + y) * stride) + left;
        for (int32_t x = 0; x < width; ++x) {
            row[x] = blendOpaque(colour, row[x], coverage[x]);
        }
    }
    cairo_surface_mark_dirty(target);
}

// Rectangles in cairo's device coordinates as 24.8 fixed-point numbers, rounded as cairo rounds them.
struct FixedBox {
    // The left and top edges belong to the box and the right and bottom ones do not, so boxes that
    // share an edge do not overlap. A box with x1 >= x2 or y1 >= y2 is empty, and fillFixedBoxes
    // drops it.
    int64_t x1;
    int64_t y1;
    int64_t x2;
    int64_t y2;
};

// One pixel in fixed point, so pixel n spans n x 256 to (n + 1) x 256.
constexpr int64_t FIXED_ONE = 256;

// Rounds to the nearest step, and halves to the even one in the default rounding mode. 10.5 gives
// 2688, and 0.3 gives 76.8 and so 77.
int64_t toFixed(double value) { return static_cast<int64_t>(std::nearbyint(value * FIXED_ONE)); }

// The length of [from, to) (fixed point) inside pixel `pixel`.
int64_t covered(int64_t from, int64_t to, int64_t pixel) {
    // The range 2688 to 2944, one pixel long from 10.5, lies 128 in pixel 10 and 128 in pixel 11.
    // For pixel 12 the difference is negative, and the maximum turns it into 0.
    return std::max<int64_t>(0, std::min(to, (pixel + 1) * FIXED_ONE) - std::max(from, pixel * FIXED_ONE));
}

// An opaque colour through the boxes (inside the surface, not overlapping) straight into the pixels,
// rows `top` to `bottom`: pixels that one box covers whole take the colour, those on a box's edges get
// the share of their area that all boxes together cover, blended once each.
void fillOpaqueBoxes(native::Graphics& graphics, uint32_t colour, const FixedBox* boxes, int count,
                     int64_t top, int64_t bottom) {
    int64_t left = INT64_MAX;
    int64_t right = INT64_MIN;
    for (int i = 0; i < count; ++i) {
        // Integer division rounds down only for numbers that are not negative, which holds because
        // the boxes are already clipped to the surface. The right side rounds up, so a partly
        // covered last column is included.
        left = std::min(left, boxes[i].x1 / FIXED_ONE);
        right = std::max(right, (boxes[i].x2 + FIXED_ONE - 1) / FIXED_ONE);
    }
    graphics.drewBox(left, top, right, bottom);
    cairo_surface_t* target = cairo_get_target(graphics.cr);
    cairo_surface_flush(target);
    auto* pixels = reinterpret_cast<unsigned char*>(pixman_image_get_data(graphics.pixels));
    const std::ptrdiff_t stride = pixman_image_get_stride(graphics.pixels);
    // Room for four boxes, the most that fillFixedBoxes lets through: the sides of a rectangle's
    // outline.
    int64_t firstColumn[4];
    int64_t endColumn[4];
    for (int i = 0; i < count; ++i) {
        firstColumn[i] = boxes[i].x1 / FIXED_ONE;
        endColumn[i] = (boxes[i].x2 + FIXED_ONE - 1) / FIXED_ONE;
    }
    for (int64_t py = top; py < bottom; ++py) {
        int64_t coveredY[4];
        for (int i = 0; i < count; ++i) {
            // The part of this pixel row that each box covers, 0 to 256. It depends on the row
            // alone, so it is computed once and used for all columns.
            coveredY[i] = covered(boxes[i].y1, boxes[i].y2, py);
        }
        auto* row = reinterpret_cast<uint32_t*>(pixels + py * stride);
        for (int i = 0; i < count; ++i) {
            if (coveredY[i] == 0) {
                continue;
            }
            // An edge pixel is blended by the first box on this row whose columns hold it.
            const auto edgePixel = [&](int64_t px) {
                // Two boxes can share a pixel, as at the joins of an outline with fractional
                // edges. The first of them blends the area of all boxes in one go; blending again
                // for the second would weaken the background twice.
                for (int j = 0; j < i; ++j) {
                    if (coveredY[j] > 0 && px >= firstColumn[j] && px < endColumn[j]) {
                        return;
                    }
                }
                int64_t area = 0;
                for (int j = 0; j < count; ++j) {
                    // Height times width of the part inside the pixel, 65536 for a full one.
                    // Divided by 256 that gives 256, which is capped at 255, the largest coverage;
                    // a half covered pixel gives 128.
                    area += coveredY[j] * covered(boxes[j].x1, boxes[j].x2, px);
                }
                row[px] = blendOpaque(colour, row[px],
                                      static_cast<uint32_t>(std::min<int64_t>(area / FIXED_ONE, 255)));
            };
            // The first whole column rounds up and the last one down. A box from 2688 to 3328
            // starts in column 10, has whole columns 11 and 12, and ends at 13, so only column 10
            // is an edge. For a box narrower than a pixel there may be no whole column at all.
            const int64_t wholeFrom = (boxes[i].x1 + FIXED_ONE - 1) / FIXED_ONE;
            const int64_t wholeTo = boxes[i].x2 / FIXED_ONE;
            // The box's whole columns on this row: alone there, they all get the box's share of the
            // row (a box covering the whole row reaches no other box's pixels).
            bool alone = true;
            // Needed only on rows the box covers in part, as another box may then add to the same
            // pixels. The loop does not run when the box fills the row's full height.
            for (int j = 0; j < count && coveredY[i] < FIXED_ONE; ++j) {
                alone = alone && (j == i || coveredY[j] == 0 || endColumn[j] <= firstColumn[i] ||
                                  firstColumn[j] >= endColumn[i]);
            }
            if (alone && wholeFrom < wholeTo) {
                for (int64_t px = firstColumn[i]; px < wholeFrom; ++px) {
                    edgePixel(px);
                }
                // This is what edgePixel would compute for a column covered in full width, so both
                // ways leave the same pixel. Heights of 255 and 256 both count as full coverage.
                const auto share = static_cast<uint32_t>(std::min<int64_t>(coveredY[i], 255));
                if (share == 255) {
                    std::fill(row + wholeFrom, row + wholeTo, colour);
                } else {
                    // The colour's part is the same along the whole run, so it is worked out once
                    // and only the background is scaled for each pixel.
                    const uint32_t colourPart = scaleChannels(colour, share);
                    for (int64_t px = wholeFrom; px < wholeTo; ++px) {
                        row[px] = colourPart + scaleChannels(row[px], 255 - share);
                    }
                }
                for (int64_t px = wholeTo; px < endColumn[i]; ++px) {
                    edgePixel(px);
                }
            } else {
                // Where another box shares these columns, or none of them is whole, each pixel is
                // worked out by its area.
                for (int64_t px = firstColumn[i]; px < endColumn[i]; ++px) {
                    edgePixel(px);
                }
            }
        }
    }
    cairo_surface_mark_dirty(target);
}

// Fills axis-aligned boxes (that do not overlap) as cairo's anti-aliased rasteriser covers them: each
// pixel gets the share of its area that the boxes cover, in 1/256 steps along each axis. cairo's own
// fill and stroke allocate at first use of a colour and per path; this allocates nothing once the
// coverage mask is large enough. False when the context does not draw smoothly (then cairo draws).
bool fillFixedBoxes(native::Graphics& graphics, const native::Pen& pen, const FixedBox* boxes, int count) {
    const bool smooth = graphics.smoothingMode == SmoothingMode::AntiAlias ||
                        graphics.smoothingMode == SmoothingMode::HighQuality;
    if (!smooth || pen.solid == nullptr) {
        return false;
    }
    const int64_t surfaceRight = int64_t{pixman_image_get_width(graphics.pixels)} * FIXED_ONE;
    const int64_t surfaceBottom = int64_t{pixman_image_get_height(graphics.pixels)} * FIXED_ONE;
    FixedBox clipped[4];
    int kept = 0;
    int64_t left = INT64_MAX;
    int64_t top = INT64_MAX;
    int64_t right = INT64_MIN;
    int64_t bottom = INT64_MIN;
    // The limit on kept protects the four-element array. Boxes outside the surface do not use up a
    // place.
    for (int i = 0; i < count && kept < 4; ++i) {
        const FixedBox box{std::max<int64_t>(boxes[i].x1, 0), std::max<int64_t>(boxes[i].y1, 0),
                           std::min(boxes[i].x2, surfaceRight), std::min(boxes[i].y2, surfaceBottom)};
        // Also drops boxes that were empty from the start. A line whose two ends are the same
        // point becomes such a box, so it draws nothing and still counts as done.
        if (box.x1 >= box.x2 || box.y1 >= box.y2) {
            continue;
        }
        clipped[kept++] = box;
        left = std::min(left, box.x1 / FIXED_ONE);
        top = std::min(top, box.y1 / FIXED_ONE);
        right = std::max(right, (box.x2 + FIXED_ONE - 1) / FIXED_ONE);
        bottom = std::max(bottom, (box.y2 + FIXED_ONE - 1) / FIXED_ONE);
    }
    if (kept == 0) {
        return true; // nothing inside the surface
    }
    // The pixel is premultiplied, and with alpha 255 that equals the plain colour, which
    // fillOpaqueBoxes may store as it is. A translucent pen has to be blended by pixman through
    // the mask.
    if ((pen.pixel >> 24) == 0xFF && !referencePaths) {
        fillOpaqueBoxes(graphics, pen.pixel, clipped, kept, top, bottom);
        return true;
    }
    const auto width = static_cast<int32_t>(right - left);
    const auto height = static_cast<int32_t>(bottom - top);
    pixman_image_t* mask = clearedCoverage(graphics, width, height);
    // Nothing has been drawn at this point, so returning false hands the shape to cairo without
    // drawing it twice.
    if (mask == nullptr) {
        return false;
    }
    const int stride = pixman_image_get_stride(mask);
    auto* coverage = reinterpret_cast<unsigned char*>(pixman_image_get_data(mask));
    for (int64_t py = top; py < bottom; ++py) {
        int64_t coveredY[4];
        for (int i = 0; i < kept; ++i) {
            coveredY[i] = covered(clipped[i].y1, clipped[i].y2, py);
        }
        unsigned char* row = coverage + (py - top) * stride;
        for (int64_t px = left; px < right; ++px) {
            int64_t area = 0;
            for (int i = 0; i < kept; ++i) {
                area += coveredY[i] * covered(clipped[i].x1, clipped[i].x2, px);
            }
            // The same share of area as in fillOpaqueBoxes, capped in the same way. The two must
            // stay alike, since the reference path exists to give the same pixels as the direct
            // fill.
            row[px - left] = static_cast<unsigned char>(std::min<int64_t>(area / FIXED_ONE, 255));
        }
    }
    // An opaque colour gets here only while the reference paths are on. It is blended with the
    // same blendOpaque as the direct fill, and not by pixman.
    if ((pen.pixel >> 24) == 0xFF) {
        blendThroughCoverage(graphics, pen.pixel, left, top, width, height);
    } else {
        compositeCoverage(graphics, pen.solid, static_cast<int32_t>(left), static_cast<int32_t>(top), width,
                          height);
    }
    return true;
}

// What a stroke may touch beyond the line through its points: the pen's full width (more than half
// the width times the square root of two a mitred corner reaches) and the shapes' margin.
double strokeMargin(const native::Pen& pen) {
    // A width of zero or less is drawn as 1, here as in the strokes themselves. A pen of width 3
    // gives a margin of 5 pixels on each side.
    return (pen.width > 0.0f ? std::fabs(static_cast<double>(pen.width)) : 1.0) + SHAPE_MARGIN;
}

// Half a pen's width in fixed point, as the stroker takes it.
int64_t halfPenWidth(const native::Pen& pen) { return toFixed((pen.width > 0.0f ? pen.width : 1.0) / 2.0); }

} // namespace

// ---- Drawing contexts -----------------------------------------------------------------------------

Status createFromDeviceContext(void* deviceContext, native::Graphics** graphics) {
    if (graphics == nullptr) {
        return Status::InvalidParameter;
    }
    *graphics = nullptr;
    const platform::GaugeHostDC* dc = platform::asGaugeHostDC(deviceContext);
    if (dc == nullptr) {
        return Status::InvalidParameter;
    }
    // The surface is laid over the device context's own pixels and copies nothing, so drawing
    // shows there directly, and that memory has to outlive the context. cairo reports an
    // unsuitable size or stride through the surface's status.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(dc->pixels), CAIRO_FORMAT_ARGB32, dc->width, dc->height, dc->stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Status::InvalidParameter;
    }
    const Status status = newGraphics(surface, graphics);
    cairo_surface_destroy(surface); // the context holds its own reference
    return status;
}

// The context draws on the picture's own surface, so drawing changes the picture itself. The
// context holds a reference, which keeps the pixels alive even if the picture is disposed of
// first.
Status createFromImage(native::Image* image, native::Graphics** graphics) {
    if (graphics == nullptr) {
        return Status::InvalidParameter;
    }
    *graphics = nullptr;
    if (image == nullptr || image->surface == nullptr) {
        return Status::InvalidParameter;
    }
    return newGraphics(image->surface, graphics);
}

void deleteGraphics(native::Graphics* graphics) {
    if (graphics == nullptr) {
        return;
    }
    // The pixels belong to someone else as well, a device context or a picture, so what cairo
    // still holds back has to arrive before the context goes.
    cairo_surface_flush(cairo_get_target(graphics->cr));
    // The pixman image only points at the surface's memory, which cairo_destroy may free along
    // with the last reference, so it is released first. The alpha image points into the Graphics
    // object and must likewise go before the delete.
    pixman_image_unref(graphics->pixels);
    if (graphics->coverage != nullptr) {
        pixman_image_unref(graphics->coverage);
    }
    if (graphics->alpha != nullptr) {
        pixman_image_unref(graphics->alpha);
    }
    cairo_destroy(graphics->cr);
    delete graphics;
}

Status setTextRenderingHint(native::Graphics* graphics, TextRenderingHint hint) {
    if (graphics == nullptr || static_cast<int32_t>(hint) < 0 || static_cast<int32_t>(hint) > 5) {
        return Status::InvalidParameter;
    }
    graphics->textHint = hint;
    return Status::Ok;
}

Status setCompositingMode(native::Graphics* graphics, CompositingMode mode) {
    if (graphics == nullptr || (mode != CompositingMode::SourceOver && mode != CompositingMode::SourceCopy)) {
        return Status::InvalidParameter;
    }
    // The mode is kept twice: the field steers the pixman paths, and the operator steers cairo's.
    // Changing one without the other would make a draw depend on which path happens to take it.
    graphics->compositingMode = mode;
    cairo_set_operator(graphics->cr,
                       mode == CompositingMode::SourceCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    return Status::Ok;
}

Status setCompositingQuality(native::Graphics* graphics, CompositingQuality quality) {
    if (graphics == nullptr || static_cast<int32_t>(quality) < 0 || static_cast<int32_t>(quality) > 4) {
        return Status::InvalidParameter;
    }
    // cairo composites in one quality; the setting is kept for what it would mean to GDI+.
    graphics->compositingQuality = quality;
    return Status::Ok;
}

Status setSmoothingMode(native::Graphics* graphics, SmoothingMode mode) {
    if (graphics == nullptr || static_cast<int32_t>(mode) < 0 || static_cast<int32_t>(mode) > 4) {
        return Status::InvalidParameter;
    }
    // As with the compositing mode, the field and cairo's setting must agree. fillFixedBoxes and
    // fillSmallConvexPolygon read the field and decline unless it asks for smooth drawing, and
    // cairo then draws the shape with its own setting.
    graphics->smoothingMode = mode;
    const bool smooth = mode == SmoothingMode::AntiAlias || mode == SmoothingMode::HighQuality;
    cairo_set_antialias(graphics->cr, smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    return Status::Ok;
}

Status setInterpolationMode(native::Graphics* graphics, InterpolationMode mode) {
    if (graphics == nullptr || static_cast<int32_t>(mode) < 0 || static_cast<int32_t>(mode) > 7) {
        return Status::InvalidParameter;
    }
    // Stored only. filterFor translates it at each draw, since the filter belongs to a cairo
    // pattern, and a new pattern is made for each picture.
    graphics->interpolationMode = mode;
    return Status::Ok;
}

// With kept set, the caller promises that nobody else writes the pixels between draws, and
// copyOpaque may then restore only the tiles drawn on. The record of the last copy is dropped on
// each call, even when the setting does not change, so the next background is copied in full.
void setSurfaceKeptBetweenDraws(native::Graphics* graphics, bool kept) noexcept {
    if (graphics == nullptr) {
        return;
    }
    graphics->surfaceKept = kept;
    graphics->lastCopyValid = false; // the pixels may have been written while it was off
}

Status clear(native::Graphics* graphics, Argb colour) {
    if (graphics == nullptr) {
        return Status::InvalidParameter;
    }
    cairo_t* cr = graphics->cr;
    // The host may have written the pixels since the last draw. Cairo skips clearing a surface it
    // believes already clear, so it is told that they changed.
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_surface_flush(target);
    cairo_surface_mark_dirty(target);
    graphics->drewEverything();
    // SOURCE makes the colour replace the pixels, alpha included; OVER would blend a translucent
    // colour with the old picture. The operator is put back because it carries the context's
    // compositing mode.
    const cairo_operator_t previous = cairo_get_operator(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setSourceArgb(cr, colour);
    cairo_paint(cr);
    cairo_set_operator(cr, previous);
    return Status::Ok;
}

// ---- Images ---------------------------------------------------------------------------------------

Status drawImage(native::Graphics* graphics, native::Image* image, float x, float y) {
    if (graphics == nullptr || image == nullptr || !std::isfinite(x) || !std::isfinite(y)) {
        return Status::InvalidParameter;
    }
    cairo_t* cr = graphics->cr;
    graphics->drewArea(x, y, x + static_cast<double>(cairo_image_surface_get_width(image->surface)),
                       y + static_cast<double>(cairo_image_surface_get_height(image->surface)), SHAPE_MARGIN);
    // This call makes a new pattern with cairo's default filter, so the filter has to be set after
    // it, and again for each draw.
    cairo_set_source_surface(cr, image->surface, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), filterFor(graphics->interpolationMode));
    fillRectangleWithSource(cr, x, y, cairo_image_surface_get_width(image->surface),
                            cairo_image_surface_get_height(image->surface));
    return Status::Ok;
}

// The null test for the picture is made here because its size is read at once; the context and the
// rectangle are checked by drawImageRectRect.
Status drawImageRect(native::Graphics* graphics, native::Image* image, const RectF& destination) {
    if (image == nullptr) {
        return Status::InvalidParameter;
    }
    const RectF whole{0.0f, 0.0f, static_cast<float>(cairo_image_surface_get_width(image->surface)),
                      static_cast<float>(cairo_image_surface_get_height(image->surface))};
    return drawImageRectRect(graphics, image, destination, whole, nullptr);
}

Status drawImageRectRect(native::Graphics* graphics, native::Image* image, const RectF& destination,
                         const RectF& source, const native::ImageAttributes* attributes) {
    // The source's sides are tested as not greater than zero, while the destination's may be
    // negative but not zero, as the scale divides by them.
    if (graphics == nullptr || image == nullptr || !finite(destination) || !finite(source) ||
        destination.width == 0.0f || destination.height == 0.0f || !(source.width > 0.0f) ||
        !(source.height > 0.0f)) {
        return Status::InvalidParameter;
    }
    cairo_surface_t* picture = image->surface;
    double alpha = 1.0;
    // An identity matrix changes nothing, so the picture keeps the quick way of one drawn without
    // attributes.
    if (attributes != nullptr && attributes->hasMatrix && !isIdentity(attributes->matrix)) {
        const float factor = attributes->matrix.m[3][3];
        const bool opaque = cairo_image_surface_get_format(picture) == CAIRO_FORMAT_RGB24;
        // One alpha for the whole picture is exact only if no pixel needs a clamp of its own. With
        // a factor of 1.5 a pixel of alpha 0.5 should become 0.75, which a blend capped at 1
        // cannot give. An opaque picture has the same alpha everywhere, so there the clamped
        // factor fits all pixels.
        if (scalesAlphaOnly(attributes->matrix) && (opaque || (factor >= 0.0f && factor <= 1.0f))) {
            // Every alpha scaled by one factor (clamped, as GDI+ clamps each result): one blend.
            alpha = std::clamp(static_cast<double>(factor), 0.0, 1.0);
        } else {
            picture = recoloured(*attributes, picture);
            if (picture == nullptr) {
                return Status::OutOfMemory;
            }
        }
    }
    if (alpha <= 0.0) {
        return Status::Ok;
    }
    // Pairs the surface to draw with the pixman view of those same pixels: the picture's own, or
    // the scratch of the attributes after recolouring. It owns neither and is simply dropped. The
    // attributes are not null in the second case, because only they lead to another surface.
    const native::Image drawn{picture, picture == image->surface ? image->pixels : attributes->scratchPixels};
    if (compositeUnscaled(*graphics, drawn, destination, source, alpha)) {
        return Status::Ok;
    }
    return drawScaled(graphics, picture, destination, source, alpha);
}

Status createBitmapFromResource(platform::ModuleHandle module, int32_t resourceId, native::Image** image) {
    if (image == nullptr) {
        return Status::InvalidParameter;
    }
    *image = nullptr;
    if (module == nullptr) {
        return Status::InvalidParameter;
    }
    const std::span<const uint8_t> file =
        platform::findResource(module, resourceId, platform::ResourceKind::Bitmap);
    if (file.empty()) {
        return Status::InvalidParameter;
    }
    // Filled in by the decoder, which reports a failure with a null surface and the reason here.
    // The surface it returns passes to newImage, which releases it if the picture cannot be made.
    Status status = Status::Ok;
    cairo_surface_t* surface = cairo::decodeBmp(file, &status);
    if (surface == nullptr) {
        return status;
    }
    *image = newImage(surface);
    return *image != nullptr ? Status::Ok : Status::OutOfMemory;
}

Status createBitmap(int32_t width, int32_t height, native::Image** image) {
    if (image == nullptr) {
        return Status::InvalidParameter;
    }
    *image = nullptr;
    if (width <= 0 || height <= 0) {
        return Status::InvalidParameter;
    }
    // cairo clears a new image surface, so the bitmap starts fully transparent. A size cairo
    // cannot provide shows in the surface's status, not as a null pointer.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Status::OutOfMemory;
    }
    *image = newImage(surface);
    return *image != nullptr ? Status::Ok : Status::OutOfMemory;
}

Status cloneImage(native::Image* image, native::Image** copy) {
    if (copy == nullptr) {
        return Status::InvalidParameter;
    }
    *copy = nullptr;
    if (image == nullptr) {
        return Status::InvalidParameter;
    }
    cairo_surface_t* source = image->surface;
    const int width = cairo_image_surface_get_width(source);
    const int height = cairo_image_surface_get_height(source);
    cairo_surface_t* surface =
        cairo_image_surface_create(cairo_image_surface_get_format(source), width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Status::OutOfMemory;
    }
    // The copy below reads and writes memory directly, so cairo must have finished with both
    // surfaces.
    cairo_surface_flush(source);
    cairo_surface_flush(surface);
    // Row by row, each side with its own stride, since the two need not be the same. Both formats
    // in use, ARGB32 and RGB24, take 4 bytes a pixel.
    for (int y = 0; y < height; ++y) {
        std::memcpy(cairo_image_surface_get_data(surface) +
                        static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface),
                    cairo_image_surface_get_data(source) +
                        static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(source),
                    static_cast<std::size_t>(width) * 4);
    }
    cairo_surface_mark_dirty(surface);
    *copy = newImage(surface);
    return *copy != nullptr ? Status::Ok : Status::OutOfMemory;
}

void disposeImage(native::Image* image) {
    if (image == nullptr) {
        return;
    }
    // The view goes before the memory it points to. The surface itself lives on while a context
    // made by createFromImage still holds its reference.
    pixman_image_unref(image->pixels);
    cairo_surface_destroy(image->surface);
    delete image;
}

Status getImageSize(native::Image* image, int32_t* width, int32_t* height) {
    if (image == nullptr || width == nullptr || height == nullptr) {
        return Status::InvalidParameter;
    }
    *width = cairo_image_surface_get_width(image->surface);
    *height = cairo_image_surface_get_height(image->surface);
    return Status::Ok;
}

Status getPixel(native::Image* image, int32_t x, int32_t y, Argb* colour) {
    if (image == nullptr || colour == nullptr) {
        return Status::InvalidParameter;
    }
    cairo_surface_t* surface = image->surface;
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
        y >= cairo_image_surface_get_height(surface)) {
        return Status::InvalidParameter;
    }
    cairo_surface_flush(surface);
    const uint32_t pixel = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                             static_cast<std::ptrdiff_t>(y) *
                                                                 cairo_image_surface_get_stride(surface))[x];
    // The top byte of RGB24 is undefined, so it is masked off and replaced by an alpha of 255.
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) {
        *colour = 0xFF000000u | (pixel & 0x00FFFFFFu);
        return Status::Ok;
    }
    const uint32_t alpha = pixel >> 24;
    // Without alpha no colour can be recovered, and the division below would be by zero.
    if (alpha == 0) {
        *colour = 0;
        return Status::Ok;
    }
    // Undoes the premultiplication, rounded to nearest: a stored 64 under alpha 128 gives (16320 +
    // 64) / 128 = 128. The minimum guards against a channel larger than its alpha.
    auto straight = [alpha](uint32_t value) { return std::min(255u, (value * 255u + alpha / 2) / alpha); };
    *colour = (alpha << 24) | (straight((pixel >> 16) & 0xFF) << 16) | (straight((pixel >> 8) & 0xFF) << 8) |
              straight(pixel & 0xFF);
    return Status::Ok;
}

// ---- Cached bitmaps -------------------------------------------------------------------------------

Status createCachedBitmap(native::Image* image, native::Graphics* graphics, native::CachedBitmap** cached) {
    if (cached == nullptr) {
        return Status::InvalidParameter;
    }
    *cached = nullptr;
    if (image == nullptr || graphics == nullptr) {
        return Status::InvalidParameter;
    }
    // In the format of the surfaces drawn on (an opaque picture gets alpha 255), so that drawing an
    // opaque copy is a plain copy of its rows.
    cairo_surface_t* source = image->surface;
    cairo_surface_t* copy = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(source), cairo_image_surface_get_height(source));
    cairo_t* cr = cairo_create(copy);
    // The paint has to replace the new surface's pixels rather than blend with them, so that
    // translucent pixels arrive unchanged.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0.0, 0.0);
    cairo_paint(cr);
    // A surface that could not be made puts the context drawing on it into an error state, and
    // later calls do nothing, so this one test after the paint covers each step before it.
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!ok) {
        cairo_surface_destroy(copy);
        return Status::OutOfMemory;
    }
    *cached = new native::CachedBitmap{copy, graphics->serial, nextContentSerial.fetch_add(1),
                                       everyPixelOpaque(copy)};
    return Status::Ok;
}

// Brings a cached copy up to date with its picture and reuses its storage when the size is the
// same, which avoids an allocation. A null copy is allowed and means that one is to be made.
Status refreshCachedBitmap(native::Image* image, native::Graphics* graphics, native::CachedBitmap** cached) {
    if (cached == nullptr || image == nullptr || graphics == nullptr) {
        return Status::InvalidParameter;
    }
    native::CachedBitmap* copy = *cached;
    cairo_surface_t* source = image->surface;
    const int width = cairo_image_surface_get_width(source);
    const int height = cairo_image_surface_get_height(source);
    // The new copy is made before the old one is deleted, so after a failure the caller still
    // holds its old copy, intact. Deleting a null copy does nothing.
    if (copy == nullptr || cairo_image_surface_get_width(copy->surface) != width ||
        cairo_image_surface_get_height(copy->surface) != height) {
        native::CachedBitmap* fresh = nullptr;
        const Status made = createCachedBitmap(image, graphics, &fresh);
        if (made != Status::Ok) {
            return made;
        }
        deleteCachedBitmap(copy);
        *cached = fresh;
        return Status::Ok;
    }
    // The rows copied over the old ones, an opaque picture's pixels with alpha 255, as a paint gives.
    cairo_surface_flush(source);
    cairo_surface_flush(copy->surface);
    const bool opaqueSource = cairo_image_surface_get_format(source) == CAIRO_FORMAT_RGB24;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(source) +
                                                           static_cast<std::ptrdiff_t>(y) *
                                                               cairo_image_surface_get_stride(source));
        auto* out = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(copy->surface) +
                                                static_cast<std::ptrdiff_t>(y) *
                                                    cairo_image_surface_get_stride(copy->surface));
        for (int x = 0; x < width; ++x) {
            // The top byte of an RGB24 source is undefined and is forced to 255; the opacity test
            // below would otherwise read chance values as alpha.
            out[x] = opaqueSource ? (0xFF000000u | in[x]) : in[x];
        }
    }
    cairo_surface_mark_dirty(copy->surface);
    copy->graphicsSerial = graphics->serial;
    // The pixels changed, so they need a new number. With the old one copyOpaque would take them
    // for the picture already on the surface and copy only the tiles drawn on, leaving the old
    // picture everywhere else.
    copy->contentSerial = nextContentSerial.fetch_add(1);
    // The new pixels may have gained or lost transparency, and drawCachedBitmap chooses between
    // copying and blending by this flag.
    copy->opaque = everyPixelOpaque(copy->surface);
    return Status::Ok;
}

void deleteCachedBitmap(native::CachedBitmap* cached) {
    if (cached == nullptr) {
        return;
    }
    cairo_surface_destroy(cached->surface);
    delete cached;
}

Status drawCachedBitmap(native::Graphics* graphics, native::CachedBitmap* cached, int32_t x, int32_t y) {
    if (graphics == nullptr || cached == nullptr) {
        return Status::InvalidParameter;
    }
    if (cached->graphicsSerial != graphics->serial) {
        // Made for another surface: a device-dependent copy cannot be drawn here, as with GDI+.
        return Status::Win32Error;
    }
    if (cached->opaque) {
        // Opaque pixels replace what is below them whatever the compositing mode: copy the rows.
        copyOpaque(*graphics, cached->surface, cached->contentSerial, x, y);
        return Status::Ok;
    }
    // A copy with transparent parts is blended by cairo with the context's current operator, at
    // its own size and whole coordinates.
    cairo_t* cr = graphics->cr;
    graphics->drewArea(x, y, int64_t{x} + cairo_image_surface_get_width(cached->surface),
                       int64_t{y} + cairo_image_surface_get_height(cached->surface), SHAPE_MARGIN);
    cairo_set_source_surface(cr, cached->surface, x, y);
    fillRectangleWithSource(cr, x, y, cairo_image_surface_get_width(cached->surface),
                            cairo_image_surface_get_height(cached->surface));
    return Status::Ok;
}

Status clearWithCachedBitmap(native::Graphics* graphics, Argb colour, native::CachedBitmap* cached, int32_t x,
                             int32_t y) {
    if (graphics == nullptr || cached == nullptr) {
        return Status::InvalidParameter;
    }
    // A clear would be wasted when an opaque picture then replaces each pixel. The context number
    // is part of the test because drawCachedBitmap refuses a copy made for another context; in
    // that case the surface is still cleared, and the error comes back from the draw.
    const bool coversSurface = cached->opaque && cached->graphicsSerial == graphics->serial && x <= 0 &&
                               y <= 0 &&
                               int64_t{x} + cairo_image_surface_get_width(cached->surface) >=
                                   pixman_image_get_width(graphics->pixels) &&
                               int64_t{y} + cairo_image_surface_get_height(cached->surface) >=
                                   pixman_image_get_height(graphics->pixels);
    if (!coversSurface) {
        clear(graphics, colour);
    }
    return drawCachedBitmap(graphics, cached, x, y);
}

// ---- Shapes ---------------------------------------------------------------------------------------

Status drawLine(native::Graphics* graphics, native::Pen* pen, PointF from, PointF to) {
    if (graphics == nullptr || pen == nullptr || !finite(from) || !finite(to)) {
        return Status::InvalidParameter;
    }
    if (from.x == to.x || from.y == to.y) {
        // An axis-aligned line with butt ends is the rectangle it covers.
        const int64_t half = halfPenWidth(*pen);
        // For a pen of width 1 from (2, 5) to (8, 5), y runs from 1280 to 1536, exactly row 5, and
        // x from 640 to 2176, that is 2.5 to 8.5. Columns 3 to 7 are covered whole, and 2 and 8 by
        // half.
        const int64_t x1 = toFixed(from.x + PIXEL_CENTRE);
        const int64_t y1 = toFixed(from.y + PIXEL_CENTRE);
        const int64_t x2 = toFixed(to.x + PIXEL_CENTRE);
        const int64_t y2 = toFixed(to.y + PIXEL_CENTRE);
        // The smaller coordinate comes first, so a line drawn backwards covers the same box. The
        // pen's width spreads across the line only and does not lengthen it, as with butt ends.
        const FixedBox box = from.x == to.x
                                 ? FixedBox{x1 - half, std::min(y1, y2), x1 + half, std::max(y1, y2)}
                                 : FixedBox{std::min(x1, x2), y1 - half, std::max(x1, x2), y1 + half};
        if (fillFixedBoxes(*graphics, *pen, &box, 1)) {
            return Status::Ok;
        }
    }
    cairo_t* cr = graphics->cr;
    // Reached by slanted lines and by straight ones that fillFixedBoxes declined. The margin takes
    // in the pen's width, because the two points mark only the middle of the stroke.
    graphics->drewArea(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                       std::max(from.y, to.y), strokeMargin(*pen));
    cairo_new_path(cr);
    cairo_move_to(cr, from.x + PIXEL_CENTRE, from.y + PIXEL_CENTRE);
    cairo_line_to(cr, to.x + PIXEL_CENTRE, to.y + PIXEL_CENTRE);
    cairo_set_line_width(cr, pen->width > 0.0f ? pen->width : 1.0);
    setSourceArgb(cr, pen->colour);
    cairo_stroke(cr);
    return Status::Ok;
}

Status drawRectangle(native::Graphics* graphics, native::Pen* pen, const RectF& rectangle) {
    if (graphics == nullptr || pen == nullptr || !finite(rectangle)) {
        return Status::InvalidParameter;
    }
    if (rectangle.width < 0.0f || rectangle.height < 0.0f) {
        return Status::Ok; // GDI+ draws nothing for an inverted rectangle
    }
    // A rectangle without width or height has no ring of four sides, so it is left to cairo's
    // stroke.
    if (rectangle.width > 0.0f && rectangle.height > 0.0f) {
        // The outline with mitred corners is the ring between the rectangle grown and shrunk by half
        // the pen: four boxes that do not overlap (the whole grown rectangle when nothing is left inside).
        const int64_t half = halfPenWidth(*pen);
        const int64_t left = toFixed(rectangle.x + PIXEL_CENTRE);
        const int64_t top = toFixed(rectangle.y + PIXEL_CENTRE);
        const int64_t right = left + toFixed(rectangle.width); // as cairo adds the sides to the corner
        const int64_t bottom = top + toFixed(rectangle.height);
        // With a pen of width 1 and a rectangle of 20 x 20 at (10, 10), the outer box runs from
        // 2560 to 7936 and the inner one from 2816 to 7680. The outline thus fills rows and
        // columns 10 and 30, 21 pixels from side to side.
        const FixedBox outer{left - half, top - half, right + half, bottom + half};
        const FixedBox inner{left + half, top + half, right - half, bottom - half};
        // A pen as wide as the rectangle leaves no hole. The four sides would then overlap, which
        // fillFixedBoxes does not allow, so the outer box is filled as one.
        if (inner.x1 >= inner.x2 || inner.y1 >= inner.y2) {
            if (fillFixedBoxes(*graphics, *pen, &outer, 1)) {
                return Status::Ok;
            }
        } else {
            // The top and bottom strips take the full width with the corners, and the two sides
            // only fill the height between them, so no area is covered twice.
            const FixedBox ring[4] = {{outer.x1, outer.y1, outer.x2, inner.y1},
                                      {outer.x1, inner.y2, outer.x2, outer.y2},
                                      {outer.x1, inner.y1, inner.x1, inner.y2},
                                      {inner.x2, inner.y1, outer.x2, inner.y2}};
            if (fillFixedBoxes(*graphics, *pen, ring, 4)) {
                return Status::Ok;
            }
        }
    }
    cairo_t* cr = graphics->cr;
    graphics->drewArea(rectangle.x, rectangle.y, double{rectangle.x} + rectangle.width,
                       double{rectangle.y} + rectangle.height, strokeMargin(*pen));
    cairo_new_path(cr);
    cairo_rectangle(cr, rectangle.x + PIXEL_CENTRE, rectangle.y + PIXEL_CENTRE, rectangle.width,
                    rectangle.height);
    cairo_set_line_width(cr, pen->width > 0.0f ? pen->width : 1.0);
    setSourceArgb(cr, pen->colour);
    cairo_stroke(cr);
    return Status::Ok;
}

Status fillRectangle(native::Graphics* graphics, native::Brush* brush, const RectF& rectangle) {
    if (graphics == nullptr || brush == nullptr || !finite(rectangle)) {
        return Status::InvalidParameter;
    }
    cairo_t* cr = graphics->cr;
    // The area is given without the half pixel shift, which the margin is wide enough to take in.
    // With smoothing on, a rectangle at x = 10 of width 5 covers 10.5 to 15.5, so columns 10 and
    // 15 are covered by half.
    graphics->drewArea(rectangle.x, rectangle.y, double{rectangle.x} + rectangle.width,
                       double{rectangle.y} + rectangle.height, SHAPE_MARGIN);
    setSourceArgb(cr, brush->colour);
    fillRectangleWithSource(cr, rectangle.x + PIXEL_CENTRE, rectangle.y + PIXEL_CENTRE, rectangle.width,
                            rectangle.height);
    return Status::Ok;
}

Status fillEllipse(native::Graphics* graphics, native::Brush* brush, const RectF& bounds) {
    if (graphics == nullptr || brush == nullptr || !finite(bounds)) {
        return Status::InvalidParameter;
    }
    // Four Bézier quarters, so that no transform has to be pushed on the context.
    constexpr double kappa = 0.5522847498307936;
    // The curves are placed by the centre and the two radii. A control point at kappa times the
    // radius from a quarter's end makes a cubic curve follow a quarter circle closely, and scaling
    // it by rx and ry gives the ellipse.
    const double rx = bounds.width / 2.0;
    const double ry = bounds.height / 2.0;
    const double cx = bounds.x + rx + PIXEL_CENTRE;
    const double cy = bounds.y + ry + PIXEL_CENTRE;
    cairo_t* cr = graphics->cr;
    graphics->drewArea(bounds.x, bounds.y, double{bounds.x} + bounds.width, double{bounds.y} + bounds.height,
                       SHAPE_MARGIN);
    cairo_new_path(cr);
    // Starts at the rightmost point and goes by way of the bottom, the left and the top back to
    // it, as y grows downwards. Each curve begins where the last one ended, so the quarters form
    // one closed outline.
    cairo_move_to(cr, cx + rx, cy);
    cairo_curve_to(cr, cx + rx, cy + kappa * ry, cx + kappa * rx, cy + ry, cx, cy + ry);
    cairo_curve_to(cr, cx - kappa * rx, cy + ry, cx - rx, cy + kappa * ry, cx - rx, cy);
    cairo_curve_to(cr, cx - rx, cy - kappa * ry, cx - kappa * rx, cy - ry, cx, cy - ry);
    cairo_curve_to(cr, cx + kappa * rx, cy - ry, cx + rx, cy - kappa * ry, cx + rx, cy);
    cairo_close_path(cr);
    setSourceArgb(cr, brush->colour);
    cairo_fill(cr);
    return Status::Ok;
}

namespace {

// Holds points in cairo's convention, the half pixel already added. Doubles keep the fraction when
// large coordinates are moved to the mask's corner.
struct Vertex {
    double x;
    double y;
};

// pixman takes the ends of an edge as 16.16 fixed-point numbers.
pixman_line_fixed_t fixedLine(Vertex a, Vertex b) {
    return {{pixman_double_to_fixed(a.x), pixman_double_to_fixed(a.y)},
            {pixman_double_to_fixed(b.x), pixman_double_to_fixed(b.y)}};
}

// Adds a triangle's coverage to an A8 mask, as the two trapezoids above and below its middle vertex.
void rasteriseTriangle(pixman_image_t* mask, Vertex a, Vertex b, Vertex c) {
    // Three exchanges sort the corners by height: the first two bring the lowest on screen to c,
    // and the third puts the remaining pair in order.
    if (a.y > b.y) {
        std::swap(a, b);
    }
    if (b.y > c.y) {
        std::swap(b, c);
    }
    if (a.y > b.y) {
        std::swap(a, b);
    }
    if (c.y <= a.y) {
        return; // no height
    }
    // Where the long edge from a to c passes the height of b. That tells on which side b lies, and
    // pixman needs the left edge before the right one. For (0, 0), (10, 4) and (0, 8) it is 0, so
    // b is on the right and the long edge is the left side. The height is not zero here, as flat
    // triangles have returned above.
    const double longEdgeX = a.x + (c.x - a.x) * (b.y - a.y) / (c.y - a.y);
    const bool middleOnLeft = b.x < longEdgeX;
    // With a flat top, a and b are at one height and there is no upper part; a flat bottom
    // likewise leaves out the lower one.
    if (b.y > a.y) {
        const pixman_trapezoid_t upper{pixman_double_to_fixed(a.y), pixman_double_to_fixed(b.y),
                                       middleOnLeft ? fixedLine(a, b) : fixedLine(a, c),
                                       middleOnLeft ? fixedLine(a, c) : fixedLine(a, b)};
        pixman_rasterize_trapezoid(mask, &upper, 0, 0);
    }
    if (c.y > b.y) {
        const pixman_trapezoid_t lower{pixman_double_to_fixed(b.y), pixman_double_to_fixed(c.y),
                                       middleOnLeft ? fixedLine(b, c) : fixedLine(a, c),
                                       middleOnLeft ? fixedLine(a, c) : fixedLine(b, c)};
        pixman_rasterize_trapezoid(mask, &lower, 0, 0);
    }
}

// Triangles and convex quadrilaterals (the displays' arrows) are rasterised by pixman into the
// context's coverage mask, which allocates nothing once the mask is large enough; cairo's fill
// would allocate at every call. False when the polygon is not one of those shapes.
bool fillSmallConvexPolygon(native::Graphics& graphics, const native::Brush& brush, const PointF* points,
                            int32_t count) {
    const bool smooth = graphics.smoothingMode == SmoothingMode::AntiAlias ||
                        graphics.smoothingMode == SmoothingMode::HighQuality;
    // Aliased drawing is left to cairo, because the mask made here holds smooth edges. Other
    // counts would not fit the four-element array either.
    if (!smooth || count < 3 || count > 4) {
        return false;
    }
    Vertex v[4];
    for (int32_t i = 0; i < count; ++i) {
        v[i] = {points[i].x + PIXEL_CENTRE, points[i].y + PIXEL_CENTRE};
    }
    if (count == 4) {
        // Convex when every turn goes the same way.
        int turns = 0;
        for (int i = 0; i < 4; ++i) {
            const Vertex p = v[i];
            const Vertex q = v[(i + 1) % 4];
            const Vertex r = v[(i + 2) % 4];
            // The sign of the cross product tells which way the outline turns at q. The square (0,
            // 0), (4, 0), (4, 4), (0, 4) gives 16 at each corner and so four equal turns. A
            // crossed outline gives mixed signs, and three points in a line give 0; both miss the
            // four and go to cairo.
            const double cross = (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x);
            turns += cross > 0.0 ? 1 : (cross < 0.0 ? -1 : 0);
        }
        if (turns != 4 && turns != -4) {
            return false;
        }
    }
    double minX = v[0].x;
    double maxX = v[0].x;
    double minY = v[0].y;
    double maxY = v[0].y;
    for (int32_t i = 1; i < count; ++i) {
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y);
        maxY = std::max(maxY, v[i].y);
    }
    const int32_t surfaceWidth = pixman_image_get_width(graphics.pixels);
    const int32_t surfaceHeight = pixman_image_get_height(graphics.pixels);
    // The bounds are rounded outward to whole pixels and clamped while they are still doubles, so
    // that a far-off corner cannot overflow the conversion. The mask then covers just the visible
    // part of the shape.
    const auto left =
        static_cast<int32_t>(std::clamp(std::floor(minX), 0.0, static_cast<double>(surfaceWidth)));
    const auto top =
        static_cast<int32_t>(std::clamp(std::floor(minY), 0.0, static_cast<double>(surfaceHeight)));
    const auto right =
        static_cast<int32_t>(std::clamp(std::ceil(maxX), 0.0, static_cast<double>(surfaceWidth)));
    const auto bottom =
        static_cast<int32_t>(std::clamp(std::ceil(maxY), 0.0, static_cast<double>(surfaceHeight)));
    const int32_t width = right - left;
    const int32_t height = bottom - top;
    if (width <= 0 || height <= 0) {
        return true; // entirely outside the surface
    }
    pixman_image_t* mask = clearedCoverage(graphics, width, height);
    if (mask == nullptr) {
        return false;
    }
    // Moves the corners so that the mask's first pixel stands for the surface pixel at (left,
    // top). Corners cut off by the surface may end up outside the mask.
    for (int32_t i = 0; i < count; ++i) {
        v[i].x -= left;
        v[i].y -= top;
    }
    // A fan from the first corner: one triangle for three points, and (0, 1, 2) with (0, 2, 3) for
    // four. In a convex shape the two meet only along the diagonal, so adding their coverage
    // counts no area twice.
    for (int32_t i = 1; i + 1 < count; ++i) {
        rasteriseTriangle(mask, v[0], v[i], v[i + 1]);
    }
    compositeCoverage(graphics, brush.solid, left, top, width, height);
    return true;
}

} // namespace

Status fillPolygon(native::Graphics* graphics, native::Brush* brush, const PointF* points, int32_t count) {
    if (graphics == nullptr || brush == nullptr || points == nullptr || count <= 0) {
        return Status::InvalidParameter;
    }
    // All points are checked before anything is drawn, so a bad one leaves the surface untouched.
    for (int32_t i = 0; i < count; ++i) {
        if (!finite(points[i])) {
            return Status::InvalidParameter;
        }
    }
    if (fillSmallConvexPolygon(*graphics, *brush, points, count)) {
        return Status::Ok;
    }
    // Larger, concave or crossed outlines come here, as do shapes drawn without smoothing. The
    // bounds are gathered only to mark the area as drawn on.
    double minX = points[0].x;
    double minY = points[0].y;
    double maxX = points[0].x;
    double maxY = points[0].y;
    for (int32_t i = 1; i < count; ++i) {
        minX = std::min<double>(minX, points[i].x);
        minY = std::min<double>(minY, points[i].y);
        maxX = std::max<double>(maxX, points[i].x);
        maxY = std::max<double>(maxY, points[i].y);
    }
    graphics->drewArea(minX, minY, maxX, maxY, SHAPE_MARGIN);
    cairo_t* cr = graphics->cr;
    cairo_new_path(cr);
    cairo_move_to(cr, points[0].x + PIXEL_CENTRE, points[0].y + PIXEL_CENTRE);
    for (int32_t i = 1; i < count; ++i) {
        cairo_line_to(cr, points[i].x + PIXEL_CENTRE, points[i].y + PIXEL_CENTRE);
    }
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD); // GDI+'s default alternate fill mode
    setSourceArgb(cr, brush->colour);
    cairo_fill(cr);
    return Status::Ok;
}

// ---- String formats, brushes, pens, image attributes ----------------------------------------------

Status createStringFormat(int32_t formatFlags, uint16_t /*language*/, native::StringFormat** format) {
    // The language argument is accepted and ignored; only the flags are stored. Alignment and
    // trimming keep the defaults of the StringFormat type until their setters are called.
    if (format == nullptr) {
        return Status::InvalidParameter;
    }
    *format = new (std::nothrow) native::StringFormat();
    if (*format == nullptr) {
        return Status::OutOfMemory;
    }
    (*format)->flags = formatFlags;
    return Status::Ok;
}

// Null is allowed, since deleting a null pointer does nothing.
void deleteStringFormat(native::StringFormat* format) { delete format; }

namespace {
bool validAlignment(StringAlignment alignment) {
    return alignment == StringAlignment::Near || alignment == StringAlignment::Centre ||
           alignment == StringAlignment::Far;
}
} // namespace

Status setStringFormatAlignment(native::StringFormat* format, StringAlignment alignment) {
    if (format == nullptr || !validAlignment(alignment)) {
        return Status::InvalidParameter;
    }
    format->alignment = alignment;
    return Status::Ok;
}

Status setStringFormatLineAlignment(native::StringFormat* format, StringAlignment alignment) {
    if (format == nullptr || !validAlignment(alignment)) {
        return Status::InvalidParameter;
    }
    format->lineAlignment = alignment;
    return Status::Ok;
}

Status setStringFormatTrimming(native::StringFormat* format, StringTrimming trimming) {
    if (format == nullptr || static_cast<int32_t>(trimming) < 0 || static_cast<int32_t>(trimming) > 5) {
        return Status::InvalidParameter;
    }
    format->trimming = trimming;
    return Status::Ok;
}

namespace {

// The form pixman composites with. 0x80FF0000 becomes 0x80800000, as (255 x 128 + 127) / 255 is
// 128. With alpha 255 each channel comes out unchanged, which the opaque paths rely on when they
// store this pixel directly.
uint32_t premultipliedPixel(Argb colour) {
    const uint32_t alpha = colour >> 24;
    auto channel = [alpha](uint32_t value) { return (value * alpha + 127) / 255; };
    return (alpha << 24) | (channel((colour >> 16) & 0xFF) << 16) | (channel((colour >> 8) & 0xFF) << 8) |
           channel(colour & 0xFF);
}

} // namespace

Status createSolidFill(Argb colour, native::Brush** brush) {
    if (brush == nullptr) {
        return Status::InvalidParameter;
    }
    *brush = nullptr;
    auto* created = new (std::nothrow) native::Brush{colour, premultipliedPixel(colour), nullptr};
    if (created == nullptr) {
        return Status::OutOfMemory;
    }
    // The image reads its single pixel from the brush object itself, so the brush must stay at
    // this address for as long as the image exists. It can only be made once the object has been
    // allocated.
    created->solid = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &created->pixel, 4);
    if (created->solid == nullptr) {
        delete created;
        return Status::OutOfMemory;
    }
    // Repetition turns the one pixel into a colour for areas of whatever size; without it
    // everything beyond the first pixel would be transparent.
    pixman_image_set_repeat(created->solid, PIXMAN_REPEAT_NORMAL);
    *brush = created;
    return Status::Ok;
}

Status setSolidFillColour(native::Brush* brush, Argb colour) {
    if (brush == nullptr) {
        return Status::InvalidParameter;
    }
    // cairo draws with the straight colour and pixman with the premultiplied pixel, so both change
    // together. The solid image looks at that pixel in place and needs no renewal.
    brush->colour = colour;
    brush->pixel = premultipliedPixel(colour);
    return Status::Ok;
}

void deleteBrush(native::Brush* brush) {
    if (brush == nullptr) {
        return;
    }
    pixman_image_unref(brush->solid);
    delete brush;
}

Status createPen(Argb colour, float width, native::Pen** pen) {
    // A width of zero or less is accepted and later drawn as 1. Only NaN and infinity are refused,
    // as they would spoil the box and margin arithmetic.
    if (pen == nullptr || !std::isfinite(width)) {
        return Status::InvalidParameter;
    }
    *pen = nullptr;
    auto* created = new (std::nothrow) native::Pen{colour, width, premultipliedPixel(colour), nullptr};
    if (created == nullptr) {
        return Status::OutOfMemory;
    }
    // Built like a brush's solid image: a repeated pixel held in the pen object itself. The
    // pointer is handed out only when both parts exist, so a pen from here has a solid image.
    created->solid = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &created->pixel, 4);
    if (created->solid == nullptr) {
        delete created;
        return Status::OutOfMemory;
    }
    pixman_image_set_repeat(created->solid, PIXMAN_REPEAT_NORMAL);
    *pen = created;
    return Status::Ok;
}

Status setPenColour(native::Pen* pen, Argb colour) {
    if (pen == nullptr) {
        return Status::InvalidParameter;
    }
    // The pixel also decides in fillFixedBoxes whether the pen counts as opaque, so leaving it
    // stale would give the wrong colour and possibly the wrong path.
    pen->colour = colour;
    pen->pixel = premultipliedPixel(colour);
    return Status::Ok;
}

Status setPenWidth(native::Pen* pen, float width) {
    if (pen == nullptr || !std::isfinite(width)) {
        return Status::InvalidParameter;
    }
    pen->width = width;
    return Status::Ok;
}

void deletePen(native::Pen* pen) {
    if (pen == nullptr) {
        return;
    }
    // The image refers to a pixel inside the pen, so it is released while the pen still exists.
    pixman_image_unref(pen->solid);
    delete pen;
}

Status createImageAttributes(native::ImageAttributes** attributes) {
    if (attributes == nullptr) {
        return Status::InvalidParameter;
    }
    *attributes = new (std::nothrow) native::ImageAttributes();
    return *attributes != nullptr ? Status::Ok : Status::OutOfMemory;
}

void disposeImageAttributes(native::ImageAttributes* attributes) {
    if (attributes == nullptr) {
        return;
    }
    // The scratch surface and its view belong to the attributes and were made by recoloured;
    // deleting the object alone would leak them.
    releaseScratch(*attributes);
    delete attributes;
}

Status setColourMatrix(native::ImageAttributes* attributes, const ColourMatrix* matrix) {
    if (attributes == nullptr) {
        return Status::InvalidParameter;
    }
    // A null matrix switches recolouring off. The old values stay stored but are not looked at
    // while hasMatrix is false.
    if (matrix == nullptr) {
        attributes->hasMatrix = false;
        return Status::Ok;
    }
    // Checked in full before anything is stored, so a refused matrix leaves the earlier one in
    // force. NaN would otherwise pass through the clamp in toByte and have no defined result as a
    // byte.
    for (const auto& row : matrix->m) {
        for (float value : row) {
            if (!std::isfinite(value)) {
                return Status::InvalidParameter;
            }
        }
    }
    attributes->hasMatrix = true;
    attributes->matrix = *matrix;
    return Status::Ok;
}

namespace testing {

// The switch is read at each draw, so it takes effect with the next one, for contexts that already
// exist as well.
void useReferencePaths(bool on) noexcept { referencePaths = on; }
bool referencePathsOnly() noexcept { return referencePaths; }

} // namespace testing

} // namespace gfx::backend
