// The Linux stand-in for GDI: DIB sections in memory device contexts, copied into the host's surfaces as
// GDI would copy them.
#include "FakeHost.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>

namespace illumination_test {
namespace {

namespace gdi = platform::gdi;

gdi::BitmapInfoHeader header(int32_t width, int32_t height, uint16_t bitCount) {
    gdi::BitmapInfoHeader h{};
    h.size = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCount = bitCount;
    return h;
}

// A memory device context with a selected DIB section, released at the end of the test.
struct SourceSurface {
    SourceSurface(int32_t width, int32_t height, uint16_t bitCount = 24) {
        dc = gdi::createMemoryDC();
        bitmap = gdi::createDIBSection(dc, header(width, height, bitCount), &pixels);
        gdi::selectBitmap(dc, bitmap);
        stride = (width * bitCount + 31) / 32 * 4;
    }
    ~SourceSurface() {
        gdi::deleteDC(dc);
        gdi::deleteBitmap(bitmap);
    }
    uint8_t* row(int32_t stored) {
        return static_cast<uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(stored) * stride;
    }

    gdi::DeviceContext dc = nullptr;
    gdi::BitmapHandle bitmap = nullptr;
    void* pixels = nullptr;
    int32_t stride = 0;
};

TEST(GdiStandIn, BottomUpRowsAreFlippedAndPixelsBecomeOpaque) {
    SourceSurface source(3, 2); // stride 12: 9 bytes of pixels and 3 of padding
    ASSERT_NE(source.bitmap, nullptr);
    const uint8_t bottom[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const uint8_t top[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    std::memcpy(source.row(0), bottom, 9);
    std::memcpy(source.row(1), top, 9);

    HostSurface target(4, 3);
    target.fill(0x12345678);
    ASSERT_TRUE(gdi::bitBltCopy(target.deviceContext(), 0, 0, 3, 2, source.dc, 0, 0));
    EXPECT_EQ(target.pixel(0, 0), 0xFF1E140Au); // the last stored row is the top
    EXPECT_EQ(target.pixel(2, 0), 0xFF5A5046u);
    EXPECT_EQ(target.pixel(0, 1), 0xFF030201u);
    EXPECT_EQ(target.pixel(2, 1), 0xFF090807u);
    EXPECT_EQ(target.pixel(3, 0), 0x12345678u); // outside the copy
    EXPECT_EQ(target.pixel(0, 2), 0x12345678u);
}

TEST(GdiStandIn, CopyIsClippedToBothPictures) {
    SourceSurface source(4, 4);
    for (int32_t stored = 0; stored < 4; ++stored) {
        for (int32_t x = 0; x < 4; ++x) {
            uint8_t* p = source.row(stored) + static_cast<std::ptrdiff_t>(x) * 3;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(3 - stored); // the row from the top
            p[2] = 0;
        }
    }
    HostSurface target(3, 3);
    target.fill(0);
    // A 1024 x 1024 copy into a smaller target: only what both pictures hold moves.
    ASSERT_TRUE(gdi::bitBltCopy(target.deviceContext(), 1, 1, 1024, 1024, source.dc, 0, 0));
    EXPECT_EQ(target.pixel(0, 0), 0u);
    EXPECT_EQ(target.pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(target.pixel(2, 2), 0xFF000101u);
    // Source offsets and a negative target position.
    ASSERT_TRUE(gdi::bitBltCopy(target.deviceContext(), -1, 0, 3, 3, source.dc, 1, 1));
    EXPECT_EQ(target.pixel(0, 0), 0xFF000102u); // source (2, 1)
    EXPECT_EQ(target.pixel(1, 2), 0xFF000303u); // source (3, 3)
}

TEST(GdiStandIn, ThirtyTwoBitAndTopDownSectionsCopyToo) {
    SourceSurface source(2, -2, 32); // top-down: stored row 0 is the top
    const uint8_t rows[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
    std::memcpy(source.pixels, rows, 16);
    HostSurface target(2, 2);
    ASSERT_TRUE(gdi::bitBltCopy(target.deviceContext(), 0, 0, 2, 2, source.dc, 0, 0));
    EXPECT_EQ(target.pixel(0, 0), 0xFF030201u);
    EXPECT_EQ(target.pixel(1, 1), 0xFF0C0B0Au);
}

// Every row length from one pixel to past the vector steps, from every source column near the start
// and to a shifted target column, both depths: each target pixel holds its source pixel's bytes, made
// opaque, and nothing beside the copy changes. The source's last stored row ends its memory, so a step
// that read past a row would read past the section.
TEST(GdiStandIn, RowsOfEveryLengthCopyPixelForPixel) {
    for (const uint16_t bitCount : {uint16_t{24}, uint16_t{32}}) {
        const int32_t width = 48;
        SourceSurface source(width, 2, bitCount);
        const int32_t bytesPerPixel = bitCount / 8;
        for (int32_t stored = 0; stored < 2; ++stored) {
            for (int32_t n = 0; n < width * bytesPerPixel; ++n) {
                source.row(stored)[n] = static_cast<uint8_t>(n * 7 + stored * 101 + 3);
            }
        }
        const auto expected = [&](int32_t column, int32_t row) {
            const uint8_t* p = source.row(1 - row) + static_cast<std::ptrdiff_t>(column) * bytesPerPixel;
            return 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[0]};
        };
        HostSurface target(width + 2, 2);
        for (int32_t sourceX = 0; sourceX < 4; ++sourceX) {
            for (int32_t length = 1; length <= width - sourceX; ++length) {
                SCOPED_TRACE(::testing::Message() << bitCount << " bits, " << length << " from " << sourceX);
                target.fill(0x12345678);
                ASSERT_TRUE(gdi::bitBltCopy(target.deviceContext(), 1, 0, length, 2, source.dc, sourceX, 0));
                for (int32_t row = 0; row < 2; ++row) {
                    ASSERT_EQ(target.pixel(0, row), 0x12345678u);
                    for (int32_t n = 0; n < length; ++n) {
                        ASSERT_EQ(target.pixel(1 + n, row), expected(sourceX + n, row)) << "pixel " << n;
                    }
                    ASSERT_EQ(target.pixel(1 + length, row), 0x12345678u);
                }
            }
        }
    }
}

TEST(GdiStandIn, ForeignOrMissingDeviceContextsFailTheCopy) {
    SourceSurface source(2, 2);
    HostSurface target(2, 2);
    target.fill(0x11111111);
    target.record().magic = 0x31434448; // not a host surface
    EXPECT_FALSE(gdi::bitBltCopy(target.deviceContext(), 0, 0, 2, 2, source.dc, 0, 0));
    EXPECT_EQ(target.pixel(0, 0), 0x11111111u);
    target.record().magic = platform::GAUGE_HOST_DC_MAGIC;
    EXPECT_FALSE(gdi::bitBltCopy(nullptr, 0, 0, 2, 2, source.dc, 0, 0));
    EXPECT_FALSE(gdi::bitBltCopy(target.deviceContext(), 0, 0, 2, 2, target.deviceContext(), 0, 0));

    gdi::DeviceContext empty = gdi::createMemoryDC();
    EXPECT_FALSE(gdi::bitBltCopy(target.deviceContext(), 0, 0, 2, 2, empty, 0, 0)); // nothing selected
    EXPECT_TRUE(gdi::deleteDC(empty));
}

TEST(GdiStandIn, SectionsAreRefusedForUnsupportedFormsAndSelectedOnesCannotBeDeleted) {
    gdi::DeviceContext dc = gdi::createMemoryDC();
    void* pixels = reinterpret_cast<void*>(1);
    EXPECT_EQ(gdi::createDIBSection(dc, header(4, 4, 8), &pixels), nullptr);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(gdi::createDIBSection(dc, header(0, 4, 24), &pixels), nullptr);
    EXPECT_EQ(gdi::createDIBSection(dc, header(4, 0, 24), &pixels), nullptr);

    gdi::BitmapHandle bitmap = gdi::createDIBSection(dc, header(4, 4, 24), &pixels);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(gdi::selectBitmap(dc, bitmap), nullptr);
    EXPECT_FALSE(gdi::deleteBitmap(bitmap)); // still selected, as GDI refuses
    EXPECT_TRUE(gdi::deleteDC(dc));
    EXPECT_TRUE(gdi::deleteBitmap(bitmap));
}

} // namespace
} // namespace illumination_test
