/*
 * Reads a whole regular file into memory under a size limit and throws UserFileError, with the
 * path and a reason, for anything else. With POSIX, check and read share one opening step that
 * judges the open descriptor; on Windows, check judges the path and read calls it before opening.
 * Size is tested twice, once as the file system reports it and again as the bytes arrive, because
 * the file can change in between. A file of exactly the limit is accepted.
 */
#include "tools/gaugehost/system/UserFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace gaugehost {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
    throw UserFileError(path, reason);
}

std::string tooLarge(size_t limit) {
    return "is larger than " + UserFile::describeLimit(limit) + ", the most read of such a file";
}

#if !defined(_WIN32)

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // The source is left with -1, which the destructor skips, so the descriptor is closed once, by
    // its last owner.
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Opened without blocking (a FIFO would otherwise wait for a writer) and then judged by what was
// opened, so that nothing can be swapped in between the check and the read.
Descriptor openRegular(const std::string& path, size_t limit, off_t& size) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        refuse(path, std::string("cannot open the file (") + std::strerror(errno) + ")");
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        refuse(path, std::string("cannot be examined (") + std::strerror(errno) + ")");
    }
    if (!S_ISREG(info.st_mode)) {
        refuse(path, S_ISDIR(info.st_mode) ? "is a folder, not a file" : "is not a regular file");
    }
    if (static_cast<uintmax_t>(info.st_size) > limit) {
        refuse(path, tooLarge(limit));
    }
    size = info.st_size;
    return file;
}

#endif

} // namespace

// Only whole multiples of 2^20 are shortened, so the figure is exact: 16777216 gives "16 MiB", but
// 1572864 stays "1572864 bytes".
std::string UserFile::describeLimit(size_t limit) {
    if (limit >= (size_t{1} << 20) && limit % (size_t{1} << 20) == 0) {
        return std::to_string(limit >> 20) + " MiB";
    }
    return std::to_string(limit) + " bytes";
}

#if !defined(_WIN32)

// The descriptor is closed again as soon as openRegular returns. The answer holds for that moment
// only, which is why read() opens and judges the file anew.
void UserFile::check(const std::string& path, size_t limit) {
    off_t size = 0;
    openRegular(path, limit, size);
}

std::string UserFile::read(const std::string& path, size_t limit) {
    off_t size = 0;
    const Descriptor file = openRegular(path, limit, size);
    std::string text;
    // openRegular has already refused sizes above the limit, so this cannot reserve more than
    // that. The size is only a hint: the loop reads until the end of the file, even if 0 was
    // reported.
    text.reserve(static_cast<size_t>(size));
    // The file may grow while it is read: one byte past the bound is enough to know it is too large.
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            // A signal arrived before any byte was read; nothing is lost by asking again.
            if (errno == EINTR) {
                continue;
            }
            refuse(path, std::string("cannot be read (") + std::strerror(errno) + ")");
        }
        if (got == 0) {
            return text;
        }
        // Tested before appending, so the text never passes the limit. With a limit of 100000,
        // blocks of 65536 and 34464 bytes fit exactly, and a single byte more is refused.
        if (text.size() + static_cast<size_t>(got) > limit) {
            refuse(path, tooLarge(limit));
        }
        text.append(buffer, static_cast<size_t>(got));
    }
}

#else

void UserFile::check(const std::string& path, size_t limit) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(path), error);
    if (error || !fs::exists(status)) {
        refuse(path, "cannot open the file (no such file)");
    }
    if (fs::is_directory(status)) {
        refuse(path, "is a folder, not a file");
    }
    if (!fs::is_regular_file(status)) {
        refuse(path, "is not a regular file");
    }
    if (fs::file_size(fs::path(path), error) > limit || error) {
        refuse(path, tooLarge(limit));
    }
}

std::string UserFile::read(const std::string& path, size_t limit) {
    check(path, limit);
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) {
        refuse(path, "cannot open the file");
    }
    std::string text;
    char buffer[65536];
    // A short last block sets the stream's fail state yet still delivers bytes, so gcount()
    // decides. For 70000 bytes the first pass takes 65536, the second fails but brings 4464, and
    // the third brings none and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (text.size() + static_cast<size_t>(in.gcount()) > limit) {
            refuse(path, tooLarge(limit));
        }
        text.append(buffer, static_cast<size_t>(in.gcount()));
    }
    return text;
}

#endif

} // namespace gaugehost
