// Loading a texture into its surface, dimming it and writing the surface; the load errors 101 to 105.
#include "illumination/DimmableBitmap.h"
#include "FakeHost.h"
#include "TestFiles.h"
#include "platform/Platform.h"
#include "platform/gdi/GdiTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>

// The lane arrays are the only 16-byte aligned array allocations; this test program replaces them so that
// a test can make the next ones fail and can see that every one is released.
namespace {
// Counts down on each aligned array allocation and disarms itself. Set to 0, the next one fails;
// set to 1, the first succeeds and moves it to 0, the second fails and leaves it at -1, so later
// ones succeed again.
int gFailAlignedAfter = -1; // fail when it reaches 0; -1 never
// Aligned arrays handed out and not yet freed. Tests compare it with the value taken in SetUp, so
// blocks that were alive earlier don't disturb them.
int gLiveAligned = 0;

void* alignedAllocate(std::size_t size, std::align_val_t alignment) noexcept {
    if (gFailAlignedAfter >= 0 && gFailAlignedAfter-- == 0) {
        return nullptr;
    }
    const auto align = static_cast<std::size_t>(alignment);
    // std::aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
    // up: 20 bytes at alignment 16 become 35 / 16 * 16 = 32.
    void* memory = std::aligned_alloc(align, (size + align - 1) / align * align);
    gLiveAligned += memory != nullptr ? 1 : 0;
    return memory;
}
void alignedFree(void* memory) noexcept {
    // Deleting a null pointer is legal and must not lower the count, just as a failed allocation
    // did not raise it.
    if (memory != nullptr) {
        --gLiveAligned;
        std::free(memory);
    }
}
} // namespace

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return alignedAllocate(size, alignment);
}
// The throwing form may not return null, so the simulated failure becomes std::bad_alloc here,
// while the nothrow form above passes the null on to its caller.
void* operator new[](std::size_t size, std::align_val_t alignment) {
    void* memory = alignedAllocate(size, alignment);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}
// The compiler chooses between the plain, the sized and the nothrow form of delete. All three end
// in alignedFree, because the memory came from std::aligned_alloc and the live count has to drop
// whichever form is used.
void operator delete[](void* memory, std::align_val_t) noexcept { alignedFree(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { alignedFree(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    alignedFree(memory);
}

namespace illumination_test {
namespace {

namespace gdi_testing = platform::gdi::testing;
using illumination::DimmableBitmap;

// Equal to 1024 * 1024 * 3. Whole surfaces are compared with vectors of this length, so
// byteCount() has to match it as well as the contents.
constexpr size_t TEXTURE_BYTES = 3145728;

// Pixel bytes 0..255 over and over, so that every byte value is dimmed somewhere.
std::vector<uint8_t> everyByteValue() {
    std::vector<uint8_t> bytes(TEXTURE_BYTES);
    for (size_t n = 0; n < bytes.size(); ++n) {
        // The cast wraps at 256. The length is a multiple of 256, so the texture holds 12288
        // complete runs and ends on 255.
        bytes[n] = static_cast<uint8_t>(n);
    }
    return bytes;
}

class DimmableBitmapTest : public ::testing::Test {
protected:
    // Baselines of the live resources before the test makes its own; the later checks are written
    // relative to them.
    void SetUp() override {
        liveDCs = gdi_testing::liveMemoryDCs();
        liveDIBs = gdi_testing::liveDIBSections();
        liveLanes = gLiveAligned;
    }
    // A failed ASSERT leaves the test body early, perhaps with a failure still armed. Disarming
    // here keeps it from hitting the next test.
    void TearDown() override { gFailAlignedAfter = -1; }

    std::u16string texture(const std::string& name, const std::vector<uint8_t>& pixels) {
        writeFile(folder / name, bmpFile(BmpForm{}, pixels));
        return widePath(folder / name);
    }
    std::u16string uniformTexture(const std::string& name, uint8_t value) {
        return texture(name, std::vector<uint8_t>(TEXTURE_BYTES, value));
    }
    // Returns a copy, so a later present cannot change what was taken.
    static std::vector<uint8_t> surface(const DimmableBitmap& bitmap) {
        return std::vector<uint8_t>(bitmap.surfacePixels(), bitmap.surfacePixels() + bitmap.byteCount());
    }
    void expectOneBox(const std::u16string& path, const char* code) {
        // ASSERT leaves this helper when the count is wrong, so the indexing below never touches
        // an empty list. The calling test still goes on.
        ASSERT_EQ(messageBoxes().size(), 1u);
        EXPECT_EQ(messageBoxes()[0].text,
                  u"Loading bitmap " + path + u" failed. Code " + platform::fromUtf8(code));
        EXPECT_EQ(messageBoxes()[0].caption, u"ERROR");
        EXPECT_EQ(messageBoxes()[0].type, 0x10u);
    }

    FakeHost host; // clears the message boxes
    TempFolder folder;
    int liveDCs = 0;
    int liveDIBs = 0;
    int liveLanes = 0;
};

TEST_F(DimmableBitmapTest, FullLevelReproducesTheFileAndHalfLevelHalvesExactly) {
    DimmableBitmap bitmap;
    const auto pixels = everyByteValue();
    ASSERT_TRUE(bitmap.load(texture("t.bmp", pixels)));
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_EQ(surface(bitmap), pixels); // until the first present the surface holds the file

    bitmap.setLevel(128);
    bitmap.present();
    EXPECT_EQ(surface(bitmap), pixels);

    bitmap.setLevel(64);
    bitmap.present();
    auto halved = pixels;
    for (uint8_t& byte : halved) {
        // Halves are dropped, except that full white goes to 128 instead of 127: 1 gives 0, 253
        // gives 126, 255 gives 128.
        byte = byte == 255 ? 128 : static_cast<uint8_t>(byte / 2);
    }
    EXPECT_EQ(surface(bitmap), halved);

    bitmap.setLevel(0);
    bitmap.present();
    EXPECT_EQ(surface(bitmap), std::vector<uint8_t>(TEXTURE_BYTES, 0));
}

TEST_F(DimmableBitmapTest, PresentSumAddsBothDimmedTexturesAndClamps) {
    DimmableBitmap first, second;
    ASSERT_TRUE(first.load(uniformTexture("a.bmp", 200)));
    ASSERT_TRUE(second.load(uniformTexture("b.bmp", 100)));
    // Level 128 is full, so 200 * 100 / 128 = 156.25 counts as 156, and 100 * 100 / 128 = 78.125
    // as 78.
    first.setLevel(100);
    second.setLevel(100);
    first.presentSum(second);
    EXPECT_EQ(surface(first), std::vector<uint8_t>(TEXTURE_BYTES, 234));  // 156 + 78
    EXPECT_EQ(surface(second), std::vector<uint8_t>(TEXTURE_BYTES, 100)); // the other surface is untouched

    DimmableBitmap white1, white2;
    ASSERT_TRUE(white1.load(uniformTexture("w1.bmp", 255)));
    ASSERT_TRUE(white2.load(uniformTexture("w2.bmp", 255)));
    // Each white texture gives 128 at level 64. The sum of 256 would wrap to 0 in a byte, which is
    // what the clamp to 255 prevents.
    white1.setLevel(64);
    white2.setLevel(64);
    white1.presentSum(white2);
    EXPECT_EQ(surface(white1), std::vector<uint8_t>(TEXTURE_BYTES, 255)); // 128 + 128 clamped
}

// The gauges' one-pass operations build the surface that the separate passes build, at the levels the
// gauges use (128 and 0 included), and leave the other texture's surface alone.
TEST_F(DimmableBitmapTest, OnePassPresentsMatchScalingThenPresenting) {
    auto reversed = everyByteValue();
    // With a length that is a multiple of 256, this texture holds 255 - v wherever the other holds
    // v, so each sum adds two different bytes.
    std::reverse(reversed.begin(), reversed.end());
    DimmableBitmap first, second, reference, referenceOther;
    ASSERT_TRUE(first.load(texture("a.bmp", everyByteValue())));
    ASSERT_TRUE(second.load(texture("b.bmp", reversed)));
    ASSERT_TRUE(reference.load(texture("a.bmp", everyByteValue())));
    ASSERT_TRUE(referenceOther.load(texture("b.bmp", reversed)));
    const struct {
        int32_t level, otherLevel;
    } cases[] = {{128, 128}, {64, 64}, {0, 128}, {128, 0}, {100, 36}, {4, 127}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.level << " and " << c.otherLevel);
        reference.setLevel(c.level);
        reference.present();
        first.presentAtLevel(c.level);
        // ASSERT rather than EXPECT, so a mismatch ends the test at the first bad level pair,
        // which the trace above names.
        ASSERT_EQ(surface(first), surface(reference));

        referenceOther.setLevel(c.otherLevel);
        // Uses the level that reference was given at the top of this pass; only the other
        // texture's level is set anew.
        reference.presentSum(referenceOther);
        first.presentSumAtLevels(c.level, second, c.otherLevel);
        ASSERT_EQ(surface(first), surface(reference));
        // Still the pixels as loaded: second takes part in the sums but is itself never presented.
        ASSERT_EQ(surface(second), reversed);
    }
    // The worked values: 200 and 100 both at level 100 give 156 + 78.
    DimmableBitmap a, b;
    ASSERT_TRUE(a.load(uniformTexture("u200.bmp", 200)));
    ASSERT_TRUE(b.load(uniformTexture("u100.bmp", 100)));
    a.presentSumAtLevels(100, b, 100);
    EXPECT_EQ(surface(a), std::vector<uint8_t>(TEXTURE_BYTES, 234));
    // Must start from the loaded 200, not from the 234 now on the surface: 200 * 64 / 128 = 100,
    // whereas 234 would give 117.
    a.presentAtLevel(64);
    EXPECT_EQ(surface(a), std::vector<uint8_t>(TEXTURE_BYTES, 100));
}

TEST_F(DimmableBitmapTest, UnreadableFilesShowCode105) {
    const std::u16string missing = widePath(folder / "missing.bmp");
    {
        DimmableBitmap bitmap;
        EXPECT_FALSE(bitmap.load(missing));
        expectOneBox(missing, "105");
    }
    // The list of boxes is global and is otherwise cleared only when a FakeHost is made, so the
    // box of the first failure has to go before the next is counted.
    messageBoxes().clear();
    // Only the bit count departs from the form the other tests load; the number of pixel bytes is
    // the same.
    BmpForm eightBit;
    eightBit.bitCount = 8;
    writeFile(folder / "8bit.bmp", bmpFile(eightBit, std::vector<uint8_t>(TEXTURE_BYTES, 1)));
    DimmableBitmap bitmap;
    EXPECT_FALSE(bitmap.load(widePath(folder / "8bit.bmp")));
    expectOneBox(widePath(folder / "8bit.bmp"), "105");
}

TEST_F(DimmableBitmapTest, EachMissingResourceHasItsCode) {
    // A file that loads normally, so each failure below can come only from the resource that was
    // made to fail.
    const std::u16string path = uniformTexture("t.bmp", 10);
    struct Case {
        const char* code;
        void (*arrange)();
    };
    // The two lane arrays are told apart by the countdown: 0 fails the first allocation and gives
    // 102, 1 lets the first pass, fails the second and gives 103.
    const Case cases[] = {
        {"101", [] { gdi_testing::failNextMemoryDC(); }},
        {"102", [] { gFailAlignedAfter = 0; }},
        {"103", [] { gFailAlignedAfter = 1; }},
        {"104", [] { gdi_testing::failNextDIBSection(); }},
    };
    for (const Case& c : cases) {
        messageBoxes().clear();
        {
            DimmableBitmap bitmap;
            c.arrange();
            EXPECT_FALSE(bitmap.load(path)) << c.code;
            expectOneBox(path, c.code);
            // Disarmed before the second load even if the first one did not use up the countdown.
            gFailAlignedAfter = -1;
            // The object stays usable: a later load succeeds with what the system now gives.
            messageBoxes().clear();
            EXPECT_TRUE(bitmap.load(path)) << c.code;
            EXPECT_TRUE(messageBoxes().empty());
        }
        // Whatever the failed load had made is released with the object.
        EXPECT_EQ(gdi_testing::liveMemoryDCs(), liveDCs) << c.code;
        EXPECT_EQ(gdi_testing::liveDIBSections(), liveDIBs) << c.code;
        EXPECT_EQ(gLiveAligned, liveLanes) << c.code;
    }
}

TEST_F(DimmableBitmapTest, LoadingAgainKeepsOnlyTheSecondLoadsResources) {
    const std::u16string bad = widePath(folder / "missing.bmp");
    const std::u16string good = uniformTexture("good.bmp", 77);
    {
        DimmableBitmap bitmap;
        EXPECT_FALSE(bitmap.load(bad));
        ASSERT_TRUE(bitmap.load(good));
        EXPECT_EQ(gdi_testing::liveMemoryDCs(), liveDCs + 1);
        EXPECT_EQ(gdi_testing::liveDIBSections(), liveDIBs + 1);
        // A loaded bitmap owns two lane arrays, the ones behind codes 102 and 103.
        EXPECT_EQ(gLiveAligned, liveLanes + 2);
        bitmap.setLevel(128);
        bitmap.present();
        EXPECT_EQ(surface(bitmap), std::vector<uint8_t>(TEXTURE_BYTES, 77));
        // This time the object already holds a complete set. Unchanged counts afterwards mean that
        // the earlier device context and arrays were released, not merely replaced.
        ASSERT_TRUE(bitmap.load(good));
        EXPECT_EQ(gdi_testing::liveMemoryDCs(), liveDCs + 1);
        EXPECT_EQ(gLiveAligned, liveLanes + 2);
    }
    EXPECT_EQ(gdi_testing::liveMemoryDCs(), liveDCs);
    EXPECT_EQ(gdi_testing::liveDIBSections(), liveDIBs);
    EXPECT_EQ(gLiveAligned, liveLanes);
}

} // namespace
} // namespace illumination_test
