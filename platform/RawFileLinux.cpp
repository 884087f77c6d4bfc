#include "platform/RawFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

// A path in the file system's form: UTF-8 (a UTF-16 unit takes at most three bytes, a surrogate pair
// four), '/' separators, ending in a zero. An unpaired surrogate becomes U+FFFD, as everywhere else.
class NativePath {
public:
    explicit NativePath(std::u16string_view path) noexcept {
        if (path.size() > RawFile::MAX_PATH_UNITS) {
            return;
        }
        size_t out = 0;
        for (size_t i = 0; i < path.size(); ++i) {
            uint32_t c = path[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
                path[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (path[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            } else if (c == u'\\') {
                c = u'/';
            } else if (c == 0) {
                return; // a zero would end the path early
            }
            out += encode(c, bytes_ + out);
        }
        bytes_[out] = '\0';
        valid_ = true;
    }
    const char* text() const noexcept { return valid_ ? bytes_ : nullptr; }

private:
    static size_t encode(uint32_t c, char* out) noexcept {
        if (c < 0x80) {
            out[0] = static_cast<char>(c);
            return 1;
        }
        if (c < 0x800) {
            out[0] = static_cast<char>(0xC0 | (c >> 6));
            out[1] = static_cast<char>(0x80 | (c & 0x3F));
            return 2;
        }
        if (c < 0x10000) {
            out[0] = static_cast<char>(0xE0 | (c >> 12));
            out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (c & 0x3F));
            return 3;
        }
        out[0] = static_cast<char>(0xF0 | (c >> 18));
        out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (c & 0x3F));
        return 4;
    }

    char bytes_[RawFile::MAX_PATH_UNITS * 3 + 1] = {};
    bool valid_ = false;
};

int descriptor(intptr_t handle) noexcept { return static_cast<int>(handle); }

int openRetrying(const char* path, int flags, mode_t mode) noexcept {
    int opened = -1;
    do {
        opened = ::open(path, flags, mode);
    } while (opened < 0 && errno == EINTR);
    return opened;
}

} // namespace

RawFile RawFile::openForReading(std::u16string_view path) noexcept {
    const NativePath native(path);
    if (native.text() == nullptr) {
        return {};
    }
    // Without O_NONBLOCK the open of a FIFO waits for a writer that may never come. Only after the
    // open does the descriptor say what the name stood for: a regular file is kept, anything else
    // closed unread (a FIFO's or a device's read could wait, or never end).
    const int opened = openRetrying(native.text(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
    if (opened < 0) {
        return {};
    }
    struct stat info {};
    if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(opened);
        return {};
    }
    return RawFile(opened);
}

RawFile RawFile::createNew(std::u16string_view path, bool& nameTaken) noexcept {
    nameTaken = false;
    const NativePath native(path);
    if (native.text() == nullptr) {
        return {};
    }
    // O_EXCL makes the name's owner this call alone: an existing entry of any kind, a symbolic link
    // included (O_EXCL never follows one), fails with EEXIST instead of being opened.
    const int opened =
        openRetrying(native.text(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (opened < 0) {
        nameTaken = errno == EEXIST;
        return {};
    }
    return RawFile(opened);
}

uint64_t RawFile::randomBits() noexcept {
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) {
        return bits;
    }
    // The kernel's pool not ready yet (early boot).
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return mixedBits(static_cast<uint64_t>(::getpid()),
                     static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec));
}

bool RawFile::replace(std::u16string_view source, std::u16string_view target) noexcept {
    const NativePath from(source);
    const NativePath to(target);
    if (from.text() == nullptr || to.text() == nullptr || std::rename(from.text(), to.text()) != 0) {
        return false;
    }
    // The rename lives in the folder's entries: until they reach the disk, a power loss can bring back
    // the old file or none. The replacement itself has happened, so a failing flush of the folder does
    // not undo the success. The folder is the target's path up to its last separator.
    std::u16string_view folder = u".";
    const size_t slash = target.find_last_of(u"/\\");
    if (slash != std::u16string_view::npos) {
        folder = slash == 0 ? target.substr(0, 1) : target.substr(0, slash);
    }
    const NativePath folderPath(folder);
    if (folderPath.text() != nullptr) {
        const int opened = openRetrying(folderPath.text(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (opened >= 0) {
            ::fsync(opened);
            ::close(opened);
        }
    }
    return true;
}

bool RawFile::remove(std::u16string_view path) noexcept {
    const NativePath native(path);
    return native.text() != nullptr && ::unlink(native.text()) == 0;
}

long RawFile::read(std::span<std::byte> buffer) noexcept {
    if (!isOpen()) {
        return -1;
    }
    size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(descriptor(handle_), buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return static_cast<long>(got);
}

bool RawFile::write(std::span<const std::byte> bytes) noexcept {
    if (!isOpen()) {
        return false;
    }
    size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t n = ::write(descriptor(handle_), bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        put += static_cast<size_t>(n);
    }
    return true;
}

bool RawFile::flushToDisk() noexcept { return isOpen() && ::fsync(descriptor(handle_)) == 0; }

bool RawFile::close() noexcept {
    if (!isOpen()) {
        return false;
    }
    // Linux closes the descriptor even when close reports an error; it must not be closed again.
    const int closed = ::close(descriptor(handle_));
    handle_ = NONE;
    return closed == 0;
}

} // namespace platform
