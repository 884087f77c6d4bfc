/*
 * Creates a native font from the family's handle, size, style and unit, keeps the creation status,
 * and deletes the font on destruction.
 */
#include "platform/graphics/Font.h"

#include "platform/graphics/Backend.h"
#include "platform/graphics/FontFamily.h"

namespace gfx {

Font::Font(const FontFamily& family, float emSize, FontStyle style, Unit unit)
    : emSize_(emSize), style_(style), unit_(unit) {
    lastStatus_ = backend::createFont(family.native(), emSize, style, unit, &native_);
}

Font::~Font() {
    if (native_ != nullptr) {
        backend::deleteFont(native_);
    }
}

} // namespace gfx
