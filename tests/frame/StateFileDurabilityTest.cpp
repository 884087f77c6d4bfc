// A save reaches the disk before it replaces the old file: the temporary file is flushed with fsync,
// then renamed over the old one, then the folder is flushed so that the rename itself survives a
// power loss. This program puts its own fsync and rename in front of the C library's to watch the order.
#include "avionics/core/StateFile.h"
#include "platform/Platform.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> gLog;
bool gLogging = false;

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

TEST_F(StateFileDurability, EverySaveIsFlushedThenRenamedThenItsFolderFlushed) {
    const std::string target = (folder() / "xpdr").string();
    const std::string temporary = target + ".tmp";
    const std::vector<std::string> expected{"fsync " + temporary, "rename " + temporary + " " + target,
                                            "fsync " + folder().string()};

    const std::array<int32_t, 1> code{0x1200};
    ASSERT_TRUE(StateFile::writeInt32s(StateFile::path(std::string_view("xpdr")), code));
    EXPECT_EQ(gLog, expected);

    gLog.clear();
    ASSERT_TRUE(StateFile::writeText(StateFile::path(std::string_view("xpdr")), "121.500\n"));
    EXPECT_EQ(gLog, expected);
}

} // namespace
