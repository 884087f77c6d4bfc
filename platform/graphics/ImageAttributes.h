#pragma once
// How drawImage recolours the source: a colour matrix applied to every source pixel.
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/ObjectIdentity.h"

#include <cstdint>

namespace gfx {

class ImageAttributes {
public:
    ImageAttributes();
    ~ImageAttributes();
    ImageAttributes(const ImageAttributes&) = delete;
    ImageAttributes& operator=(const ImageAttributes&) = delete;

    Status setColourMatrix(const ColourMatrix& matrix);
    Status clearColourMatrix();

    // Names the present colour adjustment: a new one at every change, never shared with other attributes.
    uint64_t contentIdentity() const noexcept { return contentIdentity_; }

    bool isAvailable() const noexcept { return native_ != nullptr; }
    Status lastStatus() const noexcept { return lastStatus_; }
    native::ImageAttributes* native() const noexcept { return native_; }

private:
    native::ImageAttributes* native_ = nullptr;
    Status lastStatus_ = Status::Ok;
    uint64_t contentIdentity_ = newObjectIdentity();
};

} // namespace gfx
