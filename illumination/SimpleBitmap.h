#pragma once
// A Windows bitmap (.bmp) file: its two headers as stored and a pointer to pixel memory that the pixel
// bytes are read into and written from, as they are stored (no conversion, row padding kept). Only
// uncompressed 24-bit files are accepted. How many pixel bytes move is set by the owner, not taken from
// the file.
#include "platform/gdi/Gdi.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace illumination {

#pragma pack(push, 2)
// The 14-byte file header of a .bmp file (little-endian).
struct BitmapFileHeader {
    uint16_t type; // 0x4D42, "BM"
    uint32_t size;
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t pixelDataOffset; // from the start of the file
};
#pragma pack(pop)
static_assert(sizeof(BitmapFileHeader) == 14);
static_assert(offsetof(BitmapFileHeader, pixelDataOffset) == 10);

using BitmapInfoHeader = platform::gdi::BitmapInfoHeader;

constexpr uint16_t BITMAP_FILE_TYPE = 0x4D42;

class SimpleBitmap {
public:
    SimpleBitmap() = default;
    virtual ~SimpleBitmap();

    SimpleBitmap(const SimpleBitmap&) = delete;
    SimpleBitmap& operator=(const SimpleBitmap&) = delete;

    // Becomes an owning copy of `other` (headers and pixel bytes); false when no memory was had, which
    // leaves this object without pixels.
    virtual bool copyFrom(const SimpleBitmap& other);
    // Reads the headers and pixel byte count bytes from the pixel data offset. The pixel memory must
    // exist and hold that many bytes. After a failure the headers and pixels may hold part of the file.
    virtual bool load(const std::u16string& path);
    // Writes both headers, then the pixel bytes at the held pixel data offset, over an existing file
    // from its start (bytes beyond stay) or into a new one.
    virtual bool save(const std::u16string& path);

    // The same reading, from an open file positioned at its start.
    bool readFrom(std::FILE* file);

    uint8_t* pixels() const noexcept { return pixels_; }
    void setPixels(uint8_t* pixels) noexcept { pixels_ = pixels; }
    uint32_t pixelByteCount() const noexcept { return pixelByteCount_; }
    void setPixelByteCount(uint32_t count) noexcept { pixelByteCount_ = count; }
    bool ownsPixels() const noexcept { return ownsPixels_; }

    const BitmapFileHeader& fileHeader() const noexcept { return fileHeader_; }
    void setFileHeader(const BitmapFileHeader& header) noexcept { fileHeader_ = header; }
    const BitmapInfoHeader& infoHeader() const noexcept { return infoHeader_; }
    BitmapInfoHeader& infoHeader() noexcept { return infoHeader_; }
    void setInfoHeader(const BitmapInfoHeader& header) noexcept { infoHeader_ = header; }

private:
    void freeOwnedPixels() noexcept;
    bool writeTo(std::FILE* file) const;

    uint8_t* pixels_ = nullptr;
    BitmapFileHeader fileHeader_{};
    BitmapInfoHeader infoHeader_{};
    uint32_t pixelByteCount_ = 0;
    bool ownsPixels_ = false;
};

} // namespace illumination
