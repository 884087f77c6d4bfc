#pragma once
// How drawImage recolours the source: a colour matrix applied to every source pixel.
#include "platform/graphics/GraphicsTypes.h"

namespace gfx {

class ImageAttributes {
public:
    ImageAttributes();
    ~ImageAttributes();
    ImageAttributes(const ImageAttributes&) = delete;
    ImageAttributes& operator=(const ImageAttributes&) = delete;

    Status setColourMatrix(const ColourMatrix& matrix);
    Status clearColourMatrix();

    bool isAvailable() const noexcept { return native_ != nullptr; }
    Status lastStatus() const noexcept { return lastStatus_; }
    native::ImageAttributes* native() const noexcept { return native_; }

private:
    native::ImageAttributes* native_ = nullptr;
    Status lastStatus_ = Status::Ok;
};

} // namespace gfx
