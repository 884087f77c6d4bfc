#include "platform/graphics/RecordedRepaint.h"

namespace gfx {

RecordedRepaint::RecordedRepaint(int32_t operationCapacity, int32_t textCapacity, int32_t pointCapacity)
    : records_{DrawingRecord(operationCapacity, textCapacity, pointCapacity),
               DrawingRecord(operationCapacity, textCapacity, pointCapacity)} {}

void RecordedRepaint::setSkipping(bool on) noexcept {
    skipping_ = on;
    forget();
}

} // namespace gfx
