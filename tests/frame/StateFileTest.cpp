#include "avionics/core/StateFile.h"
#include "platform/Platform.h"
#include "platform/RawFile.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestHome.h"

#include <dlfcn.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// A read or a save that waits (on a FIFO, say) ends the whole program after a few seconds with the name
// of what it waited on, instead of hanging until the test runner gives up.
class Watchdog {
public:
    explicit Watchdog(const char* what) {
        current = what;
        std::signal(SIGALRM, [](int) {
            const char prefix[] = "blocked on: ";
            [[maybe_unused]] ssize_t ignored = ::write(2, prefix, sizeof prefix - 1);
            ignored = ::write(2, current, std::strlen(current));
            ignored = ::write(2, "\n", 1);
            ::_exit(3);
        });
        ::alarm(10);
    }
    ~Watchdog() { ::alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static inline const char* current = "";
};

// Runs `check` in a child process without the right to pass over permissions (root becomes the
// unprivileged "nobody"; anyone else already lacks it): 0 when `check` held, else its failure.
template <typename Check> int exitStatusWithoutPrivileges(const Check& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(90);
        }
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A private HOME whose Documents folder holds the variant folders the test needs.
class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = fs::temp_directory_path() / ("statefile-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home / "Documents" / "Brelk" / "FSX" / "Toviwing");
        fs::create_directories(elsewhere());
        ::setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(home); }

    fs::path folder() const { return home / "Documents" / "Brelk" / "FSX" / "Toviwing"; }
    // Outside the state files' folder: where planted links lead.
    fs::path elsewhere() const { return home / "elsewhere"; }
    std::u16string pathOf(const char* name) const { return StateFile::path(std::string_view(name)); }
    std::vector<std::string> temporaries() const { return TestHome::temporariesIn(folder()); }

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
    EXPECT_TRUE(temporaries().empty());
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
    // A save's temporary name is the path, a dot, 16 digits and ".tmp".
    const size_t temporarySuffix = 1 + 16 + 4;
    const std::u16string longest =
        deepFolder +
        std::u16string(platform::RawFile::MAX_PATH_UNITS - temporarySuffix - deepFolder.size(), u'x');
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
}

// What can stand at a state file's name, and what each reader gives for it, at once: only a regular
// file (or a link to one, wherever it leads) is read; anything else is no data, as a missing file.
TEST_F(StateFileTest, ReadsTakeOnlyARegularFileAndReturnAtOnceWhateverStandsThere) {
    const std::string record("\x71\x00\x00\x00\x55\x00\x00\x00", 8); // 113, 85
    enum class Stand {
        Missing,
        Empty,
        Regular,
        Folder,
        Fifo,
        LinkToFile,
        LinkToFifo,
        LinkToDevice,
        Dangling,
        Unreadable
    };
    const struct {
        const char* what;
        Stand stand;
        bool textRead;
        bool recordRead;
    } cases[] = {
        {"missing", Stand::Missing, false, false},
        {"empty file", Stand::Empty, true, false},
        {"regular file", Stand::Regular, true, true},
        {"folder", Stand::Folder, false, false},
        {"FIFO", Stand::Fifo, false, false},
        {"link to a file elsewhere", Stand::LinkToFile, true, true},
        {"link to a FIFO", Stand::LinkToFifo, false, false},
        {"link to a device that never ends", Stand::LinkToDevice, false, false},
        {"link that leads nowhere", Stand::Dangling, false, false},
        {"file the user may not read", Stand::Unreadable, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"Com_1.txt", "dme"}) {
            const fs::path at = folder() / name;
            fs::remove_all(at);
            fs::remove_all(elsewhere() / name);
            switch (c.stand) {
            case Stand::Missing:
                break;
            case Stand::Empty:
                putBytes(at, "");
                break;
            case Stand::Regular:
                putBytes(at, record);
                break;
            case Stand::Folder:
                fs::create_directories(at / "inside");
                break;
            case Stand::Fifo:
                ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
                break;
            case Stand::LinkToFile:
                putBytes(elsewhere() / name, record);
                fs::create_symlink(elsewhere() / name, at);
                break;
            case Stand::LinkToFifo:
                ASSERT_EQ(::mkfifo((elsewhere() / name).c_str(), 0666), 0);
                fs::create_symlink(elsewhere() / name, at);
                break;
            case Stand::LinkToDevice:
                fs::create_symlink("/dev/zero", at);
                break;
            case Stand::Dangling:
                fs::create_symlink(elsewhere() / "nothing", at);
                break;
            case Stand::Unreadable:
                putBytes(at, record);
                fs::permissions(at, fs::perms::none);
                break;
            }
        }
        const auto readsAsExpected = [&] {
            Watchdog watchdog(c.what);
            std::string text = "stale";
            const bool textRead = StateFile::readText(pathOf("Com_1.txt"), text);
            std::array<int32_t, 2> values{108, 0};
            const bool recordRead = StateFile::readInt32s(pathOf("dme"), values);
            const std::string expectedText = !c.textRead ? "" : c.stand == Stand::Empty ? "" : record;
            const std::array<int32_t, 2> expectedValues =
                c.recordRead ? std::array<int32_t, 2>{113, 85} : std::array<int32_t, 2>{108, 0};
            EXPECT_EQ(textRead, c.textRead);
            EXPECT_EQ(text, expectedText);
            EXPECT_EQ(recordRead, c.recordRead);
            EXPECT_EQ(values, expectedValues) << "no data leaves the defaults";
            return textRead == c.textRead && text == expectedText && recordRead == c.recordRead &&
                   values == expectedValues;
        };
        if (c.stand == Stand::Unreadable) {
            EXPECT_EQ(exitStatusWithoutPrivileges(readsAsExpected), 0);
        } else {
            readsAsExpected();
        }
    }
}

// The old fixed temporary name "dme.tmp" with a link planted at it: the save neither writes through
// the link nor fails, and the file the link leads to keeps its bytes.
TEST_F(StateFileTest, ALinkPlantedWhereATemporaryFileMightGoIsNeverWrittenThrough) {
    const fs::path victim = elsewhere() / "precious";
    putBytes(victim, "precious text");
    for (const char* planted : {"dme.tmp", "dme.0000000000000000.tmp"}) {
        fs::create_symlink(victim, folder() / planted);
    }
    fs::create_symlink(elsewhere() / "not-there", folder() / "dme.ffffffffffffffff.tmp");

    const std::array<int32_t, 2> values{110, 50};
    ASSERT_TRUE(StateFile::writeInt32s(pathOf("dme"), values));
    EXPECT_EQ(fileBytes(victim), "precious text");
    EXPECT_FALSE(fs::exists(elsewhere() / "not-there")) << "a link leading nowhere is not followed either";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder() / "dme")));
    EXPECT_EQ(fileBytes(folder() / "dme"), std::string("\x6e\x00\x00\x00\x32\x00\x00\x00", 8));
    EXPECT_EQ(temporaries().size(), 3u) << "only what was planted: the save's own temporary is gone";
}

// The rename replaces the entry at the state file's own name: a link planted there is itself replaced
// by the new file, and the file it led to is not touched.
TEST_F(StateFileTest, ALinkAtTheStateFilesNameIsReplacedNotFollowed) {
    const fs::path victim = elsewhere() / "precious";
    putBytes(victim, "precious text");
    fs::create_symlink(victim, folder() / "xpdr");
    const std::array<int32_t, 1> code{0x1200};
    ASSERT_TRUE(StateFile::writeInt32s(pathOf("xpdr"), code));
    EXPECT_EQ(fileBytes(victim), "precious text");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder() / "xpdr")));
    EXPECT_EQ(fileBytes(folder() / "xpdr"), std::string("\x00\x12\x00\x00", 4));
}

// What a save killed half-way leaves, or a FIFO planted at the fixed name, neither stops nor delays
// later saves; nobody else's file in the folder is removed.
TEST_F(StateFileTest, LeftoverTemporariesAndAFifoAtTheTemporaryNameDoNotStopASave) {
    putBytes(folder() / "Com_2.txt.tmp", "118.0");
    putBytes(folder() / "Com_2.txt.0123456789abcdef.tmp", "119.");
    fs::create_directory(folder() / "Com_2.txt.fedcba9876543210.tmp");
    ASSERT_EQ(::mkfifo((folder() / "dme.tmp").c_str(), 0666), 0);
    {
        Watchdog watchdog("a save beside a FIFO");
        ASSERT_TRUE(StateFile::writeText(pathOf("Com_2.txt"), "122.800\n"));
        ASSERT_TRUE(StateFile::writeText(pathOf("Com_2.txt"), "122.850\n"));
        const std::array<int32_t, 2> values{110, 50};
        ASSERT_TRUE(StateFile::writeInt32s(pathOf("dme"), values));
    }
    EXPECT_EQ(fileBytes(folder() / "Com_2.txt"), "122.850\r\n");
    EXPECT_EQ(fileBytes(folder() / "Com_2.txt.tmp"), "118.0");
    EXPECT_EQ(fileBytes(folder() / "Com_2.txt.0123456789abcdef.tmp"), "119.");
    EXPECT_TRUE(fs::is_fifo(folder() / "dme.tmp"));
    EXPECT_EQ(temporaries().size(), 4u) << "the saves' own temporaries are gone";
}

TEST_F(StateFileTest, FailedWriteLeavesTheOldFileIntact) {
    putBytes(folder() / "Com_2.txt", "121.500\r\n");
    bool saved = true;
    {
        // No byte can be written (as on a full disk): the temporary file is removed again.
        const FailingWrites failingWrites;
        saved = StateFile::writeText(pathOf("Com_2.txt"), "122.800\n");
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(fileBytes(folder() / "Com_2.txt"), "121.500\r\n");
    EXPECT_TRUE(temporaries().empty());

    // The replacement fails (the target is a folder that is not empty): the temporary file goes away.
    fs::create_directories(folder() / "dme" / "inside");
    const std::array<int32_t, 2> values{110, 50};
    EXPECT_FALSE(StateFile::writeInt32s(pathOf("dme"), values));
    EXPECT_TRUE(fs::is_directory(folder() / "dme"));
    EXPECT_TRUE(temporaries().empty());
}

// A folder the user may not write in: no temporary file can be made, the save fails at once and the
// old file stays as it was.
TEST_F(StateFileTest, ASaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
    putBytes(folder() / "xpdr", std::string("\x77\x07\x00\x00", 4));
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto saveFails = [&] {
        const std::array<int32_t, 1> code{0x4521};
        const bool saved = StateFile::writeInt32s(pathOf("xpdr"), code);
        return !saved && fileBytes(folder() / "xpdr") == std::string("\x77\x07\x00\x00", 4) &&
               TestHome::temporariesIn(folder()).empty();
    };
    EXPECT_EQ(exitStatusWithoutPrivileges(saveFails), 0);
    fs::permissions(folder(), fs::perms::owner_all, fs::perm_options::add);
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
