#include "avionics/core/StateFile.h"

#include "host/HostServices.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace avionics {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open(const std::u16string& path, const char* mode) noexcept {
    return File(platform::openFile(path, mode));
}

// Reads up to `capacity` bytes; the number read, or -1 on a read error.
long readUpTo(std::FILE* file, std::byte* data, size_t capacity) noexcept {
    const size_t got = std::fread(data, 1, capacity, file);
    return std::ferror(file) != 0 ? -1 : static_cast<long>(got);
}

// Writes `bytes` into a temporary file beside `path` and then puts it in the place of the old file in
// one rename. Any failure removes the temporary file and leaves the old file as it was.
bool replaceContents(const std::u16string& path, std::span<const std::byte> bytes) {
    const std::u16string temporary = path + u".tmp";
    File file = open(temporary, "wb");
    if (!file) {
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // On the disk before it takes the old file's place: a power loss must never leave the new name on
    // an empty or short file.
    written = platform::flushToDisk(file.get()) && written;
    written = std::fclose(file.release()) == 0 && written;
    if (!written || !platform::replaceFile(temporary, path)) {
        platform::removeFile(temporary);
        return false;
    }
    return true;
}

void putLittleEndian(int32_t value, std::byte* out) noexcept {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::byte>((bits >> (8 * i)) & 0xFFu);
    }
}

int32_t getLittleEndian(const std::byte* in) noexcept {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        bits |= static_cast<uint32_t>(in[i]) << (8 * i);
    }
    return static_cast<int32_t>(bits);
}

// The largest integer record any device keeps (the DME's two values), with room to spare.
constexpr size_t MAX_INT32_RECORD = 16;

} // namespace

std::u16string StateFile::variantFolder() {
    const bool zarnLoaded = platform::loadedModuleByFileName("Zarn.dll") != nullptr;
    return platform::nativePath(zarnLoaded ? u"\\Brelk\\FSX\\Zarnwing\\" : u"\\Brelk\\FSX\\Toviwing\\");
}

std::u16string StateFile::path(std::u16string_view fileName) {
    return host::documentsFolder() + variantFolder() + std::u16string(fileName);
}

std::u16string StateFile::path(std::string_view fileName) {
    std::u16string wide;
    wide.reserve(fileName.size());
    for (char c : fileName) {
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return path(std::u16string_view(wide));
}

bool StateFile::readText(const std::u16string& filePath, std::string& text) {
    text.clear();
    File file = open(filePath, "rb");
    if (!file) {
        return false;
    }
    // State files are a few hundred bytes; a huge file (or a device that never ends) is read only up
    // to the bound, and what lies beyond it is garbage that no record can hold.
    std::array<std::byte, 512> chunk{};
    long got = 0;
    while (text.size() < MAX_TEXT_BYTES &&
           (got = readUpTo(file.get(), chunk.data(), std::min(chunk.size(), MAX_TEXT_BYTES - text.size()))) >
               0) {
        for (long i = 0; i < got; ++i) {
            text.push_back(static_cast<char>(chunk[static_cast<size_t>(i)]));
        }
    }
    if (got < 0) {
        text.clear();
        return false;
    }
    // Text mode: a CR LF pair reads as one LF.
    std::string::size_type out = 0;
    for (std::string::size_type in = 0; in < text.size(); ++in) {
        if (text[in] == '\r' && in + 1 < text.size() && text[in + 1] == '\n') {
            continue;
        }
        text[out++] = text[in];
    }
    text.resize(out);
    return true;
}

bool StateFile::writeText(const std::u16string& filePath, std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 4 + 2);
    for (char c : text) {
        if (c == '\n') {
            bytes.push_back('\r');
        }
        bytes.push_back(c);
    }
    return replaceContents(filePath, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

bool StateFile::readBinary(const std::u16string& filePath, std::span<std::byte> record) {
    File file = open(filePath, "rb");
    if (!file) {
        return false;
    }
    // Read into a scratch copy first so that a short file leaves the caller's record untouched.
    std::vector<std::byte> scratch(record.size());
    if (readUpTo(file.get(), scratch.data(), record.size()) != static_cast<long>(record.size())) {
        return false;
    }
    std::copy_n(scratch.begin(), record.size(), record.begin());
    return true;
}

bool StateFile::writeBinary(const std::u16string& filePath, std::span<const std::byte> record) {
    return replaceContents(filePath, record);
}

bool StateFile::readInt32s(const std::u16string& filePath, std::span<int32_t> values) {
    std::array<std::byte, MAX_INT32_RECORD * 4> bytes{};
    if (values.size() > MAX_INT32_RECORD) {
        return false;
    }
    if (!readBinary(filePath, std::span(bytes.data(), values.size() * 4))) {
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = getLittleEndian(bytes.data() + 4 * i);
    }
    return true;
}

bool StateFile::writeInt32s(const std::u16string& filePath, std::span<const int32_t> values) {
    std::array<std::byte, MAX_INT32_RECORD * 4> bytes{};
    if (values.size() > MAX_INT32_RECORD) {
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        putLittleEndian(values[i], bytes.data() + 4 * i);
    }
    return writeBinary(filePath, std::span<const std::byte>(bytes.data(), values.size() * 4));
}

} // namespace avionics
