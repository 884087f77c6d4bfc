#pragma once
// Files for the illumination tests: .bmp files of chosen form and content, and temporary folders.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace illumination_test {

struct BmpForm {
    uint16_t type = 0x4D42;
    int32_t width = 1024;
    int32_t height = 1024; // positive: bottom-up rows
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t pixelDataOffset = 54;
};

// A .bmp file: both headers as `form` says, zero bytes up to the pixel data offset, then `pixelBytes`.
std::vector<uint8_t> bmpFile(const BmpForm& form, const std::vector<uint8_t>& pixelBytes);

// Blue, green, red of the pixel at (x, y), y counted from the top of the picture.
using PixelColour = std::function<std::array<uint8_t, 3>(int32_t x, int32_t y)>;

// The stored pixel bytes of a 24-bit bottom-up picture (rows padded to 4 bytes).
std::vector<uint8_t> bottomUpPixels(int32_t width, int32_t height, const PixelColour& colour);

// A 1024 x 1024 24-bit texture file, every pixel of one colour except the top row, which is `topRow`.
std::vector<uint8_t> textureFile(std::array<uint8_t, 3> colour, std::array<uint8_t, 3> topRow);
std::vector<uint8_t> textureFile(std::array<uint8_t, 3> colour);

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);
std::vector<uint8_t> readFile(const std::filesystem::path& path);

std::u16string widePath(const std::filesystem::path& path);

// A fresh folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace illumination_test
