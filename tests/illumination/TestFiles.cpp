/*
 * Builds the bitmap files and temporary folders that the tests feed to the loader and the module.
 * Pixel rows are laid out bottom-up, wrapped in headers by bmpFile and put on disk by writeFile,
 * which makes the folders it needs. The header fields come from the caller's form unchecked, so
 * that tests can also produce files that must be refused. A TempFolder holds the results and
 * removes them when it goes out of scope.
 */
#include "TestFiles.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace illumination_test {
namespace {

// The caller must have made room for the value. It is stored in the machine's own byte order,
// which matches the file format on little-endian machines.
template <typename Value> void put(std::vector<uint8_t>& bytes, size_t at, Value value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

} // namespace

std::vector<uint8_t> bmpFile(const BmpForm& form, const std::vector<uint8_t>& pixelBytes) {
    // An offset above 54 adds zero bytes after the headers. A smaller one is written as given, but
    // the pixels still start at 54.
    const size_t headerBytes = std::max<size_t>(54, form.pixelDataOffset);
    std::vector<uint8_t> bytes(headerBytes + pixelBytes.size(), 0);
    put<uint16_t>(bytes, 0, form.type);
    put<uint32_t>(bytes, 2, static_cast<uint32_t>(bytes.size()));
    put<uint32_t>(bytes, 10, form.pixelDataOffset);
    put<uint32_t>(bytes, 14, 40);
    put<int32_t>(bytes, 18, form.width);
    put<int32_t>(bytes, 22, form.height);
    put<uint16_t>(bytes, 26, 1);
    put<uint16_t>(bytes, 28, form.bitCount);
    put<uint32_t>(bytes, 30, form.compression);
    put<int32_t>(bytes, 38, 2835);
    put<int32_t>(bytes, 42, 2835);
    std::copy(pixelBytes.begin(), pixelBytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes));
    return bytes;
}

std::vector<uint8_t> bottomUpPixels(int32_t width, int32_t height, const PixelColour& colour) {
    // Rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes 12.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> bytes(stride * static_cast<size_t>(height), 0);
    for (int32_t stored = 0; stored < height; ++stored) {
        // The first stored row is the lowest of the image, so y = 0 ends up last in the file.
        const int32_t y = height - 1 - stored;
        for (int32_t x = 0; x < width; ++x) {
            const auto bgr = colour(x, y);
            std::memcpy(bytes.data() + static_cast<size_t>(stored) * stride + static_cast<size_t>(x) * 3,
                        bgr.data(), 3);
        }
    }
    return bytes;
}

std::vector<uint8_t> textureFile(std::array<uint8_t, 3> colour, std::array<uint8_t, 3> topRow) {
    return bmpFile(BmpForm{},
                   bottomUpPixels(1024, 1024, [&](int32_t, int32_t y) { return y == 0 ? topRow : colour; }));
}

std::vector<uint8_t> textureFile(std::array<uint8_t, 3> colour) { return textureFile(colour, colour); }

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty result, not an error.
std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string widePath(const std::filesystem::path& path) { return platform::fromUtf8(path.string()); }

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovi-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error code overload keeps the destructor from throwing. Links inside the folder are
    // removed without touching what they point to.
    std::filesystem::remove_all(path_, ignored);
}

} // namespace illumination_test
