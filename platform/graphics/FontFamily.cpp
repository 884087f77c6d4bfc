/*
 * Owns one native font family, obtained by name, from the system's generic sans-serif or by
 * cloning. Moves hand the handle over, so one wrapper deletes it, and record keeps the latest
 * failure.
 */
#include "platform/graphics/FontFamily.h"

#include "platform/graphics/Backend.h"
#include "platform/graphics/FontCollection.h"

#include <utility>

namespace gfx {

FontFamily::FontFamily(const char16_t* name, const FontCollection* collection) {
    record(backend::createFontFamilyFromName(name, collection != nullptr ? collection->native() : nullptr,
                                             &native_));
}

FontFamily::~FontFamily() {
    if (native_ != nullptr) {
        backend::deleteFontFamily(native_);
    }
}

// The source is left with null, so its destructor deletes nothing; it keeps its status.
FontFamily::FontFamily(FontFamily&& other) noexcept
    : native_(std::exchange(other.native_, nullptr)), lastStatus_(other.lastStatus_) {}

FontFamily& FontFamily::operator=(FontFamily&& other) noexcept {
    if (this != &other) {
        // The family held so far is deleted before its handle is overwritten, or it would leak.
        if (native_ != nullptr) {
            backend::deleteFontFamily(native_);
        }
        native_ = std::exchange(other.native_, nullptr);
        lastStatus_ = other.lastStatus_;
    }
    return *this;
}

Status FontFamily::record(Status status) const noexcept {
    if (status != Status::Ok) {
        lastStatus_ = status;
    }
    return status;
}

FontFamily FontFamily::genericSansSerif() {
    native::FontFamily* family = nullptr;
    const Status status = backend::genericSansSerif(&family);
    return FontFamily(family, status);
}

// A failed clone is recorded on this family as well as on the returned one.
FontFamily FontFamily::clone() const {
    native::FontFamily* copy = nullptr;
    const Status status = record(backend::cloneFontFamily(native_, &copy));
    return FontFamily(copy, status);
}

Status FontFamily::getFamilyName(char16_t (&name)[NAME_CAPACITY]) const {
    // Gives the caller an empty string if the backend fails without writing a name.
    name[0] = u'\0';
    return record(backend::getFamilyName(native_, name, NAME_CAPACITY));
}

bool FontFamily::isStyleAvailable(FontStyle style) const {
    bool available = false;
    record(backend::isStyleAvailable(native_, style, &available));
    return available;
}

} // namespace gfx
