#pragma once
// A copy of a bitmap made for one drawing context, drawn with a single blit. It belongs to the
// context it was made for: drawing it on another context (for example after the host gave the gauge a
// new surface) fails, and the owner is expected to make a new one.
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/ObjectIdentity.h"

#include <cstdint>

namespace gfx {

class Bitmap;
class Graphics;

class CachedBitmap {
public:
    CachedBitmap(const Bitmap& bitmap, const Graphics& graphics);
    ~CachedBitmap();
    CachedBitmap(const CachedBitmap&) = delete;
    CachedBitmap& operator=(const CachedBitmap&) = delete;

    // Takes the bitmap's present pixels (after it was drawn on) for `graphics`, reusing the copy's
    // memory when the size is unchanged.
    Status refresh(const Bitmap& bitmap, const Graphics& graphics);

    // Names this copy with its present pixels: a new one at every refresh, never shared with another copy.
    uint64_t contentIdentity() const noexcept { return contentIdentity_; }

    bool isAvailable() const noexcept { return native_ != nullptr; }
    Status lastStatus() const noexcept { return lastStatus_; }
    native::CachedBitmap* native() const noexcept { return native_; }

private:
    native::CachedBitmap* native_ = nullptr;
    Status lastStatus_ = Status::Ok;
    uint64_t contentIdentity_ = newObjectIdentity();
};

} // namespace gfx
