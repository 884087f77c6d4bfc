// The file written on its own thread: blocks land in the order handed over, encoded or not, a flush
// puts them in the file for a reader while it stays open, and a failed write is told at the close.
#include "tools/gaugehost/system/BackgroundFile.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace gaugehost {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each byte of the block as its decimal value and a blank.
void asNumbers(const void* context, std::string_view block, std::string& text) {
    text += *static_cast<const std::string*>(context);
    for (const char c : block) {
        text += std::to_string(static_cast<unsigned char>(c)) + ' ';
    }
}

TEST(BackgroundFileTest, BlocksLandInOrderPlainOrEncoded) {
    const fs::path path = testing_host::scratchFolder() / "blocks.txt";
    BackgroundFile file;
    std::string error;
    ASSERT_TRUE(file.open(path.string(), error)) << error;
    const std::string mark = "#";
    std::string expected;
    // More blocks than may wait: the caller waits for room and nothing is dropped or reordered.
    for (int i = 0; i < 3 * static_cast<int>(BackgroundFile::mostWaiting); ++i) {
        if (i % 3 == 0) {
            file.write(std::string(1, static_cast<char>('A' + i % 26)), &asNumbers, &mark);
            expected += "#" + std::to_string('A' + i % 26) + " ";
        } else {
            std::string block = file.spareBlock();
            block += "<" + std::to_string(i) + ">";
            expected += block;
            file.write(std::move(block));
        }
    }
    file.write(std::string()); // nothing to write
    file.flush();
    EXPECT_EQ(readText(path), expected) << "all in the file while it is still open";
    file.write("end");
    EXPECT_TRUE(file.close());
    EXPECT_EQ(readText(path), expected + "end");
    EXPECT_FALSE(file.isOpen());
    file.write("after"); // closed: ignored
    EXPECT_EQ(readText(path), expected + "end");
}

// An encoder that holds the writer until the test lets it go: a disk slower than the caller.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;

    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    static void encode(const void* context, std::string_view block, std::string& text) {
        auto& gate = *const_cast<Gate*>(static_cast<const Gate*>(context));
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.opened.wait(lock, [&gate] { return gate.open; });
        text.append(block);
    }
};

TEST(BackgroundFileTest, ACallerAheadOfTheDiskWaitsForABlockInsteadOfMakingOne) {
    const fs::path path = testing_host::scratchFolder() / "slow.txt";
    constexpr size_t blockBytes = 64 * 1024;
    BackgroundFile file;
    file.prepareBlocks(BackgroundFile::mostSpare, blockBytes);
    std::string error;
    ASSERT_TRUE(file.open(path.string(), error)) << error;
    Gate gate;
    std::string expected;
    for (size_t i = 0; i < BackgroundFile::mostSpare; ++i) { // every spare block handed over
        std::string block = file.spareBlock();
        ASSERT_GE(block.capacity(), blockBytes);
        block += std::to_string(i);
        expected += block;
        file.write(std::move(block), &Gate::encode, &gate);
    }
    // None spare and the writer held: the next block is one that comes back, not a new small one.
    auto next = std::async(std::launch::async, [&file] { return file.spareBlock(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.release();
    const std::string block = next.get();
    EXPECT_GE(block.capacity(), blockBytes);
    EXPECT_TRUE(block.empty());
    EXPECT_TRUE(file.close());
    EXPECT_EQ(readText(path), expected);
}

TEST(BackgroundFileTest, FailuresAreTold) {
    BackgroundFile file;
    std::string error;
    EXPECT_FALSE(file.open((testing_host::scratchFolder() / "no such folder" / "x.txt").string(), error));
    EXPECT_NE(error.find("no such folder"), std::string::npos) << error;
    if (fs::exists("/dev/full")) { // a disk that is always full
        ASSERT_TRUE(file.open("/dev/full", error)) << error;
        file.write(std::string(100000, 'x'));
        EXPECT_FALSE(file.close());
    }
}

} // namespace
} // namespace gaugehost
