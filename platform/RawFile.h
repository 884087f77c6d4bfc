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

    // Opened for reading; not open when the file cannot be opened.
    static RawFile openForReading(std::u16string_view path) noexcept;
    // Opened for writing, created or emptied; not open on failure.
    static RawFile createForWriting(std::u16string_view path) noexcept;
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

    intptr_t handle_ = NONE;
};

} // namespace platform
