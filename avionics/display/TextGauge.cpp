/*
 * Holds one text field's characters, font, brush and format and draws them in one call. The device
 * calls setup() once it has a font, then changes the text through setText() or show(), and draw()
 * uses whatever is there.
 */
#include "avionics/display/TextGauge.h"

#include <algorithm>
#include <utility>

namespace avionics {

TextGauge::TextGauge() : brush(0x00000000) {}

TextGauge::~TextGauge() = default;

void TextGauge::idle() {}

void TextGauge::draw(gfx::Graphics& graphics) {
    // A missing font is handed on as such: the drawing context records the failure, nothing is drawn.
    graphics.drawString(text, -1, font.get(), gfx::RectF{origin.x, origin.y, 0.0f, 0.0f}, &format, &brush);
}

void TextGauge::setup(gfx::Argb newColour, const gfx::PointF& newOrigin, std::unique_ptr<gfx::Font> newFont) {
    origin = newOrigin;
    colour = newColour;
    brush.setColour(newColour);
    font = std::move(newFont);
    format.setAlignment(gfx::StringAlignment::Centre);
}

void TextGauge::setText(std::u16string_view newText) noexcept {
    const std::size_t count = std::min<std::size_t>(newText.size(), TEXT_CAPACITY - 1);
    std::copy_n(newText.data(), count, text);
    text[count] = u'\0';
    // No FormattedText ever has stamp 0, so the next show() is sure to copy. show() records its
    // own stamp after this call.
    shownStamp_ = 0;
}

void TextGauge::setText(std::string_view narrowText) noexcept {
    const std::size_t count = std::min<std::size_t>(narrowText.size(), TEXT_CAPACITY - 1);
    for (std::size_t i = 0; i < count; ++i) {
        // Widened through unsigned char, so byte 0xB0 becomes 0x00B0 and not a sign-extended
        // 0xFFB0.
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(narrowText[i]));
    }
    text[count] = u'\0';
    shownStamp_ = 0;
}

std::u16string_view TextGauge::textView() const noexcept {
    return std::u16string_view(text, std::char_traits<char16_t>::length(text));
}

} // namespace avionics
