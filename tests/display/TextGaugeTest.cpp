// The text field of the displays: setup, the colour record against the brush, alignment, the
// bounded text buffer, drawing without a font, and a device's text shown at every frame but copied
// only after it may have changed.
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

// A device text shown into a field once a frame. A copy that is skipped is seen through a mark put in
// the field's buffer behind show()'s back: it stays while the text is unchanged.
struct ShownText {
    void markField() { field.text[0] = u'#'; }
    bool fieldMarked() const { return field.text[0] == u'#'; }

    avionics::FormattedText<8> text;
    avionics::TextGauge field;
};

void formatNumber(avionics::FormattedText<8>& text, int value) {
    text.show(avionics::FormatKey(value), [value](char16_t(&out)[8]) {
        out[0] = static_cast<char16_t>(u'0' + value);
        out[1] = u'\0';
    });
}

TEST(TextGaugeShowTest, TheFirstShowCopiesEvenAnUntouchedTextOverWhatTheFieldHeld) {
    // The background's unlit segments leave the all-segments text in the window until the device's
    // first update: an empty text that was never written must still replace it.
    ShownText shown;
    shown.field.setText(std::u16string_view(u"188.888"));
    shown.field.show(shown.text);
    EXPECT_EQ(shown.field.textView(), std::u16string_view(u""));

    // And any write of the field's own, after a copy, makes the next show copy again.
    formatNumber(shown.text, 4);
    shown.field.show(shown.text);
    shown.field.setText(std::u16string_view(u"188.888"));
    shown.field.show(shown.text);
    EXPECT_EQ(shown.field.textView(), std::u16string_view(u"4"));
}

TEST(TextGaugeShowTest, TheCopyIsSkippedUntilAWriteMayHaveChangedTheText) {
    struct Case {
        const char* name;
        void (*write)(avionics::FormattedText<8>&);
        bool copied;
        const char16_t* text;
    };
    // Each from a text that shows "5" and a field that copied it.
    const Case cases[] = {
        {"nothing written", [](avionics::FormattedText<8>&) {}, false, u"#"},
        {"an equal key", [](avionics::FormattedText<8>& t) { formatNumber(t, 5); }, false, u"#"},
        {"a new key", [](avionics::FormattedText<8>& t) { formatNumber(t, 6); }, true, u"6"},
        {"an edit", [](avionics::FormattedText<8>& t) { t.edit()[0] = u'7'; }, true, u"7"},
        {"the same text assigned", [](avionics::FormattedText<8>& t) { t.assign(u"5"); }, false, u"#"},
        {"another text assigned", [](avionics::FormattedText<8>& t) { t.assign(u"HDG"); }, true, u"HDG"},
        {"a clear", [](avionics::FormattedText<8>& t) { t.clear(); }, true, u""},
    };
    for (const Case& c : cases) {
        ShownText shown;
        formatNumber(shown.text, 5);
        shown.field.show(shown.text);
        shown.markField();
        c.write(shown.text);
        shown.field.show(shown.text);
        EXPECT_EQ(shown.fieldMarked(), !c.copied) << c.name;
        EXPECT_EQ(shown.field.textView().substr(0, c.copied ? 8 : 1), std::u16string_view(c.text)) << c.name;
    }
}

TEST(TextGaugeShowTest, AssignCutsTheTextAndAClearOfAnEmptyTextChangesNothing) {
    ShownText shown;
    shown.text.assign(u"123456789");
    EXPECT_EQ(shown.text.view(), std::u16string_view(u"1234567"));
    shown.field.show(shown.text);
    shown.markField();
    shown.text.assign(u"12345678"); // cut, it reads as the text already held
    shown.field.show(shown.text);
    EXPECT_TRUE(shown.fieldMarked());

    shown.text.clear();
    shown.field.show(shown.text);
    shown.markField();
    shown.text.clear(); // a mode text cleared at every frame
    shown.field.show(shown.text);
    EXPECT_TRUE(shown.fieldMarked());
    // An assignment, even of the same text, still makes the next show format, whatever its key.
    int formattings = 0;
    shown.text.show(avionics::FormatKey(1), [&](char16_t(&out)[8]) {
        ++formattings;
        out[0] = u'1';
        out[1] = u'\0';
    });
    shown.text.assign(u"1"); // the same text
    shown.text.show(avionics::FormatKey(1), [&](char16_t(&out)[8]) {
        ++formattings;
        out[0] = u'1';
        out[1] = u'\0';
    });
    EXPECT_EQ(formattings, 2);
}

TEST(TextGaugeShowTest, AFieldShowingAnotherTextCopiesIt) {
    // Two texts never share a stamp, even both untouched.
    avionics::FormattedText<8> first;
    avionics::FormattedText<8> second;
    first.assign(u"NAV");
    second.assign(u"APR");
    avionics::TextGauge field;
    field.show(first);
    field.show(second);
    EXPECT_EQ(field.textView(), std::u16string_view(u"APR"));
    avionics::FormattedText<8> untouchedA;
    avionics::FormattedText<8> untouchedB;
    EXPECT_NE(untouchedA.stamp(), untouchedB.stamp());
}

} // namespace
} // namespace display_test
