// Bitmap files as the Linux build's bitmap resources hold them: the layouts the decoder reads and
// the damaged files it refuses without reading past the bytes it was given.
#include "platform/graphics/BmpDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Writes a bitmap file: header, info header of `headerSize` bytes, optional masks or palette, rows.
struct BmpFile {
    int32_t width = 2;
    int32_t height = 2; // negative: top-down
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    std::vector<uint32_t> masks;            // after a 40-byte header, or inside a larger one
    std::vector<uint32_t> palette;          // 0x00RRGGBB entries
    std::vector<std::vector<uint8_t>> rows; // as stored, first stored row first, unpadded

    // Builds the file in stored order: the 14-byte file header, the info header, masks, palette,
    // rows. The sizes and the data offset are computed first because the header comes before the
    // data they describe.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        // Least significant byte first, as the format demands; put32 builds on this and writes the
        // low half first.
        auto put16 = [&out](uint32_t v) {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        };
        auto put32 = [&](uint32_t v) {
            put16(v & 0xFFFF);
            put16(v >> 16);
        };
        // Rows are padded to whole groups of 4 bytes. Two pixels of 24 bits are 48 bits, (48 + 31)
        // / 32 = 2 groups, so 8 bytes for 6 bytes of colour.
        const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32) * 4;
        // Masks take extra room just behind a 40-byte header; in a larger header they are already
        // part of headerSize. The default file has none, so its data starts at 14 + 40 = 54.
        const uint32_t extra = static_cast<uint32_t>(headerSize == 40 ? masks.size() * 4 : 0) +
                               static_cast<uint32_t>(palette.size() * 4);
        const uint32_t offset = 14 + headerSize + extra;
        out.push_back('B');
        out.push_back('M');
        put32(offset + static_cast<uint32_t>(rowBytes * rows.size()));
        put32(0);
        put32(offset);
        put32(headerSize);
        put32(static_cast<uint32_t>(width));
        // A negative height is stored as its two's complement, so -2 becomes 0xFFFFFFFE.
        put32(static_cast<uint32_t>(height));
        put16(1);
        put16(bitsPerPixel);
        put32(compression);
        put32(0);
        put32(3780);
        put32(3780);
        put32(static_cast<uint32_t>(palette.size()));
        put32(0);
        // Fills a larger header up to its stated size. For 108 bytes that is 17 values: the four
        // masks first, then zeros.
        for (uint32_t i = 40; i < headerSize; i += 4) {
            const std::size_t mask = (i - 40) / 4;
            put32(mask < masks.size() ? masks[mask] : 0);
        }
        if (headerSize == 40) {
            for (uint32_t mask : masks) {
                put32(mask);
            }
        }
        for (uint32_t entry : palette) {
            put32(entry);
        }
        for (const auto& row : rows) {
            std::vector<uint8_t> padded = row;
            // The resize cuts as well as pads: at 8 bits and width 2 a row is 4 bytes, so a
            // six-byte row loses its last two.
            padded.resize(rowBytes, 0);
            out.insert(out.end(), padded.begin(), padded.end());
        }
        return out;
    }
};

// Decodes on construction and owns the resulting surface, which is null when the decoder refuses
// the file.
class Decoded {
public:
    explicit Decoded(const std::vector<uint8_t>& file) : surface_(gfx::cairo::decodeBmp(file, &status_)) {}
    ~Decoded() {
        if (surface_ != nullptr) {
            cairo_surface_destroy(surface_);
        }
    }
    gfx::Status status() const { return status_; }
    bool ok() const { return surface_ != nullptr; }
    // This and the accessors below need a surface, so a test asks ok() before it uses them.
    bool opaque() const { return cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_RGB24; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    // The stored pixel, alpha forced to 0xFF for opaque surfaces.
    uint32_t at(int x, int y) const {
        // The stride counts bytes, so the row offset is added to the byte pointer before the cast
        // to pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface_) +
                                                            static_cast<std::ptrdiff_t>(y) *
                                                                cairo_image_surface_get_stride(surface_));
        return opaque() ? (row[x] | 0xFF000000u) : row[x];
    }

private:
    // Must stay declared before the surface: the decoder writes the status while the surface is
    // being initialised, and a later initialiser would overwrite its result with Ok.
    gfx::Status status_ = gfx::Status::Ok;
    cairo_surface_t* surface_;
};

TEST(BmpDecoder, TwentyFourBitBottomUpAndTopDown) {
    BmpFile file;
    // Stored bottom row first: blue, green / then the top row: red, white.
    file.rows = {{0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}};
    const Decoded bottomUp(file.bytes());
    ASSERT_TRUE(bottomUp.ok());
    EXPECT_TRUE(bottomUp.opaque());
    EXPECT_EQ(bottomUp.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(bottomUp.at(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(bottomUp.at(0, 1), 0xFF0000FFu);
    EXPECT_EQ(bottomUp.at(1, 1), 0xFF00FF00u);

    // The same bytes with a negative height: the first stored row is now the top one, so blue
    // moves from (0, 1) to (0, 0).
    file.height = -2;
    const Decoded topDown(file.bytes());
    ASSERT_TRUE(topDown.ok());
    EXPECT_EQ(topDown.at(0, 0), 0xFF0000FFu);
    EXPECT_EQ(topDown.at(1, 1), 0xFFFFFFFFu);
}

TEST(BmpDecoder, PalettedAndBitFieldPictures) {
    BmpFile paletted;
    paletted.width = 3;
    paletted.height = 1;
    paletted.bitsPerPixel = 4;
    paletted.palette = {0x000000, 0x123456, 0xABCDEF};
    // The high half of a byte is the left pixel: 0x12 gives 1 and 2, and the high half of 0x00
    // gives the third pixel.
    paletted.rows = {{0x12, 0x00}}; // indices 1, 2, 0
    const Decoded four(paletted.bytes());
    ASSERT_TRUE(four.ok());
    EXPECT_EQ(four.at(0, 0), 0xFF123456u);
    EXPECT_EQ(four.at(1, 0), 0xFFABCDEFu);
    EXPECT_EQ(four.at(2, 0), 0xFF000000u);

    BmpFile withAlpha;
    withAlpha.width = 1;
    withAlpha.height = 1;
    withAlpha.bitsPerPixel = 32;
    withAlpha.compression = 3;
    withAlpha.headerSize = 108;
    withAlpha.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    withAlpha.rows = {{0x00, 0x00, 0xFF, 0x80}}; // straight red at half alpha
    const Decoded alpha(withAlpha.bytes());
    ASSERT_TRUE(alpha.ok());
    EXPECT_FALSE(alpha.opaque());
    // Red 255 times alpha 128 / 255 is 128, so both the alpha and the red byte are 0x80.
    EXPECT_EQ(alpha.at(0, 0), 0x80800000u); // stored premultiplied

    BmpFile plain32 = withAlpha;
    plain32.compression = 0;
    plain32.headerSize = 40;
    plain32.masks.clear();
    const Decoded noAlpha(plain32.bytes());
    ASSERT_TRUE(noAlpha.ok());
    EXPECT_TRUE(noAlpha.opaque()); // a plain 32-bit bitmap has no alpha channel
    EXPECT_EQ(noAlpha.at(0, 0), 0xFFFF0000u);
}

TEST(BmpDecoder, DamagedFilesAreRefused) {
    BmpFile good;
    good.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    const std::vector<uint8_t> bytes = good.bytes();

    // The file is 70 bytes, 54 of headers and two rows of 8. Cutting 3 removes the last row's 2
    // padding bytes and one byte of colour.
    std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 3);
    EXPECT_FALSE(Decoded(truncated).ok());
    EXPECT_EQ(Decoded(truncated).status(), gfx::Status::InvalidParameter);

    std::vector<uint8_t> notBitmap = bytes;
    notBitmap[0] = 'P';
    EXPECT_EQ(Decoded(notBitmap).status(), gfx::Status::UnknownImageFormat);

    BmpFile runLength = good;
    runLength.bitsPerPixel = 8;
    runLength.compression = 1;
    EXPECT_EQ(Decoded(runLength.bytes()).status(), gfx::Status::UnknownImageFormat);

    // A width field far beyond the data (written into the header of a small file).
    std::vector<uint8_t> huge = bytes;
    // Bytes 18 to 21 hold the width, lowest byte first, so this makes it 0x7FFFFFFF, a value whose
    // row size overflows 32-bit arithmetic.
    huge[18] = 0xFF;
    huge[19] = 0xFF;
    huge[20] = 0xFF;
    huge[21] = 0x7F;
    EXPECT_FALSE(Decoded(huge).ok());
    std::vector<uint8_t> wideButShort = bytes;
    // Sets the second byte of the width: 2 + 0x1000 = 4098. One such row would need 12296 bytes,
    // but the file holds 16 for both rows.
    wideButShort[19] = 0x10; // 4098 pixels wide, two rows of six bytes
    EXPECT_EQ(Decoded(wideButShort).status(), gfx::Status::InvalidParameter);

    BmpFile empty = good;
    empty.width = 0;
    EXPECT_FALSE(Decoded(empty.bytes()).ok());

    std::vector<uint8_t> badOffset = bytes;
    // Bytes 10 and 11 are the low half of the data offset, which becomes 65535 in a file of 70
    // bytes.
    badOffset[10] = 0xFF;
    badOffset[11] = 0xFF;
    EXPECT_FALSE(Decoded(badOffset).ok());

    // The signature is right, but the file ends before any header field.
    EXPECT_FALSE(Decoded(std::vector<uint8_t>{'B', 'M'}).ok());
}

} // namespace
