/*
 * Creates, recolours and deletes one backend solid fill through the native_ pointer.
 */
#include "platform/graphics/SolidBrush.h"

#include "platform/graphics/Backend.h"

namespace gfx {

SolidBrush::SolidBrush(Argb colour) : colour_(colour) {
    lastStatus_ = backend::createSolidFill(colour, &native_);
}

SolidBrush::~SolidBrush() {
    if (native_ != nullptr) {
        backend::deleteBrush(native_);
    }
}

Status SolidBrush::setColour(Argb colour) {
    const Status status = backend::setSolidFillColour(native_, colour);
    if (status == Status::Ok) {
        // Stored only on success, so colour() keeps its earlier value after a failed change.
        colour_ = colour;
    } else {
        lastStatus_ = status;
    }
    return status;
}

} // namespace gfx
