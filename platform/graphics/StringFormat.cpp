/*
 * Creates a backend string format and forwards alignment and trimming changes to it. Each setter
 * passes the backend's result through record() and updates its cached value only on success, so
 * the getters keep the earlier setting after a failure.
 */
#include "platform/graphics/StringFormat.h"

#include "platform/graphics/Backend.h"

namespace gfx {

StringFormat::StringFormat(int32_t formatFlags, uint16_t language) : formatFlags_(formatFlags) {
    record(backend::createStringFormat(formatFlags, language, &native_));
}

StringFormat::~StringFormat() {
    if (native_ != nullptr) {
        backend::deleteStringFormat(native_);
    }
}

// Stores failures only, so a later success does not erase an earlier error; the status is returned
// unchanged for the setters to test.
Status StringFormat::record(Status status) noexcept {
    if (status != Status::Ok) {
        lastStatus_ = status;
    }
    return status;
}

Status StringFormat::setAlignment(StringAlignment alignment) {
    const Status status = record(backend::setStringFormatAlignment(native_, alignment));
    if (status == Status::Ok) {
        alignment_ = alignment;
    }
    return status;
}

Status StringFormat::setLineAlignment(StringAlignment alignment) {
    const Status status = record(backend::setStringFormatLineAlignment(native_, alignment));
    if (status == Status::Ok) {
        lineAlignment_ = alignment;
    }
    return status;
}

Status StringFormat::setTrimming(StringTrimming trimming) {
    const Status status = record(backend::setStringFormatTrimming(native_, trimming));
    if (status == Status::Ok) {
        trimming_ = trimming;
    }
    return status;
}

} // namespace gfx
