/*
 * Owns a backend pen and mirrors its colour and width, so reading them needs no backend call.
 */
#include "platform/graphics/Pen.h"

#include "platform/graphics/Backend.h"

namespace gfx {

Pen::Pen(Argb colour, float width) : colour_(colour), width_(width) {
    lastStatus_ = backend::createPen(colour, width, &native_);
}

Pen::~Pen() {
    if (native_ != nullptr) {
        backend::deletePen(native_);
    }
}

Status Pen::setColour(Argb colour) {
    const Status status = backend::setPenColour(native_, colour);
    // The mirror changes only on success, so it keeps matching the native pen after a refused
    // change.
    if (status == Status::Ok) {
        colour_ = colour;
    } else {
        lastStatus_ = status;
    }
    return status;
}

Status Pen::setWidth(float width) {
    const Status status = backend::setPenWidth(native_, width);
    if (status == Status::Ok) {
        width_ = width;
    } else {
        lastStatus_ = status;
    }
    return status;
}

} // namespace gfx
