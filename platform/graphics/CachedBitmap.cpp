#include "platform/graphics/CachedBitmap.h"

#include "platform/graphics/Backend.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

namespace gfx {

CachedBitmap::CachedBitmap(const Bitmap& bitmap, const Graphics& graphics) {
    lastStatus_ = backend::createCachedBitmap(bitmap.native(), graphics.native(), &native_);
}

CachedBitmap::~CachedBitmap() {
    if (native_ != nullptr) {
        backend::deleteCachedBitmap(native_);
    }
}

} // namespace gfx
