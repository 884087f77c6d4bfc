#pragma once
// What every device display does with its text fields: places them from a table of offsets from the
// device's origin, recolours them all at once, and draws them as the unlit segments of the background
// (every field in the unlit colour, the windows filled with their all-segments text).
#include "avionics/display/LcdColours.h"
#include "avionics/display/TextGauge.h"
#include "platform/graphics/Graphics.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

namespace avionics {

// Where a field sits, in pixels from the device's origin. Each device keeps a table of these, one
// entry per field, so its layout reads in one place.
struct FieldOffset {
    float dx;
    float dy;
};

constexpr gfx::PointF placeAt(float originX, float originY, FieldOffset offset) noexcept {
    return {originX + offset.dx, originY + offset.dy};
}

// A regular LCD face at `pixelSize`, as the windows of every display use.
std::unique_ptr<gfx::Font> lcdFont(const gfx::FontFamily& family, float pixelSize);

// The brush of every field.
void setFieldColour(std::span<TextGauge> fields, gfx::Argb colour);

// A window's text with all its segments on, drawn unlit.
struct UnlitText {
    int32_t field;
    std::u16string_view text;
};

// Draws every field in the unlit colour, the windows named in `windows` showing their all-segments
// text first, and leaves the fields lit again. The windows keep those texts until their device's
// next update writes its own.
void drawUnlitFields(gfx::Graphics& graphics, std::span<TextGauge> fields,
                     std::initializer_list<UnlitText> windows);

} // namespace avionics
