/*
 * Owns one backend attributes object from construction to destruction and passes matrix changes to
 * it. A failure is returned and also kept as the last status, which later successes do not reset.
 */
#include "platform/graphics/ImageAttributes.h"

#include "platform/graphics/Backend.h"

namespace gfx {

ImageAttributes::ImageAttributes() { lastStatus_ = backend::createImageAttributes(&native_); }

ImageAttributes::~ImageAttributes() {
    if (native_ != nullptr) {
        backend::disposeImageAttributes(native_);
    }
}

Status ImageAttributes::setColourMatrix(const ColourMatrix& matrix) {
    const Status status = backend::setColourMatrix(native_, &matrix);
    // Renewed even after a failed call, so an identity is never reused.
    contentIdentity_ = newObjectIdentity();
    if (status != Status::Ok) {
        lastStatus_ = status;
    }
    return status;
}

Status ImageAttributes::clearColourMatrix() {
    const Status status = backend::setColourMatrix(native_, nullptr);
    contentIdentity_ = newObjectIdentity();
    if (status != Status::Ok) {
        lastStatus_ = status;
    }
    return status;
}

} // namespace gfx
