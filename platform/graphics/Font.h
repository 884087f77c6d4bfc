#pragma once
// A font: one family at one size and style. Everything text drawing needs (faces, rasterised glyphs,
// metrics) is prepared here, at creation, so drawing text allocates nothing.
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/ObjectIdentity.h"

#include <cstdint>

namespace gfx {

class FontFamily;

class Font {
public:
    // An empty family gives a font that does not exist (InvalidParameter); a style the family cannot
    // provide gives FontStyleNotFound.
    Font(const FontFamily& family, float emSize, FontStyle style = FontStyle::Regular,
         Unit unit = Unit::Pixel);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool isAvailable() const noexcept { return native_ != nullptr; }
    float size() const noexcept { return emSize_; }
    FontStyle style() const noexcept { return style_; }
    Unit unit() const noexcept { return unit_; }

    // Never shared with another font: a font never changes after it is made.
    uint64_t identity() const noexcept { return identity_; }

    Status lastStatus() const noexcept { return lastStatus_; }
    native::Font* native() const noexcept { return native_; }

private:
    native::Font* native_ = nullptr;
    float emSize_;
    FontStyle style_;
    Unit unit_;
    Status lastStatus_ = Status::Ok;
    uint64_t identity_ = newObjectIdentity();
};

} // namespace gfx
