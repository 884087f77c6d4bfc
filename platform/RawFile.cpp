// What a file handle does the same way on every system; the system calls are in RawFileLinux.cpp
// and RawFileWindows.cpp.
#include "platform/RawFile.h"

#include <atomic>

namespace platform {

RawFile::~RawFile() { close(); }

RawFile::RawFile(RawFile&& other) noexcept : handle_(other.handle_) { other.handle_ = NONE; }

RawFile& RawFile::operator=(RawFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = NONE;
    }
    return *this;
}

uint64_t RawFile::mixedBits(uint64_t processId, uint64_t clockTicks) noexcept {
    // The counter keeps two calls in one clock tick apart; splitmix64's finaliser spreads every input
    // bit over the whole number.
    static std::atomic<uint64_t> counter{0};
    uint64_t mixed = (processId << 40) ^ (counter.fetch_add(1) << 20) ^ clockTicks;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    return mixed ^ (mixed >> 31);
}

} // namespace platform
