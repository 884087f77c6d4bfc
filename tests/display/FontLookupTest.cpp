// Fonts: the six LCD faces from the module's resources, each in a collection of its own; families by
// exact name among the installed fonts; the named-font fallback to the generic sans-serif family;
// and what bad input leaves behind.
#include "avionics/display/NamedFont.h"
#include "avionics/display/ResourceFont.h"
#include "platform/Resources.h"
#include "tests/display/TestSurface.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace display_test {
namespace {

// Reads the name through a buffer of NAME_CAPACITY units that starts out zeroed. The result of
// getFamilyName is dropped, so if it writes nothing the caller gets an empty string, and a failed
// read shows up as a wrong name in the comparison.
std::u16string familyName(const gfx::FontFamily& family) {
    char16_t name[gfx::FontFamily::NAME_CAPACITY] = {};
    family.getFamilyName(name);
    return name;
}

// One face and what it must report. The id is what identifies a case: 4105 and 4107 carry the same
// family name.
struct ResourceFaceCase {
    int32_t id;
    const char16_t* family;
    gfx::FontStyle style; // the style the face is made in
};

class ResourceFaces : public ::testing::TestWithParam<ResourceFaceCase> {};

TEST_P(ResourceFaces, LoadByIdWithTheirFamilyNameAndStyle) {
    const ResourceFaceCase& c = GetParam();
    const avionics::ResourceFont resource(programHandle(), c.id);
    // Asserted, since the font and the drawing below are built from this family. The status is
    // printed because it tells why a load failed.
    ASSERT_TRUE(resource.family().isAvailable()) << "status " << static_cast<int>(resource.lastStatus());
    EXPECT_EQ(resource.lastStatus(), gfx::Status::Ok);
    EXPECT_EQ(familyName(resource.family()), std::u16string(c.family));
    // The style comes from the case and cannot be fixed at Regular: face 4110 is bold, and asking
    // it for Regular gives an unavailable font, as ResourceFaceStyles checks.
    const gfx::Font font(resource.family(), 46.0f, c.style, gfx::Unit::Pixel);
    EXPECT_TRUE(font.isAvailable());

    TestSurface surface(200, 80);
    EXPECT_EQ(surface.text(u"8", &font, 100.0f, 5.0f, gfx::StringAlignment::Centre), gfx::Status::Ok);
    // The surface has 200 * 80 = 16000 pixels. A floor of 100 tells a drawn digit from a blank
    // surface and leaves its shape unchecked.
    EXPECT_GT(surface.inkPixels(Region{0, 0, 200, 80}), 100);
}

INSTANTIATE_TEST_SUITE_P(Avionics, ResourceFaces,
                         ::testing::Values(ResourceFaceCase{4105, u"ZarnLCD", gfx::FontStyle::Regular},
                                           ResourceFaceCase{4106, u"ZarnLCD2", gfx::FontStyle::Regular},
                                           ResourceFaceCase{4107, u"ZarnLCD", gfx::FontStyle::Regular},
                                           ResourceFaceCase{4108, u"KAP140", gfx::FontStyle::Regular},
                                           ResourceFaceCase{4109, u"KAP140_2", gfx::FontStyle::Regular},
                                           ResourceFaceCase{4110, u"Clock", gfx::FontStyle::Bold}),
                         [](const ::testing::TestParamInfo<ResourceFaceCase>& info) {
                             // GoogleTest needs a unique suffix of letters, digits and underscores
                             // for each case. The id gives one, where the family name would repeat
                             // for 4105 and 4107.
                             return std::to_string(info.param.id);
                         });

TEST(ResourceFaceStyles, BoldIsSynthesisedForARegularFaceButABoldFaceCannotBeMadeRegular) {
    const avionics::ResourceFont regularFace(programHandle(), 4105);
    const avionics::ResourceFont boldFace(programHandle(), 4110);
    // A style counts as available when it can be synthesised, so this is true although 4105 is
    // made as a Regular face.
    EXPECT_TRUE(regularFace.family().isStyleAvailable(gfx::FontStyle::Bold));
    EXPECT_FALSE(boldFace.family().isStyleAvailable(gfx::FontStyle::Regular));
    // Construction does not report the refusal by itself; the object exists, and isAvailable and
    // lastStatus carry the outcome.
    const gfx::Font regularOfBold(boldFace.family(), 65.0f, gfx::FontStyle::Regular);
    EXPECT_FALSE(regularOfBold.isAvailable());
    EXPECT_EQ(regularOfBold.lastStatus(), gfx::Status::FontStyleNotFound);

    // Synthesised bold draws heavier strokes than the regular face.
    const gfx::Font regular(regularFace.family(), 46.0f, gfx::FontStyle::Regular);
    const gfx::Font bold(regularFace.family(), 46.0f, gfx::FontStyle::Bold);
    TestSurface thin(200, 80);
    TestSurface heavy(200, 80);
    thin.text(u"8", &regular, 100.0f, 5.0f, gfx::StringAlignment::Centre);
    heavy.text(u"8", &bold, 100.0f, 5.0f, gfx::StringAlignment::Centre);
    // Text, size, position and alignment are the same on both surfaces, so more ink can come only
    // from the weight.
    EXPECT_GT(heavy.inkPixels(Region{0, 0, 200, 80}), thin.inkPixels(Region{0, 0, 200, 80}));
}

// The two "ZarnLCD" faces share their name and their glyphs except 6 and 9: 4105 draws them with five
// segments (6 without its top bar, 9 without its bottom bar), 4107 with six. The bars are looked for
// where the 8 has them: the middle third of its cell, in its top and bottom sixth.
class TwoZarnLcdFaces : public ::testing::Test {
protected:
    // Counts of ink pixels, not coordinates: top and bottom for the two bar windows, total for the
    // whole surface.
    struct Bars {
        int top;
        int bottom;
        int total;
    };
    // Draws an 8 in the same face first and takes the windows from its ink box. The box of the
    // text itself would not serve: a 6 without its top bar may begin lower, and the window would
    // then move down onto other strokes.
    Bars draw(const avionics::ResourceFont& resource, const char16_t* text) {
        const gfx::Font font(resource.family(), 46.0f);
        TestSurface reference(120, 80);
        reference.text(u"8", &font, 60.0f, 5.0f, gfx::StringAlignment::Centre);
        const InkBox eight = reference.ink();
        // A second surface of the same size keeps the ink of the 8 out of the counts, while the
        // same position and alignment keep the windows valid.
        TestSurface surface(120, 80);
        surface.text(text, &font, 60.0f, 5.0f, gfx::StringAlignment::Centre);
        const int third = eight.width() / 3;
        // The ink box includes its last row and column, whereas a Region ends before its right and
        // bottom, hence each + 1. With top 10 and bottom 45 the height is 36 and the band 6, so
        // the windows cover rows 10 to 15 and 40 to 45. With left 40, right 69 and a third of 10
        // they cover columns 50 to 59, clear of the upright strokes at the sides.
        const int band = (eight.bottom - eight.top + 1) / 6;
        return {surface.inkPixels(
                    Region{eight.left + third, eight.top, eight.right + 1 - third, eight.top + band}),
                surface.inkPixels(Region{eight.left + third, eight.bottom + 1 - band, eight.right + 1 - third,
                                         eight.bottom + 1}),
                surface.inkPixels(Region{0, 0, 120, 80})};
    }

    // Both faces are loaded for each test and live side by side, so two collections holding the
    // same family name exist at once.
    avionics::ResourceFont fiveSegment_{programHandle(), 4105};
    avionics::ResourceFont sixSegment_{programHandle(), 4107};
};

TEST_F(TwoZarnLcdFaces, SameNameNoClash) {
    EXPECT_EQ(familyName(fiveSegment_.family()), familyName(sixSegment_.family()));
    // Private faces are not installed fonts.
    EXPECT_FALSE(gfx::FontFamily(u"ZarnLCD").isAvailable());
}

TEST_F(TwoZarnLcdFaces, SixHasItsTopBarOnlyInTheSixSegmentFace) {
    const Bars five = draw(fiveSegment_, u"6");
    const Bars six = draw(sixSegment_, u"6");
    // An exact zero: not one ink pixel of a neighbouring stroke may reach into the window.
    EXPECT_EQ(five.top, 0);
    EXPECT_GT(six.top, 20);
    // The same drawing must have its bottom bar. Without this, a blank surface would satisfy the
    // zero expected at the top.
    EXPECT_GT(five.bottom, 20);
    EXPECT_GT(six.total, five.total);
}

TEST_F(TwoZarnLcdFaces, NineHasItsBottomBarOnlyInTheSixSegmentFace) {
    const Bars five = draw(fiveSegment_, u"9");
    const Bars six = draw(sixSegment_, u"9");
    // Mirror image of the test for 6: here the bottom window is empty and the top one proves that
    // the digit was drawn.
    EXPECT_EQ(five.bottom, 0);
    EXPECT_GT(six.bottom, 20);
    EXPECT_GT(five.top, 20);
    EXPECT_GT(six.total, five.total);
}

TEST_F(TwoZarnLcdFaces, EightIsTheSameInBoth) {
    const Bars five = draw(fiveSegment_, u"8");
    const Bars six = draw(sixSegment_, u"8");
    EXPECT_EQ(five.total, six.total);
    EXPECT_EQ(five.top, six.top);
    EXPECT_EQ(five.bottom, six.bottom);
    // Two blank drawings would pass the three equalities above; this rules them out.
    EXPECT_GT(five.top, 20);
}

TEST(InstalledFamilies, LookupIsByExactNameWithoutAliases) {
    // "sans-serif" is fontconfig's alias, not a family, and GDI+ knows no aliases.
    const gfx::FontFamily alias(u"sans-serif");
    EXPECT_FALSE(alias.isAvailable());
    EXPECT_EQ(alias.lastStatus(), gfx::Status::FontFamilyNotFound);
    EXPECT_FALSE(gfx::FontFamily(u"").isAvailable());

    const gfx::FontFamily generic = gfx::FontFamily::genericSansSerif();
    ASSERT_TRUE(generic.isAvailable()) << "no sans-serif font installed";
    const std::u16string name = familyName(generic);
    ASSERT_FALSE(name.empty());
    // The generic family is an installed family like any other, found again by its own name in
    // other letter case, but not with its blanks left out.
    std::u16string upper = name;
    for (char16_t& c : upper) {
        // Maps a to z only and leaves other characters as they are; 'd' becomes 100 - 97 + 65 =
        // 68, which is 'D'. The arithmetic is done in int, hence the cast back.
        c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    }
    const gfx::FontFamily again(upper.c_str());
    ASSERT_TRUE(again.isAvailable());
    // The family reports its name as installed, not in the letter case of the request.
    EXPECT_EQ(familyName(again), name);
    std::u16string squeezed;
    for (char16_t c : name) {
        if (c != u' ') {
            squeezed.push_back(c);
        }
    }
    // A name without blanks comes out unchanged and would rightly be found, so the check applies
    // only to names such as "Liberation Sans", squeezed to "LiberationSans".
    if (squeezed != name) {
        EXPECT_FALSE(gfx::FontFamily(squeezed.c_str()).isAvailable());
    }
}

// The Windows core families that this system has only as their metric-compatible free versions
// (fonts-liberation): found under their own name, drawn exactly as the free family's faces.
struct StandInCase {
    // May differ from windowsFamily in letter case: "ARIAL" is requested and "Arial" reported.
    const char16_t* requested;
    const char16_t* windowsFamily; // the name the family reports, as GDI+ reports the family's own
    const char16_t* freeFamily;
};

class CoreFamilyStandIn : public ::testing::TestWithParam<StandInCase> {};

TEST_P(CoreFamilyStandIn, IsFoundUnderItsNameAndDrawsAsTheFreeFamily) {
    const StandInCase c = GetParam();
    const gfx::FontFamily free(c.freeFamily);
    ASSERT_TRUE(free.isAvailable()) << "fonts-liberation is one of the packages the build needs";
    const gfx::FontFamily core(c.requested);
    ASSERT_TRUE(core.isAvailable());
    EXPECT_EQ(familyName(core), std::u16string(c.windowsFamily));

    // namedFont is given just a name and a size; bold and pixels are its own choice, which the
    // reference below spells out.
    const std::unique_ptr<gfx::Font> named = avionics::namedFont(c.requested, 16.0f);
    const gfx::Font reference(free, 16.0f, gfx::FontStyle::Bold, gfx::Unit::Pixel);
    const gfx::Font generic(avionics::genericSansSerifFamily(), 16.0f, gfx::FontStyle::Bold,
                            gfx::Unit::Pixel);
    TestSurface drawn(200, 40);
    TestSurface expected(200, 40);
    TestSurface fallback(200, 40);
    drawn.text(u"MHZ", named.get(), 100.0f, 5.0f, gfx::StringAlignment::Near);
    expected.text(u"MHZ", &reference, 100.0f, 5.0f, gfx::StringAlignment::Near);
    fallback.text(u"MHZ", &generic, 100.0f, 5.0f, gfx::StringAlignment::Near);
    const Region all{0, 0, 200, 40};
    EXPECT_EQ(drawn.inkPixels(all), expected.inkPixels(all));
    EXPECT_EQ(drawn.ink().left, expected.ink().left);
    EXPECT_EQ(drawn.ink().right, expected.ink().right);
    EXPECT_EQ(drawn.ink().bottom, expected.ink().bottom);
    EXPECT_NE(drawn.ink().right, fallback.ink().right) << "drawn in the generic face";
}

INSTANTIATE_TEST_SUITE_P(Families, CoreFamilyStandIn,
                         ::testing::Values(StandInCase{u"Arial", u"Arial", u"Liberation Sans"},
                                           StandInCase{u"ARIAL", u"Arial", u"Liberation Sans"},
                                           StandInCase{u"Times New Roman", u"Times New Roman",
                                                       u"Liberation Serif"},
                                           StandInCase{u"Courier New", u"Courier New", u"Liberation Mono"}));

// A plain test that runs once, listed as CoreFamilyStandIn, while the parameterised cases are
// listed under Families/CoreFamilyStandIn. A test filter has to allow for both.
TEST(CoreFamilyStandIn, OnlyTheCoreFamiliesHaveStandIns) {
    // A family whose name only resembles a core family's is not found.
    EXPECT_FALSE(gfx::FontFamily(u"Arial Black Zarn").isAvailable());
    // One letter short of a core name, where the name above runs on past one. A match by prefix in
    // either direction would fail one of the two.
    EXPECT_FALSE(gfx::FontFamily(u"Aria").isAvailable());
}

// namedFont with a family that is not installed gives the generic sans-serif face, bold, same size.
class NamedFontFallback : public ::testing::TestWithParam<const char16_t*> {};

TEST_P(NamedFontFallback, DrawsLikeTheGenericSansSerifBoldAtTheSameSize) {
    const char16_t* requested = GetParam();
    // With the family installed, namedFont has no reason to fall back and the comparison below
    // would not apply. This can happen for Tahoma, depending on the machine.
    if (gfx::FontFamily(requested).isAvailable()) {
        GTEST_SKIP() << "the family is installed here";
    }
    const std::unique_ptr<gfx::Font> font = avionics::namedFont(requested, 16.0f);
    // Asserted because the pointer is dereferenced from here on.
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isAvailable());
    EXPECT_EQ(font->style(), gfx::FontStyle::Bold);
    EXPECT_EQ(font->size(), 16.0f);
    EXPECT_EQ(font->unit(), gfx::Unit::Pixel);

    const gfx::Font reference(avionics::genericSansSerifFamily(), 16.0f, gfx::FontStyle::Bold,
                              gfx::Unit::Pixel);
    const gfx::Font regular(avionics::genericSansSerifFamily(), 16.0f, gfx::FontStyle::Regular,
                            gfx::Unit::Pixel);
    TestSurface fallback(200, 40);
    TestSurface expected(200, 40);
    TestSurface light(200, 40);
    fallback.text(u"ALERT", font.get(), 100.0f, 5.0f, gfx::StringAlignment::Centre);
    expected.text(u"ALERT", &reference, 100.0f, 5.0f, gfx::StringAlignment::Centre);
    light.text(u"ALERT", &regular, 100.0f, 5.0f, gfx::StringAlignment::Centre);
    const Region all{0, 0, 200, 40};
    EXPECT_EQ(fallback.inkPixels(all), expected.inkPixels(all));
    EXPECT_EQ(fallback.ink().left, expected.ink().left);
    EXPECT_EQ(fallback.ink().right, expected.ink().right);
    // If the bold style were ignored, fallback and reference would still agree with each other.
    // The regular drawing exposes that: bold must have more pixels at exactly LIT.
    EXPECT_GT(fallback.count(all, [](uint32_t p) { return p == LIT; }),
              light.count(all, [](uint32_t p) { return p == LIT; }));
}

INSTANTIATE_TEST_SUITE_P(Families, NamedFontFallback,
                         ::testing::Values(u"ZarnNoSuchFamily", u"Tahoma"), // Arial: CoreFamilyStandIn
                         [](const ::testing::TestParamInfo<const char16_t*>& info) {
                             // Narrows each unit to a char up to the terminator. That suits the
                             // plain ASCII names listed here; a family name with a blank would not
                             // make a valid test name.
                             std::string name;
                             for (const char16_t* c = info.param; *c != 0; ++c) {
                                 name.push_back(static_cast<char>(*c));
                             }
                             return name;
                         });

TEST(NamedFont, AnInstalledFamilyIsUsedInItsBoldFace) {
    const gfx::FontFamily generic = gfx::FontFamily::genericSansSerif();
    ASSERT_TRUE(generic.isAvailable());
    const std::u16string name = familyName(generic);
    const std::unique_ptr<gfx::Font> font = avionics::namedFont(name.c_str(), 20.0f);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isAvailable());
    EXPECT_EQ(font->style(), gfx::FontStyle::Bold);
}

TEST(BadFontInput, MissingResourcesLeaveRecordsWithoutAFamily) {
    // The first case pairs a null module with an id that does exist in the program, so the module
    // alone causes the failure. The other two pair the real module with ids outside the faces'
    // range of 4105 to 4110.
    const struct {
        platform::ModuleHandle module;
        int32_t id;
    } cases[] = {{nullptr, 4105}, {programHandle(), 9999}, {programHandle(), 4104}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const avionics::ResourceFont resource(c.module, c.id);
        EXPECT_FALSE(resource.family().isAvailable());
        EXPECT_NE(resource.lastStatus(), gfx::Status::Ok);
        const gfx::Font font(resource.family(), 46.0f);
        EXPECT_FALSE(font.isAvailable());
        // A font on a missing family reports InvalidParameter, distinct from the FontStyleNotFound
        // of a family that exists but lacks the style.
        EXPECT_EQ(font.lastStatus(), gfx::Status::InvalidParameter);
    }
}

TEST(BadFontInput, BytesThatAreNoFontAddNoFamily) {
    gfx::FontCollection collection;
    const std::vector<uint8_t> garbage(4096, 0x5A);
    // The pointer and size are valid, so the refusal has to come from the content of the bytes.
    EXPECT_NE(collection.addMemoryFont(garbage.data(), garbage.size()), gfx::Status::Ok);
    EXPECT_EQ(collection.addMemoryFont(nullptr, 10), gfx::Status::InvalidParameter);
    EXPECT_EQ(collection.familyCount(), 0);
    gfx::FontFamily family;
    // Starts at a value that is no count, so that the 0 expected below must have been written by
    // getFamilies.
    int32_t found = -1;
    // An empty collection is not an error: the call succeeds and leaves the family it was given
    // unavailable.
    EXPECT_EQ(collection.getFamilies(1, &family, &found), gfx::Status::Ok);
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(family.isAvailable());
    EXPECT_FALSE(gfx::FontFamily(u"ZarnLCD", &collection).isAvailable());
}

TEST(FontCollections, FindTheirFamilyByName) {
    const std::span<const uint8_t> bytes =
        platform::findResource(programHandle(), 4106, platform::ResourceKind::Binary);
    gfx::FontCollection collection;
    ASSERT_EQ(collection.addMemoryFont(bytes.data(), bytes.size()), gfx::Status::Ok);
    EXPECT_EQ(collection.familyCount(), 1);
    // Names in a collection are matched without regard to letter case, as installed ones are, and
    // the family again reports its own spelling.
    const gfx::FontFamily family(u"zarnlcd2", &collection);
    ASSERT_TRUE(family.isAvailable());
    EXPECT_EQ(familyName(family), u"ZarnLCD2");
    const gfx::FontFamily copy = family.clone();
    EXPECT_EQ(familyName(copy), u"ZarnLCD2");
}

} // namespace
} // namespace display_test
