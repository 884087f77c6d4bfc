// aircraft.cfg parsing, the texture-variant lookup and the texture paths built from it.
#include "TestFiles.h"
#include "illumination/ConfigText.h"
#include "illumination/Settings.h"
#include "illumination/TexturePaths.h"
#include "illumination/TextureVariant.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace illumination_test {
namespace {

using illumination::findTextureVariant;
using illumination::Settings;
using illumination::SettingsSection;

// The four blanks are space, tab, carriage return and line feed. The vertical tab is not one of
// them, so trimming from the right stops there, which also keeps the space in front of it.
TEST(ConfigText, TrimRemovesOnlyTheFourBlanksAtBothEnds) {
    std::string text = " \t\r\n a b \v\n\r\t ";
    illumination::trim(text);
    EXPECT_EQ(text, "a b \v");
    std::u16string wide = u"\t\tx  y\r\n";
    illumination::trim(wide);
    EXPECT_EQ(wide, u"x  y");
    std::string blanks = " \r\n\t ";
    illumination::trim(blanks);
    EXPECT_EQ(blanks, "");
}

TEST(ConfigText, CutCommentTruncatesAtTheFirstDoubleSlash) {
    std::string text = "value / half // comment // more";
    illumination::cutComment(text);
    // The blank before the slashes stays, because cutting a comment does not trim. A single slash
    // does not start a comment.
    EXPECT_EQ(text, "value / half ");
    std::u16string wide = u"//all";
    illumination::cutComment(wide);
    EXPECT_EQ(wide, u"");
    std::string plain = "no comment";
    illumination::cutComment(plain);
    EXPECT_EQ(plain, "no comment");
}

class SettingsParse : public ::testing::Test {
protected:
    // The marker text tells a missing section from a missing key, which reads as an empty string.
    std::string value(const std::string& section, const std::string& key) {
        const SettingsSection* found = settings.section(section);
        return found != nullptr ? found->value(key) : std::string("<no section>");
    }
    Settings settings;
};

TEST_F(SettingsParse, KeyLinesLandInTheirSectionTrimmedAndLaterValuesWin) {
    // The lines cover a key before any header, blanks and carriage returns around headers and
    // values, a repeated key, and lines that must store nothing.
    settings.parse("key=dropped before any header\n"
                   "  [fltsim.0]  \r\n"
                   "  title  =  Tovi Trainer  \r\n"
                   "title=Tovi Trainer Two\n"
                   "# comment=line\n"
                   "no equals sign\n"
                   "empty=\n"
                   "=no key\n"
                   "url = http://x.y/z?a=b // kept\n"
                   "[fltsim.1]\n"
                   "texture=blue");
    ASSERT_EQ(settings.sections().size(), 2u);
    EXPECT_EQ(value("fltsim.0", "title"), "Tovi Trainer Two");
    // Parsing leaves double slashes in the value; the texture lookup cuts them later. Cutting here
    // would shorten this value to "http:".
    EXPECT_EQ(value("fltsim.0", "url"), "http://x.y/z?a=b // kept"); // a value with "=" keeps the rest
    // A key with an empty value is not stored at all, so it cannot be told from a key that was
    // never written.
    EXPECT_FALSE(settings.section("fltsim.0")->hasKey("empty"));
    EXPECT_FALSE(settings.section("fltsim.0")->hasKey(""));
    EXPECT_FALSE(settings.section("fltsim.0")->hasKey("# comment"));
    EXPECT_FALSE(settings.section("fltsim.0")->hasKey("key"));
    EXPECT_EQ(value("fltsim.1", "texture"), "blue"); // last line without a line feed counts
}

TEST_F(SettingsParse, HeaderWithTrailingTextIsNoHeaderAndItsLinesGoToTheSectionBefore) {
    // The "[b]" line does not end at its bracket and has no equals sign, so it is neither header
    // nor key, and k2 lands in "a". The line "[]" closes "a", so k3 is dropped, until the second
    // "[a]" reopens the same section for k4.
    settings.parse("[a]\n"
                   "k1=v1\n"
                   "[b] // the b section\n"
                   "k2=v2\n"
                   "[]\n"
                   "k3=v3\n"
                   "[a]\n"
                   "k4=v4\n");
    ASSERT_EQ(settings.sections().size(), 1u);
    EXPECT_EQ(value("a", "k1"), "v1");
    EXPECT_EQ(value("a", "k2"), "v2");
    EXPECT_FALSE(settings.section("a")->hasKey("k3")); // an empty name leaves no current section
    EXPECT_EQ(value("a", "k4"), "v4");                 // a repeated header continues its section
    EXPECT_FALSE(settings.hasSection("b] // the b section"));
}

TEST_F(SettingsParse, KeysAndNamesAreCaseSensitiveAndSectionsSortByteWise) {
    // Byte order puts "S" before its longer forms, "S.10" before "S.2" because '1' is less than
    // '2', and capitals before small letters. The sections "s.1" and "S" hold no keys and are
    // still listed.
    settings.parse("[S.2]\nTitle=x\n[S.10]\ntitle=y\n[s.1]\n[S]\n");
    std::vector<std::string> names;
    for (const SettingsSection* section : settings.sections()) {
        names.push_back(section->name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"S", "S.10", "S.2", "s.1"}));
    EXPECT_TRUE(settings.section("S.2")->hasKey("Title"));
    EXPECT_FALSE(settings.section("S.2")->hasKey("title"));
    EXPECT_EQ(settings.section("s.2"), nullptr);
}

TEST(Settings, EmptyNamesAndKeysAreRefused) {
    Settings settings;
    EXPECT_EQ(settings.addSection(""), nullptr);
    EXPECT_FALSE(settings.hasSection(""));
    EXPECT_EQ(settings.section(""), nullptr);
    SettingsSection* section = settings.addSection("x");
    ASSERT_NE(section, nullptr);
    // Adding a name that exists gives back the same section, so pointers held by a caller and the
    // values stored there stay in use.
    EXPECT_EQ(settings.addSection("x"), section);
    section->setValue("", "v");
    EXPECT_FALSE(section->hasKey(""));
    section->setValue("k", "1");
    section->setValue("k", "2");
    EXPECT_EQ(section->value("k"), "2");
    // A missing key reads as an empty string, so hasKey is what tells whether it exists.
    EXPECT_EQ(section->value("missing"), "");
    EXPECT_FALSE(settings.hasUnsavedChanges());
}

TEST(Settings, MissingFileAddsNothing) {
    TempFolder folder;
    Settings settings;
    settings.load(widePath(folder / "absent.cfg"));
    EXPECT_TRUE(settings.sections().empty());
}

// A FIFO (whose open would wait for a writer that never comes) or a folder in place of aircraft.cfg is
// no file: the load returns at once and adds nothing.
TEST(Settings, AFifoOrAFolderInPlaceOfTheFileAddsNothingAtOnce) {
    TempFolder folder;
    // Without the FIFO the load would meet a missing file and the test would pass without trying
    // the case it is for.
    ASSERT_EQ(::mkfifo((folder / "aircraft.cfg").c_str(), 0666), 0);
    std::filesystem::create_directory(folder / "folder.cfg");
    for (const char* name : {"aircraft.cfg", "folder.cfg"}) {
        Settings settings;
        settings.load(widePath(folder / name));
        EXPECT_TRUE(settings.sections().empty()) << name;
    }
}

// A file past the bound is read up to it: a section within the bound is found, one after it is not.
TEST(Settings, AHugeFileIsReadOnlyUpToTheBound) {
    TempFolder folder;
    std::string text = "[fltsim.0]\ntitle=Near\n";
    // The first section takes 22 bytes, so the bound falls inside this run of blanks, and the
    // second header starts 23 bytes past it.
    text.append(Settings::MAX_FILE_BYTES, ' ');
    text += "\n[fltsim.1]\ntitle=Far\n";
    writeText(folder / "aircraft.cfg", text);
    Settings settings;
    settings.load(widePath(folder / "aircraft.cfg"));
    ASSERT_NE(settings.section("fltsim.0"), nullptr);
    EXPECT_EQ(settings.section("fltsim.0")->value("title"), "Near");
    EXPECT_EQ(settings.section("fltsim.1"), nullptr);
}

class TextureVariantLookup : public ::testing::Test {
protected:
    // Goes through a real file, so reading, parsing, comment cutting and trimming are all
    // exercised together. Googletest builds a new fixture for each test, so no configuration
    // carries over from one test to another.
    std::u16string lookup(const std::string& cfg, const std::string& title) {
        writeText(folder / "aircraft.cfg", cfg);
        return findTextureVariant(widePath(folder / "aircraft.cfg"), title);
    }
    TempFolder folder;
};

TEST_F(TextureVariantLookup, TitleWithCommentAndBlanksMatchesAndTextureLosesItsComment) {
    // The stored title still holds its comment. Cutting leaves "Tovi Trainer" with three trailing
    // blanks, so trimming has to come after the cut for the comparison to match.
    const std::string cfg = "[fltsim.0]\r\n"
                            "title = Tovi Trainer   // the standard paint\r\n"
                            "texture = night   // lit panel\r\n";
    EXPECT_EQ(lookup(cfg, "Tovi Trainer"), u"night");
    EXPECT_EQ(lookup(cfg, "  Tovi Trainer \t"), u"night"); // the host's title is trimmed too
    EXPECT_EQ(lookup(cfg, "tovi trainer"), u"");           // titles compare case-sensitively
    EXPECT_EQ(lookup(cfg, "Tovi Trainer X"), u"");
}

TEST_F(TextureVariantLookup, FirstSectionInByteOrderOfNamesWins) {
    // Both titles match, and "fltsim.10" sorts before "fltsim.2" although it is written later.
    // Neither the order in the file nor the number in the name decides.
    const std::string cfg = "[fltsim.2]\ntitle=Same\ntexture=two\n"
                            "[fltsim.10]\ntitle=Same\ntexture=ten\n";
    EXPECT_EQ(lookup(cfg, "Same"), u"ten");
}

TEST_F(TextureVariantLookup, CapitalisedTitleKeyIsNotFound) {
    EXPECT_EQ(lookup("[fltsim.0]\nTitle=Tovi\ntexture=red\n", "Tovi"), u"");
}

TEST_F(TextureVariantLookup, MissingOrEmptyTextureGivesTheEmptyVariantAndEndsTheSearch) {
    // The first match decides even without a texture key.
    EXPECT_EQ(lookup("[a]\ntitle=Tovi\ntexture=\n[b]\ntitle=Tovi\ntexture=blue\n", "Tovi"), u"");
    EXPECT_EQ(lookup("[a]\ntitle=Tovi\n", "Tovi"), u"");
    // The stored value is "// nothing", which is not empty until the comment is cut. An empty
    // result therefore covers both a match without a texture and no match.
    EXPECT_EQ(lookup("[a]\ntitle=Tovi\ntexture=  // nothing\n", "Tovi"), u"");
}

TEST_F(TextureVariantLookup, EmptyTitleMatchesATitleHoldingOnlyAComment) {
    // The title is stored as "// none" because parsing keeps comments. The lookup cuts it to an
    // empty string, which equals the empty title asked for.
    EXPECT_EQ(lookup("[a]\ntitle=Other\ntexture=x\n[b]\ntitle=// none\ntexture=blank\n", ""), u"blank");
}

TEST_F(TextureVariantLookup, BytesAboveAsciiWidenOneCharacterPerByte) {
    // Byte 0xE9 becomes U+00E9 with no UTF-8 decoding. Widening it as a signed char would give
    // 0xFFE9 instead.
    EXPECT_EQ(lookup("[a]\ntitle=T\ntexture=\xE9t\xE9\n", "T"), std::u16string(u"\u00E9t\u00E9"));
}

TEST(TextureVariantLookupFile, MissingConfigurationGivesTheEmptyVariant) {
    TempFolder folder;
    EXPECT_EQ(findTextureVariant(widePath(folder / "aircraft.cfg"), "Tovi"), u"");
}

TEST(TextureVariantSafety, VariantsNamingAnotherFolderAreRefused) {
    struct Case {
        std::u16string variant;
        bool usable;
    };
    // Each refused variant holds a slash, a backslash or a colon, except "..", which is refused as
    // a whole. Dots alone do not decide, since "a.b" and "..." pass. The empty variant is usable,
    // and it is what the lookup returns when nothing matches.
    const Case cases[] = {
        {u"night", true},     {u"", true},       {u"a.b", true},   {u"...", true},
        {u"../../x", false},  {u"..\\x", false}, {u"x/y", false},  {u"C:", false},
        {u"x:stream", false}, {u"..", false},    {u"/abs", false}, {u"a\\..", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(illumination::isUsableTextureVariant(c.variant), c.usable)
            << std::string(c.variant.begin(), c.variant.end());
    }
}

TEST(TexturePaths, ModuleAndFolderFormsOfEveryPath) {
    // Joins use the platform's separator, while separators already in the given path stay as they
    // are.
    const std::u16string s(1, platform::pathSeparator());
    const auto module =
        illumination::TexturePaths::fromModulePath(u"C:\\Air\\Tovi\\panel/Tovi_Illumination.dll");
    // The module's folder ends at the last separator of either kind, here the slash before the
    // file name. The ".." step stays in the path unresolved.
    EXPECT_EQ(module.configurationFile(), u"C:\\Air\\Tovi\\panel" + s + u".." + s + u"aircraft.cfg");
    EXPECT_EQ(module.variantTexture(u"red", u"a.bmp"),
              u"C:\\Air\\Tovi\\panel" + s + u".." + s + u"texture.red" + s + u"a.bmp");
    EXPECT_EQ(module.defaultTexture(u"a.bmp"),
              u"C:\\Air\\Tovi\\panel" + s + u".." + s + u"texture" + s + u"a.bmp");

    // Starting from the aircraft folder needs no ".." step; the rest of each path is built alike.
    const auto folder = illumination::TexturePaths::fromAircraftFolder(u"/air/tovi");
    EXPECT_EQ(folder.configurationFile(), u"/air/tovi" + s + u"aircraft.cfg");
    EXPECT_EQ(folder.variantTexture(u"red", u"a.bmp"), u"/air/tovi" + s + u"texture.red" + s + u"a.bmp");
    EXPECT_EQ(folder.defaultTexture(u"a.bmp"), u"/air/tovi" + s + u"texture" + s + u"a.bmp");

    EXPECT_EQ(illumination::TexturePaths::folderOf(u"a\\b/c"), u"a\\b");
    EXPECT_EQ(illumination::TexturePaths::folderOf(u"a/b\\c"), u"a/b");
    // With no separator to cut at, the text comes back whole rather than empty.
    EXPECT_EQ(illumination::TexturePaths::folderOf(u"nofolder"), u"nofolder");
}

} // namespace
} // namespace illumination_test
