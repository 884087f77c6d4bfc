#pragma once
// A pen of one colour and width (in pixels), for lines and outlines.
#include "platform/graphics/GraphicsTypes.h"

namespace gfx {

class Pen {
public:
    explicit Pen(Argb colour, float width = 1.0f);
    ~Pen();
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

    Status setColour(Argb colour);
    Argb colour() const noexcept { return colour_; }
    Status setWidth(float width);
    float width() const noexcept { return width_; }

    bool isAvailable() const noexcept { return native_ != nullptr; }
    Status lastStatus() const noexcept { return lastStatus_; }
    native::Pen* native() const noexcept { return native_; }

private:
    native::Pen* native_ = nullptr;
    Argb colour_;
    float width_;
    Status lastStatus_ = Status::Ok;
};

} // namespace gfx
