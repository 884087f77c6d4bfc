#pragma once
// The flat drawing interface behind the wrapper classes, shaped after GDI+'s flat API: plain
// functions on opaque native objects, each returning a status. Windows implements it by forwarding
// to GDI+ (GraphicsGdiplus.cpp); Linux by its own layer on cairo and FreeType (GraphicsCairo.cpp).
// Only the wrapper classes call it.
#include "platform/Platform.h"
#include "platform/graphics/GraphicsTypes.h"

#include <cstddef>
#include <cstdint>

namespace gfx::backend {

// Drawing contexts.
Status createFromDeviceContext(void* deviceContext, native::Graphics** graphics);
Status createFromImage(native::Image* image, native::Graphics** graphics);
void deleteGraphics(native::Graphics* graphics);
Status setTextRenderingHint(native::Graphics* graphics, TextRenderingHint hint);
Status setCompositingMode(native::Graphics* graphics, CompositingMode mode);
Status setCompositingQuality(native::Graphics* graphics, CompositingQuality quality);
Status setSmoothingMode(native::Graphics* graphics, SmoothingMode mode);
Status setInterpolationMode(native::Graphics* graphics, InterpolationMode mode);
Status clear(native::Graphics* graphics, Argb colour);
// Whether only this context writes its surface between draws (see Graphics); off when made.
void setSurfaceKeptBetweenDraws(native::Graphics* graphics, bool kept) noexcept;
Status drawString(native::Graphics* graphics, const char16_t* text, int32_t length, const native::Font* font,
                  const RectF& layout, const native::StringFormat* format, const native::Brush* brush);
Status drawImage(native::Graphics* graphics, native::Image* image, float x, float y);
Status drawImageRect(native::Graphics* graphics, native::Image* image, const RectF& destination);
Status drawImageRectRect(native::Graphics* graphics, native::Image* image, const RectF& destination,
                         const RectF& source, const native::ImageAttributes* attributes);
Status drawLine(native::Graphics* graphics, native::Pen* pen, PointF from, PointF to);
Status drawRectangle(native::Graphics* graphics, native::Pen* pen, const RectF& rectangle);
Status fillRectangle(native::Graphics* graphics, native::Brush* brush, const RectF& rectangle);
Status fillEllipse(native::Graphics* graphics, native::Brush* brush, const RectF& bounds);
Status fillPolygon(native::Graphics* graphics, native::Brush* brush, const PointF* points, int32_t count);

// Cached bitmaps.
Status createCachedBitmap(native::Image* image, native::Graphics* graphics, native::CachedBitmap** cached);
void deleteCachedBitmap(native::CachedBitmap* cached);
// Gives `*cached` the bitmap's present pixels for the same context: in place when the size is the same
// (no allocation on Linux), otherwise as a new copy.
Status refreshCachedBitmap(native::Image* image, native::Graphics* graphics, native::CachedBitmap** cached);
Status drawCachedBitmap(native::Graphics* graphics, native::CachedBitmap* cached, int32_t x, int32_t y);
// clear(colour) followed by drawCachedBitmap(cached, x, y), with its status; an opaque copy that covers
// the whole surface is copied without the clear.
Status clearWithCachedBitmap(native::Graphics* graphics, Argb colour, native::CachedBitmap* cached, int32_t x,
                             int32_t y);

// Images.
Status createBitmapFromResource(platform::ModuleHandle module, int32_t resourceId, native::Image** image);
Status createBitmap(int32_t width, int32_t height, native::Image** image);
Status cloneImage(native::Image* image, native::Image** copy);
void disposeImage(native::Image* image);
Status getImageSize(native::Image* image, int32_t* width, int32_t* height);
Status getPixel(native::Image* image, int32_t x, int32_t y, Argb* colour);

// Fonts. The families of getFamilyList are borrowed from the collection; callers clone them.
Status newPrivateFontCollection(native::FontCollection** collection);
void deletePrivateFontCollection(native::FontCollection* collection);
Status addMemoryFont(native::FontCollection* collection, const void* data, std::size_t size);
Status getFamilyCount(native::FontCollection* collection, int32_t* count);
Status getFamilyList(native::FontCollection* collection, int32_t wanted, native::FontFamily** families,
                     int32_t* found);
Status createFontFamilyFromName(const char16_t* name, native::FontCollection* collection,
                                native::FontFamily** family);
Status genericSansSerif(native::FontFamily** family);
Status cloneFontFamily(native::FontFamily* family, native::FontFamily** copy);
void deleteFontFamily(native::FontFamily* family);
Status getFamilyName(native::FontFamily* family, char16_t* name, int32_t capacity);
Status isStyleAvailable(native::FontFamily* family, FontStyle style, bool* available);
Status createFont(native::FontFamily* family, float emSize, FontStyle style, Unit unit, native::Font** font);
void deleteFont(native::Font* font);

// String formats, brushes, pens, image attributes.
Status createStringFormat(int32_t formatFlags, uint16_t language, native::StringFormat** format);
void deleteStringFormat(native::StringFormat* format);
Status setStringFormatAlignment(native::StringFormat* format, StringAlignment alignment);
Status setStringFormatLineAlignment(native::StringFormat* format, StringAlignment alignment);
Status setStringFormatTrimming(native::StringFormat* format, StringTrimming trimming);

Status createSolidFill(Argb colour, native::Brush** brush);
Status setSolidFillColour(native::Brush* brush, Argb colour);
void deleteBrush(native::Brush* brush);

Status createPen(Argb colour, float width, native::Pen** pen);
Status setPenColour(native::Pen* pen, Argb colour);
Status setPenWidth(native::Pen* pen, float width);
void deletePen(native::Pen* pen);

Status createImageAttributes(native::ImageAttributes** attributes);
void disposeImageAttributes(native::ImageAttributes* attributes);
// A null matrix removes the colour adjustment.
Status setColourMatrix(native::ImageAttributes* attributes, const ColourMatrix* matrix);

} // namespace gfx::backend
