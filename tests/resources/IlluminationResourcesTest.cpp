// The illumination module's resource table: bitmap 101, the gauges' element image.
#include "BmpHeader.h"
#include "TestFile.h"

#include "ProgramHandle.h"
#include "platform/Platform.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::ResourceKind;

TEST(IlluminationResources, Bitmap101IsTheCommittedTwoByTwoBlackBitmap) {
    ASSERT_EQ(platform::moduleResources().size(), 1u);
    const std::span<const uint8_t> file = platform::findResource(programHandle(), 101, ResourceKind::Bitmap);
    const std::vector<uint8_t> committed = readTestFile(ZARN_ILLUMINATION_RESOURCE_DIR "/101_element.bmp");
    // Must end the test on a mismatch: std::equal takes its length from `file` alone and would
    // read past a shorter `committed`.
    ASSERT_EQ(file.size(), committed.size());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), committed.begin()));

    const BmpHeader h = BmpHeader::parse(file);
    // A file too short to parse gives a header of zeros, against which the field checks below
    // would say nothing.
    ASSERT_TRUE(h.signature);
    EXPECT_EQ(h.width, 2);
    EXPECT_EQ(h.height, 2);
    EXPECT_EQ(h.bitsPerPixel, 24);
    EXPECT_EQ(h.compression, 0u);
    EXPECT_EQ(h.xPixelsPerMetre, 2835);
    EXPECT_EQ(h.yPixelsPerMetre, 2835);
    EXPECT_EQ(h.imageSize, 16u); // two rows of 6 bytes, each padded to 8
    // 54 bytes of headers plus the 16 bytes of pixel rows.
    EXPECT_EQ(file.size(), 70u);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(BmpHeader::pixelRgb(file, h, x, y), 0u);
        }
    }
}

TEST(IlluminationResources, OnlyBitmap101IsThere) {
    // The id alone must not match: the same number under another kind, another number under the
    // same kind, and a null handle each find nothing.
    EXPECT_TRUE(platform::findResource(programHandle(), 101, ResourceKind::Binary).empty());
    EXPECT_TRUE(platform::findResource(programHandle(), 4104, ResourceKind::Bitmap).empty());
    EXPECT_TRUE(platform::findResource(nullptr, 101, ResourceKind::Bitmap).empty());
}
