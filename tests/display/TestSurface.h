#pragma once
// A host surface for the display tests: a GaugeHostDC over pixels the test owns, wrapped in a
// drawing context with the standard settings, and the region probes the tests judge pictures by.
#include "avionics/display/Surface.h"
#include "platform/GaugeHostDC.h"
#include "platform/Platform.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace display_test {

constexpr gfx::Argb PANEL = 0xFF040000;
constexpr gfx::Argb LIT = 0xFFDB1200;
constexpr gfx::Argb UNLIT = 0xFF160400;

// The module handle the resource lookups use: the table linked into the test program answers for any
// non-null handle, and a program has no handle of its own that the loader would give back.
inline platform::ModuleHandle programHandle() {
    static int marker = 0;
    return &marker;
}

// The bounding box of the pixels that differ from the background (empty when none).
struct InkBox {
    int left = 0;
    int top = 0;
    int right = -1; // inclusive
    int bottom = -1;
    bool empty() const { return right < left; }
    double centreX() const { return (left + right + 1) / 2.0; }
    int width() const { return right - left + 1; }
};

struct Region {
    int left;
    int top;
    int right; // exclusive
    int bottom;
};

class TestSurface {
public:
    TestSurface(int width, int height, gfx::Argb background = PANEL)
        : pixels_(static_cast<std::size_t>(width) * height, 0xDEADBEEF), background_(background) {
        dc_ = {platform::GAUGE_HOST_DC_MAGIC, width, height, width * 4, pixels_.data()};
        avionics::createSurface(graphics_, &dc_);
        graphics_->clear(background);
    }

    gfx::Graphics& graphics() { return *graphics_; }
    std::unique_ptr<gfx::Graphics>& surface() { return graphics_; }
    platform::GaugeHostDC* deviceContext() { return &dc_; }
    int width() const { return dc_.width; }
    int height() const { return dc_.height; }
    uint32_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * dc_.width + x]; }
    void fill(uint32_t value) { std::fill(pixels_.begin(), pixels_.end(), value); }
    void set(int x, int y, uint32_t value) { pixels_[static_cast<std::size_t>(y) * dc_.width + x] = value; }
    const std::vector<uint32_t>& pixels() const { return pixels_; }

    InkBox ink(Region region) const {
        InkBox box{region.right, region.bottom, region.left - 1, region.top - 1};
        for (int y = region.top; y < region.bottom; ++y) {
            for (int x = region.left; x < region.right; ++x) {
                if (at(x, y) != background_) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
            }
        }
        if (box.right < box.left) {
            return InkBox{};
        }
        return box;
    }
    InkBox ink() const { return ink(Region{0, 0, dc_.width, dc_.height}); }

    int count(Region region, const std::function<bool(uint32_t)>& test) const {
        int found = 0;
        for (int y = region.top; y < region.bottom; ++y) {
            for (int x = region.left; x < region.right; ++x) {
                found += test(at(x, y)) ? 1 : 0;
            }
        }
        return found;
    }
    int count(const std::function<bool(uint32_t)>& test) const {
        return count(Region{0, 0, dc_.width, dc_.height}, test);
    }
    int inkPixels(Region region) const {
        return count(region, [this](uint32_t p) { return p != background_; });
    }

    // Draws `text` with the layout box (x, y, 0, 0) in an opaque colour.
    gfx::Status text(const char16_t* value, const gfx::Font* font, float x, float y,
                     gfx::StringAlignment alignment = gfx::StringAlignment::Near, gfx::Argb colour = LIT) {
        gfx::SolidBrush brush(colour);
        gfx::StringFormat format;
        format.setAlignment(alignment);
        return graphics_->drawString(value, -1, font, gfx::RectF{x, y, 0.0f, 0.0f}, &format, &brush);
    }

private:
    std::vector<uint32_t> pixels_;
    gfx::Argb background_;
    platform::GaugeHostDC dc_{};
    std::unique_ptr<gfx::Graphics> graphics_;
};

inline uint32_t red(uint32_t pixel) { return (pixel >> 16) & 0xFF; }

} // namespace display_test
