// A repaint after install allocates nothing: clearing, the background blit, the texts of the
// displays (LCD faces, label fonts, every alignment, both text hints the clock switches between)
// and the shapes. Counted by the whole C allocator of this program, which every library of the
// process (cairo, pixman, FreeType) allocates through.
#include "avionics/display/NamedFont.h"
#include "avionics/display/ResourceFont.h"
#include "avionics/display/TextGauge.h"
#include "tests/display/TestSurface.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace display_test {
namespace {

class Display {
public:
    Display() : background_(programHandle(), 4104) {
        {
            gfx::Graphics render(background_);
            avionics::applyStandardSettings(render);
            render.clear(PANEL);
        }
        frequency_.setup(LIT, gfx::PointF{60.0f, 10.0f}, std::make_unique<gfx::Font>(lcd_.family(), 46.0f));
        frequency_.format.setAlignment(gfx::StringAlignment::Near);
        label_.setup(LIT, gfx::PointF{300.0f, 20.0f}, avionics::namedFont(u"Arial", 16.0f));
        label_.setText(std::u16string_view(u"T\nR"));
        clock_.setup(0xFF111111, gfx::PointF{600.0f, 100.0f},
                     std::make_unique<gfx::Font>(clockFace_.family(), 65.0f, gfx::FontStyle::Bold));
        clock_.format.setAlignment(gfx::StringAlignment::Far);
        clock_.format.setTrimming(gfx::StringTrimming::None);
    }

    void repaint(gfx::Graphics& graphics, int frame) {
        graphics.clear(PANEL);
        if (!cached_) {
            cached_ = std::make_unique<gfx::CachedBitmap>(background_, graphics);
        }
        graphics.drawCachedBitmap(*cached_, 0, 0);
        char text[16];
        std::snprintf(text, sizeof text, "%7.3f", 118.0 + (frame % 760) * 0.025);
        frequency_.setText(std::string_view(text));
        frequency_.brush.setColour(frame % 2 == 0 ? LIT : UNLIT);
        frequency_.draw(graphics);
        label_.draw(graphics);
        std::snprintf(text, sizeof text, "%02d:%02d", frame % 24, frame % 60);
        clock_.setText(std::string_view(text));
        graphics.setTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
        clock_.draw(graphics);
        graphics.setTextRenderingHint(gfx::TextRenderingHint::AntiAliasGridFit);
        graphics.drawLine(pen_, gfx::PointF{367.0f, 10.0f}, gfx::PointF{367.0f, 84.0f});
        graphics.drawRectangle(pen_, gfx::RectF{537.0f, 282.0f, 28.0f, 19.0f});
        const gfx::PointF triangle[] = {{677.0f, 282.0f}, {672.0f, 294.0f}, {682.0f, 294.0f}};
        graphics.fillPolygon(brush_, triangle, 3);
    }

private:
    avionics::ResourceFont lcd_{programHandle(), 4105};
    avionics::ResourceFont clockFace_{programHandle(), 4110};
    gfx::Bitmap background_;
    std::unique_ptr<gfx::CachedBitmap> cached_;
    avionics::TextGauge frequency_;
    avionics::TextGauge label_;
    avionics::TextGauge clock_;
    gfx::Pen pen_{LIT, 2.0f};
    gfx::SolidBrush brush_{LIT};
};

TEST(FrameAllocation, ARepaintAfterWarmUpAllocatesNothing) {
    TestSurface surface(1024, 447);
    Display display;
    // The first repaint makes the cached background; the glyphs are ready since the fonts were made.
    display.repaint(surface.graphics(), 0);
    const uint64_t allocations = testing_support::allocationCount();
    const uint64_t releases = testing_support::releaseCount();
    for (int frame = 0; frame < 200; ++frame) {
        display.repaint(surface.graphics(), frame);
    }
    EXPECT_EQ(testing_support::allocationCount() - allocations, 0u);
    EXPECT_EQ(testing_support::releaseCount() - releases, 0u);
    EXPECT_EQ(surface.graphics().lastStatus(), gfx::Status::Ok);
}

} // namespace
} // namespace display_test
