// The Windows backend of the drawing layer: every call goes straight to GDI+'s flat API, which the
// host has started in its process before the module loads. Only the checks GDI+ cannot make for us
// are made here (a null module handle would make GDI+ search the host executable's resources).
#include "platform/graphics/Backend.h"
#include "platform/graphics/GdiplusFlat.h"

#include <algorithm>
#include <cstddef>
#include <new>

// On Windows a cached bitmap is GDI+'s cached copy with what the drawing needs to know about it.
namespace gfx::native {
// The record owns `copy`, which deleteCachedBitmap frees. Width and height are both 0 when the
// size could not be read or does not fit; `opaque` is then false, so the copy is blended and the
// clear beneath it is kept.
struct CachedBitmap {
    gdiplus::GpCachedBitmap* copy = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool opaque = false; // every pixel: then drawn as a copy, and a clear under it is left out
};
} // namespace gfx::native

namespace gfx::backend {
namespace {

using namespace gfx::gdiplus;

// A plain cast is enough because Status has GDI+'s numbering, with 0 as Ok in both.
Status status(GpStatus value) { return static_cast<Status>(value); }

// Takes any of the wrapper enumerations and gives the integer that the flat API expects, for
// example 5 for NearestNeighbor.
int32_t value(auto enumeration) { return static_cast<int32_t>(enumeration); }

// Reinterprets the same memory without copying, so the result lives only as long as `text`, and
// null stays null. The assertion stops a build in which the two character types differ in size.
const WCHAR* wide(const char16_t* text) {
    static_assert(sizeof(WCHAR) == sizeof(char16_t), "Windows wide text is UTF-16");
    return reinterpret_cast<const WCHAR*>(text);
}

// Whether every pixel of the image is opaque, read once when a cached copy is made (false when the
// pixels cannot be read).
bool everyPixelOpaque(native::Image* image, int32_t width, int32_t height) {
    // The caller passes a size that it has already found to be above zero, so the rectangle is
    // never empty.
    const GpRect whole{0, 0, width, height};
    BitmapData data{};
    // Asking for 32-bit ARGB makes GDI+ convert other pixel formats, so the test below can rely on
    // alpha being in the top byte.
    if (GdipBitmapLockBits(image, &whole, IMAGE_LOCK_MODE_READ, PIXEL_FORMAT_32BPP_ARGB, &data) != 0) {
        return false;
    }
    bool opaque = true;
    // The loop ends after the first row that holds a pixel not fully opaque, so only an opaque
    // image is read to its end.
    for (int32_t row = 0; row < height && opaque; ++row) {
        // Rows are reached through the stride, as it may be longer than the pixels of a row, or
        // negative for a bottom-up bitmap. The signed ptrdiff_t product keeps such a step correct
        // and avoids 32-bit overflow.
        const auto* pixels = reinterpret_cast<const uint32_t*>(
            static_cast<const BYTE*>(data.scan0) + static_cast<std::ptrdiff_t>(row) * data.stride);
        // 0xFF102030 shifted right by 24 gives 0xFF and passes; 0x80102030 gives 0x80 and makes
        // the whole image count as not opaque.
        opaque = std::all_of(pixels, pixels + width, [](uint32_t pixel) { return (pixel >> 24) == 0xFF; });
    }
    // Each successful lock has to be undone, also when the loop stopped early; otherwise GDI+
    // treats the bitmap as still in use.
    GdipBitmapUnlockBits(image, &data);
    return opaque;
}

// Makes the GDI+ copy and fills the record for createCachedBitmap and refreshCachedBitmap. The
// record is written only once the copy exists, so after a failure it is as the caller passed it
// and there is nothing to free.
Status fillCachedCopy(native::Image* image, native::Graphics* graphics, native::CachedBitmap& record) {
    GpCachedBitmap* copy = nullptr;
    const Status made = status(GdipCreateCachedBitmap(image, graphics, &copy));
    if (made != Status::Ok) {
        return made;
    }
    UINT width = 0;
    UINT height = 0;
    // GDI+ reports unsigned sizes while the record holds signed ones, hence the upper bound. An
    // unreadable size does not fail the call: the copy can still be drawn, only without the
    // shortcuts for opaque pictures.
    const bool sized = GdipGetImageWidth(image, &width) == 0 && GdipGetImageHeight(image, &height) == 0 &&
                       width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF;
    record.copy = copy;
    record.width = sized ? static_cast<int32_t>(width) : 0;
    record.height = sized ? static_cast<int32_t>(height) : 0;
    record.opaque = sized && everyPixelOpaque(image, record.width, record.height);
    return Status::Ok;
}

// Whether the opaque copy drawn at x, y covers every pixel that a clear of the context would set.
bool coversVisibleArea(native::Graphics* graphics, const native::CachedBitmap& cached, int32_t x, int32_t y) {
    // For a copy of 800 by 600 and a visible area of 0, 0, 800, 600, drawing at 0, 0 covers it. At
    // 1, 0 the left column stays bare and the answer is false. When the bounds cannot be read the
    // answer is also false, which keeps the clear.
    GpRect visible{};
    if (!cached.opaque || GdipGetVisibleClipBoundsI(graphics, &visible) != 0) {
        return false;
    }
    // The right and bottom edges are summed in 64 bits, since a position near the int32_t limit
    // plus a width would overflow in 32.
    return x <= visible.x && y <= visible.y &&
           int64_t{x} + cached.width >= int64_t{visible.x} + visible.width &&
           int64_t{y} + cached.height >= int64_t{visible.y} + visible.height;
}

} // namespace

// The out pointer is set to null before anything else can fail, so a caller never keeps a stale
// pointer after an error. The other create functions follow the same order.
Status createFromDeviceContext(void* deviceContext, native::Graphics** graphics) {
    if (graphics == nullptr) {
        return Status::InvalidParameter;
    }
    *graphics = nullptr;
    if (deviceContext == nullptr) {
        return Status::InvalidParameter;
    }
    return status(GdipCreateFromHDC(static_cast<HDC>(deviceContext), graphics));
}

// Gives a context that draws into the image's own pixels. A null image is passed on, and GDI+
// supplies the status.
Status createFromImage(native::Image* image, native::Graphics** graphics) {
    if (graphics == nullptr) {
        return Status::InvalidParameter;
    }
    *graphics = nullptr;
    return status(GdipGetImageGraphicsContext(image, graphics));
}

void deleteGraphics(native::Graphics* graphics) { GdipDeleteGraphics(graphics); }

Status setTextRenderingHint(native::Graphics* graphics, TextRenderingHint hint) {
    return status(GdipSetTextRenderingHint(graphics, value(hint)));
}

Status setCompositingMode(native::Graphics* graphics, CompositingMode mode) {
    return status(GdipSetCompositingMode(graphics, value(mode)));
}

Status setCompositingQuality(native::Graphics* graphics, CompositingQuality quality) {
    return status(GdipSetCompositingQuality(graphics, value(quality)));
}

Status setSmoothingMode(native::Graphics* graphics, SmoothingMode mode) {
    return status(GdipSetSmoothingMode(graphics, value(mode)));
}

Status setInterpolationMode(native::Graphics* graphics, InterpolationMode mode) {
    return status(GdipSetInterpolationMode(graphics, value(mode)));
}

Status clear(native::Graphics* graphics, Argb colour) { return status(GdipGraphicsClear(graphics, colour)); }

// GDI+ copies a cached bitmap itself: nothing to keep.
void setSurfaceKeptBetweenDraws(native::Graphics* /*graphics*/, bool /*kept*/) noexcept {}

Status drawString(native::Graphics* graphics, const char16_t* text, int32_t length, const native::Font* font,
                  const RectF& layout, const native::StringFormat* format, const native::Brush* brush) {
    // A length of -1 means that the text ends at its terminator, so the first character decides.
    // Null text does not count as empty and goes on to GDI+.
    const bool empty = text != nullptr && (length == 0 || (length == -1 && text[0] == u'\0'));
    // The shortcut applies only when these objects exist; with one of them null the call still
    // reaches GDI+, so the caller gets its error instead of Ok.
    if (empty && graphics != nullptr && font != nullptr && brush != nullptr) {
        return Status::Ok; // nothing to draw: not worth a text layout in GDI+
    }
    return status(GdipDrawString(graphics, wide(text), length, font, &layout, format, brush));
}

// Without a destination size, GDI+ scales by the image's resolution: a 100-pixel-wide image marked
// 192 dpi covers 50 pixels on a 96 dpi context. Use drawImageRect when the size has to be exact.
Status drawImage(native::Graphics* graphics, native::Image* image, float x, float y) {
    return status(GdipDrawImage(graphics, image, x, y));
}

Status drawImageRect(native::Graphics* graphics, native::Image* image, const RectF& destination) {
    return status(GdipDrawImageRect(graphics, image, destination.x, destination.y, destination.width,
                                    destination.height));
}

Status drawImageRectRect(native::Graphics* graphics, native::Image* image, const RectF& destination,
                         const RectF& source, const native::ImageAttributes* attributes) {
    // The source rectangle is measured in image pixels. Null attributes mean no recolouring, and
    // the last two arguments are the abort callback and its data, which are not used.
    return status(GdipDrawImageRectRect(graphics, image, destination.x, destination.y, destination.width,
                                        destination.height, source.x, source.y, source.width, source.height,
                                        UNIT_PIXEL, attributes, nullptr, nullptr));
}

Status drawLine(native::Graphics* graphics, native::Pen* pen, PointF from, PointF to) {
    return status(GdipDrawLine(graphics, pen, from.x, from.y, to.x, to.y));
}

Status drawRectangle(native::Graphics* graphics, native::Pen* pen, const RectF& rectangle) {
    return status(
        GdipDrawRectangle(graphics, pen, rectangle.x, rectangle.y, rectangle.width, rectangle.height));
}

Status fillRectangle(native::Graphics* graphics, native::Brush* brush, const RectF& rectangle) {
    return status(
        GdipFillRectangle(graphics, brush, rectangle.x, rectangle.y, rectangle.width, rectangle.height));
}

Status fillEllipse(native::Graphics* graphics, native::Brush* brush, const RectF& bounds) {
    return status(GdipFillEllipse(graphics, brush, bounds.x, bounds.y, bounds.width, bounds.height));
}

Status fillPolygon(native::Graphics* graphics, native::Brush* brush, const PointF* points, int32_t count) {
    // Alternate filling leaves areas enclosed an even number of times empty: a five-pointed star
    // drawn with crossing lines keeps a hole in its middle. GDI+ joins the last point to the
    // first.
    return status(GdipFillPolygon(graphics, brush, points, count, FILL_MODE_ALTERNATE));
}

// The copy is made for the format of the given context, so it should be drawn on a compatible one.
// On success the caller owns the record and returns it through deleteCachedBitmap.
Status createCachedBitmap(native::Image* image, native::Graphics* graphics, native::CachedBitmap** cached) {
    if (cached == nullptr) {
        return Status::InvalidParameter;
    }
    *cached = nullptr;
    // The non-throwing form turns a failed allocation into a status, like the other errors here.
    auto* record = new (std::nothrow) native::CachedBitmap;
    if (record == nullptr) {
        return Status::OutOfMemory;
    }
    const Status made = fillCachedCopy(image, graphics, *record);
    if (made != Status::Ok) {
        // Only the record needs freeing, because fillCachedCopy fails before it stores a copy.
        delete record;
        return made;
    }
    *cached = record;
    return Status::Ok;
}

void deleteCachedBitmap(native::CachedBitmap* cached) {
    if (cached == nullptr) {
        return;
    }
    // The GDI+ copy goes first, as its pointer is held only in the record deleted next.
    GdipDeleteCachedBitmap(cached->copy);
    delete cached;
}

// Brings a cached copy up to date with the image, creating the record when there is none yet. An
// existing record keeps its address, so other pointers to it remain valid.
Status refreshCachedBitmap(native::Image* image, native::Graphics* graphics, native::CachedBitmap** cached) {
    if (cached == nullptr) {
        return Status::InvalidParameter;
    }
    if (*cached == nullptr) {
        return createCachedBitmap(image, graphics, cached);
    }
    // GDI+ cannot rewrite a cached bitmap: a new one replaces the one in the record.
    native::CachedBitmap fresh;
    // The new copy is made before the old one is deleted. If that fails, the record still holds
    // its old copy and can be drawn; the price is that both exist for a moment.
    const Status made = fillCachedCopy(image, graphics, fresh);
    if (made != Status::Ok) {
        return made;
    }
    // The old copy has to be freed before the assignment overwrites the only pointer to it.
    // Ownership of the new one then passes to the record, and `fresh` has no destructor that would
    // free it.
    GdipDeleteCachedBitmap((*cached)->copy);
    **cached = fresh;
    return Status::Ok;
}

Status drawCachedBitmap(native::Graphics* graphics, native::CachedBitmap* cached, int32_t x, int32_t y) {
    if (cached == nullptr) {
        return Status::InvalidParameter;
    }
    // A copy with any translucent pixel must be drawn in the caller's mode, since source copy
    // would replace the background instead of letting it show through.
    if (!cached->opaque) {
        return status(GdipDrawCachedBitmap(graphics, cached->copy, x, y));
    }
    // Over an opaque copy nothing shows through, so copying its pixels gives the same picture as
    // blending them, and GDI+ copies far faster than it blends.
    int32_t mode = 0;
    // No switch is made when the mode is already source copy, or when it cannot be read and so
    // could not be put back afterwards.
    if (GdipGetCompositingMode(graphics, &mode) != 0 || mode == COMPOSITING_MODE_SOURCE_COPY) {
        return status(GdipDrawCachedBitmap(graphics, cached->copy, x, y));
    }
    GdipSetCompositingMode(graphics, COMPOSITING_MODE_SOURCE_COPY);
    const Status drawn = status(GdipDrawCachedBitmap(graphics, cached->copy, x, y));
    // The caller's mode is put back whether or not the draw succeeded, and the status returned is
    // that of the draw.
    GdipSetCompositingMode(graphics, mode);
    return drawn;
}

Status clearWithCachedBitmap(native::Graphics* graphics, Argb colour, native::CachedBitmap* cached, int32_t x,
                             int32_t y) {
    if (cached == nullptr) {
        // Even without a cached bitmap the surface is cleared, so the caller does not see the
        // previous picture under its error.
        GdipGraphicsClear(graphics, colour);
        return Status::InvalidParameter;
    }
    // A clear under an opaque copy that covers every visible pixel would be overwritten at once; it
    // costs more than the copy itself. Should the copy fail to draw, the surface is cleared after all.
    if (!coversVisibleArea(graphics, *cached, x, y)) {
        // The usual order: clear first, then draw, so that the colour shows wherever the copy is
        // translucent or does not reach.
        GdipGraphicsClear(graphics, colour);
        return drawCachedBitmap(graphics, cached, x, y);
    }
    const Status drawn = drawCachedBitmap(graphics, cached, x, y);
    if (drawn != Status::Ok) {
        GdipGraphicsClear(graphics, colour);
    }
    return drawn;
}

Status createBitmapFromResource(platform::ModuleHandle module, int32_t resourceId, native::Image** image) {
    if (image == nullptr) {
        return Status::InvalidParameter;
    }
    *image = nullptr;
    if (module == nullptr) {
        return Status::InvalidParameter;
    }
    // A resource named by number is passed as a pointer whose value is that number, so 101 becomes
    // the pointer value 0x65. The WORD cast keeps the low 16 bits, the range in which Windows
    // reads a pointer as an identifier and not as text.
    const auto* name = reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(static_cast<WORD>(resourceId)));
    return status(GdipCreateBitmapFromResource(static_cast<HINSTANCE>(module), name, image));
}

Status createBitmap(int32_t width, int32_t height, native::Image** image) {
    if (image == nullptr) {
        return Status::InvalidParameter;
    }
    *image = nullptr;
    // With a stride of 0 and no pixel memory given, GDI+ allocates the pixels and owns them. The
    // format is premultiplied, unlike the Argb values that callers pass.
    return status(GdipCreateBitmapFromScan0(width, height, 0, PIXEL_FORMAT_32BPP_PARGB, nullptr, image));
}

Status cloneImage(native::Image* image, native::Image** copy) {
    if (copy == nullptr) {
        return Status::InvalidParameter;
    }
    *copy = nullptr;
    return status(GdipCloneImage(image, copy));
}

void disposeImage(native::Image* image) { GdipDisposeImage(image); }

Status getImageSize(native::Image* image, int32_t* width, int32_t* height) {
    if (width == nullptr || height == nullptr) {
        return Status::InvalidParameter;
    }
    // Both start at 0, so a failed query writes 0 and not leftover memory. If only the height
    // fails, the width is still written.
    UINT w = 0;
    UINT h = 0;
    GpStatus result = GdipGetImageWidth(image, &w);
    if (result == 0) {
        result = GdipGetImageHeight(image, &h);
    }
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return status(result);
}

Status getPixel(native::Image* image, int32_t x, int32_t y, Argb* colour) {
    return status(GdipBitmapGetPixel(image, x, y, colour));
}

Status newPrivateFontCollection(native::FontCollection** collection) {
    if (collection == nullptr) {
        return Status::InvalidParameter;
    }
    *collection = nullptr;
    return status(GdipNewPrivateFontCollection(collection));
}

void deletePrivateFontCollection(native::FontCollection* collection) {
    // GDI+ wants the address of the pointer. Here that is the local parameter, so the caller's own
    // pointer is not reset and must not be used again.
    GdipDeletePrivateFontCollection(&collection);
}

Status addMemoryFont(native::FontCollection* collection, const void* data, std::size_t size) {
    // GDI+ takes the length as a signed 32-bit number; a larger size would turn negative or be cut
    // off in the cast.
    if (size > 0x7FFFFFFF) {
        return Status::InvalidParameter;
    }
    return status(GdipPrivateAddMemoryFont(collection, data, static_cast<INT>(size)));
}

Status getFamilyCount(native::FontCollection* collection, int32_t* count) {
    return status(GdipGetFontCollectionFamilyCount(collection, reinterpret_cast<INT*>(count)));
}

// `wanted` is the room in `families`, and `found` receives how many were written. Call
// getFamilyCount first to size the array.
Status getFamilyList(native::FontCollection* collection, int32_t wanted, native::FontFamily** families,
                     int32_t* found) {
    return status(
        GdipGetFontCollectionFamilyList(collection, wanted, families, reinterpret_cast<INT*>(found)));
}

Status createFontFamilyFromName(const char16_t* name, native::FontCollection* collection,
                                native::FontFamily** family) {
    if (family == nullptr) {
        return Status::InvalidParameter;
    }
    *family = nullptr;
    // A null collection makes GDI+ look among the installed fonts; otherwise only the given
    // collection is searched.
    return status(GdipCreateFontFamilyFromName(wide(name), collection, family));
}

Status genericSansSerif(native::FontFamily** family) {
    if (family == nullptr) {
        return Status::InvalidParameter;
    }
    *family = nullptr;
    return status(GdipGetGenericFontFamilySansSerif(family));
}

Status cloneFontFamily(native::FontFamily* family, native::FontFamily** copy) {
    if (copy == nullptr) {
        return Status::InvalidParameter;
    }
    *copy = nullptr;
    return status(GdipCloneFontFamily(family, copy));
}

void deleteFontFamily(native::FontFamily* family) { GdipDeleteFontFamily(family); }

Status getFamilyName(native::FontFamily* family, char16_t* name, int32_t capacity) {
    // At least one character of room is needed for the terminator.
    if (name == nullptr || capacity <= 0) {
        return Status::InvalidParameter;
    }
    // GdipGetFamilyName takes no capacity and may write up to LF_FACESIZE characters, so it gets a
    // buffer of that size and not the caller's. The zero fill makes the name empty if the call
    // fails without writing.
    WCHAR buffer[LF_FACESIZE] = {};
    const Status result = status(GdipGetFamilyName(family, buffer, LANG_NEUTRAL));
    int32_t i = 0;
    // Testing i + 1 reserves the last place for the terminator: with a capacity of 4, "Arial"
    // becomes "Ari". A shortened name is not reported in the status.
    for (; i + 1 < capacity && i < LF_FACESIZE && buffer[i] != 0; ++i) {
        name[i] = static_cast<char16_t>(buffer[i]);
    }
    name[i] = u'\0';
    return result;
}

Status isStyleAvailable(native::FontFamily* family, FontStyle style, bool* available) {
    if (available == nullptr) {
        return Status::InvalidParameter;
    }
    // Starting from FALSE makes a failed query report the style as unavailable. GDI+ writes a
    // BOOL, which is wider than bool, so it needs its own variable.
    BOOL result = FALSE;
    const Status outcome = status(GdipIsStyleAvailable(family, value(style), &result));
    *available = result != FALSE;
    return outcome;
}

Status createFont(native::FontFamily* family, float emSize, FontStyle style, Unit unit, native::Font** font) {
    if (font == nullptr) {
        return Status::InvalidParameter;
    }
    *font = nullptr;
    // `emSize` is measured in `unit`, so the same number gives different heights for Pixel and
    // Point.
    return status(GdipCreateFont(family, emSize, value(style), value(unit), font));
}

void deleteFont(native::Font* font) { GdipDeleteFont(font); }

Status createStringFormat(int32_t formatFlags, uint16_t language, native::StringFormat** format) {
    if (format == nullptr) {
        return Status::InvalidParameter;
    }
    *format = nullptr;
    return status(GdipCreateStringFormat(formatFlags, language, format));
}

void deleteStringFormat(native::StringFormat* format) { GdipDeleteStringFormat(format); }

Status setStringFormatAlignment(native::StringFormat* format, StringAlignment alignment) {
    return status(GdipSetStringFormatAlign(format, value(alignment)));
}

// Places the text block over the height of the layout rectangle, while setStringFormatAlignment
// places each line across its width, for horizontal text.
Status setStringFormatLineAlignment(native::StringFormat* format, StringAlignment alignment) {
    return status(GdipSetStringFormatLineAlign(format, value(alignment)));
}

Status setStringFormatTrimming(native::StringFormat* format, StringTrimming trimming) {
    return status(GdipSetStringFormatTrimming(format, value(trimming)));
}

Status createSolidFill(Argb colour, native::Brush** brush) {
    if (brush == nullptr) {
        return Status::InvalidParameter;
    }
    *brush = nullptr;
    return status(GdipCreateSolidFill(colour, brush));
}

Status setSolidFillColour(native::Brush* brush, Argb colour) {
    return status(GdipSetSolidFillColor(brush, colour));
}

void deleteBrush(native::Brush* brush) { GdipDeleteBrush(brush); }

Status createPen(Argb colour, float width, native::Pen** pen) {
    if (pen == nullptr) {
        return Status::InvalidParameter;
    }
    *pen = nullptr;
    // The unit is fixed to pixels, so the width does not follow the page unit of the context.
    return status(GdipCreatePen1(colour, width, UNIT_PIXEL, pen));
}

Status setPenColour(native::Pen* pen, Argb colour) { return status(GdipSetPenColor(pen, colour)); }

Status setPenWidth(native::Pen* pen, float width) { return status(GdipSetPenWidth(pen, width)); }

void deletePen(native::Pen* pen) { GdipDeletePen(pen); }

Status createImageAttributes(native::ImageAttributes** attributes) {
    if (attributes == nullptr) {
        return Status::InvalidParameter;
    }
    *attributes = nullptr;
    return status(GdipCreateImageAttributes(attributes));
}

void disposeImageAttributes(native::ImageAttributes* attributes) { GdipDisposeImageAttributes(attributes); }

// A null matrix switches the adjustment off through the enable flag; this is how
// ImageAttributes::clearColourMatrix works. No separate grey matrix is given.
Status setColourMatrix(native::ImageAttributes* attributes, const ColourMatrix* matrix) {
    return status(GdipSetImageAttributesColorMatrix(attributes, COLOR_ADJUST_TYPE_DEFAULT,
                                                    matrix != nullptr ? TRUE : FALSE, matrix, nullptr,
                                                    COLOR_MATRIX_FLAGS_DEFAULT));
}

} // namespace gfx::backend
