#pragma once
// A drawing context, GDI+'s Graphics: on a host device context or on a bitmap. Units are pixels,
// coordinates floats, colours ARGB. Every operation returns its status; a failing one is also kept
// in lastStatus() and otherwise changes nothing. Including this header gives every wrapper class.
//
// While recording (startRecording to stopRecording) every setter and drawing call is appended to a
// DrawingRecord instead of being drawn, and succeeds; replay() then draws the record. A drawing that
// overflows the record is drawn at that moment (what was recorded so far first) and the rest of it
// directly. Every object a recorded call names must live until the record is replayed.
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/CachedBitmap.h"
#include "platform/graphics/DrawingRecord.h"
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
    // Whether nothing but this context writes its surface's pixels between draws (off by default):
    // then a repeated opaque background copy need only restore what was drawn over it.
    void setSurfaceKeptBetweenDraws(bool kept) noexcept;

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

    // Records into `record` (emptied, starting from the present settings) until stopRecording.
    void startRecording(DrawingRecord& record) noexcept;
    // Ends the recording. False when the record overflowed and what it held then failed to draw: the
    // calls recorded before the overflow had been told they succeeded.
    bool stopRecording() noexcept;
    // Draws the record's calls in order; the first failing one ends the replay and its status is
    // returned (lastStatus() is left alone). A cached bitmap or image whose pixels changed since it was
    // recorded, or image attributes changed since, fail it with WrongState.
    Status replay(const DrawingRecord& record);

    // Never shared with another context, as a record replayed on one context says nothing of another.
    uint64_t identity() const noexcept { return identity_; }
    // The setters and drawing calls handed to the backend so far (a recorded call is handed over when
    // it is replayed).
    uint64_t backendCalls() const noexcept { return backendCalls_; }

private:
    using Operation = DrawingRecord::Operation;

    Graphics() = default;
    Status record(Status status) noexcept;
    // Records the call, or draws it when not recording or when it overflows the record.
    Status submit(Operation& operation);
    Status submitText(Operation& operation, const char16_t* text, int32_t length);
    Status submitPoints(Operation& operation, const PointF* points, int32_t count);
    void overflow() noexcept;
    Status perform(const Operation& operation);
    Status execute(const Operation& operation);
    Status executeSetter(const Operation& operation);
    Status replayOne(const DrawingRecord& record, const Operation& recorded);
    void noteSetting(const DrawingRecord::Key& key) noexcept;

    native::Graphics* native_ = nullptr;
    Bitmap* target_ = nullptr; // the image drawn on, if any: its pixels change with every call
    TextRenderingHint textRenderingHint_ = TextRenderingHint::SystemDefault;
    DrawingState state_{};
    Status lastStatus_ = Status::Ok;
    DrawingRecord* recording_ = nullptr;
    bool flushFailed_ = false;
    uint64_t identity_ = newObjectIdentity();
    uint64_t backendCalls_ = 0;
};

} // namespace gfx
