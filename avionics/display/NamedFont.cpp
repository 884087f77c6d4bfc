#include "avionics/display/NamedFont.h"

namespace avionics {

const gfx::FontFamily& genericSansSerifFamily() {
    static const gfx::FontFamily family = gfx::FontFamily::genericSansSerif();
    return family;
}

std::unique_ptr<gfx::Font> namedFont(const char16_t* familyName, float pixelSize) {
    // Exact family names only: a family that is not installed is not looked for under other names.
    const gfx::FontFamily named(familyName);
    const gfx::FontFamily* family = &named;
    if (!named.isAvailable()) {
        family = &genericSansSerifFamily();
        if (!family->isAvailable()) {
            return nullptr;
        }
    }
    auto font = std::make_unique<gfx::Font>(*family, pixelSize, gfx::FontStyle::Bold, gfx::Unit::Pixel);
    if (!font->isAvailable() && genericSansSerifFamily().isAvailable()) {
        font = std::make_unique<gfx::Font>(genericSansSerifFamily(), pixelSize, gfx::FontStyle::Bold,
                                           gfx::Unit::Pixel);
    }
    return font;
}

} // namespace avionics
