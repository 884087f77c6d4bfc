#include "avionics/core/StateFile.h"
#include "platform/Platform.h"
#include "platform/RawFile.h"
#include "tests/support/FakeHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using avionics::StateFile;

std::string narrow(const std::u16string& text) { return platform::toUtf8(text); }

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A private HOME whose Documents folder holds the variant folders the test needs.
class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = fs::temp_directory_path() / ("statefile-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home / "Documents" / "Brelk" / "FSX" / "Toviwing");
        ::setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(home); }

    fs::path folder() const { return home / "Documents" / "Brelk" / "FSX" / "Toviwing"; }
    std::u16string pathOf(const char* name) const { return StateFile::path(std::string_view(name)); }

    fs::path home;
};

// These run before any module named Zarn.so is in the process (the variant test below loads one and
// it stays loaded), so they see the second variant.
TEST_F(StateFileTest, WithoutZarnLoadedPathsUseTheToviwingFolder) {
    EXPECT_EQ(narrow(pathOf("xpdr")), (home / "Documents/Brelk/FSX/Toviwing/xpdr").string());
    EXPECT_EQ(narrow(StateFile::path(std::u16string_view(u"Com_2.txt"))),
              (home / "Documents/Brelk/FSX/Toviwing/Com_2.txt").string());
}

TEST_F(StateFileTest, WithoutADocumentsFolderThePathStartsAtTheVariantFolder) {
    ::unsetenv("HOME");
    EXPECT_EQ(narrow(pathOf("dme")), "/Brelk/FSX/Toviwing/dme");
}

// A host that gives its own documents folder (a simulator host's sandbox) has the state files there,
// whatever HOME says; a host that gives none, or a folder no system could open, leaves the system's.
TEST_F(StateFileTest, TheHostsDocumentsFolderComesBeforeTheSystemsOne) {
    const std::string sandbox = (home / "sandbox" / "Documents").string();
    const struct {
        const char* what;
        std::u16string hostFolder;
        std::string expected;
    } cases[] = {
        {"the host's folder", platform::fromUtf8(sandbox), sandbox + "/Brelk/FSX/Toviwing/xpdr"},
        {"no folder from the host", u"", (home / "Documents/Brelk/FSX/Toviwing/xpdr").string()},
        {"a folder longer than any path", std::u16string(40000, u'x'),
         (home / "Documents/Brelk/FSX/Toviwing/xpdr").string()},
    };
    testing_host::FakeHost host;
    for (const auto& c : cases) {
        host.documentsFolder = c.hostFolder;
        EXPECT_EQ(narrow(pathOf("xpdr")), c.expected) << c.what;
    }
}

TEST_F(StateFileTest, ShortBinaryFileGivesNoDataAndALongerOneIsReadFromItsStart) {
    std::array<int32_t, 2> values{108, 0};
    putBytes(folder() / "dme", "\x01\x02\x03\x04\x05");
    EXPECT_FALSE(StateFile::readInt32s(pathOf("dme"), values));
    EXPECT_EQ(values, (std::array<int32_t, 2>{108, 0})) << "a short file leaves the defaults";

    putBytes(folder() / "dme", std::string("\x71\x00\x00\x00\xfb\xff\xff\xff\x09\x09\x09\x09", 12));
    ASSERT_TRUE(StateFile::readInt32s(pathOf("dme"), values));
    EXPECT_EQ(values, (std::array<int32_t, 2>{113, -5}));
}

TEST_F(StateFileTest, BinaryRecordIsWrittenAsLittleEndianBytesAndReadBack) {
    const std::array<int32_t, 1> code{0x1200};
    ASSERT_TRUE(StateFile::writeInt32s(pathOf("xpdr"), code));
    EXPECT_EQ(fileBytes(folder() / "xpdr"), std::string("\x00\x12\x00\x00", 4));
    std::array<int32_t, 1> back{};
    ASSERT_TRUE(StateFile::readInt32s(pathOf("xpdr"), back));
    EXPECT_EQ(back, code);
}

TEST_F(StateFileTest, MissingFileGivesNoData) {
    std::array<int32_t, 1> value{7};
    EXPECT_FALSE(StateFile::readInt32s(pathOf("xpdr"), value));
    EXPECT_EQ(value[0], 7);
    std::string text = "stale";
    EXPECT_FALSE(StateFile::readText(pathOf("Com_1.txt"), text));
    EXPECT_TRUE(text.empty());
}

TEST_F(StateFileTest, ComStyleTextFileIsWrittenWithCrLfAndReadBackIdentically) {
    std::string channels;
    for (int i = 1; i <= 32; ++i) {
        channels += i == 1 ? "118.275" : i == 3 ? "121.500" : "";
        channels += '\n';
    }
    ASSERT_TRUE(StateFile::writeText(pathOf("Com_1.txt"), channels));
    const std::string onDisk = fileBytes(folder() / "Com_1.txt");
    EXPECT_EQ(onDisk.substr(0, 13), "118.275\r\n\r\n12");
    EXPECT_EQ(onDisk.size(), channels.size() + 32) << "every line, the last included, ends in CR LF";
    EXPECT_EQ(onDisk.substr(onDisk.size() - 4), "\r\n\r\n");

    std::string back;
    ASSERT_TRUE(StateFile::readText(pathOf("Com_1.txt"), back));
    EXPECT_EQ(back, channels);
    EXPECT_FALSE(fs::exists(folder() / "Com_1.txt.tmp"));
}

// Texts longer than the writer's chunk, with line ends falling on every chunk boundary: every byte
// arrives, each LF as CR LF.
TEST_F(StateFileTest, LongTextsAreWrittenWhole) {
    for (const size_t lineLength : {size_t{0}, size_t{1}, size_t{6}, size_t{509}, size_t{510}, size_t{511}}) {
        SCOPED_TRACE(lineLength);
        std::string text;
        std::string expected;
        for (int line = 0; line < 40; ++line) {
            const std::string body(lineLength, static_cast<char>('a' + line % 26));
            text += body + "\n";
            expected += body + "\r\n";
        }
        text += "no line end";
        expected += "no line end";
        ASSERT_TRUE(StateFile::writeText(pathOf("Com_1.txt"), text));
        EXPECT_EQ(fileBytes(folder() / "Com_1.txt"), expected);
    }
}

// Paths come with either separator and any character (UTF-16 on the way in, the file system's UTF-8
// on disk); a path too long for the bound, or with a zero in it, opens nothing and writes nothing.
TEST_F(StateFileTest, PathsTakeEitherSeparatorAndAnyCharacterWithinTheirBound) {
    const std::u16string folderPath = platform::fromUtf8(folder().string());
    std::u16string mixed = folderPath + u"\\caf\u00e9 \u4e2d \U0001F600";
    const std::array<int32_t, 1> code{0x7000};
    ASSERT_TRUE(StateFile::writeInt32s(mixed, code));
    EXPECT_EQ(fileBytes(folder() / "caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80"),
              std::string("\x00\x70\x00\x00", 4));
    std::array<int32_t, 1> back{};
    ASSERT_TRUE(StateFile::readInt32s(mixed, back));
    EXPECT_EQ(back, code);

    // An unpaired surrogate is written as U+FFFD, as every other text of the system.
    ASSERT_TRUE(StateFile::writeInt32s(folderPath + u"/lone" + char16_t{0xD800}, code));
    EXPECT_TRUE(fs::exists(folder() / "lone\xef\xbf\xbd"));

    // Folders nested deep enough that the path nears the bound, each name within the file system's.
    fs::path deep = folder();
    while (deep.string().size() < platform::RawFile::MAX_PATH_UNITS - 300) {
        deep /= std::string(150, 'd');
    }
    fs::create_directories(deep);
    const std::u16string deepFolder = platform::fromUtf8(deep.string()) + u"/";
    const std::u16string longest =
        deepFolder + std::u16string(platform::RawFile::MAX_PATH_UNITS - 4 - deepFolder.size(), u'x');
    EXPECT_TRUE(StateFile::writeInt32s(longest, code)) << "the temporary name just fits";
    EXPECT_EQ(fileBytes(platform::toUtf8(longest)), std::string("\x00\x70\x00\x00", 4));
    EXPECT_FALSE(StateFile::writeInt32s(longest + u"x", code)) << "its temporary name is past the bound";
    EXPECT_FALSE(fs::exists(platform::toUtf8(longest + u"x")));
    const std::u16string withZero = folderPath + u"/a" + char16_t{0} + u"b";
    EXPECT_FALSE(StateFile::writeInt32s(withZero, code));
    EXPECT_FALSE(StateFile::readInt32s(withZero, back));
    EXPECT_FALSE(fs::exists(folder() / "a"));
    std::string text = "unchanged";
    EXPECT_FALSE(StateFile::readText(
        folderPath + u"/" + std::u16string(platform::RawFile::MAX_PATH_UNITS, u'y'), text));
    EXPECT_TRUE(text.empty());
}

TEST_F(StateFileTest, TextReadStopsAtItsBound) {
    // A huge file: only its first bytes are read, the rest is never looked at.
    std::string huge = "121.500\r\n";
    huge.resize(32u << 20, '7');
    putBytes(folder() / "Com_1.txt", huge);
    std::string text;
    ASSERT_TRUE(StateFile::readText(pathOf("Com_1.txt"), text));
    ASSERT_EQ(text.size(), StateFile::MAX_TEXT_BYTES - 1) << "the CR of the first line end is dropped";
    EXPECT_EQ(text.substr(0, 9), "121.500\n7");
    EXPECT_EQ(text.find_first_not_of('7', 8), std::string::npos);

    // A file that never ends is read up to the bound as well.
    ASSERT_TRUE(StateFile::readText(u"/dev/zero", text));
    EXPECT_EQ(text, std::string(StateFile::MAX_TEXT_BYTES, '\0'));
    std::array<int32_t, 2> values{1, 2};
    ASSERT_TRUE(StateFile::readInt32s(u"/dev/zero", values));
    EXPECT_EQ(values, (std::array<int32_t, 2>{0, 0}));
}

TEST_F(StateFileTest, FailedWriteLeavesTheOldFileIntact) {
    putBytes(folder() / "Com_2.txt", "121.500\r\n");
    // The temporary file cannot be created (a folder of that name is in the way).
    fs::create_directory(folder() / "Com_2.txt.tmp");
    EXPECT_FALSE(StateFile::writeText(pathOf("Com_2.txt"), "122.800\n"));
    EXPECT_EQ(fileBytes(folder() / "Com_2.txt"), "121.500\r\n");
    fs::remove(folder() / "Com_2.txt.tmp");

    // The replacement fails (the target is a folder that is not empty): the temporary file goes away.
    fs::create_directories(folder() / "dme" / "inside");
    const std::array<int32_t, 2> values{110, 50};
    EXPECT_FALSE(StateFile::writeInt32s(pathOf("dme"), values));
    EXPECT_TRUE(fs::is_directory(folder() / "dme"));
    EXPECT_FALSE(fs::exists(folder() / "dme.tmp"));
}

TEST_F(StateFileTest, WriteIntoAMissingFolderIsLostAndCreatesNoFolder) {
    fs::remove_all(home / "Documents" / "Brelk");
    EXPECT_FALSE(StateFile::writeText(pathOf("Com_1.txt"), "118.000\n"));
    EXPECT_FALSE(fs::exists(home / "Documents" / "Brelk"));
}

TEST_F(StateFileTest, LoadedZarnModuleSelectsTheZarnwingFolder) {
    // Any module called Zarn.so, whoever asks: a stand-in library of that file name.
    void* zarn = dlopen(ZARN_STAND_IN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(zarn, nullptr) << dlerror();
    EXPECT_EQ(narrow(pathOf("xpdr")), (home / "Documents/Brelk/FSX/Zarnwing/xpdr").string());
    EXPECT_EQ(narrow(StateFile::variantFolder()), "/Brelk/FSX/Zarnwing/");
}

} // namespace
