/*
 * Makes the LCD fonts and recolours or draws a device's whole set of text fields in one call,
 * working directly on the fields' brushes and texts.
 */
#include "avionics/display/LcdFields.h"

namespace avionics {

std::unique_ptr<gfx::Font> lcdFont(const gfx::FontFamily& family, float pixelSize) {
    return std::make_unique<gfx::Font>(family, pixelSize, gfx::FontStyle::Regular, gfx::Unit::Pixel);
}

void setFieldColour(std::span<TextGauge> fields, gfx::Argb colour) {
    for (TextGauge& field : fields) {
        field.brush.setColour(colour);
    }
}

void drawUnlitFields(gfx::Graphics& graphics, std::span<TextGauge> fields,
                     std::initializer_list<UnlitText> windows) {
    setFieldColour(fields, UNLIT_COLOUR);
    for (const UnlitText& window : windows) {
        fields[static_cast<size_t>(window.field)].setText(window.text);
    }
    // Labels are drawn with the text they already have; only the listed windows needed a new one.
    for (TextGauge& field : fields) {
        field.draw(graphics);
    }
    setFieldColour(fields, LIT_COLOUR);
}

} // namespace avionics
