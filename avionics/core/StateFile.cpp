#include "avionics/core/StateFile.h"

#include "host/HostServices.h"
#include "platform/Platform.h"
#include "platform/RawFile.h"

#include <algorithm>
#include <array>
#include <vector>

namespace avionics {
namespace {

using platform::RawFile;

// The temporary file of a save: the state file's path, a dot, 16 hexadecimal digits of a random
// number and ".tmp", kept on the stack. A fixed name could be planted beforehand (a link to another of
// the user's files, a pipe) or left behind by a save that was killed; a fresh name for every save,
// created only if nothing stands there yet, is neither.
class TemporaryPath {
public:
    explicit TemporaryPath(std::u16string_view path) noexcept : pathLength_(path.size()) {
        if (path.size() + SUFFIX_LENGTH > units_.size()) {
            pathLength_ = 0;
            return;
        }
        std::copy(path.begin(), path.end(), units_.begin());
    }
    // A new random name; false when the path is too long for one.
    bool renew() noexcept {
        if (pathLength_ == 0) {
            return false;
        }
        static constexpr std::u16string_view DIGITS = u"0123456789abcdef";
        uint64_t bits = RawFile::randomBits();
        char16_t* out = units_.data() + pathLength_;
        *out++ = u'.';
        for (int i = 0; i < 16; ++i, bits >>= 4) {
            *out++ = DIGITS[bits & 0xFu];
        }
        std::copy(EXTENSION.begin(), EXTENSION.end(), out);
        return true;
    }
    std::u16string_view view() const noexcept { return {units_.data(), pathLength_ + SUFFIX_LENGTH}; }

private:
    static constexpr std::u16string_view EXTENSION = u".tmp";
    static constexpr size_t SUFFIX_LENGTH = 1 + 16 + EXTENSION.size();
    std::array<char16_t, RawFile::MAX_PATH_UNITS> units_{};
    size_t pathLength_ = 0;
};

// How many fresh names a save tries before it gives up: a taken random name is already a rarity.
constexpr int MAX_NAME_ATTEMPTS = 8;

// Writes the new contents (`writeBody` puts them into the open file) into a new temporary file beside
// `path` and then puts it in the place of the old file in one rename (which replaces whatever entry
// has the target's name, a link included, and never follows one). Any failure removes the temporary
// file and leaves the old file as it was. Nothing is allocated: saves happen in frames.
template <typename WriteBody>
bool replaceContents(const std::u16string& path, const WriteBody& writeBody) noexcept {
    TemporaryPath temporary(path);
    RawFile file;
    for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS && !file.isOpen(); ++attempt) {
        if (!temporary.renew()) {
            return false;
        }
        bool nameTaken = false;
        file = RawFile::createNew(temporary.view(), nameTaken);
        if (!file.isOpen() && !nameTaken) {
            return false; // no file can be made in this folder (missing, read-only, full)
        }
    }
    if (!file.isOpen()) {
        return false;
    }
    bool written = writeBody(file);
    // On the disk before it takes the old file's place: a power loss must never leave the new name on
    // an empty or short file.
    written = file.flushToDisk() && written;
    written = file.close() && written;
    if (!written || !RawFile::replace(temporary.view(), path)) {
        RawFile::remove(temporary.view());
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
// Binary records up to this size are read without allocating.
constexpr size_t MAX_STACK_RECORD = MAX_INT32_RECORD * 4;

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
    RawFile file = RawFile::openForReading(filePath);
    if (!file.isOpen()) {
        return false;
    }
    // State files are a few hundred bytes; a huge file (or a device that never ends) is read only up
    // to the bound, and what lies beyond it is garbage that no record can hold.
    std::array<std::byte, 512> chunk{};
    long got = 0;
    while (text.size() < MAX_TEXT_BYTES &&
           (got = file.read(std::span(chunk.data(), std::min(chunk.size(), MAX_TEXT_BYTES - text.size())))) >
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
    return replaceContents(filePath, [text](RawFile& file) noexcept {
        // Each LF goes out as CR LF, through a chunk on the stack.
        std::array<std::byte, 512> chunk{};
        size_t used = 0;
        for (char c : text) {
            if (used + 2 > chunk.size()) {
                if (!file.write(std::span(chunk.data(), used))) {
                    return false;
                }
                used = 0;
            }
            if (c == '\n') {
                chunk[used++] = std::byte{'\r'};
            }
            chunk[used++] = static_cast<std::byte>(c);
        }
        return file.write(std::span(chunk.data(), used));
    });
}

bool StateFile::readBinary(const std::u16string& filePath, std::span<std::byte> record) {
    RawFile file = RawFile::openForReading(filePath);
    if (!file.isOpen()) {
        return false;
    }
    // Read into a scratch copy first so that a short file leaves the caller's record untouched; the
    // devices' records fit the one on the stack.
    std::array<std::byte, MAX_STACK_RECORD> stackScratch{};
    std::vector<std::byte> heapScratch;
    std::span<std::byte> scratch(stackScratch.data(), record.size());
    if (record.size() > stackScratch.size()) {
        heapScratch.resize(record.size());
        scratch = heapScratch;
    }
    if (file.read(scratch) != static_cast<long>(record.size())) {
        return false;
    }
    std::copy(scratch.begin(), scratch.end(), record.begin());
    return true;
}

bool StateFile::writeBinary(const std::u16string& filePath, std::span<const std::byte> record) {
    return replaceContents(filePath, [record](RawFile& file) noexcept { return file.write(record); });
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
