// Gauge surfaces on host device contexts: the standard settings and the clear, replacement by a
// second post-install and what that does to cached bitmaps, failing device contexts, and bitmaps
// that did not load.
#include "avionics/display/Surface.h"
#include "avionics/display/NamedFont.h"
#include "avionics/display/ResourceFont.h"
#include "avionics/display/TextGauge.h"
#include "tests/display/TestSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace display_test {
namespace {

struct HostSurface {
    explicit HostSurface(int width, int height)
        : pixels(static_cast<std::size_t>(width) * height, 0xDEADBEEF), dc{platform::GAUGE_HOST_DC_MAGIC,
                                                                           width, height, width * 4,
                                                                           pixels.data()} {}
    uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * dc.width + x]; }
    std::vector<uint32_t> pixels;
    platform::GaugeHostDC dc;
};

TEST(Surface, CreationAppliesTheStandardSettingsAndClearsToTransparent) {
    HostSurface host(64, 32);
    std::unique_ptr<gfx::Graphics> surface;
    avionics::createSurface(surface, &host.dc);
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->isAvailable());
    EXPECT_EQ(surface->lastStatus(), gfx::Status::Ok);
    EXPECT_EQ(surface->textRenderingHint(), gfx::TextRenderingHint::AntiAliasGridFit);
    for (uint32_t pixel : host.pixels) {
        ASSERT_EQ(pixel, 0x00000000u);
    }
}

TEST(Surface, EveryClearRepaintsPixelsTheHostWroteSinceTheLastDraw) {
    // The host shows (and may overwrite) the pixels between draws; a clear to the colour the surface
    // already had must still reach every pixel.
    HostSurface host(32, 16);
    std::unique_ptr<gfx::Graphics> surface;
    avionics::createSurface(surface, &host.dc);
    for (gfx::Argb colour : {0x00000000u, 0x00000000u, 0xFF040000u, 0xFF040000u, 0x00000000u}) {
        std::fill(host.pixels.begin(), host.pixels.end(), 0x00ABCDEFu);
        ASSERT_EQ(surface->clear(colour), gfx::Status::Ok);
        for (uint32_t pixel : host.pixels) {
            ASSERT_EQ(pixel, colour);
        }
    }
}

TEST(Surface, ANullDeviceContextKeepsThePreviousSurface) {
    HostSurface host(16, 16);
    std::unique_ptr<gfx::Graphics> surface;
    avionics::createSurface(surface, nullptr);
    EXPECT_EQ(surface, nullptr);
    avionics::createSurface(surface, &host.dc);
    const gfx::Graphics* first = surface.get();
    avionics::createSurface(surface, nullptr);
    EXPECT_EQ(surface.get(), first);
}

TEST(Surface, AWrongMagicGivesAFailingContextThatDrawsNothing) {
    HostSurface host(16, 16);
    host.dc.magic = 0x12345678;
    std::unique_ptr<gfx::Graphics> surface;
    avionics::createSurface(surface, &host.dc);
    ASSERT_NE(surface, nullptr);
    EXPECT_FALSE(surface->isAvailable());
    EXPECT_NE(surface->lastStatus(), gfx::Status::Ok);
    gfx::SolidBrush brush(LIT);
    EXPECT_NE(surface->fillRectangle(brush, gfx::RectF{0.0f, 0.0f, 16.0f, 16.0f}), gfx::Status::Ok);
    EXPECT_NE(surface->clear(LIT), gfx::Status::Ok);
    for (uint32_t pixel : host.pixels) {
        ASSERT_EQ(pixel, 0xDEADBEEFu); // never written
    }

    // Malformed records are refused the same way.
    HostSurface narrow(16, 16);
    narrow.dc.stride = 8;
    EXPECT_FALSE(gfx::Graphics::fromDeviceContext(&narrow.dc)->isAvailable());
    EXPECT_FALSE(gfx::Graphics::fromDeviceContext(nullptr)->isAvailable());
}

class CachedBackground : public ::testing::Test {
protected:
    CachedBackground() : background_(40, 20) {
        gfx::Graphics painter(background_);
        painter.clear(PANEL);
        gfx::SolidBrush brush(LIT);
        painter.fillRectangle(brush, gfx::RectF{9.5f, 4.5f, 10.0f, 10.0f});
    }

    // The frame's draw of the background: one blit, rebuilt for the surface when the blit fails.
    gfx::Status drawBackground(gfx::Graphics& surface) {
        if (!cached_) {
            cached_ = std::make_unique<gfx::CachedBitmap>(background_, surface);
        }
        gfx::Status status = surface.drawCachedBitmap(*cached_, 0, 0);
        if (status != gfx::Status::Ok) {
            ++rebuilds_;
            cached_ = std::make_unique<gfx::CachedBitmap>(background_, surface);
            status = surface.drawCachedBitmap(*cached_, 0, 0);
        }
        return status;
    }

    gfx::Bitmap background_;
    std::unique_ptr<gfx::CachedBitmap> cached_;
    int rebuilds_ = 0;
};

TEST_F(CachedBackground, DrawsWithOneBlit) {
    HostSurface host(40, 20);
    std::unique_ptr<gfx::Graphics> surface;
    avionics::createSurface(surface, &host.dc);
    ASSERT_EQ(drawBackground(*surface), gfx::Status::Ok);
    EXPECT_EQ(rebuilds_, 0);
    EXPECT_EQ(host.at(0, 0), PANEL);
    EXPECT_EQ(host.at(14, 9), LIT);
}

TEST_F(CachedBackground, ASecondSurfaceCreationMakesTheNextDrawFailSoItIsRebuilt) {
    HostSurface first(40, 20);
    HostSurface second(40, 20);
    std::unique_ptr<gfx::Graphics> surface;
    avionics::createSurface(surface, &first.dc);
    ASSERT_EQ(drawBackground(*surface), gfx::Status::Ok);

    avionics::createSurface(surface, &second.dc); // a second post-install
    const gfx::Status stale = surface->drawCachedBitmap(*cached_, 0, 0);
    EXPECT_NE(stale, gfx::Status::Ok);
    EXPECT_EQ(surface->lastStatus(), stale);
    EXPECT_EQ(second.at(14, 9), 0x00000000u); // the failed blit drew nothing

    ASSERT_EQ(drawBackground(*surface), gfx::Status::Ok);
    EXPECT_EQ(rebuilds_, 1);
    EXPECT_EQ(second.at(14, 9), LIT);
    // The same device context wrapped again is a new surface too.
    avionics::createSurface(surface, &second.dc);
    ASSERT_EQ(drawBackground(*surface), gfx::Status::Ok);
    EXPECT_EQ(rebuilds_, 2);
}

TEST(MissingBitmaps, HaveNoImageAndEveryUseOfThemFails) {
    const struct {
        platform::ModuleHandle module;
        int32_t id;
    } cases[] = {{nullptr, 4104}, {programHandle(), 9999}, {programHandle(), 4105}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        gfx::Bitmap bitmap(c.module, c.id);
        EXPECT_FALSE(bitmap.isAvailable());
        EXPECT_NE(bitmap.lastStatus(), gfx::Status::Ok);
        EXPECT_EQ(bitmap.width(), 0);
        gfx::Graphics onBitmap(bitmap);
        EXPECT_FALSE(onBitmap.isAvailable());
        EXPECT_NE(onBitmap.clear(PANEL), gfx::Status::Ok);
        EXPECT_FALSE(bitmap.clone()->isAvailable());
    }
}

TEST(MissingBitmaps, ResourceBitmapsLoadWithTheirSizes) {
    const struct {
        int32_t id;
        int32_t width;
        int32_t height;
    } cases[] = {{4104, 1024, 447}, {4111, 280, 185}, {4112, 280, 184}, {4113, 280, 185}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const gfx::Bitmap bitmap(programHandle(), c.id);
        ASSERT_TRUE(bitmap.isAvailable());
        EXPECT_EQ(bitmap.width(), c.width);
        EXPECT_EQ(bitmap.height(), c.height);
        gfx::Argb pixel = 0;
        ASSERT_EQ(bitmap.getPixel(0, 0, &pixel), gfx::Status::Ok);
        EXPECT_EQ(pixel >> 24, 0xFFu); // 24-bit pictures are opaque
    }
}

// A module under an unknown name: no resources at all. A repaint shows the clear colour and the texts
// of fonts chosen by family name, nothing else, and nothing crashes.
TEST(NullModuleHandle, ARepaintShowsOnlyTheClearColourAndTheNamedFontTexts) {
    gfx::Bitmap background(nullptr, 4104);
    {
        gfx::Graphics render(background);
        avionics::applyStandardSettings(render);
        render.clear(PANEL);
        EXPECT_FALSE(render.isAvailable());
    }
    const avionics::ResourceFont lcd(nullptr, 4105);
    avionics::TextGauge frequency;
    frequency.setup(LIT, gfx::PointF{60.0f, 10.0f}, std::make_unique<gfx::Font>(lcd.family(), 46.0f));
    frequency.setText(std::u16string_view(u"121.500"));
    avionics::TextGauge label;
    label.setup(LIT, gfx::PointF{200.0f, 20.0f}, avionics::namedFont(u"Arial", 16.0f));
    label.setText(std::u16string_view(u"CH"));

    TestSurface surface(300, 80, PANEL);
    gfx::Graphics& graphics = surface.graphics();
    std::unique_ptr<gfx::CachedBitmap> cached = std::make_unique<gfx::CachedBitmap>(background, graphics);
    EXPECT_FALSE(cached->isAvailable());
    EXPECT_NE(graphics.drawCachedBitmap(*cached, 0, 0), gfx::Status::Ok);
    cached = std::make_unique<gfx::CachedBitmap>(background, graphics);
    EXPECT_NE(graphics.drawCachedBitmap(*cached, 0, 0), gfx::Status::Ok);
    frequency.draw(graphics);
    label.draw(graphics);

    const InkBox ink = surface.ink();
    ASSERT_FALSE(ink.empty());
    // All ink is the label's, around its point; the LCD field drew nothing.
    EXPECT_GE(ink.left, 180);
    EXPECT_LE(ink.right, 220);
    EXPECT_GE(ink.top, 20);
    EXPECT_LE(ink.bottom, 45);
}

} // namespace
} // namespace display_test
