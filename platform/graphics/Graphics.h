#pragma once
// A drawing context, GDI+'s Graphics: on a host device context or on a bitmap. Units are pixels,
// coordinates floats, colours ARGB. Every operation returns its status; a failing one is also kept
// in lastStatus() and otherwise changes nothing. Including this header gives every wrapper class.
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/CachedBitmap.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontCollection.h"
#include "platform/graphics/FontFamily.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/ImageAttributes.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/SolidBrush.h"
#include "platform/graphics/StringFormat.h"

#include <cstdint>
#include <memory>

namespace gfx {

class Graphics {
public:
    // A context on a host device context (Linux: a GaugeHostDC record). A null or malformed device
    // context gives a failing context: it exists, isAvailable() is false and every call fails.
    static std::unique_ptr<Graphics> fromDeviceContext(void* deviceContext);
    // A context drawing into `image`; failing when the bitmap has no image.
    explicit Graphics(Bitmap& image);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    bool isAvailable() const noexcept { return native_ != nullptr; }
    Status lastStatus() const noexcept { return lastStatus_; }
    native::Graphics* native() const noexcept { return native_; }

    Status setTextRenderingHint(TextRenderingHint hint);
    TextRenderingHint textRenderingHint() const noexcept { return textRenderingHint_; }
    Status setCompositingMode(CompositingMode mode);
    Status setCompositingQuality(CompositingQuality quality);
    Status setSmoothingMode(SmoothingMode mode);
    Status setInterpolationMode(InterpolationMode mode);

    // Replaces every pixel by `colour` (ignores the compositing mode).
    Status clear(Argb colour);

    // Draws `length` UTF-16 units of `text` (-1: up to its terminating zero). A layout rectangle of
    // zero width and height places the text at its corner without clipping or wrapping: each line is
    // aligned on its own at x (near: starts there, centre: centred on it, far: ends there), the first
    // line's top is at y. "\n" starts a new line. An empty text draws nothing and succeeds. A box
    // with both sides non-zero aligns each line inside it and clips to it; lines are never wrapped.
    Status drawString(const char16_t* text, int32_t length, const Font* font, const RectF& layout,
                      const StringFormat* format, const SolidBrush* brush);

    // The whole image, unscaled, with its top left corner at (x, y).
    Status drawImage(const Bitmap& image, float x, float y);
    // The whole image scaled into `destination`.
    Status drawImage(const Bitmap& image, const RectF& destination);
    // The source rectangle (pixels) of the image scaled into `destination`, recoloured through
    // `attributes` when given.
    Status drawImage(const Bitmap& image, const RectF& destination, float sourceX, float sourceY,
                     float sourceWidth, float sourceHeight, const ImageAttributes* attributes);
    // A cached bitmap made for this context; fails when it was made for another one.
    Status drawCachedBitmap(const CachedBitmap& cached, int32_t x, int32_t y);
    // The picture of clear(colour) followed by drawCachedBitmap(cached, x, y), and the status of the
    // latter. A background repaint: an opaque copy that covers the surface is one copy, no clear.
    Status clearWithCachedBitmap(Argb colour, const CachedBitmap& cached, int32_t x, int32_t y);

    Status drawLine(const Pen& pen, PointF from, PointF to);
    Status drawRectangle(const Pen& pen, const RectF& rectangle);
    Status fillRectangle(const SolidBrush& brush, const RectF& rectangle);
    Status fillEllipse(const SolidBrush& brush, const RectF& bounds);
    Status fillPolygon(const SolidBrush& brush, const PointF* points, int32_t count);

private:
    Graphics() = default;
    Status record(Status status) noexcept;

    native::Graphics* native_ = nullptr;
    TextRenderingHint textRenderingHint_ = TextRenderingHint::SystemDefault;
    Status lastStatus_ = Status::Ok;
};

} // namespace gfx
