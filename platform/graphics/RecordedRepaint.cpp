#include "platform/graphics/RecordedRepaint.h"

namespace gfx {

namespace {

// Where the host's surfaces are not kept, no repaint is ever skipped: the records take no room (and
// make no drawing objects), and a recording, if switched on all the same, overflows and draws directly.
int32_t room(int32_t capacity) noexcept { return RecordedRepaint::HOST_KEEPS_SURFACES ? capacity : 0; }

} // namespace

RecordedRepaint::RecordedRepaint(int32_t operationCapacity, int32_t textCapacity, int32_t pointCapacity)
    : records_{DrawingRecord(room(operationCapacity), room(textCapacity), room(pointCapacity)),
               DrawingRecord(room(operationCapacity), room(textCapacity), room(pointCapacity))} {}

void RecordedRepaint::setSkipping(bool on) noexcept {
    skipping_ = on;
    forget();
}

} // namespace gfx
