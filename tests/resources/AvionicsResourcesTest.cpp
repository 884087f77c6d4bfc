// The avionics module's resource table as linked into a module: every id of the module is there
// with its kind, holds exactly the committed file, and the bitmaps have the sizes the display needs.
#include "BmpHeader.h"
#include "TestFile.h"

#include "ProgramHandle.h"
#include "platform/Platform.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <string>

using platform::ResourceKind;

namespace {

struct ResourceFile {
    int32_t id;
    ResourceKind kind;
    // Relative to ZARN_AVIONICS_RESOURCE_DIR, which the first test puts in front of it.
    const char* file;
};

// The table has to name every resource of the module: the first test compares the counts, so a
// resource added to the module needs a row here too.
const ResourceFile avionicsResources[] = {
    {4104, ResourceKind::Bitmap, "bitmaps/4104_layout.bmp"},
    {4105, ResourceKind::Binary, "fonts/4105_ZarnLCD.ttf"},
    {4106, ResourceKind::Binary, "fonts/4106_ZarnLCD2.ttf"},
    {4107, ResourceKind::Binary, "fonts/4107_ZarnLCD.ttf"},
    {4108, ResourceKind::Binary, "fonts/4108_KAP140.ttf"},
    {4109, ResourceKind::Binary, "fonts/4109_KAP140_2.ttf"},
    {4110, ResourceKind::Binary, "fonts/4110_Clock.ttf"},
    {4111, ResourceKind::Bitmap, "bitmaps/4111_clock_face.bmp"},
    {4112, ResourceKind::Bitmap, "bitmaps/4112_clock_glow.bmp"},
    {4113, ResourceKind::Bitmap, "bitmaps/4113_clock_lit.bmp"},
};

// Gives an empty span when the id, the kind or the module does not match, which the lookup test
// relies on.
std::span<const uint8_t> resource(int32_t id, ResourceKind kind) {
    return platform::findResource(programHandle(), id, kind);
}

} // namespace

TEST(AvionicsResources, TableHoldsEveryResourceOnceWithTheCommittedBytes) {
    // Equal counts, together with finding each of the distinct ids below, show that the module
    // holds no resource beyond the table.
    ASSERT_EQ(platform::moduleResources().size(), std::size(avionicsResources));
    for (const ResourceFile& expected : avionicsResources) {
        SCOPED_TRACE(expected.file);
        const std::vector<uint8_t> committed =
            readTestFile(std::string(ZARN_AVIONICS_RESOURCE_DIR "/") + expected.file);
        // An empty committed file would match the empty span of a failed lookup, so it must fail
        // here first.
        ASSERT_FALSE(committed.empty());
        const std::span<const uint8_t> embedded = resource(expected.id, expected.kind);
        // Has to stop the test on a mismatch: std::equal below takes its length from the embedded
        // data alone and would read past the end of a shorter committed file.
        ASSERT_EQ(embedded.size(), committed.size());
        EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), committed.begin()));
        // Embedded data is 16-byte aligned, so a reader may take the headers in place.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(embedded.data()) % 16, 0u);
    }
}

TEST(AvionicsResources, LookupNeedsTheRightKindAndAModule) {
    // The id exists, but the kind is part of the key, so asking for it as the other kind finds
    // nothing.
    EXPECT_TRUE(resource(4105, ResourceKind::Bitmap).empty()); // fonts are "BINARY" resources
    EXPECT_TRUE(resource(4104, ResourceKind::Binary).empty());
    EXPECT_TRUE(resource(101, ResourceKind::Bitmap).empty()); // the illumination module's, not ours
    EXPECT_TRUE(platform::findResource(nullptr, 4104, ResourceKind::Bitmap).empty());
}

struct BitmapCase {
    int32_t id;
    int32_t width;
    int32_t height;
};

// Runs the header test once for each BitmapCase in the list below it.
class AvionicsBitmap : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(AvionicsBitmap, IsAnUncompressed24BitBottomUpFileOfItsSize) {
    const BitmapCase c = GetParam();
    const std::span<const uint8_t> file = resource(c.id, ResourceKind::Bitmap);
    const BmpHeader h = BmpHeader::parse(file);
    ASSERT_TRUE(h.signature);
    EXPECT_EQ(h.fileSize, file.size());
    // The pixels follow straight after the 14-byte file header and the 40-byte info header, with
    // no palette between them.
    EXPECT_EQ(h.pixelOffset, 54u);
    EXPECT_EQ(h.infoSize, 40u);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height); // positive: rows stored bottom-up
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bitsPerPixel, 24);
    EXPECT_EQ(h.compression, 0u);
    // BMP rows are padded to a multiple of four bytes. A width of 280 gives 840 bytes and 1024
    // gives 3072, both multiples already; 281 would give 843, padded to 844.
    const uint32_t rowSize = (static_cast<uint32_t>(c.width) * 3 + 3) & ~3u;
    EXPECT_EQ(h.imageSize, rowSize * static_cast<uint32_t>(c.height));
    // Nothing may follow the pixels: for 4111 that is 54 + 840 * 185 = 155454 bytes.
    EXPECT_EQ(file.size(), 54u + h.imageSize);
    // 2835 pixels per metre is 72 dots per inch, rounded: 72 / 0.0254 = 2834.6.
    EXPECT_EQ(h.xPixelsPerMetre, 2835);
    EXPECT_EQ(h.yPixelsPerMetre, 2835);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AvionicsBitmap,
                         ::testing::Values(BitmapCase{4104, 1024, 447}, BitmapCase{4111, 280, 185},
                                           BitmapCase{4112, 280, 184}, BitmapCase{4113, 280, 185}));

TEST(AvionicsResources, LayoutSheetIsMagentaWithOutlinedBoxes) {
    const std::span<const uint8_t> file = resource(4104, ResourceKind::Bitmap);
    const BmpHeader h = BmpHeader::parse(file);
    // The points below reach x = 1015, so the width must hold before a pixel is read.
    ASSERT_EQ(h.width, 1024);
    EXPECT_EQ(BmpHeader::pixelRgb(file, h, 20, 20), 0xFF00FFu);    // inside the COMM1/NAV1 box
    EXPECT_EQ(BmpHeader::pixelRgb(file, h, 1015, 100), 0xFF00FFu); // right of the clock
    EXPECT_EQ(BmpHeader::pixelRgb(file, h, 0, 0), 0x000000u);      // the first box's outline
    EXPECT_EQ(BmpHeader::pixelRgb(file, h, 726, 100), 0x000000u);  // the clock box's left edge
}

TEST(AvionicsResources, ClockGlowIsBrightestInTheMiddleAndFaceHasADarkRim) {
    const std::span<const uint8_t> glow = resource(4112, ResourceKind::Bitmap);
    const std::span<const uint8_t> face = resource(4111, ResourceKind::Bitmap);
    const BmpHeader g = BmpHeader::parse(glow);
    const BmpHeader f = BmpHeader::parse(face);
    // Takes the middle byte of 0xRRGGBB, so 0x12AB34 gives 0xAB.
    const auto green = [](uint32_t rgb) { return (rgb >> 8) & 0xFF; };
    // (140, 92) is the centre of the 280 by 184 glow. The margin of 40 is added to the corner's
    // side, because subtracting unsigned values could wrap round.
    EXPECT_GT(green(BmpHeader::pixelRgb(glow, g, 140, 92)), green(BmpHeader::pixelRgb(glow, g, 10, 10)) + 40);
    // x = 0 at about half height lies on the left rim; the next check takes the same height in the
    // middle of the face.
    EXPECT_LT(green(BmpHeader::pixelRgb(face, f, 0, 90)), 0x40u);
    EXPECT_GT(green(BmpHeader::pixelRgb(face, f, 140, 90)), 0x80u);
}
