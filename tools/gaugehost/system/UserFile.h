#pragma once
// The files a user hands gaugehost (a scenario, a navaid data set, a reference picture) read with a
// bound: a path that is not a regular file (a folder, a FIFO, a device such as /dev/zero) or a file
// over the bound is refused with a clear reason instead of being read for ever or into all memory.
// The file is opened without blocking, so a FIFO put in a file's place cannot stall the run.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace gaugehost {

class UserFileError : public std::runtime_error {
public:
    UserFileError(const std::string& path, const std::string& reason)
        : std::runtime_error(path + ": " + reason), reason_(reason) {}
    // What is wrong, without the path.
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

class UserFile {
public:
    // Real scenarios are a few hundred KiB at most; the built-in one, the longest, is under 100 KiB.
    static constexpr size_t scenarioLimit = size_t{16} << 20;
    // A reference picture is one gauge's surface as PNG: a few hundred KiB at most.
    static constexpr size_t pictureLimit = size_t{16} << 20;
    // The world's navaid data set: the one in the tree is 1.5 MiB for every station on Earth.
    static constexpr size_t navaidDataLimit = size_t{64} << 20;

    // The whole file; UserFileError (its text starting with the path) when it is missing, not a
    // regular file, larger than `limit` bytes or cannot be read.
    static std::string read(const std::string& path, size_t limit);
    // The same checks without reading, for a file another library opens by its path.
    static void check(const std::string& path, size_t limit);

    // "16 MiB", for the messages.
    static std::string describeLimit(size_t limit);
};

} // namespace gaugehost
