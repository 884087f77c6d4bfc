// A display text formatted again only when its key changes: the first show always formats, an equal
// key never does, and anything that could make the two texts differ (a sign of zero, a NaN's sign, a
// format's tag, a write between two shows) makes a new key or forgets the old one.
#include "avionics/display/FormattedText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace display_test {
namespace {

using avionics::FormatKey;
using avionics::FormattedText;

constexpr std::size_t CAPACITY = 8;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Shows "%4.1f" of a value the way a device does, counting the formattings.
struct Shown {
    void show(double value) {
        text.show(FormatKey(value), [&](char16_t(&out)[CAPACITY]) {
            ++formattings;
            char narrow[CAPACITY] = {};
            std::snprintf(narrow, sizeof narrow, "%4.1f", value);
            for (std::size_t i = 0; i < CAPACITY; ++i) {
                out[i] = static_cast<char16_t>(static_cast<unsigned char>(narrow[i]));
            }
        });
    }
    std::string narrowText() const {
        std::string s;
        for (char16_t c : text.view()) {
            s.push_back(static_cast<char>(c));
        }
        return s;
    }

    FormattedText<CAPACITY> text;
    int formattings = 0;
};

TEST(FormattedTextTest, TheFirstShowFormatsWhateverItsKey) {
    // A key of no inputs and a key of 0.0 are what an untouched text could be mistaken for.
    FormattedText<CAPACITY> empty;
    EXPECT_TRUE(empty.show(FormatKey(), [](char16_t(&out)[CAPACITY]) { out[0] = u'x'; }));
    EXPECT_EQ(empty.view(), u"x");

    Shown zero;
    zero.show(0.0);
    EXPECT_EQ(zero.formattings, 1);
    EXPECT_EQ(zero.narrowText(), " 0.0");
}

TEST(FormattedTextTest, AnEqualKeyKeepsTheTextWithoutFormatting) {
    Shown shown;
    for (int frame = 0; frame < 5; ++frame) {
        shown.show(118.25);
    }
    EXPECT_EQ(shown.formattings, 1);
    EXPECT_EQ(shown.narrowText(), "118.2");
}

TEST(FormattedTextTest, AValueThatChangesAndChangesBackIsFormattedEachTime) {
    Shown shown;
    const double values[] = {5.0, 6.0, 5.0, 5.0, 6.0};
    const char* texts[] = {" 5.0", " 6.0", " 5.0", " 5.0", " 6.0"};
    const int formattings[] = {1, 2, 3, 3, 4};
    for (int i = 0; i < 5; ++i) {
        shown.show(values[i]);
        EXPECT_EQ(shown.narrowText(), texts[i]) << "step " << i;
        EXPECT_EQ(shown.formattings, formattings[i]) << "step " << i;
    }
}

TEST(FormattedTextTest, NumbersThatCompareEqualButPrintDifferentlyAreDifferentKeys) {
    struct Case {
        double first, second;
        const char* secondText;
    };
    const Case cases[] = {
        {0.0, -0.0, "-0.0"},
        {-0.0, 0.0, " 0.0"},
        {NaN, -NaN, "-nan"},
        {INF, -INF, "-inf"},
    };
    for (const Case& c : cases) {
        Shown shown;
        shown.show(c.first);
        shown.show(c.second);
        EXPECT_EQ(shown.formattings, 2) << c.secondText;
        EXPECT_EQ(shown.narrowText(), c.secondText);
    }
}

TEST(FormattedTextTest, ANaNThatStaysIsFormattedOnce) {
    // NaN never compares equal to itself; the key compares its bits, so a host value stuck at NaN does
    // not cost a formatting at every frame.
    Shown shown;
    shown.show(NaN);
    shown.show(NaN);
    shown.show(NaN);
    EXPECT_EQ(shown.formattings, 1);
    EXPECT_EQ(shown.narrowText(), " nan");
    shown.show(1e308); // and a finite value after it formats again (cut to the buffer)
    EXPECT_EQ(shown.formattings, 2);
    EXPECT_EQ(shown.narrowText().substr(0, 4), "1000");
}

TEST(FormattedTextTest, AWriteBetweenTwoShowsMakesTheNextShowFormat) {
    Shown cleared;
    cleared.show(7.5);
    cleared.text.clear();
    EXPECT_EQ(cleared.text.view(), u"");
    cleared.show(7.5);
    EXPECT_EQ(cleared.formattings, 2);
    EXPECT_EQ(cleared.narrowText(), " 7.5");

    Shown edited;
    edited.show(7.5);
    edited.text.edit()[0] = u'-';
    EXPECT_EQ(edited.narrowText(), "-7.5");
    edited.show(7.5);
    EXPECT_EQ(edited.formattings, 2);
    EXPECT_EQ(edited.narrowText(), " 7.5");
}

TEST(FormattedTextTest, KeysDifferInAnyInputTheirTagOrTheirLength) {
    enum Format : uint8_t { Bearing, Radial };
    EXPECT_EQ(FormatKey(Bearing, 45), FormatKey(Bearing, 45));
    EXPECT_NE(FormatKey(Bearing, 45), FormatKey(Radial, 45));
    EXPECT_NE(FormatKey(Bearing, 45), FormatKey(Bearing, 46));
    EXPECT_NE(FormatKey(int32_t{-1}), FormatKey(int32_t{1}));
    EXPECT_NE(FormatKey(0.5, 1.0, 2.0, 3.0, 4.0), FormatKey(0.5, 1.0, 2.0, 3.0, 4.5));
    EXPECT_NE(FormatKey(true), FormatKey(false));
    EXPECT_NE(FormatKey(0.0f), FormatKey(-0.0f));
    // A key of one zero is not the key of two: the count of inputs is part of it.
    EXPECT_NE(FormatKey(0), FormatKey(0, 0));
    EXPECT_NE(FormatKey(), FormatKey(0));
}

TEST(FormattedTextTest, ATextWithoutTerminatorIsViewedToTheBufferEnd) {
    FormattedText<3> text;
    text.show(FormatKey(1), [](char16_t(&out)[3]) {
        out[0] = u'a';
        out[1] = u'b';
        out[2] = u'c';
    });
    EXPECT_EQ(text.view(), u"abc");
}

} // namespace
} // namespace display_test
