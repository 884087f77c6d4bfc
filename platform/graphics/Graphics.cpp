#include "platform/graphics/Graphics.h"

#include "platform/graphics/Backend.h"

namespace gfx {

std::unique_ptr<Graphics> Graphics::fromDeviceContext(void* deviceContext) {
    std::unique_ptr<Graphics> graphics(new Graphics());
    graphics->record(backend::createFromDeviceContext(deviceContext, &graphics->native_));
    return graphics;
}

Graphics::Graphics(Bitmap& image) { record(backend::createFromImage(image.native(), &native_)); }

Graphics::~Graphics() {
    if (native_ != nullptr) {
        backend::deleteGraphics(native_);
    }
}

Status Graphics::record(Status status) noexcept {
    if (status != Status::Ok) {
        lastStatus_ = status;
    }
    return status;
}

Status Graphics::setTextRenderingHint(TextRenderingHint hint) {
    const Status status = record(backend::setTextRenderingHint(native_, hint));
    if (status == Status::Ok) {
        textRenderingHint_ = hint;
    }
    return status;
}

Status Graphics::setCompositingMode(CompositingMode mode) {
    return record(backend::setCompositingMode(native_, mode));
}

Status Graphics::setCompositingQuality(CompositingQuality quality) {
    return record(backend::setCompositingQuality(native_, quality));
}

Status Graphics::setSmoothingMode(SmoothingMode mode) {
    return record(backend::setSmoothingMode(native_, mode));
}

Status Graphics::setInterpolationMode(InterpolationMode mode) {
    return record(backend::setInterpolationMode(native_, mode));
}

Status Graphics::clear(Argb colour) { return record(backend::clear(native_, colour)); }

Status Graphics::drawString(const char16_t* text, int32_t length, const Font* font, const RectF& layout,
                            const StringFormat* format, const SolidBrush* brush) {
    return record(backend::drawString(native_, text, length, font != nullptr ? font->native() : nullptr,
                                      layout, format != nullptr ? format->native() : nullptr,
                                      brush != nullptr ? brush->native() : nullptr));
}

Status Graphics::drawImage(const Bitmap& image, float x, float y) {
    return record(backend::drawImage(native_, image.native(), x, y));
}

Status Graphics::drawImage(const Bitmap& image, const RectF& destination) {
    return record(backend::drawImageRect(native_, image.native(), destination));
}

Status Graphics::drawImage(const Bitmap& image, const RectF& destination, float sourceX, float sourceY,
                           float sourceWidth, float sourceHeight, const ImageAttributes* attributes) {
    const RectF source{sourceX, sourceY, sourceWidth, sourceHeight};
    return record(backend::drawImageRectRect(native_, image.native(), destination, source,
                                             attributes != nullptr ? attributes->native() : nullptr));
}

Status Graphics::drawCachedBitmap(const CachedBitmap& cached, int32_t x, int32_t y) {
    return record(backend::drawCachedBitmap(native_, cached.native(), x, y));
}

Status Graphics::clearWithCachedBitmap(Argb colour, const CachedBitmap& cached, int32_t x, int32_t y) {
    return record(backend::clearWithCachedBitmap(native_, colour, cached.native(), x, y));
}

Status Graphics::drawLine(const Pen& pen, PointF from, PointF to) {
    return record(backend::drawLine(native_, pen.native(), from, to));
}

Status Graphics::drawRectangle(const Pen& pen, const RectF& rectangle) {
    return record(backend::drawRectangle(native_, pen.native(), rectangle));
}

Status Graphics::fillRectangle(const SolidBrush& brush, const RectF& rectangle) {
    return record(backend::fillRectangle(native_, brush.native(), rectangle));
}

Status Graphics::fillEllipse(const SolidBrush& brush, const RectF& bounds) {
    return record(backend::fillEllipse(native_, brush.native(), bounds));
}

Status Graphics::fillPolygon(const SolidBrush& brush, const PointF* points, int32_t count) {
    return record(backend::fillPolygon(native_, brush.native(), points, count));
}

} // namespace gfx
