/*
 * Owns one native brush from construction to destruction and keeps its colour beside it, readable
 * without a backend call.
 */
#pragma once
// A brush of one colour, for text and filled shapes.
#include "platform/graphics/GraphicsTypes.h"

namespace gfx {

class SolidBrush {
public:
    explicit SolidBrush(Argb colour);
    ~SolidBrush();
    // A copy would delete the same native brush twice.
    SolidBrush(const SolidBrush&) = delete;
    SolidBrush& operator=(const SolidBrush&) = delete;

    Status setColour(Argb colour);
    Argb colour() const noexcept { return colour_; }

    bool isAvailable() const noexcept { return native_ != nullptr; }
    Status lastStatus() const noexcept { return lastStatus_; }
    native::Brush* native() const noexcept { return native_; }

private:
    native::Brush* native_ = nullptr;
    Argb colour_;
    // The latest failure; a later successful setColour does not clear it.
    Status lastStatus_ = Status::Ok;
};

} // namespace gfx
