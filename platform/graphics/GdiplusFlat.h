/*
 * Gives the wrappers' opaque handle types their GDI+ names and declares the C functions that take
 * them, so the compiler can tell a brush from a pen. Calls return a status, 0 for success, and
 * hand results back through pointer parameters. GdiplusStartup has to succeed before objects are
 * created or drawn with. What a create or clone call yields is released by the delete or dispose
 * call for its kind; bitmaps count as images here and go to GdipDisposeImage.
 */
#pragma once
// Our own declarations of the GDI+ flat functions the Windows backend calls (gdiplus.dll, linked
// through -lgdiplus). The GDI+ objects are opaque; the native handle types of the wrappers stand
// for them. Statuses and enumerations are GDI+'s 32-bit values; RectF, PointF and the colour matrix
// have GDI+'s layout.
#include "platform/graphics/GraphicsTypes.h"

#include <windows.h>

#include <cstdint>

namespace gfx::gdiplus {

using GpStatus = int32_t;
using GpGraphics = native::Graphics;
using GpImage = native::Image;
struct GpCachedBitmap; // GDI+'s own; the backend's native::CachedBitmap holds one
using GpFontCollection = native::FontCollection;
using GpFontFamily = native::FontFamily;
using GpFont = native::Font;
using GpStringFormat = native::StringFormat;
using GpBrush = native::Brush;
using GpPen = native::Pen;
using GpImageAttributes = native::ImageAttributes;
using DrawImageAbort = BOOL(WINAPI*)(void*);

constexpr int32_t UNIT_PIXEL = 2;
constexpr int32_t FILL_MODE_ALTERNATE = 0;
// Premultiplied alpha: colour channels are stored already multiplied by alpha, so half-transparent
// white (alpha 128) is 0x80808080 here but 0x80FFFFFF in the plain ARGB format below. Mixing up
// the two gives wrong colours at translucent pixels.
constexpr int32_t PIXEL_FORMAT_32BPP_PARGB = 0x000E200B;
constexpr int32_t PIXEL_FORMAT_32BPP_ARGB = 0x0026200A;
constexpr int32_t COMPOSITING_MODE_SOURCE_COPY = 1;
constexpr int32_t COLOR_ADJUST_TYPE_DEFAULT = 0;
constexpr int32_t COLOR_MATRIX_FLAGS_DEFAULT = 0;

// Four floats, two floats and a 5 x 5 matrix of floats: 16, 8 and 100 bytes. Only sizes are
// checked, so reordering members of the same size would still compile.
static_assert(sizeof(RectF) == 16 && sizeof(PointF) == 8 && sizeof(ColourMatrix) == 100,
              "GDI+ passes these records by address in its own layout");

// Integer counterpart of RectF, with a size rather than a right and bottom edge.
struct GpRect {
    INT x, y, width, height;
};

extern "C" {
// C linkage leaves parameter types out of the linked name, so a wrong type here can build and fail
// only at run time. WINAPI has to stay for the same reason: it sets the calling convention.
GpStatus WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
// Draws into the image's own pixels; the graphics is a separate object, deleted before the image
// is disposed of.
GpStatus WINAPI GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus WINAPI GdipDeleteGraphics(GpGraphics* graphics);
GpStatus WINAPI GdipSetTextRenderingHint(GpGraphics* graphics, int32_t mode);
GpStatus WINAPI GdipSetCompositingMode(GpGraphics* graphics, int32_t mode);
GpStatus WINAPI GdipGetCompositingMode(GpGraphics* graphics, int32_t* mode);
GpStatus WINAPI GdipSetCompositingQuality(GpGraphics* graphics, int32_t quality);
GpStatus WINAPI GdipSetSmoothingMode(GpGraphics* graphics, int32_t mode);
GpStatus WINAPI GdipSetInterpolationMode(GpGraphics* graphics, int32_t mode);
GpStatus WINAPI GdipGraphicsClear(GpGraphics* graphics, uint32_t colour);
GpStatus WINAPI GdipGetVisibleClipBoundsI(GpGraphics* graphics, GpRect* rect);
// `length` counts UTF-16 units, not characters; -1 means the text ends at a zero.
GpStatus WINAPI GdipDrawString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                               const RectF* layout, const GpStringFormat* format, const GpBrush* brush);
GpStatus WINAPI GdipDrawImage(GpGraphics* graphics, GpImage* image, float x, float y);
GpStatus WINAPI GdipDrawImageRect(GpGraphics* graphics, GpImage* image, float x, float y, float width,
                                  float height);
// Scales the source rectangle, measured in `sourceUnit`, to fill the destination one. A colour
// matrix takes effect through `attributes`; null attributes draw the image unchanged.
GpStatus WINAPI GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, float destinationX,
                                      float destinationY, float destinationWidth, float destinationHeight,
                                      float sourceX, float sourceY, float sourceWidth, float sourceHeight,
                                      int32_t sourceUnit, const GpImageAttributes* attributes,
                                      DrawImageAbort callback, void* callbackData);
GpStatus WINAPI GdipDrawLine(GpGraphics* graphics, GpPen* pen, float x1, float y1, float x2, float y2);
GpStatus WINAPI GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, float x, float y, float width,
                                  float height);
GpStatus WINAPI GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, float x, float y, float width,
                                  float height);
GpStatus WINAPI GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, float x, float y, float width,
                                float height);
GpStatus WINAPI GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const PointF* points, INT count,
                                int32_t fillMode);

// Copies the bitmap into the pixel format of the device behind `graphics`, for fast drawing there.
// Later changes to the bitmap do not show in the copy.
GpStatus WINAPI GdipCreateCachedBitmap(GpImage* bitmap, GpGraphics* graphics, GpCachedBitmap** cached);
GpStatus WINAPI GdipDeleteCachedBitmap(GpCachedBitmap* cached);
// Takes whole pixels and cannot scale, unlike the GdipDrawImage calls.
GpStatus WINAPI GdipDrawCachedBitmap(GpGraphics* graphics, GpCachedBitmap* cached, INT x, INT y);

GpStatus WINAPI GdipCreateBitmapFromResource(HINSTANCE instance, const WCHAR* name, GpImage** bitmap);
// With a non-null `scan0` the bitmap uses the caller's memory without copying it, so that memory
// must outlive the bitmap; with null, GDI+ allocates the pixels. `stride` is the byte distance
// between rows and a multiple of 4.
GpStatus WINAPI GdipCreateBitmapFromScan0(INT width, INT height, INT stride, int32_t format, BYTE* scan0,
                                          GpImage** bitmap);
GpStatus WINAPI GdipCloneImage(GpImage* image, GpImage** copy);
GpStatus WINAPI GdipDisposeImage(GpImage* image);
GpStatus WINAPI GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus WINAPI GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus WINAPI GdipBitmapGetPixel(GpImage* bitmap, INT x, INT y, uint32_t* colour);

GpStatus WINAPI GdipNewPrivateFontCollection(GpFontCollection** collection);
// Takes the address of the handle, where the other delete calls take the handle itself.
GpStatus WINAPI GdipDeletePrivateFontCollection(GpFontCollection** collection);
// The length is a 32-bit signed INT, so a size_t has to be narrowed and must fit.
GpStatus WINAPI GdipPrivateAddMemoryFont(GpFontCollection* collection, const void* memory, INT length);
GpStatus WINAPI GdipGetFontCollectionFamilyCount(GpFontCollection* collection, INT* count);
// The listed families still belong to the collection; FontCollection::getFamilies clones each one
// before handing it out.
GpStatus WINAPI GdipGetFontCollectionFamilyList(GpFontCollection* collection, INT wanted,
                                                GpFontFamily** families, INT* found);
// A null collection searches the installed fonts.
GpStatus WINAPI GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection,
                                             GpFontFamily** family);
GpStatus WINAPI GdipGetGenericFontFamilySansSerif(GpFontFamily** family);
GpStatus WINAPI GdipCloneFontFamily(GpFontFamily* family, GpFontFamily** copy);
GpStatus WINAPI GdipDeleteFontFamily(GpFontFamily* family);
// No buffer size is passed: `name` must have room for LF_FACESIZE (32) characters, the size of
// FontFamily::NAME_CAPACITY.
GpStatus WINAPI GdipGetFamilyName(const GpFontFamily* family, WCHAR* name, WORD language);
// BOOL is a 4-byte integer, so the address of a C++ bool must not be passed in its place.
GpStatus WINAPI GdipIsStyleAvailable(const GpFontFamily* family, INT style, BOOL* available);
GpStatus WINAPI GdipCreateFont(const GpFontFamily* family, float emSize, INT style, int32_t unit,
                               GpFont** font);
GpStatus WINAPI GdipDeleteFont(GpFont* font);

GpStatus WINAPI GdipCreateStringFormat(INT flags, WORD language, GpStringFormat** format);
GpStatus WINAPI GdipDeleteStringFormat(GpStringFormat* format);
// Places text along the reading direction; the line alignment below places it across the lines,
// which is vertical for horizontal text.
GpStatus WINAPI GdipSetStringFormatAlign(GpStringFormat* format, int32_t alignment);
GpStatus WINAPI GdipSetStringFormatLineAlign(GpStringFormat* format, int32_t alignment);
GpStatus WINAPI GdipSetStringFormatTrimming(GpStringFormat* format, int32_t trimming);

// Colours are 0xAARRGGBB: 0xFF0000FF is opaque blue, and 0x000000FF is fully transparent.
GpStatus WINAPI GdipCreateSolidFill(uint32_t colour, GpBrush** brush);
GpStatus WINAPI GdipSetSolidFillColor(GpBrush* brush, uint32_t colour);
GpStatus WINAPI GdipDeleteBrush(GpBrush* brush);

// `unit` says what `width` is measured in.
GpStatus WINAPI GdipCreatePen1(uint32_t colour, float width, int32_t unit, GpPen** pen);
GpStatus WINAPI GdipSetPenColor(GpPen* pen, uint32_t colour);
GpStatus WINAPI GdipSetPenWidth(GpPen* pen, float width);
GpStatus WINAPI GdipDeletePen(GpPen* pen);

GpStatus WINAPI GdipCreateImageAttributes(GpImageAttributes** attributes);
GpStatus WINAPI GdipDisposeImageAttributes(GpImageAttributes* attributes);
// `enable` FALSE turns the adjustment off. With the default flags the one colour matrix applies to
// greys too, and the grey matrix is not needed.
GpStatus WINAPI GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, int32_t adjustType,
                                                  BOOL enable, const ColourMatrix* colourMatrix,
                                                  const ColourMatrix* greyMatrix, int32_t flags);
}

// What a host calls around the modules: GDI+ start-up and the image codecs (writing and reading PNG).
struct GdiplusStartupInput {
    uint32_t version = 1;
    void* debugEventCallback = nullptr;
    // While this is FALSE, GdiplusStartup accepts a null `output`; TRUE requires an output record.
    BOOL suppressBackgroundThread = FALSE;
    BOOL suppressExternalCodecs = FALSE;
};

constexpr UINT IMAGE_LOCK_MODE_READ = 1;

// A locked bitmap's pixels.
struct BitmapData {
    UINT width;
    UINT height;
    // In bytes, and possibly negative for bottom-up rows. Row y begins at scan0 + y * stride, so
    // step by it rather than by width times pixel size.
    INT stride;
    int32_t pixelFormat;
    void* scan0;
    UINT_PTR reserved;
};

extern "C" {
// The file stays locked until the bitmap is disposed of.
GpStatus WINAPI GdipCreateBitmapFromFile(const WCHAR* fileName, GpImage** bitmap);
// Pixels are delivered in the requested `format`, converted if the bitmap's own differs. `scan0`
// is valid only until the matching unlock, which needs the same BitmapData.
GpStatus WINAPI GdipBitmapLockBits(GpImage* bitmap, const GpRect* rect, UINT flags, int32_t format,
                                   BitmapData* data);
GpStatus WINAPI GdipBitmapUnlockBits(GpImage* bitmap, BitmapData* data);
GpStatus WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
// The encoder's CLSID decides the file format; the extension in `fileName` does not.
GpStatus WINAPI GdipSaveImageToFile(GpImage* image, const WCHAR* fileName, const CLSID* encoder,
                                    const void* encoderParameters);
GpStatus WINAPI GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder,
                                      const void* encoderParameters);
GpStatus WINAPI GdipCreateBitmapFromStream(IStream* stream, GpImage** bitmap);
}

} // namespace gfx::gdiplus
