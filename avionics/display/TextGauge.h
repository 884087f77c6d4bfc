#pragma once
// One text field of a device display: a fixed text buffer drawn at a point with one string-drawing
// call. The owning device writes `text`, the brush colour and the alignment directly.
#include "avionics/display/FormattedText.h"
#include "avionics/display/GaugeInterface.h"
#include "platform/graphics/Graphics.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace avionics {

class TextGauge : public GaugeInterface {
public:
    // UTF-16 units of `text`, its terminating zero included.
    static constexpr int32_t TEXT_CAPACITY = 64;

    TextGauge();
    ~TextGauge() override;
    TextGauge(const TextGauge&) = delete;
    TextGauge& operator=(const TextGauge&) = delete;

    void idle() override;
    // Draws `text` with the layout box (origin, 0 x 0): no clipping, no wrapping. Without a font
    // nothing is drawn; a failing draw is recorded in the drawing context only.
    void draw(gfx::Graphics& graphics) override;
    // Stores origin and colour, sets the brush to the colour, takes the font (deleting any earlier
    // one) and centres the text on the origin's x; the vertical alignment stays at the top.
    void setup(gfx::Argb colour, const gfx::PointF& origin, std::unique_ptr<gfx::Font> font) override;

    // Bounded copies into `text`: anything beyond 63 units is cut. The narrow form widens one byte
    // per unit (for texts formatted with snprintf).
    void setText(std::u16string_view newText) noexcept;
    void setText(std::string_view narrowText) noexcept;
    // A device's text copied in, as setText does, unless this field holds it already: the copy made
    // at every frame is skipped while the text keeps the stamp it had at the last copy.
    template <std::size_t N> void show(const FormattedText<N>& source) noexcept {
        if (source.stamp() == shownStamp_) {
            return;
        }
        setText(source.view());
        shownStamp_ = source.stamp();
    }
    std::u16string_view textView() const noexcept;

    gfx::PointF origin;
    char16_t text[TEXT_CAPACITY] = {};
    // The colour given to setup, kept as a record; drawing uses the brush.
    gfx::Argb colour = 0x00000000;
    std::unique_ptr<gfx::Font> font;
    gfx::SolidBrush brush;
    gfx::StringFormat format;

private:
    uint64_t shownStamp_ = 0; // of the text show() copied last; 0 after any other write
};

} // namespace avionics
