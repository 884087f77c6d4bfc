// Pictures and shapes: bitmaps drawn through colour matrices (the clock's backlight), scaled
// bitmaps, and lines, outlines and fills placed as GDI+ places them (pixel centres on whole
// coordinates, so a 2-pixel line on x = 10 covers pixel 10 fully and its neighbours half).
#include "tests/display/TestSurface.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace display_test {
namespace {

constexpr gfx::Argb BLACK = 0xFF000000;

// Compares the four channels one by one, alpha included, and allows each a small rounding error.
// The channels are made signed first, since an unsigned difference below zero would wrap to a huge
// number.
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

// The painter is gone by the time the caller gets the bitmap, so nothing is still drawing into it.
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

// Rows of the matrix stand for source channels and columns for result channels. Taking red out of
// column 0 and putting it into column 2 turns 0xFFFF0000 into 0xFF0000FF.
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
        // The painter lives in its own block, so it has finished with the source before the source
        // is drawn.
        gfx::Graphics painter(source);
        painter.clear(c.source);
    }
    gfx::ImageAttributes attributes;
    ASSERT_EQ(attributes.setColourMatrix(c.matrix), gfx::Status::Ok);
    TestSurface surface(20, 20, BLACK);
    ASSERT_EQ(surface.graphics().drawImage(source, gfx::RectF{5.0f, 5.0f, 10.0f, 10.0f}, 0.0f, 0.0f, 10.0f,
                                           10.0f, &attributes),
              gfx::Status::Ok);
    // (10, 10) lies in the middle of the target, which spans 5 to 15 both ways, and (2, 2) lies
    // outside it. The tolerance matters for halves such as 255 * 0.5 = 127.5, which may round
    // either way.
    EXPECT_TRUE(near(surface.at(10, 10), c.expected)) << std::hex << surface.at(10, 10);
    EXPECT_EQ(surface.at(2, 2), BLACK);
}

// The expected colours follow from the alpha: at 0.5, red 255 over black gives about 128, or 0x80.
// For the clamped case, 0x80 is 128, times 3 is 384, which is cut to 255 and so gives opaque red.
// The name of each case becomes part of its test name, so it has to be unique and made of letters
// and digits.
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
    // Over black, a source pixel at a quarter of full alpha keeps a quarter of each colour
    // channel, for example 200 becomes 50, and the result stays opaque. The formula holds because
    // the bitmap itself is opaque; a translucent source pixel would come out darker.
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
    // Right and bottom name the last inked pixel, not the one after it: 5 + 20 - 1 = 24 and 5 + 30
    // - 1 = 34.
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
        // Repaints the original after the copy was made; if the two shared their pixels, the copy
        // would turn black as well.
        gfx::Graphics painter(original);
        painter.clear(0xFF000000);
    }
    gfx::Argb pixel = 0;
    ASSERT_EQ(copy->getPixel(3, 3, &pixel), gfx::Status::Ok);
    EXPECT_EQ(pixel, 0xFF123456u);
    // The bitmap is 8 wide, so 7 is the last valid column and 8 is refused.
    EXPECT_EQ(copy->getPixel(8, 0, &pixel), gfx::Status::InvalidParameter);
}

TEST(Shapes, ATwoPixelLineIsCentredOnItsCoordinate) {
    TestSurface surface(32, 24);
    gfx::Pen pen(LIT, 2.0f);
    ASSERT_EQ(surface.graphics().drawLine(pen, gfx::PointF{10.0f, 2.0f}, gfx::PointF{10.0f, 20.0f}),
              gfx::Status::Ok);
    EXPECT_EQ(surface.at(10, 10), LIT);
    // The line covers 9.0 to 11.0 and pixel 9 spans 8.5 to 9.5, so half of it is covered. The test
    // asks just for something between background and pen colour; the exact blend is compared with
    // cairo further down.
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
    // The outline runs from (5, 5) to (33, 24) and is 2 wide. (19, 5) is on its top edge, (19, 14)
    // in the hollow middle, and (3, 14) left of its outer edge at 4.
    EXPECT_EQ(surface.at(19, 5), LIT);
    EXPECT_EQ(surface.at(19, 14), PANEL); // hollow
    EXPECT_EQ(surface.at(3, 14), PANEL);

    const gfx::PointF triangle[] = {{60.0f, 30.0f}, {55.0f, 42.0f}, {65.0f, 42.0f}};
    ASSERT_EQ(graphics.fillPolygon(brush, triangle, 3), gfx::Status::Ok);
    // The region starts at column 45 to keep the rectangle's outline out of the box. The limits
    // below leave one pixel around the triangle's points, 55 to 65 across and 30 to 42 down, for
    // softened edges.
    const InkBox ink = surface.ink(Region{45, 25, 80, 50});
    EXPECT_GE(ink.left, 54);
    EXPECT_LE(ink.right, 66);
    EXPECT_GE(ink.top, 29);
    EXPECT_LE(ink.bottom, 43);
    EXPECT_EQ(surface.at(60, 40), LIT);
    EXPECT_EQ(graphics.fillPolygon(brush, triangle, 0), gfx::Status::InvalidParameter);

    ASSERT_EQ(graphics.fillEllipse(brush, gfx::RectF{10.0f, 35.0f, 20.0f, 20.0f}), gfx::Status::Ok);
    EXPECT_EQ(surface.at(20, 45), LIT);
    // The circle has its centre at (20, 45) and a radius of 10. This corner pixel is 9 away in
    // both directions, about 12.7 in all, so it stays background although it is inside the
    // bounding rectangle.
    EXPECT_EQ(surface.at(11, 36), PANEL);
    ASSERT_EQ(graphics.fillRectangle(brush, gfx::RectF{40.0f, 50.0f, 5.0f, 5.0f}), gfx::Status::Ok);
    EXPECT_EQ(surface.at(42, 52), LIT);
}

// Lines and outlines drawn through the drawing layer match cairo's own anti-aliased stroke of the
// same path, pixel for pixel, whatever their width, place, direction or colour.
struct StrokeCase {
    const char* name;
    bool outline;       // a rectangle's outline, else a line
    float x, y, x2, y2; // the line's ends, or the rectangle's corner and size
    float width;
    gfx::Argb colour;
};

class StrokeLikeCairo : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(StrokeLikeCairo, SamePixelsAsCairosStroke) {
    const StrokeCase& c = GetParam();
    constexpr int W = 64;
    constexpr int H = 48;
    // The background has to be the same colour as the one painted into the reference below, or
    // every pixel would differ.
    TestSurface ours(W, H, 0xFF20A040);
    gfx::Pen pen(c.colour, c.width);
    // The last two coordinates are a size for an outline and an end point for a line, which is
    // also why the reference shifts them by half a pixel for a line but not for a rectangle.
    const gfx::Status status =
        c.outline ? ours.graphics().drawRectangle(pen, gfx::RectF{c.x, c.y, c.x2, c.y2})
                  : ours.graphics().drawLine(pen, gfx::PointF{c.x, c.y}, gfx::PointF{c.x2, c.y2});
    ASSERT_EQ(status, gfx::Status::Ok);

    // The reference: cairo strokes the same path (pixel centres shifted by half a pixel).
    std::vector<uint32_t> reference(static_cast<size_t>(W) * H);
    // cairo draws straight into the vector, so the vector must not be resized or destroyed while
    // the surface exists. The stride of W * 4 matches the tightly packed index used in the
    // comparison.
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(reference.data()), CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgba(cr, 0x20 / 255.0, 0xA0 / 255.0, 0x40 / 255.0, 1.0);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    if (c.outline) {
        cairo_rectangle(cr, c.x + 0.5, c.y + 0.5, c.x2, c.y2);
    } else {
        cairo_move_to(cr, c.x + 0.5, c.y + 0.5);
        cairo_line_to(cr, c.x2 + 0.5, c.y2 + 0.5);
    }
    cairo_set_line_width(cr, c.width);
    // cairo takes colours that are not premultiplied, so the channels are passed as they stand:
    // 0x80FFFFFF becomes white at alpha 128 / 255.
    cairo_set_source_rgba(cr, ((c.colour >> 16) & 0xFF) / 255.0, ((c.colour >> 8) & 0xFF) / 255.0,
                          (c.colour & 0xFF) / 255.0, (c.colour >> 24) / 255.0);
    cairo_stroke(cr);
    // The context holds a reference to the surface, so both are released here; that ends cairo's
    // work on the vector before it is read.
    cairo_destroy(cr);
    cairo_surface_destroy(target);

    int differing = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (ours.at(x, y) != reference[static_cast<size_t>(y) * W + x]) {
                // At most five pixels are described, but counting goes on, so the final check
                // still shows how large the difference is.
                if (differing++ < 5) {
                    ADD_FAILURE() << c.name << " at (" << x << ", " << y << "): " << std::hex << ours.at(x, y)
                                  << " instead of " << reference[static_cast<size_t>(y) * W + x];
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << c.name;
}

// Besides plain lines, the cases cover what a shortcut for straight strokes could get wrong:
// reversed ends, fractional places and widths, and ends outside the surface. The translucent
// outline would show a corner painted twice. In the thick one, a 6 by 5 rectangle with a 4-pixel
// pen leaves a hollow of just 2 by 1.
INSTANTIATE_TEST_SUITE_P(
    Shapes, StrokeLikeCairo,
    ::testing::Values(StrokeCase{"vertical2", false, 10.0f, 2.0f, 10.0f, 30.0f, 2.0f, LIT},
                      StrokeCase{"verticalUpwards", false, 10.0f, 30.0f, 10.0f, 2.0f, 2.0f, LIT},
                      StrokeCase{"vertical1", false, 20.0f, 3.0f, 20.0f, 40.0f, 1.0f, LIT},
                      StrokeCase{"vertical3", false, 20.0f, 3.0f, 20.0f, 40.0f, 3.0f, LIT},
                      StrokeCase{"horizontal4", false, 2.0f, 20.0f, 60.0f, 20.0f, 4.0f, LIT},
                      StrokeCase{"horizontalLeftwards", false, 60.0f, 21.0f, 3.0f, 21.0f, 1.5f, LIT},
                      StrokeCase{"fractional", false, 10.3f, 5.7f, 10.3f, 20.2f, 2.2f, LIT},
                      StrokeCase{"fractionalHorizontal", false, 3.35f, 9.8f, 41.6f, 9.8f, 0.7f, LIT},
                      StrokeCase{"translucent", false, 12.0f, 4.0f, 12.0f, 30.0f, 2.0f, 0x80FFFFFF},
                      StrokeCase{"pastTheEdges", false, -5.0f, 40.0f, 90.0f, 40.0f, 3.0f, LIT},
                      StrokeCase{"outline2", true, 5.0f, 5.0f, 28.0f, 19.0f, 2.0f, LIT},
                      StrokeCase{"outline1", true, 4.0f, 6.0f, 30.0f, 20.0f, 1.0f, LIT},
                      StrokeCase{"outlineFractional", true, 4.3f, 6.6f, 30.2f, 20.7f, 1.7f, LIT},
                      StrokeCase{"outlineThick", true, 8.0f, 8.0f, 6.0f, 5.0f, 4.0f, LIT},
                      StrokeCase{"outlineTranslucent", true, 5.0f, 5.0f, 28.0f, 19.0f, 3.0f, 0x80FFFFFF}),
    [](const ::testing::TestParamInfo<StrokeCase>& info) { return std::string(info.param.name); });

TEST(CachedBitmaps, ClearingWithAnOpaqueCopyGivesThePictureOfAClearThenTheCopy) {
    // An opaque picture smaller than the surface, one that covers it, and one with transparent pixels.
    struct Case {
        int width;
        int height;
        int x;
        int y;
        gfx::Argb colour;
    };
    // On the 64 by 48 surface, the second picture is cut at the top, and the fourth reaches from
    // -8 to 72 and from -6 to 54, so it covers everything with a border to spare. The last one
    // fits exactly but is translucent, so the cleared colour must show through it.
    for (const Case& c :
         {Case{40, 30, 0, 0, 0xFF123456}, Case{40, 30, 5, -3, 0xFF123456}, Case{64, 48, 0, 0, 0xFF654321},
          Case{80, 60, -8, -6, 0xFF654321}, Case{64, 48, 0, 0, 0x80402010}}) {
        gfx::Bitmap picture(c.width, c.height);
        {
            gfx::Graphics paint(picture);
            paint.clear(c.colour);
            // The dot makes the picture uneven; with a single colour, a copy taken from the wrong
            // offset would look right.
            gfx::SolidBrush dot(0xFF00FF00);
            paint.fillRectangle(dot, gfx::RectF{2.0f, 2.0f, 4.0f, 4.0f});
        }
        TestSurface expected(64, 48, 0xFFAABBCC);
        TestSurface combined(64, 48, 0xFFAABBCC);
        // A cached copy belongs to the surface it was made for, so each surface gets its own
        // although the picture is the same.
        gfx::CachedBitmap forExpected(picture, expected.graphics());
        gfx::CachedBitmap forCombined(picture, combined.graphics());
        ASSERT_EQ(expected.graphics().clear(PANEL), gfx::Status::Ok);
        ASSERT_EQ(expected.graphics().drawCachedBitmap(forExpected, c.x, c.y), gfx::Status::Ok);
        ASSERT_EQ(combined.graphics().clearWithCachedBitmap(PANEL, forCombined, c.x, c.y), gfx::Status::Ok);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                ASSERT_EQ(combined.at(x, y), expected.at(x, y)) << c.width << "x" << c.height << " at " << c.x
                                                                << "," << c.y << ": pixel " << x << "," << y;
            }
        }
        // A copy made for another surface fails there, as drawing it would, and the surface is cleared.
        EXPECT_EQ(expected.graphics().clearWithCachedBitmap(0xFF000000, forCombined, 0, 0),
                  gfx::Status::Win32Error);
        EXPECT_EQ(expected.at(63, 47), 0xFF000000u);
    }
}

TEST(CachedBitmaps, ACopyOverTheWholeSurfaceRestoresEveryRowWhereverTheDrawingBeforeItWent) {
    // The rows drawn on since the last whole copy are copied last, in blocks: every row must still come
    // back, whether the drawing was at the top, the bottom, in between, past an edge or nowhere.
    constexpr int WIDTH = 24;
    constexpr int HEIGHT = 101; // blocks of rows that do not divide it
    // Gives each row a colour of its own, so a row copied from the wrong place is noticed. The
    // largest product, 100 * 0x020301 = 13184100, stays below 2^24 and leaves the alpha byte
    // alone.
    const auto rowColour = [](int y) { return 0xFF000000u | static_cast<uint32_t>(y * 0x020301); };
    gfx::Bitmap background(WIDTH, HEIGHT);
    {
        gfx::Graphics paint(background);
        for (int y = 0; y < HEIGHT; ++y) {
            gfx::SolidBrush row(rowColour(y));
            paint.fillRectangle(row, gfx::RectF{0.0f, static_cast<float>(y), WIDTH, 1.0f});
        }
    }
    gfx::Bitmap stamp(6, 5);
    {
        gfx::Graphics paint(stamp);
        paint.clear(0xFFFF00FF);
    }
    TestSurface surface(WIDTH, HEIGHT);
    // The copy takes the bitmap's pixels when it is made, so the background has to be painted
    // before this.
    gfx::CachedBitmap cachedBackground(background, surface.graphics());
    gfx::CachedBitmap cachedStamp(stamp, surface.graphics());
    struct Case {
        const char* what;
        int firstY;
        int secondY; // a second stamp: the drawn rows run from the higher to the lower
    };
    // A position of HEIGHT means no stamp. The stamp is 5 rows high, so -3 leaves rows 0 and 1,
    // and HEIGHT - 2 leaves rows 99 and 100. The surface is kept from case to case: the first must
    // cover its initial fill, and the last checks a frame without drawing after frames with some.
    const Case cases[] = {{"nothing drawn", HEIGHT, HEIGHT},       {"top rows", 0, 3},
                          {"bottom rows", HEIGHT - 5, HEIGHT - 9}, {"a band in between", 37, 75},
                          {"past both edges", -3, HEIGHT - 2},     {"one row", 50, 50},
                          {"again nothing", HEIGHT, HEIGHT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int y : {c.firstY, c.secondY}) {
            if (y < HEIGHT) {
                // Each stamp is drawn in two ways, from the cached copy and from the bitmap
                // itself, because the rows touched by either have to be restored.
                ASSERT_EQ(surface.graphics().drawCachedBitmap(cachedStamp, 3, y), gfx::Status::Ok);
                ASSERT_EQ(surface.graphics().drawImage(stamp, 12.0f, static_cast<float>(y)), gfx::Status::Ok);
            }
        }
        // The background is opaque and as large as the surface, so the clear colour must not be
        // visible afterwards; a pixel of it would mean a row that was cleared but not copied.
        ASSERT_EQ(surface.graphics().clearWithCachedBitmap(PANEL, cachedBackground, 0, 0), gfx::Status::Ok);
        int differing = 0;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                differing += surface.at(x, y) != rowColour(y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(CachedBitmaps, ARefreshedCopyDrawsTheBitmapsNewPixels) {
    gfx::Bitmap picture(20, 10);
    gfx::Bitmap bigger(30, 10);
    TestSurface surface(32, 24);
    {
        gfx::Graphics paint(picture);
        paint.clear(0xFF336699);
    }
    gfx::CachedBitmap cached(picture, surface.graphics());
    {
        gfx::Graphics paint(picture);
        // Clearing replaces the pixels, alpha included, instead of blending with the old colour.
        // The cached copy still holds the old pixels until it is refreshed.
        paint.clear(0x80FFFFFF); // now translucent: drawn over what is there, no longer copied
        gfx::Graphics paintBigger(bigger);
        paintBigger.clear(0xFF00FF00);
    }
    ASSERT_EQ(cached.refresh(picture, surface.graphics()), gfx::Status::Ok);
    ASSERT_EQ(surface.graphics().drawCachedBitmap(cached, 0, 0), gfx::Status::Ok);
    // White at half alpha over the panel colour gives channels near 0x80. A copy that was not
    // refreshed would show 0xFF336699, and one still treated as opaque would not blend with the
    // panel.
    EXPECT_TRUE(near(surface.at(5, 5), 0xFF828080)) << std::hex << surface.at(5, 5);
    ASSERT_EQ(cached.refresh(bigger, surface.graphics()), gfx::Status::Ok); // another size: a new copy
    ASSERT_EQ(surface.graphics().drawCachedBitmap(cached, 0, 0), gfx::Status::Ok);
    // Column 25 is beyond the first picture's 20 columns, so it is green only if the refresh took
    // over the new size too.
    EXPECT_EQ(surface.at(25, 5), 0xFF00FF00u);
}

TEST(CachedBitmaps, AnOpaqueCopyDrawnAtAnOffsetIsCutToTheSurface) {
    gfx::Bitmap picture(20, 10);
    {
        gfx::Graphics paint(picture);
        paint.clear(0xFF336699);
    }
    TestSurface surface(32, 24);
    gfx::CachedBitmap cached(picture, surface.graphics());
    // Of the 20 by 10 picture, 12 columns and 6 rows fit: 20 to 31 across and 18 to 23 down. The
    // pixels just left of and above that corner must keep the panel colour.
    ASSERT_EQ(surface.graphics().drawCachedBitmap(cached, 20, 18), gfx::Status::Ok);
    EXPECT_EQ(surface.at(20, 18), 0xFF336699u);
    EXPECT_EQ(surface.at(31, 23), 0xFF336699u);
    EXPECT_EQ(surface.at(19, 18), PANEL);
    EXPECT_EQ(surface.at(20, 17), PANEL);
    // Now the top left part is cut off: 20 - 15 = 5 columns and 10 - 5 = 5 rows remain, so (4, 4)
    // is the last pixel drawn.
    ASSERT_EQ(surface.graphics().drawCachedBitmap(cached, -15, -5), gfx::Status::Ok);
    EXPECT_EQ(surface.at(4, 4), 0xFF336699u);
    EXPECT_EQ(surface.at(5, 4), PANEL);
    EXPECT_EQ(surface.at(4, 5), PANEL);
}

TEST(Shapes, NonFiniteCoordinatesAreRefused) {
    TestSurface surface(16, 16);
    gfx::Pen pen(LIT, 2.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(surface.graphics().drawLine(pen, gfx::PointF{nan, 0.0f}, gfx::PointF{4.0f, 4.0f}),
              gfx::Status::InvalidParameter);
    // The refusal has to come before any drawing, so the surface is still without ink.
    EXPECT_TRUE(surface.ink().empty());
}

} // namespace
} // namespace display_test
