#pragma once
// A file opened with the operating system's own calls (POSIX open, read, write, fsync; CreateFileW,
// ReadFile, WriteFile, FlushFileBuffers), not through the C library's streams, which allocate their
// buffer on open. Nothing here allocates: a device can read or save its state file in a frame. Paths
// are taken with either separator and turned into the native form in a buffer on the stack; a path
// longer than MAX_PATH_UNITS UTF-16 units cannot be opened, replaced or removed.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

class RawFile {
public:
    // Linux's longest path (PATH_MAX, its terminator not counted); far past Windows' MAX_PATH.
    static constexpr size_t MAX_PATH_UNITS = 4095;

    // Opened for reading when `path` names a regular file (a link to one included); not open when the
    // file cannot be opened or is anything else (a folder, a pipe, a device), so that whatever stands at
    // the name the call returns at once and a read can never wait for a writer.
    static RawFile openForReading(std::u16string_view path) noexcept;
    // A new, empty regular file opened for writing at `path`. Whatever already stands at the name (a
    // file, a link, even one that leads nowhere, a pipe) is neither opened nor followed: the call fails
    // and sets `nameTaken`, so that the caller can try another name. Not open on any failure.
    static RawFile createNew(std::u16string_view path, bool& nameTaken) noexcept;
    // 64 bits no other process can foresee, from the operating system's random source (a mix of the
    // process id, a counter and the clock where that source fails), for names nobody can plant first.
    static uint64_t randomBits() noexcept;
    // Replaces `target` by `source` in one step (same folder) and makes the new name durable (Linux: the
    // folder is flushed too; Windows: the move is written through); false when the replacement failed.
    static bool replace(std::u16string_view source, std::u16string_view target) noexcept;
    static bool remove(std::u16string_view path) noexcept;

    RawFile() noexcept = default;
    ~RawFile();
    RawFile(RawFile&& other) noexcept;
    RawFile& operator=(RawFile&& other) noexcept;
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    bool isOpen() const noexcept { return handle_ != NONE; }
    // Reads until `buffer` is full or the file ends: the number of bytes read, or -1 on a read error.
    long read(std::span<std::byte> buffer) noexcept;
    // Writes all of `bytes`; false when they could not all be written.
    bool write(std::span<const std::byte> bytes) noexcept;
    // Pushes what was written through the OS onto the disk, so that a power loss after it returns
    // cannot leave the file empty or short.
    bool flushToDisk() noexcept;
    // Closes the file; false when it was not open or closing reported an error.
    bool close() noexcept;

private:
    static constexpr intptr_t NONE = -1; // also the value of Windows' INVALID_HANDLE_VALUE
    explicit RawFile(intptr_t handle) noexcept : handle_(handle) {}
    // The fallback of randomBits: a number that differs for every call of every process.
    static uint64_t mixedBits(uint64_t processId, uint64_t clockTicks) noexcept;

    intptr_t handle_ = NONE;
};

} // namespace platform
