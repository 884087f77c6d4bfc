/*
 * Draws a line of text through FreeType into an 8-bit coverage image and counts pixels in such
 * images. For each character, glyphAdvance() loads the glyph into the face's single slot, render()
 * moves that outline to the pen, and the rasterizer hands its spans to maxSpans(). The pixel size
 * lives in the face, not in the raster object, so the last size set on a face applies to every
 * raster that shares it.
 */
#include "LcdRaster.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <stdexcept>

namespace {

struct Canvas {
    std::vector<uint8_t>* pixels;
    int width;
    int height;
};

// Spans of neighbouring glyphs may touch the same pixel; keeping the larger coverage gives the union.
void maxSpans(int y, int count, const FT_Span* spans, void* user) {
    auto* canvas = static_cast<Canvas*>(user);
    if (y < 0 || y >= canvas->height) {
        return;
    }
    // Spans are clipped again here, so a glyph reaching past the image's edge loses only those
    // pixels.
    for (int i = 0; i < count; ++i) {
        for (int x = spans[i].x; x < spans[i].x + spans[i].len; ++x) {
            if (x >= 0 && x < canvas->width) {
                uint8_t& pixel = (*canvas->pixels)[static_cast<size_t>(y) * canvas->width + x];
                pixel = std::max(pixel, spans[i].coverage);
            }
        }
    }
}

long glyphAdvance(FT_Face face, char c) {
    if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
        throw std::runtime_error("glyph does not load");
    }
    // 65536 / 64 = 1024: an advance of 23.5 pixels is 1540096 in 16.16 and 1504 in 26.6.
    return face->glyph->linearHoriAdvance / 1024; // 16.16 -> 26.6
}

} // namespace

LcdRaster::LcdRaster(FT_Face face, int pixelSize) : face_(face), pixelSize_(pixelSize) {
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        throw std::runtime_error("face does not scale");
    }
}

long LcdRaster::advance(const std::string& text) const {
    long total = 0;
    for (char c : text) {
        total += glyphAdvance(face_, c);
    }
    return total;
}

std::vector<uint8_t> LcdRaster::render(const std::string& text, LineAlignment alignment) const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height(), 0);
    Canvas canvas{&pixels, width, height()};
    // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // measured text is empty.
    const std::string measured = text.substr(0, text.find_last_not_of(' ') + 1);
    long pen = anchorX * 64L;
    if (alignment == LineAlignment::Centre) {
        pen -= advance(measured) / 2;
    } else if (alignment == LineAlignment::Far) {
        pen -= advance(measured);
    }
    for (char c : text) {
        // Also loads the glyph into the slot, so it has to come before the outline is taken.
        const long step = glyphAdvance(face_, c);
        FT_Outline* outline = &face_->glyph->outline;
        FT_Outline_Translate(outline, pen, pixelSize_ * 64L / 2);
        FT_Raster_Params params{};
        params.source = outline;
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = maxSpans;
        params.user = &canvas;
        params.clip_box = {0, 0, width, height()};
        FT_Outline_Render(face_->glyph->library, outline, &params);
        pen += step;
    }
    return pixels;
}

int LcdRaster::inkPixels(const std::vector<uint8_t>& image, uint8_t threshold) {
    return static_cast<int>(
        std::count_if(image.begin(), image.end(), [=](uint8_t v) { return v > threshold; }));
}

int LcdRaster::pixelsOutside(const std::vector<uint8_t>& lit, const std::vector<uint8_t>& pattern,
                             int tolerance) {
    int outside = 0;
    for (size_t i = 0; i < lit.size(); ++i) {
        // The sum is computed as int, so a pattern value near 255 does not wrap. Both images need
        // the same size.
        if (lit[i] > pattern[i] + tolerance) {
            ++outside;
        }
    }
    return outside;
}
