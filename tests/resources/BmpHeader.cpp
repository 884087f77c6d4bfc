/*
 * Decodes the fixed start of a bitmap file byte by byte as little-endian values, so neither the
 * host's byte order nor alignment matters, and fetches single pixels from the rows behind it.
 */
#include "BmpHeader.h"

namespace {

uint32_t u16(std::span<const uint8_t> b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t u32(std::span<const uint8_t> b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

} // namespace

BmpHeader BmpHeader::parse(std::span<const uint8_t> file) {
    BmpHeader h;
    // The highest offset read below is 45; this check is what lets u16() and u32() index without
    // bounds checks.
    if (file.size() < 54) {
        return h;
    }
    h.signature = file[0] == 'B' && file[1] == 'M';
    h.fileSize = u32(file, 2);
    h.pixelOffset = u32(file, 10);
    h.infoSize = u32(file, 14);
    h.width = static_cast<int32_t>(u32(file, 18));
    h.height = static_cast<int32_t>(u32(file, 22));
    h.planes = static_cast<uint16_t>(u16(file, 26));
    h.bitsPerPixel = static_cast<uint16_t>(u16(file, 28));
    h.compression = u32(file, 30);
    h.imageSize = u32(file, 34);
    h.xPixelsPerMetre = static_cast<int32_t>(u32(file, 38));
    h.yPixelsPerMetre = static_cast<int32_t>(u32(file, 42));
    return h;
}

uint32_t BmpHeader::pixelRgb(std::span<const uint8_t> file, const BmpHeader& header, int x, int y) {
    // Rows are padded to a multiple of four bytes: width 2 gives 6 + 3 = 9, masked down to 8.
    const size_t rowSize = (static_cast<size_t>(header.width) * 3 + 3) & ~size_t{3};
    const size_t row = static_cast<size_t>(header.height - 1 - y);
    const size_t at = header.pixelOffset + row * rowSize + static_cast<size_t>(x) * 3;
    return static_cast<uint32_t>(file[at + 2]) << 16 | static_cast<uint32_t>(file[at + 1]) << 8 | file[at];
}
