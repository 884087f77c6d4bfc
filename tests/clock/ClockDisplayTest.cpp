/*
 * Draws the clock through ClockDisplay into plain memory and checks the pixels: the unlit face in
 * the static background, the backlight and flood light, the text and arrows, and what an unpowered
 * bus does. A test sets host variables, works the buttons, then calls drawPanel() or
 * drawLightmap(), which first fill the buffer with MARKER so that untouched pixels can be told
 * from drawn ones. Expected face colours are blended here from the module's own bitmaps. After a
 * knob change the panel draw must come before the lightmap draw, because it composes both faces.
 */
#include "avionics/autopilot/ClockDisplay.h"
#include "avionics/display/ResourceFont.h"
#include "avionics/display/Surface.h"
#include "platform/GaugeHostDC.h"
#include "platform/graphics/CairoTesting.h"
#include "tests/resources/ProgramHandle.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/SurfaceRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using avionics::Clock803;
using avionics::ClockDisplay;

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 447;
constexpr int X = 726; // the clock's origin on the surface
constexpr int Y = 1;
constexpr uint32_t MARKER = 0x00ABCDEFu; // never drawn: an untouched pixel
constexpr uint32_t TEXT = 0xFF111111u;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Regions here are relative to the clock's origin.
using testing_host::Region;
// Where each part of the live display falls, relative to the origin.
constexpr Region UPPER_LINE{60, 15, 241, 85};
constexpr Region LOWER_LINE{60, 96, 276, 165};
constexpr Region UT_LABEL{15, 100, 46, 122};
constexpr Region LT_LABEL{50, 100, 81, 122};
constexpr Region FT_LABEL{15, 140, 46, 162};
constexpr Region ET_LABEL{50, 140, 81, 162};
// Indexed by Clock803::Mode: [0] lies under the UT label, [1] under LT, [2] under FT and [3] under
// ET. A test compares the index with the mode directly.
constexpr Region ARROWS[4] = {{24, 126, 33, 130}, {59, 126, 68, 130}, {24, 166, 33, 170}, {59, 166, 68, 170}};
constexpr Region SEPARATOR{0, 91, 280, 94};
// Blank spots of the face, away from every text, arrow and the separator.
constexpr int BLANK_SPOTS[][2] = {{12, 12}, {262, 170}, {12, 60}};

int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Source over, as the face is composed: `top` with alpha `a` over `bottom`, per channel.
uint32_t over(uint32_t bottom, uint32_t top, double a) {
    // The result is opaque whatever alpha the inputs carry, and `a` has to lie in 0..1 or a
    // channel could spill into its neighbour. With 100 at the bottom, 200 on top and a = 0.45 a
    // channel becomes 55 + 90 = 145.
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double mixed = channel(bottom, shift) * (1.0 - a) + channel(top, shift) * a;
        out |= static_cast<uint32_t>(std::lround(mixed)) << shift;
    }
    return out;
}

// The clock drawn on surfaces of the fake host's kind with the module's own face and bitmaps.
class ClockDisplayTest : public DeviceFixture {
protected:
    // build() has to come before loadBackground(), which is given no coordinates and draws the
    // face at the origin build() received. Power comes on last and one frame runs, so a test
    // starts with a live display at 28 V.
    void SetUp() override {
        DeviceFixture::SetUp();
        ASSERT_TRUE(face.family().isAvailable());
        ASSERT_TRUE(faceBitmap.isAvailable() && glow.isAvailable() && lit.isAvailable());
        avionics::createSurface(panel, &panelDc);
        avionics::createSurface(lightmap, &lightmapDc);
        host.set("FSXBusVoltage", 28.0);
        display.build(static_cast<float>(X), static_cast<float>(Y), face.family(), 65.0f);
        display.loadBackground(programHandle(), background);
        drive(display);
        display.powerOn();
        frame();
    }

    void drawPanel() {
        mark(panelPixels);
        display.draw(*panel);
    }
    void drawLightmap() {
        mark(lightmapPixels);
        display.drawLightmap(*lightmap);
    }
    // Refills the vector in place: the device contexts hold its data() pointer, so the buffer must
    // not be resized or reallocated.
    static void mark(std::vector<uint32_t>& pixels) { std::fill(pixels.begin(), pixels.end(), MARKER); }
    static uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) {
        // There is no bounds check, so the spot has to stay on the surface. (12, 12) is row 13,
        // column 738, which gives index 13 * 1024 + 738 = 14050.
        return pixels[static_cast<size_t>(Y + y) * WIDTH + static_cast<size_t>(X + x)];
    }
    // Only exact matches count, and the region's upper bounds are exclusive. Antialiased edge
    // pixels blend into the face and are missed, so the tests ask for a minimum number of pixels
    // rather than an exact one.
    static int count(const std::vector<uint32_t>& pixels, const Region& r, uint32_t colour) {
        int n = 0;
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                n += at(pixels, x, y) == colour ? 1 : 0;
            }
        }
        return n;
    }
    static uint32_t bitmapPixel(const gfx::Bitmap& bitmap, int x, int y) {
        gfx::Argb colour = 0;
        EXPECT_EQ(bitmap.getPixel(x, y, &colour), gfx::Status::Ok);
        return colour;
    }
    static void expectNear(uint32_t seen, uint32_t expected, int tolerance, const std::string& what) {
        for (int shift : {24, 16, 8, 0}) {
            EXPECT_NEAR(channel(seen, shift), channel(expected, shift), tolerance)
                << what << std::hex << ": seen 0x" << seen << ", expected 0x" << expected;
        }
    }
    // SELECT held past the 3 s display test.
    void holdForTestDisplay() {
        // 3100 ms is past the limit of 3000. SELECT stays pressed on return, so a test that wants
        // the live display back has to release it and run a frame. The ASSERT ends only this
        // helper, not the calling test.
        press("ClockSelect");
        run(3100);
        ASSERT_TRUE(display.clock().testDisplay());
    }

    avionics::ResourceFont face{programHandle(), 4110};
    gfx::Bitmap faceBitmap{programHandle(), ClockDisplay::FACE_RESOURCE};
    gfx::Bitmap glow{programHandle(), ClockDisplay::GLOW_RESOURCE};
    gfx::Bitmap lit{programHandle(), ClockDisplay::LIT_RESOURCE};
    gfx::Bitmap background{WIDTH, HEIGHT};
    // Declared before the device contexts because members are initialised in this order and both
    // contexts take data() from these buffers. Being destroyed later, the pixels also outlive the
    // surfaces that draw on them.
    std::vector<uint32_t> panelPixels = std::vector<uint32_t>(static_cast<size_t>(WIDTH) * HEIGHT, MARKER);
    std::vector<uint32_t> lightmapPixels = std::vector<uint32_t>(static_cast<size_t>(WIDTH) * HEIGHT, MARKER);
    platform::GaugeHostDC panelDc{platform::GAUGE_HOST_DC_MAGIC, WIDTH, HEIGHT, WIDTH * 4,
                                  panelPixels.data()};
    platform::GaugeHostDC lightmapDc{platform::GAUGE_HOST_DC_MAGIC, WIDTH, HEIGHT, WIDTH * 4,
                                     lightmapPixels.data()};
    std::unique_ptr<gfx::Graphics> panel;
    std::unique_ptr<gfx::Graphics> lightmap;
    ClockDisplay display;
};

TEST_F(ClockDisplayTest, TheUnlitFaceIsDrawnIntoTheStaticBackground) {
    for (const auto& spot : BLANK_SPOTS) {
        gfx::Argb seen = 0;
        ASSERT_EQ(background.getPixel(X + spot[0], Y + spot[1], &seen), gfx::Status::Ok);
        expectNear(seen, bitmapPixel(faceBitmap, spot[0], spot[1]), 1, "background");
    }
    gfx::Argb outside = 0;
    // The expected colour equals the 0 that `outside` starts with, so it is the check of the
    // status that shows the pixel was really read.
    ASSERT_EQ(background.getPixel(X - 2, Y + 50, &outside), gfx::Status::Ok);
    EXPECT_EQ(outside, 0x00000000u) << "nothing drawn beside the face";
}

TEST_F(ClockDisplayTest, ThePanelFaceBacklightFollowsThePanelKnob) {
    // The knob counts in whole steps, each adding 0.03125 * 0.9: 16 and 16.9 both give 0.45, and
    // 32 gives 0.9. At 1000 the product would be 28.125 and is held at 1.0. A negative knob gives
    // no light, and neither do NaN, infinity and 1e300, which no int can hold.
    const struct {
        double knob;
        double alpha; // of the glow over the face
    } cases[] = {{0.0, 0.0},
                 {16.0, 16 * 0.03125 * 0.9},
                 {16.9, 16 * 0.03125 * 0.9},
                 {32.0, 0.9},
                 {1000.0, 1.0},
                 {-5.0, 0.0},
                 {NaN, 0.0},
                 {INF, 0.0},
                 {1e300, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knob);
        host.set("PanelLightKnob", c.knob);
        drawPanel();
        for (const auto& spot : BLANK_SPOTS) {
            const uint32_t expected =
                over(bitmapPixel(faceBitmap, spot[0], spot[1]), bitmapPixel(glow, spot[0], spot[1]), c.alpha);
            expectNear(at(panelPixels, spot[0], spot[1]), expected, 4, "panel face");
        }
        EXPECT_EQ(panelPixels[static_cast<size_t>(200) * WIDTH + 100], MARKER) << "only the clock is drawn";
    }
}

TEST_F(ClockDisplayTest, TheLightmapFaceIsTheFloodLitFaceOverBlackWithTheBacklightOverIt) {
    // The flood light has no 0.9 factor: a glareshield knob of 16 gives 16 * 0.03125 = 0.5 where
    // the panel knob gives 0.45, and 100 is held at 1.0. The last two rows pair a bad value on one
    // knob with a good one on the other, so neither may disturb the other's light.
    const struct {
        double panelKnob, glareshieldKnob;
        double backlight, flood;
    } cases[] = {{0.0, 0.0, 0.0, 0.0},    {0.0, 32.0, 0.0, 1.0},  {32.0, 0.0, 0.9, 0.0},
                 {16.0, 16.0, 0.45, 0.5}, {NaN, 100.0, 0.0, 1.0}, {8.0, INF, 0.225, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.panelKnob) + " / " + std::to_string(c.glareshieldKnob));
        host.set("PanelLightKnob", c.panelKnob);
        host.set("GlareshieldLightKnob", c.glareshieldKnob);
        drawPanel(); // the panel draw sees the knobs and composes both faces
        drawLightmap();
        for (const auto& spot : BLANK_SPOTS) {
            // The order of the layers matters: black, then the lit face, then the glow. With the
            // last two swapped, a flood of 1.0 would hide the backlight completely.
            const uint32_t flooded = over(0xFF000000u, bitmapPixel(lit, spot[0], spot[1]), c.flood);
            const uint32_t expected = over(flooded, bitmapPixel(glow, spot[0], spot[1]), c.backlight);
            expectNear(at(lightmapPixels, spot[0], spot[1]), expected, 4, "lightmap face");
        }
        EXPECT_EQ(lightmapPixels[static_cast<size_t>(200) * WIDTH + 100], MARKER)
            << "only the clock is drawn";
    }
}

TEST_F(ClockDisplayTest, TheLightmapTextIsTheGreyOfTheGlareshieldKnob) {
    holdForTestDisplay(); // every segment drawn
    // The grey is twice the truncated knob in each colour channel: 10 gives 20 (0x14), 64.9 gives
    // 128 (0x80) and 127 gives 254 (0xFE).
    const struct {
        double knob;
        uint32_t grey;
    } cases[] = {{1.0, 0xFF020202u},
                 {10.0, 0xFF141414u},
                 {64.9, 0xFF808080u},
                 {127.0, 0xFFFEFEFEu},
                 // Beyond the knob's range the grey stays at its ends.
                 {128.0, 0xFFFEFEFEu},
                 {1e9, 0xFFFEFEFEu},
                 {-3.0, 0xFF000000u},
                 {NaN, 0xFF000000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knob);
        EXPECT_EQ(ClockDisplay::lightmapTextColour(c.knob), c.grey);
        host.set("GlareshieldLightKnob", c.knob);
        host.set("PanelLightKnob", 0.0);
        drawPanel();
        drawLightmap();
        for (const Region& r : {UPPER_LINE, LOWER_LINE, UT_LABEL, LT_LABEL, FT_LABEL, ET_LABEL}) {
            EXPECT_GT(count(lightmapPixels, r, c.grey), 20) << "text at " << r.x0 << ", " << r.y0;
        }
        for (const Region& r : ARROWS) {
            EXPECT_GT(count(lightmapPixels, r, c.grey), 10) << "arrow at " << r.x0 << ", " << r.y0;
        }
        EXPECT_GT(count(lightmapPixels, SEPARATOR, c.grey), 200);
        EXPECT_EQ(count(lightmapPixels, {0, 0, 280, 185}, TEXT), 0) << "no panel-coloured text";
    }
}

TEST_F(ClockDisplayTest, EachFieldAndOnlyTheSelectedArrowAreDrawnOnThePanel) {
    // The order is the one SELECT steps through from LT, the mode after power-on, so one press per
    // pass reaches the next mode.
    for (Clock803::Mode mode : {Clock803::FT, Clock803::ET, Clock803::UT, Clock803::LT}) {
        SCOPED_TRACE(mode);
        press("ClockSelect");
        frame();
        release("ClockSelect");
        frame();
        ASSERT_EQ(display.clock().mode(), mode);
        drawPanel();
        for (const Region& r : {UPPER_LINE, LOWER_LINE, UT_LABEL, LT_LABEL, FT_LABEL, ET_LABEL}) {
            EXPECT_GT(count(panelPixels, r, TEXT), 20) << "text at " << r.x0 << ", " << r.y0;
        }
        EXPECT_GT(count(panelPixels, SEPARATOR, TEXT), 200);
        for (int arrow = 0; arrow < 4; ++arrow) {
            EXPECT_EQ(count(panelPixels, ARROWS[arrow], TEXT) > 10, arrow == mode) << "arrow " << arrow;
        }
    }
}

TEST_F(ClockDisplayTest, TheTestDisplayLightsEverySegmentAndAllFourArrows) {
    drawPanel();
    const int upperBefore = count(panelPixels, UPPER_LINE, TEXT);
    const int lowerBefore = count(panelPixels, LOWER_LINE, TEXT);
    holdForTestDisplay();
    drawPanel();
    EXPECT_GT(count(panelPixels, UPPER_LINE, TEXT), upperBefore + 100) << "88.88 over 28.0E";
    EXPECT_GT(count(panelPixels, LOWER_LINE, TEXT), lowerBefore + 100) << "88:88 over the time";
    for (const Region& r : ARROWS) {
        EXPECT_GT(count(panelPixels, r, TEXT), 10);
    }
    EXPECT_EQ(narrow(display.field(0).textView()), "28.0E") << "the live texts are kept";
    release("ClockSelect");
    frame();
    drawPanel();
    EXPECT_LT(count(panelPixels, UPPER_LINE, TEXT), upperBefore + 20);
}

TEST_F(ClockDisplayTest, OnlyTheClockDrawsWithoutGridFittingAndTheHintIsPutBack) {
    // The hint belongs to the surface, so one left changed would alter the text of whatever draws
    // there next.
    EXPECT_EQ(panel->textRenderingHint(), gfx::TextRenderingHint::AntiAliasGridFit);
    drawPanel();
    EXPECT_EQ(panel->textRenderingHint(), gfx::TextRenderingHint::AntiAliasGridFit);
    drawLightmap();
    EXPECT_EQ(lightmap->textRenderingHint(), gfx::TextRenderingHint::AntiAliasGridFit);
}

TEST_F(ClockDisplayTest, WithoutMainBusPowerThePanelIsLeftAloneAndTheLightmapIsClearedToTransparentBlack) {
    // The bus has to be above 8 V: 8.0 is off and 8.0001 is on. No frame runs between setting the
    // voltage and drawing, so the draw calls have to find out for themselves. Going off and on
    // again shows that drawing recovers without another powerOn().
    const struct {
        double volts;
        bool powered;
    } cases[] = {{28.0, true}, {8.0, false}, {8.0001, true}, {0.0, false}, {NaN, false}, {-28.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volts);
        host.set("FSXBusVoltage", c.volts);
        drawPanel();
        drawLightmap();
        const bool panelTouched =
            std::any_of(panelPixels.begin(), panelPixels.end(), [](uint32_t p) { return p != MARKER; });
        EXPECT_EQ(panelTouched, c.powered);
        const bool allClear =
            std::all_of(lightmapPixels.begin(), lightmapPixels.end(), [](uint32_t p) { return p == 0u; });
        EXPECT_EQ(allClear, !c.powered);
        if (c.powered) {
            EXPECT_EQ(lightmapPixels[static_cast<size_t>(200) * WIDTH + 100], MARKER);
        }
    }
}

TEST_F(ClockDisplayTest, ANewSurfaceGetsTheFacesMadeAgainForIt) {
    host.set("PanelLightKnob", 20.0);
    host.set("GlareshieldLightKnob", 20.0);
    drawPanel();
    drawLightmap();
    const std::vector<uint32_t> panelPicture = panelPixels;
    const std::vector<uint32_t> lightmapPicture = lightmapPixels;

    // The host gives both gauges new surfaces: the cached faces made for the old ones fail there and
    // are made again, so the first draw on each new surface is already whole.
    std::vector<uint32_t> otherPixels(static_cast<size_t>(WIDTH) * HEIGHT, MARKER);
    platform::GaugeHostDC otherDc{platform::GAUGE_HOST_DC_MAGIC, WIDTH, HEIGHT, WIDTH * 4,
                                  otherPixels.data()};
    std::unique_ptr<gfx::Graphics> other;
    avionics::createSurface(other, &otherDc);
    std::fill(otherPixels.begin(), otherPixels.end(), MARKER);
    display.draw(*other);
    EXPECT_EQ(otherPixels, panelPicture);
    std::fill(otherPixels.begin(), otherPixels.end(), MARKER);
    display.drawLightmap(*other);
    EXPECT_EQ(otherPixels, lightmapPicture);
}

// The faces are composed, and the live display drawn, by direct copies, blends and fills; the reference
// paths (cairo's drawing of pictures, pixman's composite of text, the separator through a coverage
// mask) must give exactly the same pictures on both surfaces, for every knob step and beyond the
// knobs' range at both ends, in the test display too.
TEST_F(ClockDisplayTest, TheDirectDrawingEqualsCairosPixelForPixelAtEveryKnobStep) {
    // The switch outlasts the draw it was set for, so the destructor turns it off on the way out
    // of picture(). Left on, the direct pictures would take the reference paths too and the
    // comparison would prove nothing.
    struct ReferencePaths {
        explicit ReferencePaths(bool on) { gfx::backend::testing::useReferencePaths(on); }
        ~ReferencePaths() { gfx::backend::testing::useReferencePaths(false); }
    };
    const auto picture = [&](double panelKnob, double glareshieldKnob, bool reference) {
        // Composed faces are kept between draws, so a second picture at the same knobs could reuse
        // the faces of the first path. Drawing at -7 in between makes both paths do the work.
        host.set("PanelLightKnob", -7.0); // a composition of its own before each, whichever path
        host.set("GlareshieldLightKnob", -7.0);
        drawPanel();
        const ReferencePaths paths(reference);
        host.set("PanelLightKnob", panelKnob);
        host.set("GlareshieldLightKnob", glareshieldKnob);
        drawPanel();
        drawLightmap();
        return std::make_pair(panelPixels, lightmapPixels);
    };
    const auto compare = [&](double panelKnob, double glareshieldKnob) {
        SCOPED_TRACE(std::to_string(panelKnob) + " / " + std::to_string(glareshieldKnob));
        const auto reference = picture(panelKnob, glareshieldKnob, true);
        const auto direct = picture(panelKnob, glareshieldKnob, false);
        // Two untouched panels would be equal as well, so something must have been drawn before
        // the comparison counts.
        ASSERT_NE(reference.first, std::vector<uint32_t>(reference.first.size(), MARKER));
        EXPECT_TRUE(direct.first == reference.first) << "panel";
        EXPECT_TRUE(direct.second == reference.second) << "lightmap";
    };
    // The knobs run against each other: step -2 pairs with 40 and step 40 with -2, so each goes
    // below 0 and above 32 while the other is at its opposite end.
    for (int step = -2; step <= 40; ++step) {
        compare(step, 38 - step);
    }
    holdForTestDisplay();
    compare(20.0, 9.0);
    compare(1000.0, 1000.0);
}

} // namespace
