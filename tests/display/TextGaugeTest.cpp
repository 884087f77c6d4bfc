// The text field of the displays: setup, the colour record against the brush, alignment, the
// bounded text buffer, and drawing without a font.
#include "avionics/display/TextGauge.h"
#include "avionics/display/NamedFont.h"
#include "avionics/display/ResourceFont.h"
#include "tests/display/TestSurface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace display_test {
namespace {

class TextGaugeTest : public ::testing::Test {
protected:
    std::unique_ptr<gfx::Font> lcdFont(float size = 46.0f) {
        return std::make_unique<gfx::Font>(resource_.family(), size);
    }

    avionics::ResourceFont resource_{programHandle(), 4105};
    avionics::TextGauge gauge_;
    TestSurface surface_{300, 120};
};

TEST_F(TextGaugeTest, ConstructionLeavesAnEmptyTransparentField) {
    EXPECT_EQ(gauge_.text[0], u'\0');
    EXPECT_EQ(gauge_.origin.x, 0.0f);
    EXPECT_EQ(gauge_.origin.y, 0.0f);
    EXPECT_EQ(gauge_.font, nullptr);
    EXPECT_EQ(gauge_.brush.colour(), 0x00000000u);
    EXPECT_EQ(gauge_.format.alignment(), gfx::StringAlignment::Near);
    EXPECT_EQ(gauge_.format.lineAlignment(), gfx::StringAlignment::Near);
}

TEST_F(TextGaugeTest, SetupPlacesColoursCentresAndTakesTheFont) {
    auto font = lcdFont();
    const gfx::Font* given = font.get();
    gauge_.setup(LIT, gfx::PointF{150.0f, 10.0f}, std::move(font));
    EXPECT_EQ(gauge_.origin.x, 150.0f);
    EXPECT_EQ(gauge_.origin.y, 10.0f);
    EXPECT_EQ(gauge_.colour, LIT);
    EXPECT_EQ(gauge_.brush.colour(), LIT);
    EXPECT_EQ(gauge_.font.get(), given);
    EXPECT_EQ(gauge_.format.alignment(), gfx::StringAlignment::Centre);
    EXPECT_EQ(gauge_.format.lineAlignment(), gfx::StringAlignment::Near);

    // A second setup (a second install) replaces the font and keeps the field usable.
    gauge_.setup(UNLIT, gfx::PointF{20.0f, 30.0f}, lcdFont(30.0f));
    EXPECT_EQ(gauge_.font->size(), 30.0f);
    EXPECT_EQ(gauge_.colour, UNLIT);
}

TEST_F(TextGaugeTest, BrushColourChangeDrawsInTheNewColourWhileTheColourRecordStays) {
    gauge_.setup(LIT, gfx::PointF{150.0f, 10.0f}, lcdFont());
    gauge_.setText(std::u16string_view(u"888"));
    gauge_.brush.setColour(UNLIT); // what a device's setTextColour does
    gauge_.draw(surface_.graphics());

    EXPECT_EQ(gauge_.colour, LIT);
    // Fully covered segment pixels are exactly the unlit colour; nothing is redder than it.
    EXPECT_GT(surface_.count([](uint32_t p) { return p == UNLIT; }), 50);
    EXPECT_EQ(surface_.count([](uint32_t p) { return red(p) > red(UNLIT); }), 0);
}

TEST_F(TextGaugeTest, DrawCentresOnTheOriginAndNearAlignmentStartsThere) {
    gauge_.setup(LIT, gfx::PointF{150.0f, 10.0f}, lcdFont());
    gauge_.setText(std::u16string_view(u"88"));
    gauge_.draw(surface_.graphics());
    const InkBox centred = surface_.ink();
    ASSERT_FALSE(centred.empty());
    EXPECT_NEAR(centred.centreX(), 150.0, 1.5);

    TestSurface nearSurface(300, 120);
    gauge_.format.setAlignment(gfx::StringAlignment::Near);
    gauge_.draw(nearSurface.graphics());
    const InkBox nearInk = nearSurface.ink();
    EXPECT_GT(nearInk.left, 150 + 46 / 6);
    EXPECT_EQ(nearInk.width(), centred.width());
}

TEST_F(TextGaugeTest, WithoutAFontNothingIsDrawnAndTheContextRecordsTheFailure) {
    gauge_.setText(std::u16string_view(u"888"));
    gauge_.draw(surface_.graphics());
    EXPECT_TRUE(surface_.ink().empty());
    EXPECT_EQ(surface_.graphics().lastStatus(), gfx::Status::InvalidParameter);

    // A font of an empty family (a resource that did not load) does not exist either.
    const avionics::ResourceFont missing(nullptr, 4105);
    gauge_.setup(LIT, gfx::PointF{150.0f, 10.0f}, std::make_unique<gfx::Font>(missing.family(), 46.0f));
    EXPECT_FALSE(gauge_.font->isAvailable());
    gauge_.draw(surface_.graphics());
    EXPECT_TRUE(surface_.ink().empty());
}

TEST_F(TextGaugeTest, TextCopiesAreCutAtSixtyThreeUnits) {
    const std::string longNarrow(70, '7');
    gauge_.setText(std::string_view(longNarrow));
    EXPECT_EQ(gauge_.textView().size(), 63u);
    EXPECT_EQ(gauge_.text[63], u'\0');

    gauge_.setText(std::string_view("\xB0"
                                    "F"));
    EXPECT_EQ(gauge_.text[0], u'\u00B0'); // one byte widens to one unit
    EXPECT_EQ(gauge_.textView(), std::u16string_view(u"\u00B0F"));

    gauge_.setText(std::u16string_view(u"T\nR"));
    EXPECT_EQ(gauge_.textView(), std::u16string_view(u"T\nR"));
}

} // namespace
} // namespace display_test
