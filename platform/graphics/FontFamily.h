#pragma once
// A font family: from a private collection, by exact name among the installed fonts, or the system's
// generic sans-serif family. A default-constructed family is empty (no family).
#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>

namespace gfx {

class FontCollection;

class FontFamily {
public:
    // Longest family name with its terminating zero (GDI's LF_FACESIZE).
    static constexpr int32_t NAME_CAPACITY = 32;

    FontFamily() = default;
    // The family `name` (compared without regard to case, no aliases or substitutes) among the
    // installed fonts, or in `collection` when one is given. FontFamilyNotFound when there is none.
    explicit FontFamily(const char16_t* name, const FontCollection* collection = nullptr);
    ~FontFamily();
    FontFamily(FontFamily&& other) noexcept;
    FontFamily& operator=(FontFamily&& other) noexcept;
    FontFamily(const FontFamily&) = delete;
    FontFamily& operator=(const FontFamily&) = delete;

    static FontFamily genericSansSerif();
    FontFamily clone() const;

    bool isAvailable() const noexcept { return native_ != nullptr; }
    Status getFamilyName(char16_t (&name)[NAME_CAPACITY]) const;
    bool isStyleAvailable(FontStyle style) const;

    Status lastStatus() const noexcept { return lastStatus_; }
    native::FontFamily* native() const noexcept { return native_; }

private:
    friend class FontCollection;
    FontFamily(native::FontFamily* native, Status status) noexcept : native_(native), lastStatus_(status) {}
    Status record(Status status) const noexcept;

    native::FontFamily* native_ = nullptr;
    mutable Status lastStatus_ = Status::Ok;
};

} // namespace gfx
