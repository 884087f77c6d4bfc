// A context whose surface the host keeps between draws restores a repeated background copy only where
// something was drawn since the last one. Every drawing call must say where it wrote: a call that
// writes outside what it marks leaves its pixels behind after the next background copy, so every kind
// of call is drawn here over a background and the background copied again must leave the background,
// byte for byte.
#include "avionics/display/ResourceFont.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/CachedBitmap.h"
#include "platform/graphics/CairoTesting.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageAttributes.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/SolidBrush.h"
#include "platform/graphics/StringFormat.h"
#include "tests/display/TestSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace display_test {
namespace {

// Not a multiple of the tiles on either side, so that the last tiles of a row and column are cut.
constexpr int WIDTH = 203;
constexpr int HEIGHT = 150;

// An opaque picture with a different colour every few pixels, so that a pixel left from a drawing is
// never the background's by chance.
std::unique_ptr<gfx::Bitmap> patterned(int width, int height, uint32_t seed) {
    auto bitmap = std::make_unique<gfx::Bitmap>(width, height);
    gfx::Graphics painter(*bitmap);
    // The product wraps at 32 bits and is then shifted, so it lands below the alpha byte whatever
    // the seed: seed 1 gives 0x9E3779B1 >> 8 = 0x9E3779 and a fill of 0xFF9E3779.
    painter.clear(0xFF000000u | (seed * 0x9E3779B1u >> 8));
    gfx::SolidBrush brush(0xFF000000u);
    // The steps equal the rectangle's size, so neighbouring cells meet without gap or overlap: the
    // first ends at x 6.5, where the second begins. A width of 203 is 29 cells of 7 and a height
    // of 150 is 30 cells of 5.
    for (int y = 0; y < height; y += 5) {
        for (int x = 0; x < width; x += 7) {
            // The unsigned products wrap by definition, so a cell's colour depends only on its
            // corner and the seed. The alpha is forced to 0xFF afterwards. The cell at (0, 0)
            // takes the seed itself: 0xFF000001 for seed 1.
            const uint32_t mixed =
                (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^ seed;
            brush.setColour(0xFF000000u | (mixed & 0x00FFFFFFu));
            painter.fillRectangle(brush,
                                  {static_cast<float>(x) - 0.5f, static_cast<float>(y) - 0.5f, 7.0f, 5.0f});
        }
    }
    // The painter is destroyed after the pointer is handed out, which is fine because it refers to
    // the bitmap on the heap and not to this local pointer.
    return bitmap;
}

// A plain colour with an opaque patch near the top left corner, so that a mirrored or shifted copy
// differs from a straight one. For 40 by 30 pixels the patch is 20 by 10, from (1.5, 1.5). A
// translucent colour leaves the sprite translucent around the patch.
std::unique_ptr<gfx::Bitmap> sprite(int width, int height, gfx::Argb colour) {
    auto bitmap = std::make_unique<gfx::Bitmap>(width, height);
    gfx::Graphics painter(*bitmap);
    painter.clear(colour);
    gfx::SolidBrush dot(0xFF30C040);
    painter.fillRectangle(dot,
                          {1.5f, 1.5f, static_cast<float>(width) / 2.0f, static_cast<float>(height) / 3.0f});
    return bitmap;
}

// What the calls draw with, made for one surface.
struct Tools {
    // The larger background exceeds the surface by 21 and 13 pixels, so that it still covers the
    // surface when the random test moves it by up to 20 left and 12 up: 224 - 20 = 204 columns for
    // 203, 163 - 12 = 151 rows for 150.
    explicit Tools(gfx::Graphics& graphics)
        : background(patterned(WIDTH, HEIGHT, 1)), largerBackground(patterned(WIDTH + 21, HEIGHT + 13, 2)),
          cachedBackground(*background, graphics), cachedLarger(*largerBackground, graphics),
          opaqueSprite(sprite(40, 30, 0xFF2040A0)), clearSprite(sprite(40, 30, 0x80A02040)),
          cachedOpaqueSprite(*opaqueSprite, graphics), cachedClearSprite(*clearSprite, graphics),
          font(programHandle(), 4105), lcd(font.family(), 22.0f),
          decorated(font.family(), 17.0f, gfx::FontStyle::Underline | gfx::FontStyle::Strikeout) {
        // With GDI+'s matrix layout (row for the input channel, column for the output), entry
        // [3][3] scales alpha, so an opaque pixel is drawn at half strength.
        gfx::ColourMatrix half = gfx::ColourMatrix::identity();
        half.m[3][3] = 0.5f;
        fading.setColourMatrix(half);
        // Red is moved into blue, on top of the blue already there, and the last row adds 0.2 to
        // green. The colour 0x80A02040 thus becomes red 0, green 32 + 51 = 83 and blue 64 + 160 =
        // 224, with its alpha unchanged.
        gfx::ColourMatrix swap = gfx::ColourMatrix::identity();
        swap.m[0][0] = 0.0f;
        swap.m[0][2] = 1.0f;
        swap.m[4][1] = 0.2f;
        recolouring.setColourMatrix(swap);
    }
    // Members are initialised in the order they are declared here, so each bitmap must stay above
    // the cached copy made from it, and the resource font above the two fonts that use its family.
    std::unique_ptr<gfx::Bitmap> background;
    std::unique_ptr<gfx::Bitmap> largerBackground;
    gfx::CachedBitmap cachedBackground;
    gfx::CachedBitmap cachedLarger;
    std::unique_ptr<gfx::Bitmap> opaqueSprite;
    std::unique_ptr<gfx::Bitmap> clearSprite;
    gfx::CachedBitmap cachedOpaqueSprite;
    gfx::CachedBitmap cachedClearSprite;
    gfx::Pen thin{0xFFE0E0E0, 1.0f};
    gfx::Pen wide{0x80FF8000, 5.5f};
    gfx::SolidBrush solid{0xFFDB1200};
    gfx::SolidBrush glass{0x6000FFFF};
    gfx::ImageAttributes fading;
    gfx::ImageAttributes recolouring;
    avionics::ResourceFont font;
    gfx::Font lcd;
    gfx::Font decorated;
    gfx::StringFormat format;
    // Trailing blanks measured (GDI+'s flag 0x0800): an underline reaches far past the glyphs' ink.
    gfx::StringFormat trailingBlanks{0x0800};
};

using Draw = std::function<void(gfx::Graphics&, Tools&)>;

// The mode stays set on the context after the call, so whoever runs a case must call resetSettings
// before the next one.
void smooth(gfx::Graphics& g) { g.setSmoothingMode(gfx::SmoothingMode::AntiAlias); }

// One drawing call with the settings it needs. A case only changes settings and leaves putting
// them back to its caller.
struct OperationCase {
    const char* name;
    Draw draw;
    bool drawsOnSurface = true; // false: entirely outside it
};

std::vector<OperationCase> operations() {
    // The lambdas below capture these arrays by value, because the cases outlive this function; a
    // reference would dangle. The triangle crosses the left edge and the quadrilateral the right
    // and bottom ones. The star's outline crosses itself.
    const gfx::PointF triangle[] = {{-6.3f, 20.2f}, {30.7f, 4.1f}, {18.2f, 44.9f}};
    const gfx::PointF quad[] = {{180.4f, 120.3f}, {215.0f, 126.0f}, {210.2f, 160.5f}, {176.6f, 149.9f}};
    const gfx::PointF star[] = {
        {100.5f, 40.0f}, {112.3f, 80.2f}, {80.1f, 55.5f}, {120.9f, 55.5f}, {88.2f, 80.2f}};
    std::vector<OperationCase> cases = {
        {"Clear", [](gfx::Graphics& g, Tools&) { g.clear(0xFF123456); }},
        {"HorizontalLineSmoothOpaque",
         [](gfx::Graphics& g, Tools& t) {
             smooth(g);
             g.drawLine(t.thin, {-5.3f, 40.5f}, {60.7f, 40.5f});
         }},
        {"VerticalLineSmoothTranslucentAtEdge",
         [](gfx::Graphics& g, Tools& t) {
             smooth(g);
             // With a width of 5.5 the line spans x 199.85 to 205.35, so it is cut by the right
             // edge at 203 as well as by the top one.
             g.drawLine(t.wide, {202.6f, -10.0f}, {202.6f, 70.25f});
         }},
        {"DiagonalLineSmoothWide",
         [](gfx::Graphics& g, Tools& t) {
             smooth(g);
             g.drawLine(t.wide, {31.5f, 95.25f}, {140.75f, 63.0f});
         }},
        {"DiagonalLineAliased",
         [](gfx::Graphics& g, Tools& t) {
             g.drawLine(t.thin, {-20.0f, 140.0f}, {70.3f, 99.9f});
         }},
        {"AxisLineAliased",
         [](gfx::Graphics& g, Tools& t) {
             g.drawLine(t.wide, {64.0f, 31.7f}, {64.0f, 90.2f});
         }},
        {"RectangleSmoothOpaque",
         [](gfx::Graphics& g, Tools& t) {
             smooth(g);
             g.drawRectangle(t.thin, {33.3f, 33.6f, 40.2f, 20.7f});
         }},
        {"RectangleSmoothTranslucentPartlyOff",
         [](gfx::Graphics& g, Tools& t) {
             smooth(g);
             // The far corner lies at (220.4, 170.2), beyond the right and bottom edges, so that
             // only the outline's top and left sides reach the surface.
             g.drawRectangle(t.wide, {190.4f, 140.2f, 30.0f, 30.0f});
         }},
        {"RectangleSmoothThinFilledByPen",
         [](gfx::Graphics& g, Tools& t) {
             smooth(g);
             // Half the pen, 2.75, is more than the rectangle's whole width and height, so the
             // stroke leaves no hole. What is written reaches from 57.25 to 64.75 across and to
             // 63.75 down, far outside the 2 by 1 rectangle given.
             g.drawRectangle(t.wide, {60.0f, 60.0f, 2.0f, 1.0f});
         }},
        {"RectangleAliasedWide",
         [](gfx::Graphics& g, Tools& t) {
             g.drawRectangle(t.wide, {96.5f, 10.5f, 31.0f, 47.0f});
         }},
        {"FillRectangleSmooth",
         [](gfx::Graphics& g, Tools& t) {
             smooth(g);
             g.fillRectangle(t.glass, {-3.7f, 64.3f, 35.6f, 12.8f});
         }},
        {"FillRectangleNegativeSize",
         [](gfx::Graphics& g, Tools& t) {
             // Counted back from the corner, the size gives x 120.5 to 150.5 and y 70.5 to 90.5.
             // The case is expected to draw, so a negative size may not be taken as empty.
             g.fillRectangle(t.solid, {150.5f, 90.5f, -30.0f, -20.0f});
         }},
        {"FillEllipseSmoothPartlyOff",
         [](gfx::Graphics& g, Tools& t) {
             smooth(g);
             g.fillEllipse(t.solid, {180.3f, -12.6f, 40.0f, 30.2f});
         }},
        {"FillEllipseAliased",
         [](gfx::Graphics& g, Tools& t) {
             g.fillEllipse(t.glass, {70.2f, 100.7f, 33.0f, 21.0f});
         }},
        {"TriangleSmoothPartlyOff",
         [triangle](gfx::Graphics& g, Tools& t) {
             smooth(g);
             g.fillPolygon(t.solid, triangle, 3);
         }},
        {"QuadrilateralSmoothPartlyOff",
         [quad](gfx::Graphics& g, Tools& t) {
             smooth(g);
             g.fillPolygon(t.glass, quad, 4);
         }},
        {"StarSmooth",
         [star](gfx::Graphics& g, Tools& t) {
             smooth(g);
             g.fillPolygon(t.solid, star, 5);
         }},
        {"TriangleAliased", [triangle](gfx::Graphics& g, Tools& t) { g.fillPolygon(t.glass, triangle, 3); }},
        {"ImageAtFraction", [](gfx::Graphics& g, Tools& t) { g.drawImage(*t.clearSprite, 50.4f, 70.6f); }},
        {"ImageUnscaledPartlyOff",
         [](gfx::Graphics& g, Tools& t) { g.drawImage(*t.opaqueSprite, 180.0f, -11.0f); }},
        {"ImageScaled",
         [](gfx::Graphics& g, Tools& t) {
             g.drawImage(*t.clearSprite, gfx::RectF{10.3f, 100.2f, 57.1f, 33.3f});
         }},
        {"ImageMirrored",
         [](gfx::Graphics& g, Tools& t) {
             // The negative width runs from x 140 back to 100; a marked area that took 140 as its
             // left edge would miss the picture.
             g.drawImage(*t.opaqueSprite, gfx::RectF{140.0f, 40.0f, -40.0f, 30.0f});
         }},
        {"ImagePartFaded",
         [](gfx::Graphics& g, Tools& t) {
             // Source and target are both 20 by 15, so this part is faded without scaling; the
             // next case fades while it stretches 40 by 30 to 70 by 50.
             g.drawImage(*t.opaqueSprite, gfx::RectF{100.0f, 100.0f, 20.0f, 15.0f}, 5.0f, 5.0f, 20.0f, 15.0f,
                         &t.fading);
         }},
        {"ImageScaledFaded",
         [](gfx::Graphics& g, Tools& t) {
             g.drawImage(*t.clearSprite, gfx::RectF{120.5f, 5.5f, 70.0f, 50.0f}, 0.0f, 0.0f, 40.0f, 30.0f,
                         &t.fading);
         }},
        {"ImageRecoloured",
         [](gfx::Graphics& g, Tools& t) {
             g.drawImage(*t.clearSprite, gfx::RectF{-10.0f, -10.0f, 40.0f, 30.0f}, 0.0f, 0.0f, 40.0f, 30.0f,
                         &t.recolouring);
         }},
        {"ImageSourceOutsidePicture",
         [](gfx::Graphics& g, Tools& t) {
             // The source starts 10 left of and 5 above the picture, so the picture itself can
             // supply only the target's x 160 to 190 and y 115 to 140.
             g.drawImage(*t.opaqueSprite, gfx::RectF{150.0f, 110.0f, 40.0f, 30.0f}, -10.0f, -5.0f, 40.0f,
                         30.0f, nullptr);
         }},
        {"ImageCopiedInCopyMode",
         [](gfx::Graphics& g, Tools& t) {
             // Copying instead of blending puts the sprite's translucent alpha into the surface,
             // so the next background copy has to bring back alpha as well as colour.
             g.setCompositingMode(gfx::CompositingMode::SourceCopy);
             g.drawImage(*t.clearSprite, 20.0f, 20.0f);
         }},
        {"FillInCopyMode",
         [](gfx::Graphics& g, Tools& t) {
             g.setCompositingMode(gfx::CompositingMode::SourceCopy);
             smooth(g);
             g.fillEllipse(t.glass, {30.5f, 30.5f, 50.0f, 40.0f});
         }},
        {"CachedOpaquePartlyOff",
         [](gfx::Graphics& g, Tools& t) { g.drawCachedBitmap(t.cachedOpaqueSprite, 180, 130); }},
        {"CachedTranslucent",
         [](gfx::Graphics& g, Tools& t) { g.drawCachedBitmap(t.cachedClearSprite, -15, 60); }},
        {"ClearWithSmallCachedBitmap",
         [](gfx::Graphics& g, Tools& t) {
             // The bitmap covers just 40 by 30 pixels from (10, 10); the clear colour changes the
             // surface around it, so marking the bitmap's area alone would not be enough.
             g.clearWithCachedBitmap(0xFF00FF00, t.cachedOpaqueSprite, 10, 10);
         }},
        {"OtherBackground",
         [](gfx::Graphics& g, Tools& t) { g.clearWithCachedBitmap(0xFF000000, t.cachedLarger, -4, -9); }},
        {"TextOpaque",
         [](gfx::Graphics& g, Tools& t) {
             g.drawString(u"123.45", -1, &t.lcd, {40.6f, 50.3f, 0.0f, 0.0f}, nullptr, &t.solid);
         }},
        {"TextTranslucentPartlyOff",
         [](gfx::Graphics& g, Tools& t) {
             g.drawString(u"88:88", -1, &t.lcd, {160.2f, 130.7f, 0.0f, 0.0f}, nullptr, &t.glass);
         }},
        {"TextClippedToBox",
         [](gfx::Graphics& g, Tools& t) {
             // At size 22 the two lines are larger than the 45 by 18 box, which is what makes the
             // clipping matter.
             g.drawString(u"WWWWWW\nWWW", -1, &t.lcd, {20.0f, 20.0f, 45.0f, 18.0f}, &t.format, &t.solid);
         }},
        {"TextUnderlinedStruckOut",
         [](gfx::Graphics& g, Tools& t) {
             g.drawString(u"ADF  FRQ", -1, &t.decorated, {5.0f, 110.0f, 0.0f, 0.0f}, nullptr, &t.solid);
         }},
        {"TextUnderlineBeyondTheGlyphs",
         [](gfx::Graphics& g, Tools& t) {
             g.drawString(u"a                    ", -1, &t.decorated, {3.0f, 3.0f, 0.0f, 0.0f},
                          &t.trailingBlanks, &t.solid);
         }},
        {"TextMonochrome",
         [](gfx::Graphics& g, Tools& t) {
             g.setTextRenderingHint(gfx::TextRenderingHint::SingleBitPerPixelGridFit);
             g.drawString(u"ABC", -1, &t.lcd, {100.5f, 10.5f, 0.0f, 0.0f}, nullptr, &t.glass);
         }},
        {"TextOffSurface",
         [](gfx::Graphics& g, Tools& t) {
             g.drawString(u"XYZ", -1, &t.lcd, {500.0f, 500.0f, 0.0f, 0.0f}, nullptr, &t.solid);
         },
         false},
        {"ShapeOffSurface",
         [](gfx::Graphics& g, Tools& t) {
             smooth(g);
             g.fillEllipse(t.solid, {-90.0f, 20.0f, 40.0f, 40.0f});
         },
         false},
    };
    return cases;
}

// Puts back each setting that a case in operations() changes. A new case that changes another
// setting needs it added here, or the cases after it inherit the change.
void resetSettings(gfx::Graphics& g) {
    g.setSmoothingMode(gfx::SmoothingMode::None);
    g.setCompositingMode(gfx::CompositingMode::SourceOver);
    g.setTextRenderingHint(gfx::TextRenderingHint::AntiAliasGridFit);
}

// Runs each test twice, with false for the direct paths and true for the reference paths.
class KeptSurface : public ::testing::TestWithParam<bool> {
protected:
    // The parameter: on the reference paths, which write the pixels by other ways than the direct ones.
    KeptSurface() {
        // The members are constructed before this body runs, so the surface, the cached bitmaps
        // and the fonts are made before the path is chosen and before the surface counts as kept.
        gfx::backend::testing::useReferencePaths(GetParam());
        surface_.graphics().setSurfaceKeptBetweenDraws(true);
    }
    // The choice of path is not tied to a context, so it is put back here; otherwise the tests
    // that follow would run on the reference paths.
    ~KeptSurface() override { gfx::backend::testing::useReferencePaths(false); }
    // ASSERT_EQ needs a function returning void, and its failure ends this helper only, not the
    // test that called it.
    void copyBackground() {
        ASSERT_EQ(surface_.graphics().clearWithCachedBitmap(0xFF000000, tools_.cachedBackground, 0, 0),
                  gfx::Status::Ok);
    }
    // Must stay above tools_, which is made from its context and is destroyed before it.
    TestSurface surface_{WIDTH, HEIGHT};
    Tools tools_{surface_.graphics()};
};

TEST_P(KeptSurface, EveryKindOfDrawingIsRestoredByTheNextBackgroundCopy) {
    for (const OperationCase& c : operations()) {
        SCOPED_TRACE(c.name);
        copyBackground();
        // Read back anew for each case, so pixels that one case leaves behind are reported under
        // its own name and do not by themselves fail the cases after it.
        const std::vector<uint32_t> background = surface_.pixels();
        resetSettings(surface_.graphics());
        c.draw(surface_.graphics(), tools_);
        // Without this check a case that draws nothing would pass the restore check below without
        // testing anything. For the cases off the surface it demands the opposite: not one pixel
        // changed.
        EXPECT_EQ(surface_.pixels() != background, c.drawsOnSurface) << "the case must draw where it says";
        resetSettings(surface_.graphics());
        copyBackground();
        EXPECT_TRUE(surface_.pixels() == background) << "pixels left over from " << c.name;
    }
}

// A pixel written behind the context's back stays where nothing was drawn: the copy skips that tile,
// which shows that the shortcut is taken. Anything that makes the copy a whole one restores it.
TEST_P(KeptSurface, RepeatedCopyLeavesUndrawnTilesAloneAndOtherCopiesAreWhole) {
    const uint32_t intruder = 0xFF010203;
    const auto poke = [&] { surface_.set(150, 120, intruder); };
    copyBackground();
    poke();
    copyBackground();
    EXPECT_EQ(surface_.at(150, 120), intruder) << "the repeated copy restored an undrawn tile";

    poke();
    // The rectangle spans 148 to 150 and 118 to 120, so it ends where the poked pixel begins. The
    // pixel is restored because the copy works by tiles and not by the exact pixels drawn.
    surface_.graphics().fillRectangle(tools_.solid, {148.0f, 118.0f, 2.0f, 2.0f});
    copyBackground();
    EXPECT_NE(surface_.at(150, 120), intruder) << "a drawn tile must be restored";

    // What makes the next copy a whole one: a step run after the poke, and the position of the
    // copy that follows.
    struct Whole {
        const char* name;
        std::function<void()> before;
        int x;
        int y;
    };
    // The order matters, since the setting carries over: "turned off" leaves the context not
    // keeping its surface, and "turned on again" starts from there. Its copy must be whole
    // although the same bitmap was just copied to the same place. The refresh likewise counts even
    // though the bitmap's pixels have not changed.
    const Whole wholes[] = {
        {"another position", [] {}, -1, 0},
        {"refreshed pixels",
         [&] { tools_.cachedBackground.refresh(*tools_.background, surface_.graphics()); }, 0, 0},
        {"turned off", [&] { surface_.graphics().setSurfaceKeptBetweenDraws(false); }, 0, 0},
        {"turned on again", [&] { surface_.graphics().setSurfaceKeptBetweenDraws(true); }, 0, 0},
    };
    for (const Whole& w : wholes) {
        SCOPED_TRACE(w.name);
        copyBackground();
        poke();
        w.before();
        // At x = -1 the poked pixel receives the background's column 151 instead of 150; the check
        // below only asks that the intruder is gone.
        ASSERT_EQ(surface_.graphics().drawCachedBitmap(tools_.cachedBackground, w.x, w.y), gfx::Status::Ok);
        EXPECT_NE(surface_.at(150, 120), intruder);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, KeptSurface, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Reference" : "Direct";
                         });

TEST(KeptSurfaceDefault, ContextsCopyTheWholeBackgroundUnlessTold) {
    TestSurface surface{WIDTH, HEIGHT};
    const auto background = patterned(WIDTH, HEIGHT, 5);
    const gfx::CachedBitmap cached(*background, surface.graphics());
    surface.graphics().drawCachedBitmap(cached, 0, 0);
    // The same kind of write survives a repeated copy on a kept surface; here, with the setting
    // left alone, the second copy must replace it.
    surface.set(10, 10, 0xFF010203);
    surface.graphics().drawCachedBitmap(cached, 0, 0);
    EXPECT_NE(surface.at(10, 10), 0xFF010203u);
}

// A seeded random run of calls and background copies (the two backgrounds, a partial copy, refreshes)
// on a kept surface and on one that copies in full gives the same pixels after every step.
TEST(KeptSurfaceRandom, SameAsWholeCopiesAfterEveryStep) {
    TestSurface kept{WIDTH, HEIGHT};
    TestSurface whole{WIDTH, HEIGHT};
    // Only this context is told that its surface is kept. The other stays at the default of
    // copying in full and serves as the reference.
    kept.graphics().setSurfaceKeptBetweenDraws(true);
    // Each context has tools of its own, since the cached bitmaps are made for one context and the
    // refresh step changes both a bitmap and its cached copy. Both sets start with equal pixels
    // because the patterns depend only on size and seed.
    Tools keptTools{kept.graphics()};
    Tools wholeTools{whole.graphics()};
    const std::vector<OperationCase> cases = operations();
    // The fixed seed makes a failing step number repeatable.
    std::mt19937 random(20261226);
    for (int step = 0; step < 600; ++step) {
        // Six choices beyond the cases are background steps: three are the plain copy, so it comes
        // up three times as often as any single case, and the other three are one each.
        const auto choice = static_cast<int>(random() % (cases.size() + 6));
        // The offsets run from -20 to 0 and from -12 to 0. They are drawn in steps that don't use
        // them too, so a step always takes three numbers from the generator.
        const int dx = static_cast<int>(random() % 21) - 20;
        const int dy = static_cast<int>(random() % 13) - 12;
        std::string name;
        const auto both = [&](const Draw& draw) {
            draw(kept.graphics(), keptTools);
            draw(whole.graphics(), wholeTools);
        };
        if (choice < static_cast<int>(cases.size())) {
            name = cases[static_cast<std::size_t>(choice)].name;
            both(cases[static_cast<std::size_t>(choice)].draw);
            // Reset on both contexts, so that the next step, often a background copy, does not run
            // with this case's settings.
            both([](gfx::Graphics& g, Tools&) { resetSettings(g); });
        } else {
            switch (choice - static_cast<int>(cases.size())) {
            case 0:
            case 1:
            case 2:
                name = "background";
                both(
                    [](gfx::Graphics& g, Tools& t) { g.clearWithCachedBitmap(0, t.cachedBackground, 0, 0); });
                break;
            case 3:
                name = "larger background";
                both([dx, dy](gfx::Graphics& g, Tools& t) { g.drawCachedBitmap(t.cachedLarger, dx, dy); });
                break;
            case 4:
                name = "part of the background";
                both([dx, dy](gfx::Graphics& g, Tools& t) {
                    // The negated offsets move the background right by up to 20 and down by up to
                    // 12, which leaves a strip at the left and top with its earlier pixels. A
                    // later copy at (0, 0) has to restore that strip too.
                    g.drawCachedBitmap(t.cachedBackground, -dx, -dy);
                });
                break;
            default:
                name = "refreshed larger background";
                // Nothing is drawn on either surface here. The green mark shows only when the
                // larger background is next copied, and a kept surface that still trusted its
                // earlier copy would then miss it.
                both([](gfx::Graphics& g, Tools& t) {
                    gfx::Graphics painter(*t.largerBackground);
                    gfx::SolidBrush mark(0xFF00FF00);
                    painter.fillRectangle(mark, {30.0f, 30.0f, 10.0f, 10.0f});
                    t.cachedLarger.refresh(*t.largerBackground, g);
                });
                break;
            }
        }
        // Stops at the first difference, because later steps draw on top of it and would hide
        // which call caused it.
        ASSERT_TRUE(kept.pixels() == whole.pixels()) << "step " << step << ": " << name;
    }
}

} // namespace
} // namespace display_test
