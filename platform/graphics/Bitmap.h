#pragma once
// A picture in memory: loaded from a module's bitmap resource, or made empty at a given size
// (32 bits per pixel, premultiplied ARGB, transparent black).
#include "platform/Platform.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/ObjectIdentity.h"

#include <cstdint>
#include <memory>

namespace gfx {

class Bitmap {
public:
    // The bitmap resource `resourceId` of `module`. A null handle or a missing or undecodable resource
    // gives a bitmap without an image (isAvailable() false, lastStatus() says why).
    Bitmap(platform::ModuleHandle module, int32_t resourceId);
    // A new image of width x height pixels; sizes below 1 give a bitmap without an image.
    Bitmap(int32_t width, int32_t height);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // A copy of the whole image in the same pixel format (without an image if this has none).
    std::unique_ptr<Bitmap> clone() const;

    bool isAvailable() const noexcept { return native_ != nullptr; }
    int32_t width() const noexcept;
    int32_t height() const noexcept;
    // The colour of one pixel, not premultiplied; InvalidParameter outside the image.
    Status getPixel(int32_t x, int32_t y, Argb* colour) const;

    // Names the image with its present pixels: a new one whenever a drawing context on it draws (every
    // path that writes its pixels), never shared with another bitmap.
    uint64_t contentIdentity() const noexcept { return contentIdentity_; }

    Status lastStatus() const noexcept { return lastStatus_; }
    native::Image* native() const noexcept { return native_; }

private:
    friend class Graphics; // the only writer of the pixels
    Bitmap() = default;
    void pixelsChanged() noexcept { contentIdentity_ = newObjectIdentity(); }

    Status record(Status status) const noexcept;

    native::Image* native_ = nullptr;
    mutable Status lastStatus_ = Status::Ok;
    uint64_t contentIdentity_ = newObjectIdentity();
};

} // namespace gfx
