// Axis-aligned lines and rectangle outlines in an opaque colour are filled straight into the pixels:
// whole pixels take the colour, the pixels on the edges their share of coverage. The reference is the
// same shapes through a coverage mask of the whole shape, and the two must agree pixel for pixel over
// pixels of every value, for pens of whole and fractional widths, at whole, half and odd positions,
// for outlines with and without an inside, and for shapes that leave the surface.
#include "platform/graphics/CairoTesting.h"
#include "tests/display/TestSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace display_test {
namespace {

constexpr int WIDTH = 120;
constexpr int HEIGHT = 90;

uint32_t backgroundPixel(int x, int y) {
    const auto mixed = static_cast<uint32_t>(x * 2246822519u ^ y * 3266489917u);
    return 0xFF000000u | (mixed & 0x00FFFFFFu);
}

enum class Shape { Line, Rectangle };

std::vector<uint32_t> drawn(bool reference, Shape shape, float penWidth, gfx::Argb colour, gfx::PointF from,
                            gfx::PointF to) {
    TestSurface surface(WIDTH, HEIGHT);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            surface.set(x, y, backgroundPixel(x, y));
        }
    }
    gfx::backend::testing::useReferencePaths(reference);
    gfx::Pen pen(colour, penWidth);
    const gfx::Status status =
        shape == Shape::Line
            ? surface.graphics().drawLine(pen, from, to)
            : surface.graphics().drawRectangle(pen, gfx::RectF{from.x, from.y, to.x - from.x, to.y - from.y});
    gfx::backend::testing::useReferencePaths(false);
    EXPECT_EQ(status, gfx::Status::Ok);
    return surface.pixels();
}

TEST(LineFilling, TheDirectFillEqualsTheCoverageMaskPixelForPixel) {
    struct Placement {
        gfx::PointF from;
        gfx::PointF to;
    };
    const Placement placements[] = {
        {{20.0f, 10.0f}, {20.0f, 70.0f}},   // vertical, whole pixels
        {{33.5f, 12.25f}, {33.5f, 60.75f}}, // vertical, half and quarter pixels
        {{10.0f, 40.0f}, {100.0f, 40.0f}},  // horizontal
        {{12.3f, 51.7f}, {97.1f, 51.7f}},   // horizontal, odd fractions
        {{-4.0f, 30.0f}, {130.0f, 30.0f}},  // beyond both sides
        {{60.0f, -6.0f}, {60.0f, 95.0f}},   // beyond top and bottom
        {{40.0f, 20.0f}, {68.0f, 39.0f}},   // a box with an inside (as a rectangle)
        {{41.6f, 22.4f}, {70.2f, 45.9f}},   // the same at fractions
        {{50.0f, 50.0f}, {51.5f, 51.0f}},   // an outline with nothing left inside
        {{-3.5f, -2.5f}, {10.5f, 8.5f}},    // an outline cut by the surface's corner
    };
    const float pens[] = {1.0f, 2.0f, 4.0f, 2.5f, 0.3f, 7.0f};
    const gfx::Argb colours[] = {LIT, 0xFF111111, 0xFF020202, 0xFFFFFFFF};
    for (Shape shape : {Shape::Line, Shape::Rectangle}) {
        for (const Placement& at : placements) {
            for (float pen : pens) {
                for (gfx::Argb colour : colours) {
                    SCOPED_TRACE(::testing::Message()
                                 << (shape == Shape::Line ? "line " : "rectangle ") << at.from.x << ","
                                 << at.from.y << " to " << at.to.x << "," << at.to.y << " pen " << pen
                                 << std::hex << " 0x" << colour);
                    const std::vector<uint32_t> reference = drawn(true, shape, pen, colour, at.from, at.to);
                    const std::vector<uint32_t> direct = drawn(false, shape, pen, colour, at.from, at.to);
                    int differing = 0;
                    int changed = 0;
                    for (size_t i = 0; i < reference.size(); ++i) {
                        differing += direct[i] != reference[i] ? 1 : 0;
                        changed += reference[i] != backgroundPixel(static_cast<int>(i % WIDTH),
                                                                   static_cast<int>(i / WIDTH))
                                       ? 1
                                       : 0;
                    }
                    EXPECT_EQ(differing, 0);
                    if (shape == Shape::Line && at.from.x != at.to.x && at.from.y != at.to.y) {
                        continue; // a slanted line: neither path is the boxes'
                    }
                    EXPECT_GT(changed, 0) << "the shape was drawn";
                }
            }
        }
    }
}

} // namespace
} // namespace display_test
