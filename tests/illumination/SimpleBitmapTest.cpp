// Reading and writing .bmp files: what is accepted, what is refused, and what save leaves in a file.
#include "illumination/SimpleBitmap.h"
#include "TestFiles.h"
#include "illumination/SimpleBitmapDIB.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

namespace illumination_test {
namespace {

// 1024 * 1024 pixels of 3 bytes. A row takes 3072 bytes, already a multiple of four, so there is
// no padding to count.
constexpr uint32_t TEXTURE_BYTES = 3145728;

// A header field by value: the headers are packed as in the file, so a reference to a field may be
// misaligned.
template <typename Field> Field valueOf(Field field) { return field; }

class SimpleBitmapLoad : public ::testing::Test {
protected:
    // The 16 extra bytes hold 0xEE as a guard against reading too much. The bitmap only borrows
    // this memory, and the byte count set here, not the file's dimensions, decides how much load()
    // must deliver.
    SimpleBitmapLoad() : memory(TEXTURE_BYTES + 16, 0xEE) {
        bitmap.setPixels(memory.data());
        bitmap.setPixelByteCount(TEXTURE_BYTES);
    }
    bool loadFile(const std::vector<uint8_t>& bytes) {
        writeFile(folder / "t.bmp", bytes);
        return bitmap.load(widePath(folder / "t.bmp"));
    }
    static std::vector<uint8_t> countingBytes(size_t count) {
        std::vector<uint8_t> bytes(count);
        for (size_t i = 0; i < count; ++i) {
            // The row number i / 3072 is added because 3072 * 7 is a multiple of 256: without it
            // all rows would be alike, and a load that is off by whole rows would pass.
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 3072);
        }
        return bytes;
    }
    TempFolder folder;
    std::vector<uint8_t> memory;
    illumination::SimpleBitmapDIB bitmap;
};

TEST_F(SimpleBitmapLoad, TextureFileLoadsItsBytesAsStoredAndKeepsItsHeaders) {
    const auto pixels = countingBytes(TEXTURE_BYTES);
    ASSERT_TRUE(loadFile(bmpFile(BmpForm{}, pixels)));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), memory.begin()));
    EXPECT_EQ(memory[TEXTURE_BYTES], 0xEE); // nothing beyond the pixel byte count
    EXPECT_EQ(valueOf(bitmap.fileHeader().type), 0x4D42);
    EXPECT_EQ(valueOf(bitmap.fileHeader().pixelDataOffset), 54u);
    EXPECT_EQ(valueOf(bitmap.infoHeader().width), 1024);
    EXPECT_EQ(valueOf(bitmap.infoHeader().bitCount), 24);
    EXPECT_FALSE(bitmap.ownsPixels());
}

TEST_F(SimpleBitmapLoad, PixelDataIsReadFromItsOffset) {
    BmpForm form;
    // bmpFile fills the gap from byte 54 to 999 with zeros, so a load that ignored the offset
    // would deliver those instead of the counting bytes.
    form.pixelDataOffset = 1000;
    const auto pixels = countingBytes(TEXTURE_BYTES);
    ASSERT_TRUE(loadFile(bmpFile(form, pixels)));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), memory.begin()));
}

// The dimensions are not held against the byte count. 2048 by 512 happens to need the same number
// of bytes, but the 16 by 16 file would need only 768 and still loads, because enough bytes follow
// its headers.
TEST_F(SimpleBitmapLoad, OtherDimensionsAndTopDownLoadWhenEnoughBytesFollow) {
    BmpForm wide;
    wide.width = 2048;
    wide.height = 512;
    EXPECT_TRUE(loadFile(bmpFile(wide, countingBytes(TEXTURE_BYTES))));
    BmpForm topDown;
    topDown.height = -1024;
    EXPECT_TRUE(loadFile(bmpFile(topDown, countingBytes(TEXTURE_BYTES))));
    BmpForm small;
    small.width = 16;
    small.height = 16;
    EXPECT_TRUE(loadFile(bmpFile(small, countingBytes(TEXTURE_BYTES + 100))));
}

TEST_F(SimpleBitmapLoad, RefusesWrongFormsAndShortFiles) {
    struct Case {
        const char* what;
        BmpForm form;
        size_t pixelBytes;
        uint32_t storedOffset = 54; // the offset the header claims, whatever the file holds
    };
    BmpForm notBm;
    notBm.type = 0x4142;
    BmpForm eightBit;
    eightBit.bitCount = 8;
    BmpForm thirtyTwo;
    thirtyTwo.bitCount = 32;
    BmpForm rle;
    rle.compression = 1;
    BmpForm bitfields;
    bitfields.compression = 3;
    // Each case departs from a loadable file in a single respect. With an offset of 55 the file
    // has one byte too few behind it, and 0x80000000 would turn negative in a signed 32-bit
    // offset.
    const Case cases[] = {
        {"not BM", notBm, TEXTURE_BYTES},
        {"8 bits", eightBit, TEXTURE_BYTES},
        {"32 bits", thirtyTwo, TEXTURE_BYTES},
        {"RLE", rle, TEXTURE_BYTES},
        {"bit fields", bitfields, TEXTURE_BYTES},
        {"one byte short", BmpForm{}, TEXTURE_BYTES - 1},
        {"no pixels", BmpForm{}, 0},
        {"offset one byte too far", BmpForm{}, TEXTURE_BYTES, 55},
        {"offset beyond the end", BmpForm{}, TEXTURE_BYTES, 0x10000000},
        {"offset beyond 2 GiB", BmpForm{}, TEXTURE_BYTES, 0x80000000u},
    };
    for (const Case& c : cases) {
        auto bytes = bmpFile(c.form, std::vector<uint8_t>(c.pixelBytes, 1));
        // The offset is overwritten in the finished bytes at position 10. Passed through the form,
        // it would make bmpFile lengthen the header to match, and the file would be valid.
        std::memcpy(bytes.data() + 10, &c.storedOffset, 4);
        EXPECT_FALSE(loadFile(bytes)) << c.what;
    }
}

TEST_F(SimpleBitmapLoad, RefusesTruncatedHeadersAndMissingFiles) {
    auto bytes = bmpFile(BmpForm{}, {});
    // 53 bytes are one short of both headers together, and 13 are one short of the 14-byte file
    // header alone.
    bytes.resize(53);
    EXPECT_FALSE(loadFile(bytes));
    bytes.resize(13);
    EXPECT_FALSE(loadFile(bytes));
    EXPECT_FALSE(loadFile({}));
    EXPECT_FALSE(bitmap.load(widePath(folder / "missing.bmp")));
}

// Only a regular file is a texture: a FIFO (whose open or read would wait for a writer), a folder or a
// device at the name is refused at once, as a missing file is, and a save does not write into them.
TEST_F(SimpleBitmapLoad, RefusesAFifoAFolderAndADeviceAtOnce) {
    ASSERT_EQ(::mkfifo((folder / "fifo.bmp").c_str(), 0666), 0);
    std::filesystem::create_directory(folder / "folder.bmp");
    // The device is reached through a link, so the check has to look at what the link leads to and
    // not at the link itself.
    std::filesystem::create_symlink("/dev/zero", folder / "device.bmp");
    for (const char* name : {"fifo.bmp", "folder.bmp", "device.bmp"}) {
        EXPECT_FALSE(bitmap.load(widePath(folder / name))) << name;
        EXPECT_FALSE(bitmap.save(widePath(folder / name))) << name;
    }
    // The refused save must not have replaced the FIFO with a regular file either.
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo.bmp"));
}

TEST(SimpleBitmapSave, WritesOverAnExistingFileFromItsStartAndLeavesTheRest) {
    TempFolder folder;
    // A file longer than anything the save writes, filled with one value, so that each byte left
    // alone can be recognised afterwards.
    const std::vector<uint8_t> original(200, 0xAB);
    writeFile(folder / "out.bmp", original);

    std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
    illumination::SimpleBitmap bitmap;
    illumination::BitmapFileHeader file{};
    file.type = 0x4D42;
    // Leaves bytes 54 to 59 between the headers and the pixels. With six pixel bytes the save ends
    // at byte 66, and the old content must go on from there.
    file.pixelDataOffset = 60;
    bitmap.setFileHeader(file);
    bitmap.infoHeader().size = 40;
    bitmap.infoHeader().bitCount = 24;
    bitmap.setPixels(pixels.data());
    bitmap.setPixelByteCount(static_cast<uint32_t>(pixels.size()));
    ASSERT_TRUE(bitmap.save(widePath(folder / "out.bmp")));

    const auto written = readFile(folder / "out.bmp");
    ASSERT_EQ(written.size(), 200u); // nothing cut
    EXPECT_EQ(written[0], 'B');
    EXPECT_EQ(written[1], 'M');
    EXPECT_EQ(written[14], 40);
    EXPECT_EQ(written[54], 0xAB); // between the headers and the pixel data offset: untouched
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 60, written.begin() + 66), pixels);
    EXPECT_EQ(written[66], 0xAB);
}

TEST(SimpleBitmapSave, CreatesAMissingFileThatLoadsBack) {
    TempFolder folder;
    std::vector<uint8_t> pixels(TEXTURE_BYTES);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // 251 does not divide the 3072 bytes of a row, so the pattern shifts from row to row and
        // misplaced rows would show.
        pixels[i] = static_cast<uint8_t>(i % 251);
    }
    illumination::SimpleBitmap source;
    illumination::BitmapFileHeader file{};
    file.type = 0x4D42;
    file.pixelDataOffset = 54;
    source.setFileHeader(file);
    source.infoHeader().size = 40;
    source.infoHeader().width = 1024;
    source.infoHeader().height = 1024;
    source.infoHeader().planes = 1;
    source.infoHeader().bitCount = 24;
    source.setPixels(pixels.data());
    source.setPixelByteCount(TEXTURE_BYTES);
    ASSERT_TRUE(source.save(widePath(folder / "new.bmp")));
    EXPECT_EQ(readFile(folder / "new.bmp").size(), 54u + TEXTURE_BYTES);

    std::vector<uint8_t> memory(TEXTURE_BYTES);
    illumination::SimpleBitmap back;
    // The target memory and the byte count have to be set before load(), which reads into them.
    back.setPixels(memory.data());
    back.setPixelByteCount(TEXTURE_BYTES);
    ASSERT_TRUE(back.load(widePath(folder / "new.bmp")));
    EXPECT_EQ(memory, pixels);
}

// A save may create the file but not the folders above it.
TEST(SimpleBitmapSave, FailsWhenTheFolderIsMissing) {
    TempFolder folder;
    uint8_t pixel = 0;
    illumination::SimpleBitmap bitmap;
    bitmap.setPixels(&pixel);
    bitmap.setPixelByteCount(1);
    EXPECT_FALSE(bitmap.save(widePath(folder / "no" / "such.bmp")));
}

TEST(SimpleBitmapCopy, BecomesAnOwningCopy) {
    std::vector<uint8_t> pixels = {9, 8, 7};
    illumination::SimpleBitmapDIB source;
    source.setPixels(pixels.data());
    source.setPixelByteCount(3);
    source.infoHeader().width = 77;
    illumination::SimpleBitmap copy;
    ASSERT_TRUE(copy.copyFrom(source));
    // Changing the source's memory after the copy shows that the copy holds pixels of its own,
    // even though the source only borrowed them.
    pixels[0] = 0;
    EXPECT_TRUE(copy.ownsPixels());
    EXPECT_EQ(copy.pixelByteCount(), 3u);
    EXPECT_EQ(valueOf(copy.infoHeader().width), 77);
    EXPECT_EQ(copy.pixels()[0], 9);
    EXPECT_NE(copy.pixels(), pixels.data());
    // Copying onto itself must not release the pixels before they have been read; the last byte is
    // checked again afterwards.
    ASSERT_TRUE(copy.copyFrom(copy)); // a copy of itself changes nothing
    EXPECT_EQ(copy.pixels()[2], 7);
}

} // namespace
} // namespace illumination_test
