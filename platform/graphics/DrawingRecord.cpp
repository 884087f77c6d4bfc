/*
 * Records one repaint's drawing calls into buffers allocated once by the constructor, and compares
 * two such recordings. A recording begins with restart, then each call is appended, its text or
 * points copied into a shared pool and its key holding the offset. The first append that does not
 * fit sets a sticky overflow flag, which makes later appends fail and sameDrawing return false
 * until the next restart.
 */
#include "platform/graphics/DrawingRecord.h"

#include "platform/graphics/Backend.h"

#include <algorithm>
#include <cstring>

namespace gfx {

DrawingRecord::DrawingRecord(int32_t operationCapacity, int32_t textCapacity, int32_t pointCapacity)
    : operations_(std::make_unique<Operation[]>(static_cast<size_t>(std::max(operationCapacity, 0)))),
      text_(std::make_unique<char16_t[]>(static_cast<size_t>(std::max(textCapacity, 0)))),
      points_(std::make_unique<PointF[]>(static_cast<size_t>(std::max(pointCapacity, 0)))),
      operationCapacity_(std::max(operationCapacity, 0)), textCapacity_(std::max(textCapacity, 0)),
      pointCapacity_(std::max(pointCapacity, 0)) {
    // Without them a replay could not draw; the record then overflows at its first brush or pen. A
    // record that can hold nothing needs none.
    if (operationCapacity_ > 0) {
        backend::createSolidFill(0, &brush_);
        backend::createPen(0, 1.0f, &pen_);
    }
}

DrawingRecord::~DrawingRecord() {
    if (brush_ != nullptr) {
        backend::deleteBrush(brush_);
    }
    if (pen_ != nullptr) {
        backend::deletePen(pen_);
    }
}

// Resetting the counters is enough: the buffers, brush and pen are kept, and entries beyond the
// counts are stale until overwritten.
void DrawingRecord::restart(const DrawingState& state) noexcept {
    count_ = 0;
    textUsed_ = 0;
    pointsUsed_ = 0;
    overflowed_ = false;
    start_ = state;
}

bool DrawingRecord::append(const Operation& operation) noexcept {
    // HasBrush stands for a brush or a pen, so both replay objects must exist before such an
    // operation is accepted.
    const bool needsBrush = (operation.key.flags & HasBrush) != 0;
    const bool replayable = !needsBrush || (brush_ != nullptr && pen_ != nullptr);
    if (overflowed_ || count_ >= operationCapacity_ || !replayable) {
        overflowed_ = true;
        return false;
    }
    operations_[count_++] = operation;
    return true;
}

bool DrawingRecord::appendText(Operation& operation, const char16_t* text, int32_t textLength) noexcept {
    // Checked before copying, so a full operation list takes no pool space. With 100 units of
    // capacity and 90 used, 10 more fit and 11 overflow.
    if (overflowed_ || textLength > textCapacity_ - textUsed_ || count_ >= operationCapacity_) {
        overflowed_ = true;
        return false;
    }
    std::copy_n(text, textLength, text_.get() + textUsed_);
    // The offset is part of the compared key. Texts of 5 and 3 units get offsets 0 and 5 in every
    // record that appends them in that order.
    operation.key.dataOffset = static_cast<uint32_t>(textUsed_);
    operation.key.flags |= Pooled;
    textUsed_ += textLength;
    return append(operation);
}

bool DrawingRecord::appendPoints(Operation& operation, const PointF* points, int32_t count) noexcept {
    if (overflowed_ || count > pointCapacity_ - pointsUsed_ || count_ >= operationCapacity_) {
        overflowed_ = true;
        return false;
    }
    std::copy_n(points, count, points_.get() + pointsUsed_);
    operation.key.dataOffset = static_cast<uint32_t>(pointsUsed_);
    operation.key.flags |= Pooled;
    pointsUsed_ += count;
    return append(operation);
}

bool DrawingRecord::replacesEveryPixel() const noexcept {
    for (int32_t i = 0; i < count_; ++i) {
        const Kind kind = operations_[i].key.kind;
        // Relies on Kind listing the setters first, up to InterpolationMode. Settings, then Clear,
        // gives true; DrawLine before Clear gives false, as does a record with setters alone.
        if (kind > Kind::InterpolationMode) {
            return kind == Kind::Clear || kind == Kind::ClearWithCachedBitmap;
        }
    }
    return false;
}

bool DrawingRecord::sameDrawing(const DrawingRecord& other) const noexcept {
    if (overflowed_ || other.overflowed_ || count_ != other.count_ || textUsed_ != other.textUsed_ ||
        pointsUsed_ != other.pointsUsed_ || !(start_ == other.start_)) {
        return false;
    }
    // Only keys are compared; the pointers in Targets may differ between equal drawings.
    for (int32_t i = 0; i < count_; ++i) {
        if (std::memcmp(&operations_[i].key, &other.operations_[i].key, sizeof(Key)) != 0) {
            return false;
        }
    }
    // Points by their bits, as the keys' floats.
    return std::equal(text_.get(), text_.get() + textUsed_, other.text_.get()) &&
           std::memcmp(points_.get(), other.points_.get(),
                       sizeof(PointF) * static_cast<size_t>(pointsUsed_)) == 0;
}

} // namespace gfx
