/*
 * Wraps one native image that the object owns: the constructors create it, the destructor disposes
 * of it, and the queries in between go to the backend. Their statuses pass through record, which
 * keeps the latest failure, so a later success does not clear lastStatus().
 */
#include "platform/graphics/Bitmap.h"

#include "platform/graphics/Backend.h"

namespace gfx {

Bitmap::Bitmap(platform::ModuleHandle module, int32_t resourceId) {
    record(backend::createBitmapFromResource(module, resourceId, &native_));
}

Bitmap::Bitmap(int32_t width, int32_t height) { record(backend::createBitmap(width, height, &native_)); }

Bitmap::~Bitmap() {
    if (native_ != nullptr) {
        backend::disposeImage(native_);
    }
}

Status Bitmap::record(Status status) const noexcept {
    if (status != Status::Ok) {
        lastStatus_ = status;
    }
    return status;
}

std::unique_ptr<Bitmap> Bitmap::clone() const {
    std::unique_ptr<Bitmap> copy(new Bitmap());
    const Status status = backend::cloneImage(native_, &copy->native_);
    // The result is never null: a failed copy comes back without clearing the failure, which both
    // bitmaps record.
    copy->record(status);
    record(status);
    return copy;
}

int32_t Bitmap::width() const noexcept {
    int32_t width = 0;
    int32_t height = 0;
    record(backend::getImageSize(native_, &width, &height));
    return width;
}

int32_t Bitmap::height() const noexcept {
    int32_t width = 0;
    int32_t height = 0;
    record(backend::getImageSize(native_, &width, &height));
    return height;
}

Status Bitmap::getPixel(int32_t x, int32_t y, Argb* colour) const {
    return record(backend::getPixel(native_, x, y, colour));
}

} // namespace gfx
