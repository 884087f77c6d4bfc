// A save reaches the disk before it replaces the old file: the temporary file is flushed with fsync,
// then renamed over the old one, then the folder is flushed so that the rename itself survives a
// power loss. This program puts its own fsync and rename in front of the C library's to watch the order,
// and its own open, to have a save find the names it tries already taken.
#include "avionics/core/StateFile.h"
#include "platform/Platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> gLog;
bool gLogging = false;
// How many of the next exclusive creations find their name taken, as if something stood there.
int gTakenNames = 0;

std::string pathOfDescriptor(int descriptor) {
    char target[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : "?";
}

} // namespace

extern "C" int fsync(int descriptor) {
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (gLogging) {
        gLog.push_back("fsync " + pathOfDescriptor(descriptor));
    }
    return real(descriptor);
}

extern "C" int open(const char* path, int flags, ...) {
    using Open = int (*)(const char*, int, ...);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (gLogging && (flags & O_CREAT) != 0) {
        gLog.push_back(std::string("create ") + path);
        if ((flags & O_EXCL) != 0 && gTakenNames > 0) {
            --gTakenNames;
            errno = EEXIST;
            return -1;
        }
    }
    return real(path, flags, mode);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (gLogging) {
        gLog.push_back(std::string("rename ") + from + " " + to);
    }
    return real(from, to);
}

namespace {

using avionics::StateFile;

class StateFileDurability : public ::testing::Test {
protected:
    void SetUp() override {
        // The path as /proc names the open files, so that the log compares by text.
        home = fs::canonical(fs::temp_directory_path()) / ("durability-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(folder());
        ::setenv("HOME", home.c_str(), 1);
        gLog.clear();
        gLogging = true;
    }
    void TearDown() override {
        gLogging = false;
        fs::remove_all(home);
    }
    fs::path folder() const { return home / "Documents" / "Brelk" / "FSX" / "Toviwing"; }

    fs::path home;
};

// The log of one save, with its temporary file's name put back to "TEMPORARY", and that name.
struct Save {
    std::vector<std::string> log;
    std::vector<std::string> temporaries;
};

Save logOf(const std::vector<std::string>& log, const std::string& target) {
    const std::regex temporary(std::regex_replace(target, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                               R"(\.[0-9a-f]{16}\.tmp)");
    Save save;
    for (const std::string& line : log) {
        std::smatch found;
        if (std::regex_search(line, found, temporary)) {
            if (save.temporaries.empty() || save.temporaries.back() != found.str()) {
                save.temporaries.push_back(found.str());
            }
            save.log.push_back(std::regex_replace(line, temporary, "TEMPORARY"));
        } else {
            save.log.push_back(line);
        }
    }
    return save;
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(StateFileDurability, EverySaveIsFlushedThenRenamedThenItsFolderFlushed) {
    const std::string target = (folder() / "xpdr").string();
    const std::vector<std::string> expected{"create TEMPORARY", "fsync TEMPORARY",
                                            "rename TEMPORARY " + target, "fsync " + folder().string()};

    const std::array<int32_t, 1> code{0x1200};
    ASSERT_TRUE(StateFile::writeInt32s(StateFile::path(std::string_view("xpdr")), code));
    const Save binary = logOf(gLog, target);
    EXPECT_EQ(binary.log, expected);

    gLog.clear();
    ASSERT_TRUE(StateFile::writeText(StateFile::path(std::string_view("xpdr")), "121.500\n"));
    const Save text = logOf(gLog, target);
    EXPECT_EQ(text.log, expected);
    ASSERT_EQ(binary.temporaries.size(), 1u);
    ASSERT_EQ(text.temporaries.size(), 1u);
    EXPECT_NE(binary.temporaries[0], text.temporaries[0]) << "every save has a fresh temporary name";
}

// A name that is taken (something was planted there, or a killed save left it) makes the save try
// another one; only when every name it tries is taken does the save fail, after a bounded number of
// tries, without removing anything and with the old file kept.
TEST_F(StateFileDurability, ATakenTemporaryNameIsPassedOverAFewTimesThenTheSaveGivesUp) {
    const std::string target = (folder() / "xpdr").string();
    const std::array<int32_t, 1> code{0x1200};
    gTakenNames = 2;
    ASSERT_TRUE(StateFile::writeInt32s(StateFile::path(std::string_view("xpdr")), code));
    const Save passedOver = logOf(gLog, target);
    EXPECT_EQ(passedOver.temporaries.size(), 3u) << "two taken names, then a free one";
    EXPECT_EQ(fileBytes(target), std::string("\x00\x12\x00\x00", 4));

    gLog.clear();
    gTakenNames = 1000;
    const std::array<int32_t, 1> other{0x4521};
    EXPECT_FALSE(StateFile::writeInt32s(StateFile::path(std::string_view("xpdr")), other));
    const Save givenUp = logOf(gLog, target);
    EXPECT_EQ(givenUp.log, std::vector<std::string>(8, "create TEMPORARY")) << "no rename, no removal";
    EXPECT_EQ(givenUp.temporaries.size(), 8u);
    EXPECT_EQ(fileBytes(target), std::string("\x00\x12\x00\x00", 4));
    gTakenNames = 0;
}

} // namespace
