// Pictures and shapes: bitmaps drawn through colour matrices (the clock's backlight), scaled
// bitmaps, and lines, outlines and fills placed as GDI+ places them (pixel centres on whole
// coordinates, so a 2-pixel line on x = 10 covers pixel 10 fully and its neighbours half).
#include "tests/display/TestSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace display_test {
namespace {

constexpr gfx::Argb BLACK = 0xFF000000;

bool near(uint32_t pixel, uint32_t expected, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<gfx::Bitmap> solidBitmap(int size, gfx::Argb colour) {
    auto bitmap = std::make_unique<gfx::Bitmap>(size, size);
    gfx::Graphics painter(*bitmap);
    painter.clear(colour);
    return bitmap;
}

struct MatrixCase {
    const char* name;
    gfx::ColourMatrix matrix;
    gfx::Argb source;
    gfx::Argb expected; // over opaque black
};

class ColourMatrixDraw : public ::testing::TestWithParam<MatrixCase> {};

gfx::ColourMatrix redToBlue() {
    gfx::ColourMatrix matrix = gfx::ColourMatrix::identity();
    matrix.m[0][0] = 0.0f;
    matrix.m[0][2] = 1.0f;
    return matrix;
}

TEST_P(ColourMatrixDraw, RecoloursEverySourcePixel) {
    const MatrixCase& c = GetParam();
    gfx::Bitmap source(10, 10);
    {
        gfx::Graphics painter(source);
        painter.clear(c.source);
    }
    gfx::ImageAttributes attributes;
    ASSERT_EQ(attributes.setColourMatrix(c.matrix), gfx::Status::Ok);
    TestSurface surface(20, 20, BLACK);
    ASSERT_EQ(surface.graphics().drawImage(source, gfx::RectF{5.0f, 5.0f, 10.0f, 10.0f}, 0.0f, 0.0f, 10.0f,
                                           10.0f, &attributes),
              gfx::Status::Ok);
    EXPECT_TRUE(near(surface.at(10, 10), c.expected)) << std::hex << surface.at(10, 10);
    EXPECT_EQ(surface.at(2, 2), BLACK);
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, ColourMatrixDraw,
    ::testing::Values(MatrixCase{"HalfAlpha", gfx::ColourMatrix::alphaScale(0.5f), 0xFFFF0000, 0xFF800000},
                      MatrixCase{"ZeroAlpha", gfx::ColourMatrix::alphaScale(0.0f), 0xFFFF0000, BLACK},
                      MatrixCase{"AlphaAboveOneIsClamped", gfx::ColourMatrix::alphaScale(3.0f), 0x80FF0000,
                                 0xFFFF0000},
                      MatrixCase{"Identity", gfx::ColourMatrix::identity(), 0xFF00FF00, 0xFF00FF00},
                      MatrixCase{"RedToBlue", redToBlue(), 0xFFFF0000, 0xFF0000FF}),
    [](const ::testing::TestParamInfo<MatrixCase>& info) { return std::string(info.param.name); });

TEST(ImageDrawing, AnOpaqueResourceBitmapScaledInAlphaBlendsByTheFactor) {
    const gfx::Bitmap glow(programHandle(), 4112);
    ASSERT_TRUE(glow.isAvailable());
    gfx::Argb sourcePixel = 0;
    ASSERT_EQ(glow.getPixel(140, 92, &sourcePixel), gfx::Status::Ok);
    gfx::ImageAttributes attributes;
    attributes.setColourMatrix(gfx::ColourMatrix::alphaScale(0.25f));
    TestSurface surface(280, 184, BLACK);
    ASSERT_EQ(surface.graphics().drawImage(glow, gfx::RectF{0.0f, 0.0f, 280.0f, 184.0f}, 0.0f, 0.0f, 280.0f,
                                           184.0f, &attributes),
              gfx::Status::Ok);
    const uint32_t drawn = surface.at(140, 92);
    const uint32_t expected = 0xFF000000u | (((sourcePixel >> 16 & 0xFF) / 4) << 16) |
                              (((sourcePixel >> 8 & 0xFF) / 4) << 8) | ((sourcePixel & 0xFF) / 4);
    EXPECT_TRUE(near(drawn, expected)) << std::hex << drawn << " for source " << sourcePixel;
}

TEST(ImageDrawing, WholeBitmapsDrawUnscaledOrScaledIntoTheirRectangle) {
    const std::unique_ptr<gfx::Bitmap> redBitmap = solidBitmap(10, 0xFFFF0000);
    const gfx::Bitmap& red = *redBitmap;
    TestSurface surface(40, 40, BLACK);
    ASSERT_EQ(surface.graphics().drawImage(red, 2.0f, 3.0f), gfx::Status::Ok);
    InkBox ink = surface.ink();
    EXPECT_EQ(ink.left, 2);
    EXPECT_EQ(ink.top, 3);
    EXPECT_EQ(ink.width(), 10);

    TestSurface scaled(40, 40, BLACK);
    ASSERT_EQ(scaled.graphics().drawImage(red, gfx::RectF{5.0f, 5.0f, 20.0f, 30.0f}), gfx::Status::Ok);
    ink = scaled.ink();
    EXPECT_EQ(ink.left, 5);
    EXPECT_EQ(ink.right, 24);
    EXPECT_EQ(ink.bottom, 34);
    EXPECT_EQ(scaled.at(15, 20), 0xFFFF0000u);
}

TEST(ImageDrawing, ACloneIsAnIndependentCopy) {
    const std::unique_ptr<gfx::Bitmap> originalBitmap = solidBitmap(8, 0xFF123456);
    gfx::Bitmap& original = *originalBitmap;
    const std::unique_ptr<gfx::Bitmap> copy = original.clone();
    ASSERT_TRUE(copy->isAvailable());
    {
        gfx::Graphics painter(original);
        painter.clear(0xFF000000);
    }
    gfx::Argb pixel = 0;
    ASSERT_EQ(copy->getPixel(3, 3, &pixel), gfx::Status::Ok);
    EXPECT_EQ(pixel, 0xFF123456u);
    EXPECT_EQ(copy->getPixel(8, 0, &pixel), gfx::Status::InvalidParameter);
}

TEST(Shapes, ATwoPixelLineIsCentredOnItsCoordinate) {
    TestSurface surface(32, 24);
    gfx::Pen pen(LIT, 2.0f);
    ASSERT_EQ(surface.graphics().drawLine(pen, gfx::PointF{10.0f, 2.0f}, gfx::PointF{10.0f, 20.0f}),
              gfx::Status::Ok);
    EXPECT_EQ(surface.at(10, 10), LIT);
    EXPECT_NE(surface.at(9, 10), PANEL);
    EXPECT_NE(surface.at(9, 10), LIT);
    EXPECT_NE(surface.at(11, 10), PANEL);
    EXPECT_NE(surface.at(11, 10), LIT);
    EXPECT_EQ(surface.at(8, 10), PANEL);
    EXPECT_EQ(surface.at(12, 10), PANEL);
}

TEST(Shapes, OutlinesFillsAndPolygonsStayInsideTheirPoints) {
    TestSurface surface(80, 60);
    gfx::Graphics& graphics = surface.graphics();
    gfx::Pen pen(LIT, 2.0f);
    gfx::SolidBrush brush(LIT);
    ASSERT_EQ(graphics.drawRectangle(pen, gfx::RectF{5.0f, 5.0f, 28.0f, 19.0f}), gfx::Status::Ok);
    EXPECT_EQ(surface.at(19, 5), LIT);
    EXPECT_EQ(surface.at(19, 14), PANEL); // hollow
    EXPECT_EQ(surface.at(3, 14), PANEL);

    const gfx::PointF triangle[] = {{60.0f, 30.0f}, {55.0f, 42.0f}, {65.0f, 42.0f}};
    ASSERT_EQ(graphics.fillPolygon(brush, triangle, 3), gfx::Status::Ok);
    const InkBox ink = surface.ink(Region{45, 25, 80, 50});
    EXPECT_GE(ink.left, 54);
    EXPECT_LE(ink.right, 66);
    EXPECT_GE(ink.top, 29);
    EXPECT_LE(ink.bottom, 43);
    EXPECT_EQ(surface.at(60, 40), LIT);
    EXPECT_EQ(graphics.fillPolygon(brush, triangle, 0), gfx::Status::InvalidParameter);

    ASSERT_EQ(graphics.fillEllipse(brush, gfx::RectF{10.0f, 35.0f, 20.0f, 20.0f}), gfx::Status::Ok);
    EXPECT_EQ(surface.at(20, 45), LIT);
    EXPECT_EQ(surface.at(11, 36), PANEL);
    ASSERT_EQ(graphics.fillRectangle(brush, gfx::RectF{40.0f, 50.0f, 5.0f, 5.0f}), gfx::Status::Ok);
    EXPECT_EQ(surface.at(42, 52), LIT);
}

TEST(Shapes, NonFiniteCoordinatesAreRefused) {
    TestSurface surface(16, 16);
    gfx::Pen pen(LIT, 2.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(surface.graphics().drawLine(pen, gfx::PointF{nan, 0.0f}, gfx::PointF{4.0f, 4.0f}),
              gfx::Status::InvalidParameter);
    EXPECT_TRUE(surface.ink().empty());
}

} // namespace
} // namespace display_test
