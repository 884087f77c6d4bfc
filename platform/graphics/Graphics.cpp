/*
 * Turns setters and drawing calls into operations, each a key of plain values plus pointers to the
 * objects it uses, and either appends them to a DrawingRecord or hands them to the backend at
 * once. The public calls fill an operation and pass it to submit, submitText or submitPoints,
 * which try the open record first and otherwise go through perform, where a failure is kept as the
 * last status. Replaying feeds the recorded operations to the same execute step, after putting
 * back the values the call was made with. The settings in state_ run ahead of the backend while
 * recording, so they are rewound to the record's start when recording stops or the record
 * overflows.
 */
#include "platform/graphics/Graphics.h"

#include "platform/graphics/Backend.h"

#include <bit>

namespace gfx {
namespace {

using Kind = DrawingRecord::Kind;
using Key = DrawingRecord::Key;
using Operation = DrawingRecord::Operation;

// Stores the bits of the floats, not converted integers, so fractions and signs survive in the
// key's integer fields: 0.5f is kept as 0x3F000000, and rectOf turns that back into exactly 0.5f.
void putRect(uint32_t (&into)[4], const RectF& rect) noexcept {
    into[0] = std::bit_cast<uint32_t>(rect.x);
    into[1] = std::bit_cast<uint32_t>(rect.y);
    into[2] = std::bit_cast<uint32_t>(rect.width);
    into[3] = std::bit_cast<uint32_t>(rect.height);
}

RectF rectOf(const uint32_t (&from)[4]) noexcept {
    return {std::bit_cast<float>(from[0]), std::bit_cast<float>(from[1]), std::bit_cast<float>(from[2]),
            std::bit_cast<float>(from[3])};
}

// The value passes through an unsigned field and is cast back by noteSetting and executeSetter; a
// negative one survives the trip, as -1 becomes 0xFFFFFFFF and then -1 again.
Operation settingOperation(Kind kind, int32_t value) noexcept {
    Operation operation;
    operation.key.kind = kind;
    operation.key.setting = static_cast<uint32_t>(value);
    return operation;
}

// The colour is copied into the key at the call, which lets replayOne draw with it even if the
// caller recolours the brush later. A brush without a native object leaves HasBrush unset, so a
// replay passes the null pointer on to the backend instead of substituting a brush.
void takeBrush(Operation& operation, const SolidBrush& brush) noexcept {
    operation.targets.brush = brush.native();
    if (brush.native() != nullptr) {
        operation.key.flags |= DrawingRecord::HasBrush;
        operation.key.colour = brush.colour();
    }
}

void takePen(Operation& operation, const Pen& pen) noexcept {
    operation.targets.pen = pen.native();
    if (pen.native() != nullptr) {
        operation.key.flags |= DrawingRecord::HasBrush;
        operation.key.colour = pen.colour();
        operation.key.penWidth = std::bit_cast<uint32_t>(pen.width());
    }
}

Operation imageOperation(Kind kind, const Bitmap& image) noexcept {
    Operation operation;
    operation.key.kind = kind;
    // The identity of the content at the moment of the call. replayOne compares it with the
    // bitmap's identity at that time and refuses to draw if they differ.
    operation.key.object = image.contentIdentity();
    operation.targets.image = &image;
    return operation;
}

Operation cachedOperation(Kind kind, const CachedBitmap& cached, int32_t x, int32_t y) noexcept {
    Operation operation;
    operation.key.kind = kind;
    operation.key.object = cached.contentIdentity();
    operation.key.x = x;
    operation.key.y = y;
    operation.targets.cached = &cached;
    return operation;
}

// Every image and cached-bitmap call has its object; null only guards against a malformed operation.
native::Image* imageOf(const DrawingRecord::Targets& targets) noexcept {
    return targets.image != nullptr ? targets.image->native() : nullptr;
}
native::CachedBitmap* cachedOf(const DrawingRecord::Targets& targets) noexcept {
    return targets.cached != nullptr ? targets.cached->native() : nullptr;
}

// The units of a zero-terminated text, its zero included; `limit` + 1 when none is found within them.
int32_t unitsWithZero(const char16_t* text, int32_t limit) noexcept {
    // Reads at most `limit` units, so a text without a zero is not followed past the room there
    // is. With "ab", a limit of 3 finds the zero at index 2 and gives 3, which fits; a limit of 2
    // stops after the b and also gives 3, one more than fits.
    for (int32_t i = 0; i < limit; ++i) {
        if (text[i] == u'\0') {
            return i + 1;
        }
    }
    return limit + 1;
}

} // namespace

std::unique_ptr<Graphics> Graphics::fromDeviceContext(void* deviceContext) {
    // The default constructor is private, so std::make_unique could not reach it. The context is
    // returned even when the backend fails, with the status kept for lastStatus(); target_ stays
    // null, as there is no bitmap to notify of changed pixels.
    std::unique_ptr<Graphics> graphics(new Graphics());
    graphics->record(backend::createFromDeviceContext(deviceContext, &graphics->native_));
    return graphics;
}

// Keeps a pointer to the bitmap, which execute uses on every drawing call, so `image` must outlive
// this context's drawing.
Graphics::Graphics(Bitmap& image) : target_(&image) {
    record(backend::createFromImage(image.native(), &native_));
}

Graphics::~Graphics() {
    if (native_ != nullptr) {
        backend::deleteGraphics(native_);
    }
}

void Graphics::setSurfaceKeptBetweenDraws(bool kept) noexcept {
    // Applied to the backend at once, even while recording: it is not an operation and leaves no
    // trace in the record.
    if (native_ != nullptr) {
        backend::setSurfaceKeptBetweenDraws(native_, kept);
    }
}

Status Graphics::record(Status status) noexcept {
    // Success does not clear an earlier failure: after a failing call followed by a good one,
    // lastStatus() still gives the failure, while the good call itself returns Ok.
    if (status != Status::Ok) {
        lastStatus_ = status;
    }
    return status;
}

// ---- the calls ----

Status Graphics::setTextRenderingHint(TextRenderingHint hint) {
    Operation operation = settingOperation(Kind::TextRenderingHint, static_cast<int32_t>(hint));
    return submit(operation);
}

Status Graphics::setCompositingMode(CompositingMode mode) {
    Operation operation = settingOperation(Kind::CompositingMode, static_cast<int32_t>(mode));
    return submit(operation);
}

Status Graphics::setCompositingQuality(CompositingQuality quality) {
    Operation operation = settingOperation(Kind::CompositingQuality, static_cast<int32_t>(quality));
    return submit(operation);
}

Status Graphics::setSmoothingMode(SmoothingMode mode) {
    Operation operation = settingOperation(Kind::SmoothingMode, static_cast<int32_t>(mode));
    return submit(operation);
}

Status Graphics::setInterpolationMode(InterpolationMode mode) {
    Operation operation = settingOperation(Kind::InterpolationMode, static_cast<int32_t>(mode));
    return submit(operation);
}

Status Graphics::clear(Argb colour) {
    Operation operation;
    operation.key.kind = Kind::Clear;
    operation.key.colour = colour;
    return submit(operation);
}

Status Graphics::drawString(const char16_t* text, int32_t length, const Font* font, const RectF& layout,
                            const StringFormat* format, const SolidBrush* brush) {
    Operation operation;
    Key& key = operation.key;
    key.kind = Kind::DrawString;
    key.count = length;
    putRect(key.area, layout);
    // Font, format and brush may each be null; the matching target then keeps its default, and
    // judging the call is left to the backend.
    if (font != nullptr) {
        key.object = font->identity();
        operation.targets.font = font->native();
    }
    if (format != nullptr) {
        // The format's three settings are copied beside its identity because replayOne draws with
        // them as they were at the call, whatever the format holds by then.
        key.detail = format->identity();
        key.alignment = static_cast<uint32_t>(format->alignment());
        key.lineAlignment = static_cast<uint32_t>(format->lineAlignment());
        key.trimming = static_cast<uint32_t>(format->trimming());
        operation.targets.format = format;
    }
    if (brush != nullptr) {
        takeBrush(operation, *brush);
    }
    // The caller's own buffer, good for drawing at once. When submitText copies the text into the
    // record, replayOne points this at the copy instead.
    operation.targets.text = text;
    return submitText(operation, text, length);
}

Status Graphics::drawImage(const Bitmap& image, float x, float y) {
    Operation operation = imageOperation(Kind::DrawImage, image);
    // Only the first two area fields carry the position; execute reads just those for this kind.
    operation.key.area[0] = std::bit_cast<uint32_t>(x);
    operation.key.area[1] = std::bit_cast<uint32_t>(y);
    return submit(operation);
}

Status Graphics::drawImage(const Bitmap& image, const RectF& destination) {
    Operation operation = imageOperation(Kind::DrawImageRect, image);
    putRect(operation.key.area, destination);
    return submit(operation);
}

Status Graphics::drawImage(const Bitmap& image, const RectF& destination, float sourceX, float sourceY,
                           float sourceWidth, float sourceHeight, const ImageAttributes* attributes) {
    Operation operation = imageOperation(Kind::DrawImageRectRect, image);
    putRect(operation.key.area, destination);
    putRect(operation.key.source, RectF{sourceX, sourceY, sourceWidth, sourceHeight});
    if (attributes != nullptr) {
        operation.key.detail = attributes->contentIdentity();
        operation.targets.attributes = attributes;
    }
    return submit(operation);
}

Status Graphics::drawCachedBitmap(const CachedBitmap& cached, int32_t x, int32_t y) {
    Operation operation = cachedOperation(Kind::DrawCachedBitmap, cached, x, y);
    return submit(operation);
}

Status Graphics::clearWithCachedBitmap(Argb colour, const CachedBitmap& cached, int32_t x, int32_t y) {
    // Both steps travel as one operation, so the backend receives the colour and the bitmap
    // together and can choose how to combine them.
    Operation operation = cachedOperation(Kind::ClearWithCachedBitmap, cached, x, y);
    operation.key.colour = colour;
    return submit(operation);
}

Status Graphics::drawLine(const Pen& pen, PointF from, PointF to) {
    Operation operation;
    operation.key.kind = Kind::DrawLine;
    // The rectangle is only a carrier for two points: its width and height hold the end point, not
    // a size. A line from (1, 2) to (5, 7) is stored as 1, 2, 5, 7, and execute rebuilds the end
    // as (5, 7).
    putRect(operation.key.area, RectF{from.x, from.y, to.x, to.y});
    takePen(operation, pen);
    return submit(operation);
}

Status Graphics::drawRectangle(const Pen& pen, const RectF& rectangle) {
    Operation operation;
    operation.key.kind = Kind::DrawRectangle;
    putRect(operation.key.area, rectangle);
    takePen(operation, pen);
    return submit(operation);
}

Status Graphics::fillRectangle(const SolidBrush& brush, const RectF& rectangle) {
    Operation operation;
    operation.key.kind = Kind::FillRectangle;
    putRect(operation.key.area, rectangle);
    takeBrush(operation, brush);
    return submit(operation);
}

Status Graphics::fillEllipse(const SolidBrush& brush, const RectF& bounds) {
    Operation operation;
    operation.key.kind = Kind::FillEllipse;
    putRect(operation.key.area, bounds);
    takeBrush(operation, brush);
    return submit(operation);
}

Status Graphics::fillPolygon(const SolidBrush& brush, const PointF* points, int32_t count) {
    Operation operation;
    operation.key.kind = Kind::FillPolygon;
    operation.key.count = count;
    takeBrush(operation, brush);
    operation.targets.points = points;
    return submitPoints(operation, points, count);
}

// ---- recording ----

void Graphics::startRecording(DrawingRecord& record) noexcept {
    // The record takes the present settings as its start state, which stopRecording and overflow
    // later go back to; it has to happen before any setter is noted.
    record.restart(state_);
    recording_ = &record;
    flushFailed_ = false;
}

// After an overflow recording_ is already null, so the settings are left alone: the backend has
// really received the setters by then. The result is true unless the flush made by overflow
// failed.
bool Graphics::stopRecording() noexcept {
    if (recording_ != nullptr) {
        // Nothing recorded reached the backend: the settings are those the recording started from.
        state_ = recording_->startState();
        // A negative hint in the state means none was set, so the public value falls back to the
        // system default instead of casting the negative number.
        textRenderingHint_ = state_.textRenderingHint < 0
                                 ? TextRenderingHint::SystemDefault
                                 : static_cast<TextRenderingHint>(state_.textRenderingHint);
    }
    recording_ = nullptr;
    return !flushFailed_;
}

Status Graphics::submit(Operation& operation) {
    if (recording_ != nullptr) {
        if (recording_->append(operation)) {
            // Lets later calls and textRenderingHint() see the setting as if it had been applied,
            // though the backend has not received it. Keys of drawing calls pass through without
            // effect.
            noteSetting(operation.key);
            return Status::Ok;
        }
        // The operation did not fit. What was recorded is drawn first, then this call is performed
        // below, which keeps the drawing order.
        overflow();
    }
    return perform(operation);
}

Status Graphics::submitText(Operation& operation, const char16_t* text, int32_t length) {
    // Without a record nothing needs copying, since the backend reads the text during the call.
    if (recording_ == nullptr) {
        return perform(operation);
    }
    // A null text or an invalid length is passed on as given (the backend refuses it).
    if (text == nullptr || length < -1) {
        return submit(operation);
    }
    // For a length of -1 the terminating zero is counted too, so that the copy still ends where
    // the backend, given -1 again at replay, looks for the end. An explicit length is taken as it
    // is, without adding a zero. A text with no zero within the room comes out one unit too long
    // for it.
    const int32_t units = length == -1 ? unitsWithZero(text, recording_->textRoom()) : length;
    if (recording_->appendText(operation, text, units)) {
        return Status::Ok;
    }
    overflow();
    return perform(operation);
}

Status Graphics::submitPoints(Operation& operation, const PointF* points, int32_t count) {
    if (recording_ == nullptr) {
        return perform(operation);
    }
    // There are no points to copy here, so the call is recorded as given and any refusal comes
    // from the backend at replay.
    if (points == nullptr || count <= 0) {
        return submit(operation);
    }
    // The points are copied because the caller's array need not survive until the replay; if they
    // do not fit, the operation still holds the caller's pointer, and perform can use it directly.
    if (recording_->appendPoints(operation, points, count)) {
        return Status::Ok;
    }
    overflow();
    return perform(operation);
}

// Called both when a setter is recorded and when the backend has accepted one. The text hint is
// kept twice, in state_ and as the value the public getter returns, and the two must change
// together.
void Graphics::noteSetting(const Key& key) noexcept {
    const auto value = static_cast<int32_t>(key.setting);
    switch (key.kind) {
    case Kind::TextRenderingHint:
        state_.textRenderingHint = value;
        textRenderingHint_ = static_cast<TextRenderingHint>(value);
        break;
    case Kind::CompositingMode:
        state_.compositingMode = value;
        break;
    case Kind::CompositingQuality:
        state_.compositingQuality = value;
        break;
    case Kind::SmoothingMode:
        state_.smoothingMode = value;
        break;
    case Kind::InterpolationMode:
        state_.interpolationMode = value;
        break;
    default:
        break;
    }
}

void Graphics::overflow() noexcept {
    // The record cannot hold this drawing: what it holds is drawn now, in order, and the rest of the
    // drawing goes straight to the backend.
    DrawingRecord* const record = recording_;
    record->markOverflowed();
    // Recording had moved state_ ahead of the backend. Going back to the start first lets the
    // replay below note each setter again as the backend accepts it.
    state_ = record->startState();
    // Cleared before the replay, so that this call and the rest of the drawing go straight to the
    // backend; the local pointer keeps the record within reach.
    recording_ = nullptr;
    // The recorded calls have already returned Ok, so a failure can only be reported later,
    // through stopRecording. The call that caused the overflow is still performed afterwards.
    if (replay(*record) != Status::Ok) {
        flushFailed_ = true;
    }
}

// ---- drawing ----

Status Graphics::perform(const Operation& operation) { return record(execute(operation)); }

Status Graphics::execute(const Operation& operation) {
    // Counts every operation that gets this far, failing ones included. A replayed operation that
    // replayOne refuses beforehand is not counted.
    ++backendCalls_;
    const Key& key = operation.key;
    const DrawingRecord::Targets& targets = operation.targets;
    // Relies on the order of the Kind enumeration: setters must come no later than
    // InterpolationMode and drawing kinds after it. A drawing kind placed before it would end up
    // in executeSetter and be answered with InvalidParameter.
    if (key.kind <= Kind::InterpolationMode) {
        return executeSetter(operation);
    }
    if (target_ != nullptr) {
        // Told before the backend draws and whatever status follows, so a call that fails still
        // marks the bitmap as changed. Setters have returned above, as they touch no pixels.
        target_->pixelsChanged();
    }
    switch (key.kind) {
    case Kind::Clear:
        return backend::clear(native_, key.colour);
    case Kind::DrawString:
        return backend::drawString(native_, targets.text, key.count, targets.font, rectOf(key.area),
                                   targets.format != nullptr ? targets.format->native() : nullptr,
                                   targets.brush);
    case Kind::DrawImage:
        return backend::drawImage(native_, imageOf(targets), std::bit_cast<float>(key.area[0]),
                                  std::bit_cast<float>(key.area[1]));
    case Kind::DrawImageRect:
        return backend::drawImageRect(native_, imageOf(targets), rectOf(key.area));
    case Kind::DrawImageRectRect:
        return backend::drawImageRectRect(native_, imageOf(targets), rectOf(key.area), rectOf(key.source),
                                          targets.attributes != nullptr ? targets.attributes->native()
                                                                        : nullptr);
    case Kind::DrawCachedBitmap:
        return backend::drawCachedBitmap(native_, cachedOf(targets), key.x, key.y);
    case Kind::ClearWithCachedBitmap:
        return backend::clearWithCachedBitmap(native_, key.colour, cachedOf(targets), key.x, key.y);
    case Kind::DrawLine: {
        const RectF ends = rectOf(key.area);
        return backend::drawLine(native_, targets.pen, PointF{ends.x, ends.y},
                                 PointF{ends.width, ends.height});
    }
    case Kind::DrawRectangle:
        return backend::drawRectangle(native_, targets.pen, rectOf(key.area));
    case Kind::FillRectangle:
        return backend::fillRectangle(native_, targets.brush, rectOf(key.area));
    case Kind::FillEllipse:
        return backend::fillEllipse(native_, targets.brush, rectOf(key.area));
    case Kind::FillPolygon:
        return backend::fillPolygon(native_, targets.brush, targets.points, key.count);
    default:
        return Status::InvalidParameter;
    }
}

Status Graphics::executeSetter(const Operation& operation) {
    const Key& key = operation.key;
    const auto value = static_cast<int32_t>(key.setting);
    Status status = Status::InvalidParameter;
    switch (key.kind) {
    case Kind::TextRenderingHint:
        status = backend::setTextRenderingHint(native_, static_cast<TextRenderingHint>(value));
        break;
    case Kind::CompositingMode:
        status = backend::setCompositingMode(native_, static_cast<CompositingMode>(value));
        break;
    case Kind::CompositingQuality:
        status = backend::setCompositingQuality(native_, static_cast<CompositingQuality>(value));
        break;
    case Kind::SmoothingMode:
        status = backend::setSmoothingMode(native_, static_cast<SmoothingMode>(value));
        break;
    case Kind::InterpolationMode:
        status = backend::setInterpolationMode(native_, static_cast<InterpolationMode>(value));
        break;
    default:
        break;
    }
    // A refused setting is not noted, so state_ and the public hint keep describing what the
    // backend last accepted.
    if (status == Status::Ok) {
        noteSetting(key);
    }
    return status;
}

// ---- replay ----

Status Graphics::replay(const DrawingRecord& record) {
    // Stops at the first failure; operations already drawn stay drawn and the later ones are
    // skipped. The status is not stored here, because replayOne uses execute and not perform.
    for (int32_t i = 0; i < record.size(); ++i) {
        const Status status = replayOne(record, record.operation(i));
        if (status != Status::Ok) {
            return status;
        }
    }
    return Status::Ok;
}

Status Graphics::replayOne(const DrawingRecord& record, const Operation& recorded) {
    const Key& key = recorded.key;
    // Works on a copy because the record is const and its pointers are replaced below; the
    // recorded operation stays as it was for another replay.
    Operation operation = recorded;
    DrawingRecord::Targets& targets = operation.targets;
    // Objects whose pixels or settings moved on since they were recorded would not draw what was
    // recorded.
    if ((targets.cached != nullptr && targets.cached->contentIdentity() != key.object) ||
        (targets.image != nullptr && targets.image->contentIdentity() != key.object) ||
        (targets.attributes != nullptr && targets.attributes->contentIdentity() != key.detail)) {
        return Status::WrongState;
    }
    // Pooled means the data was copied into the record. The offset alone does not say what lies
    // there, so the kind decides: text for DrawString, points otherwise.
    if ((key.flags & DrawingRecord::Pooled) != 0) {
        if (key.kind == Kind::DrawString) {
            targets.text = record.text(key.dataOffset);
        } else {
            targets.points = record.points(key.dataOffset);
        }
    }
    // The brush and pen as they were at the call, whatever the caller's own became since.
    if ((key.flags & DrawingRecord::HasBrush) != 0) {
        // The caller's pen is not altered: the record's own pen takes its place and is given the
        // recorded colour and width. The brush branch does the same with the colour alone.
        if (targets.pen != nullptr) {
            targets.pen = record.replayPen();
            backend::setPenColour(targets.pen, key.colour);
            backend::setPenWidth(targets.pen, std::bit_cast<float>(key.penWidth));
        } else {
            targets.brush = record.replayBrush();
            backend::setSolidFillColour(targets.brush, key.colour);
        }
    }
    const StringFormat* format = targets.format;
    if (format == nullptr) {
        return execute(operation);
    }
    // The format's settings as they were at the call, for this call only.
    native::StringFormat* nativeFormat = format->native();
    const auto alignment = static_cast<StringAlignment>(key.alignment);
    const auto lineAlignment = static_cast<StringAlignment>(key.lineAlignment);
    const auto trimming = static_cast<StringTrimming>(key.trimming);
    // Compares the settings at the call with the format's present ones. If nothing changed, the
    // native format is used untouched and six backend calls are saved.
    const bool differs = alignment != format->alignment() || lineAlignment != format->lineAlignment() ||
                         trimming != format->trimming();
    if (differs) {
        backend::setStringFormatAlignment(nativeFormat, alignment);
        backend::setStringFormatLineAlignment(nativeFormat, lineAlignment);
        backend::setStringFormatTrimming(nativeFormat, trimming);
    }
    // The status is held until the format has been put back, so a failing draw restores it too.
    // For a format recorded as near and since set to centre, the native object is set to near,
    // drawn with, and returned to centre.
    const Status status = execute(operation);
    if (differs) {
        backend::setStringFormatAlignment(nativeFormat, format->alignment());
        backend::setStringFormatLineAlignment(nativeFormat, format->lineAlignment());
        backend::setStringFormatTrimming(nativeFormat, format->trimming());
    }
    return status;
}

} // namespace gfx
