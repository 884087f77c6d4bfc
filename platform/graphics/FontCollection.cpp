/*
 * Wraps a native private font collection: the constructor makes it, font bytes are added to it,
 * and its families are then counted or listed as clones that the caller owns. Statuses pass
 * through record, which keeps the latest failure.
 */
#include "platform/graphics/FontCollection.h"

#include "platform/graphics/Backend.h"
#include "platform/graphics/FontFamily.h"

#include <vector>

namespace gfx {

FontCollection::FontCollection() { record(backend::newPrivateFontCollection(&native_)); }

FontCollection::~FontCollection() {
    if (native_ != nullptr) {
        backend::deletePrivateFontCollection(native_);
    }
}

// A success leaves an earlier failure in place; the field is mutable so that const queries can
// record too.
Status FontCollection::record(Status status) const noexcept {
    if (status != Status::Ok) {
        lastStatus_ = status;
    }
    return status;
}

Status FontCollection::addMemoryFont(const void* data, std::size_t size) {
    return record(backend::addMemoryFont(native_, data, size));
}

int32_t FontCollection::familyCount() const {
    int32_t count = 0;
    record(backend::getFamilyCount(native_, &count));
    return count;
}

Status FontCollection::getFamilies(int32_t wanted, FontFamily* families, int32_t* found) const {
    // Rejected arguments leave `found` unwritten.
    if (found == nullptr || families == nullptr || wanted <= 0) {
        return record(Status::InvalidParameter);
    }
    *found = 0;
    std::vector<native::FontFamily*> borrowed(static_cast<std::size_t>(wanted), nullptr);
    int32_t listed = 0;
    const Status status = record(backend::getFamilyList(native_, wanted, borrowed.data(), &listed));
    if (status != Status::Ok) {
        return status;
    }
    // The collection keeps its own family objects; each caller's family gets a copy of its own.
    for (int32_t i = 0; i < listed; ++i) {
        native::FontFamily* copy = nullptr;
        const Status cloned = backend::cloneFontFamily(borrowed[static_cast<std::size_t>(i)], &copy);
        families[i] = FontFamily(copy, cloned);
        // Stops at the first failed clone: if the third fails, `found` stays 2 and families[2]
        // carries the failure status.
        if (cloned != Status::Ok) {
            return record(cloned);
        }
        *found = i + 1;
    }
    return Status::Ok;
}

} // namespace gfx
