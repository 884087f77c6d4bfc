#pragma once
// A file written on a thread of its own. The frame loop hands over blocks in order (a batch of log
// lines, a batch of trace rows still to be formatted) and goes on: the file system's time, and the
// formatting a caller leaves to the thread, are not the frame's. The queue is bounded, so a caller
// far ahead of the disk waits instead of piling up memory, and the blocks' memory goes round: once
// the first blocks are written, handing one over allocates nothing.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace gaugehost {

class BackgroundFile {
public:
    // Turns a block handed over as it was taken (raw values, say) into the file's text, on the
    // file's thread. `context` is the caller's, and must not change while the file is open.
    using Encoder = void (*)(const void* context, std::string_view block, std::string& text);
    // Blocks waiting beyond this many make the caller wait.
    static constexpr size_t mostWaiting = 8;
    // Written blocks kept for spareBlock(): the one being filled and the one being written go round
    // with them.
    static constexpr size_t mostSpare = 2;

    BackgroundFile() { spare_.reserve(mostSpare); }
    ~BackgroundFile();
    BackgroundFile(const BackgroundFile&) = delete;
    BackgroundFile& operator=(const BackgroundFile&) = delete;

    // Creates (truncates) the file and starts its thread; false with `error` set when it cannot be
    // created. An open file is closed first.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const noexcept { return file_ != nullptr; }
    // Writes the block after every block handed over before: as it is, or what `encoder` makes of
    // it. The string is taken, not copied. Nothing happens when the file is not open.
    void write(std::string block, Encoder encoder = nullptr, const void* context = nullptr);
    // An empty string with the memory of a block written before: while blocks are still being
    // written and none is spare, it waits for one; empty memory only when none exists.
    std::string spareBlock();
    // Makes `count` blocks of `bytes` for spareBlock() now, their memory touched (open or not): a
    // fresh page costs a caller more than its block's writing.
    void prepareBlocks(size_t count, size_t bytes);
    // Waits until every block handed over is in the file.
    void flush();
    // Waits for every block and closes the file; false when a write failed (disk full, say).
    bool close() noexcept;

private:
    struct Task {
        std::string block;
        Encoder encoder = nullptr;
        const void* context = nullptr;
    };

    void work();

    std::FILE* file_ = nullptr;
    std::mutex mutex_;
    std::condition_variable ready_;       // a block is waiting, or the file closes
    std::condition_variable done_;        // a block was written
    std::array<Task, mostWaiting> tasks_; // a ring: `waiting_` blocks from `first_`
    size_t first_ = 0;
    size_t waiting_ = 0;
    bool closing_ = false;
    bool failed_ = false;            // a block could not be encoded (out of memory)
    std::string text_;               // the thread's: an encoded block
    std::vector<std::string> spare_; // written blocks' memory
    std::thread thread_;
};

} // namespace gaugehost
