#pragma once
// Fonts chosen by family name, for the annunciator and label texts of the devices.
#include "platform/graphics/Graphics.h"

#include <memory>

namespace avionics {

// A new bold font of the installed family `familyName` at `pixelSize` pixels. A family that is not
// installed gives the generic sans-serif family, bold, same size; so does a font that cannot be made
// from the named family. Null only when not even the generic family is available.
std::unique_ptr<gfx::Font> namedFont(const char16_t* familyName, float pixelSize);

// The system's generic sans-serif family, fetched on first use and kept until unload.
const gfx::FontFamily& genericSansSerifFamily();

} // namespace avionics
