/*
 * Keeps a native copy of a bitmap for one drawing context: the constructor makes it, refresh
 * renews it and the destructor deletes it.
 */
#include "platform/graphics/CachedBitmap.h"

#include "platform/graphics/Backend.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

namespace gfx {

CachedBitmap::CachedBitmap(const Bitmap& bitmap, const Graphics& graphics) {
    lastStatus_ = backend::createCachedBitmap(bitmap.native(), graphics.native(), &native_);
}

Status CachedBitmap::refresh(const Bitmap& bitmap, const Graphics& graphics) {
    // Takes the address of native_, so the backend can replace the copy as well as refill it.
    const Status status = backend::refreshCachedBitmap(bitmap.native(), graphics.native(), &native_);
    contentIdentity_ = newObjectIdentity(); // even a failing refresh may have changed some pixels
    if (status != Status::Ok) {
        lastStatus_ = status;
    }
    return status;
}

CachedBitmap::~CachedBitmap() {
    if (native_ != nullptr) {
        backend::deleteCachedBitmap(native_);
    }
}

} // namespace gfx
