#pragma once
// Renders a line of text in an LCD face the way the displays lay it out (advance widths only, the
// pen at a fractional pixel position), into an 8-bit coverage image. Two renderings of the same size
// can then be compared pixel by pixel: a lit text must fall inside its field's all-segments pattern.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

enum class LineAlignment { Near, Centre, Far };

class LcdRaster {
public:
    static constexpr int width = 640;
    static constexpr int anchorX = 320; // the layout point: start, centre or end of the line

    LcdRaster(FT_Face face, int pixelSize);

    // The coverage of `text` drawn at the anchor with the given alignment; blanks at the end of the
    // line are not counted for centring and far alignment, as in the displays' text fields.
    std::vector<uint8_t> render(const std::string& text, LineAlignment alignment) const;

    // The advance of `text` in 1/64 pixel.
    long advance(const std::string& text) const;

    int height() const { return 2 * pixelSize_; }
    // Number of pixels whose coverage exceeds the threshold.
    static int inkPixels(const std::vector<uint8_t>& image, uint8_t threshold = 8);
    // Number of pixels where `lit` exceeds `pattern` by more than `tolerance`.
    static int pixelsOutside(const std::vector<uint8_t>& lit, const std::vector<uint8_t>& pattern,
                             int tolerance = 3);

private:
    FT_Face face_;
    int pixelSize_;
};
