// Where drawString puts text in a layout box of zero size, judged against the face's own metrics:
// near starts 1/6 em after x, centre is centred on x, far ends 1/6 em before x; each line of a
// multi-line text is aligned on its own; the first line's top is at y and the lines are one line
// spacing of the face apart; trailing blanks do not count for the alignment.
#include "avionics/display/ResourceFont.h"
#include "tests/display/TestFace.h"
#include "tests/display/TestSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace display_test {
namespace {

// Draws short runs of eights through drawString and compares the ink found on the surface with
// edges computed from the face's own metrics. Each parameterised case splits its text with
// splitLines, asks expectedInk for the left and right ink edges of a line, and looks for them in
// that line's band of rows. The separate tests cover what the table cannot: empty text, an
// explicit length, a CR LF break and a layout box with a real size. Every test draws on a fresh
// surface, because the ink probes see all that has been drawn so far.
constexpr float FONT_SIZE = 46.0f;
constexpr float ORIGIN_X = 300.5f;
constexpr float ORIGIN_Y = 20.0f;
// Anti-aliased edges may add a faint pixel on either side of the ideal ink box.
constexpr double TOLERANCE = 1.0;

// Kept as fractions of a pixel, since the metrics scale to fractions; the tests compare them with
// whole-pixel ink edges within TOLERANCE.
struct ExpectedInk {
    double left;
    double right; // exclusive
};

// Works on its own copy of the line. Only spaces at the end go: " 88" is unchanged, and a line of
// nothing but spaces comes back empty.
std::u16string withoutTrailingBlanks(std::u16string line) {
    while (!line.empty() && line.back() == u' ') {
        line.pop_back();
    }
    return line;
}

// The line must hold at least one character that is not a space, because its first and last
// visible characters are looked up below. Take "888" with an advance of 27.7 and ink from 4.5 to
// 23.2 for each 8: the width is 83.0, so centred on 300.5 the line starts at 259.0 and its ink
// runs from 263.5 to 337.5.
ExpectedInk expectedInk(const TestFace& face, const std::u16string& rawLine, gfx::StringAlignment alignment,
                        double x) {
    const std::u16string line = withoutTrailingBlanks(rawLine);
    const double width = face.advance(line);
    double start = x + face.padding();
    if (alignment == gfx::StringAlignment::Centre) {
        start = x - width / 2.0;
    } else if (alignment == gfx::StringAlignment::Far) {
        start = x - face.padding() - width;
    }
    start = std::round(start); // grid-fitted lines start on whole pixels
    // Leading blanks, unlike trailing ones, are part of the width and push the ink right, so their
    // advance is added before the first visible character's own left edge.
    const std::size_t first = line.find_first_not_of(u' ');
    const double left = start + face.advance(line.substr(0, first)) + face.inkLeft(line[first]);
    // The last character starts one advance before the end of the line, and its ink stops at its
    // own right edge, not at its advance.
    const double right = start + width - face.advance(line.back()) + face.inkRight(line.back());
    return {left, right};
}

// Starts with one empty line, so text without a break gives one entry and "8\n888\n88" gives
// three. A break at the very end would add an empty line, which expectedInk cannot take.
std::vector<std::u16string> splitLines(const std::u16string& text) {
    std::vector<std::u16string> lines(1);
    for (char16_t c : text) {
        if (c == u'\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(c);
        }
    }
    return lines;
}

struct PlacementCase {
    // Becomes the suffix of the test's name, so it must be unique in the list and made of letters
    // and digits.
    const char* name;
    std::u16string text;
    gfx::StringAlignment alignment;
};

class TextPlacement : public ::testing::TestWithParam<PlacementCase> {
protected:
    TextPlacement()
        : resource_(programHandle(), 4107), font_(resource_.family(), FONT_SIZE), face_(4107, FONT_SIZE) {}

    // Declared before font_, which is built from this object's family; members are constructed in
    // the order of declaration and destroyed in reverse.
    avionics::ResourceFont resource_;
    gfx::Font font_;
    TestFace face_;
    TestSurface surface_{600, 240};
};

TEST_P(TextPlacement, EachLineIsAlignedOnItsOwnAndStackedByTheFaceLineSpacing) {
    const PlacementCase& c = GetParam();
    ASSERT_TRUE(font_.isAvailable());
    ASSERT_EQ(surface_.text(c.text.c_str(), &font_, ORIGIN_X, ORIGIN_Y, c.alignment), gfx::Status::Ok);

    const std::vector<std::u16string> lines = splitLines(c.text);
    const double pitch = face_.lineSpacing();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        // Computed from the unrounded pitch each time, so rounding does not add up from line to
        // line.
        const double lineTop = ORIGIN_Y + static_cast<double>(i) * pitch;
        const InkBox ink = surface_.ink(
            Region{0, static_cast<int>(lineTop), surface_.width(), static_cast<int>(lineTop + pitch)});
        ASSERT_FALSE(ink.empty());
        const ExpectedInk expected = expectedInk(face_, lines[i], c.alignment, ORIGIN_X);
        EXPECT_NEAR(ink.left, expected.left, TOLERANCE);
        EXPECT_NEAR(ink.right + 1, expected.right, TOLERANCE);
        // The baseline is rounded to a whole pixel before the height of the 8 is taken off. The 8
        // serves for each line because the cases contain only eights and blanks.
        const double baseline = std::round(lineTop + face_.ascent());
        EXPECT_NEAR(ink.top, baseline - face_.inkTop(u'8'), TOLERANCE);
    }
    // Nothing above the first line's top.
    EXPECT_EQ(surface_.inkPixels(Region{0, 0, surface_.width(), static_cast<int>(ORIGIN_Y)}), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ZeroSizeLayoutBox, TextPlacement,
    ::testing::Values(PlacementCase{"NearSingle", u"888", gfx::StringAlignment::Near},
                      PlacementCase{"CentreSingle", u"888", gfx::StringAlignment::Centre},
                      PlacementCase{"FarSingle", u"888", gfx::StringAlignment::Far},
                      PlacementCase{"CentreTrailingBlanks", u"88  ", gfx::StringAlignment::Centre},
                      PlacementCase{"FarTrailingBlanks", u"88  ", gfx::StringAlignment::Far},
                      PlacementCase{"CentreLeadingBlank", u" 88", gfx::StringAlignment::Centre},
                      PlacementCase{"NearMultiLine", u"8\n888\n88", gfx::StringAlignment::Near},
                      PlacementCase{"CentreMultiLine", u"8\n888\n88", gfx::StringAlignment::Centre},
                      PlacementCase{"FarMultiLine", u"8\n888\n88", gfx::StringAlignment::Far}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// Text can be empty in two ways, by its terminator or by a length of 0 on a string that has
// characters; both must succeed and leave the background untouched.
TEST(TextDrawing, EmptyTextDrawsNothingAndSucceeds) {
    TestSurface surface(200, 100);
    const avionics::ResourceFont resource(programHandle(), 4105);
    const gfx::Font font(resource.family(), FONT_SIZE);
    EXPECT_EQ(surface.text(u"", &font, 100.0f, 10.0f, gfx::StringAlignment::Centre), gfx::Status::Ok);
    gfx::SolidBrush brush(LIT);
    EXPECT_EQ(surface.graphics().drawString(u"888", 0, &font, gfx::RectF{100.0f, 10.0f, 0.0f, 0.0f}, nullptr,
                                            &brush),
              gfx::Status::Ok);
    EXPECT_TRUE(surface.ink().empty());
}

TEST(TextDrawing, LengthLimitsTheTextAndCrLfIsOneLineBreak) {
    TestSurface counted(300, 160);
    TestSurface whole(300, 160);
    const avionics::ResourceFont resource(programHandle(), 4107);
    const gfx::Font font(resource.family(), FONT_SIZE);
    gfx::SolidBrush brush(LIT);
    gfx::StringFormat format;
    counted.graphics().drawString(u"8888", 2, &font, gfx::RectF{10.0f, 10.0f, 0.0f, 0.0f}, &format, &brush);
    whole.text(u"88", &font, 10.0f, 10.0f);
    EXPECT_EQ(counted.ink().left, whole.ink().left);
    EXPECT_EQ(counted.ink().right, whole.ink().right);

    TestSurface crlf(300, 160);
    TestSurface lf(300, 160);
    // If CR and LF each broke the line, the second 8 would stand one line lower and the bottoms
    // would differ. Equal ink counts show that the CR adds no mark of its own.
    crlf.text(u"8\r\n8", &font, 10.0f, 10.0f);
    lf.text(u"8\n8", &font, 10.0f, 10.0f);
    EXPECT_EQ(crlf.ink().bottom, lf.ink().bottom);
    EXPECT_EQ(crlf.inkPixels(Region{0, 0, 300, 160}), lf.inkPixels(Region{0, 0, 300, 160}));
}

TEST(TextDrawing, NonEmptyLayoutBoxAlignsInsideAndClips) {
    TestSurface surface(400, 120);
    const avionics::ResourceFont resource(programHandle(), 4107);
    const gfx::Font font(resource.family(), FONT_SIZE);
    const TestFace face(4107, FONT_SIZE);
    gfx::SolidBrush brush(LIT);
    gfx::StringFormat format;
    format.setAlignment(gfx::StringAlignment::Far);
    // A box 200 wide and 30 high: the text ends 1/6 em before the right edge and is cut at the bottom.
    ASSERT_EQ(surface.graphics().drawString(u"88", -1, &font, gfx::RectF{100.0f, 10.0f, 200.0f, 30.0f},
                                            &format, &brush),
              gfx::Status::Ok);
    const InkBox ink = surface.ink();
    ASSERT_FALSE(ink.empty());
    // 300 is the box's right edge, 100 + 200. With the 8's advance of 27.7 and a padding of 7.7,
    // the text starts at 237 and the last 8's ink ends near 287.8.
    const double end = std::round(300.0 - face.padding() - face.advance(u"88")) + face.advance(u"88") -
                       face.advance(u'8') + face.inkRight(u'8');
    EXPECT_NEAR(ink.right + 1, end, TOLERANCE);
    // The box covers rows 10 to 39, so an inclusive bottom of 40 would mean ink outside it.
    EXPECT_LE(ink.bottom, 39);
}

} // namespace
} // namespace display_test
