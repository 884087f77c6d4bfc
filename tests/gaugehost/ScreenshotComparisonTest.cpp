#include "tools/gaugehost/scenario/ScreenshotComparison.h"
#include "tools/gaugehost/scenario/ReferencePicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace gaugehost {
namespace {

constexpr int width = 400;
constexpr int height = 8;
constexpr uint32_t red = 0xFFFF0000u;

// A face in miniature: flat rows, long runs with noise between them and at the ends, noise alone,
// and rows like the one above them (1, 5, 7) after a flat row, a row of runs and a row of noise.
os::PngPicture face() {
    os::PngPicture picture{width, height, std::vector<uint32_t>(static_cast<size_t>(width * height))};
    std::mt19937 noise(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool flat = y == 0 || y == 1 || (y == 2 && (x < 64 || (x >= 100 && x < 300) || x >= 336)) ||
                              ((y == 4 || y == 5) && x % 65 != 64) || (y == 6 && x >= 1 && x < 64);
            const uint32_t colour = 0xFF203040u + static_cast<uint32_t>(y == 1 ? 0 : y);
            picture.pixels[static_cast<size_t>(y * width + x)] =
                flat ? colour : 0xFF000000u | (noise() & 0xFFFFFFu);
        }
    }
    for (int x = 0; x < width; ++x) {
        picture.pixels[static_cast<size_t>(5 * width + x)] =
            picture.pixels[static_cast<size_t>(4 * width + x)];
        picture.pixels[static_cast<size_t>(7 * width + x)] =
            picture.pixels[static_cast<size_t>(6 * width + x)];
    }
    return picture;
}

void put(Surface& surface, int x, int y, uint32_t pixel) {
    surface.pixels()[static_cast<size_t>(y) * static_cast<size_t>(surface.stride() / 4) +
                     static_cast<size_t>(x)] = pixel;
}

void paint(Surface& surface, const os::PngPicture& picture) {
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            put(surface, x, y, picture.pixels[static_cast<size_t>(y * picture.width + x)]);
        }
    }
}

// A row is equal only to itself: a change anywhere in it (a run's first or last pixel, a stretch's)
// is seen, whether the row above was alike or not.
TEST(ReferencePicture, SeesAChangeAnywhereInARow) {
    const ReferencePicture reference(face());
    ASSERT_EQ(reference.width(), width);
    ASSERT_EQ(reference.height(), height);
    for (int y = 0; y < height; ++y) {
        const uint32_t* above = y > 0 ? reference.row(y - 1) : nullptr;
        std::vector<uint32_t> row(reference.row(y), reference.row(y) + width);
        for (const bool aboveEqual : {true, false}) {
            const bool aboveKnown = aboveEqual && y > 0;
            EXPECT_TRUE(reference.rowEquals(y, row.data(), above, aboveKnown)) << "row " << y;
            for (int x = 0; x < width; ++x) {
                for (const uint32_t flip : {0x00000001u, 0x80000000u}) {
                    row[static_cast<size_t>(x)] ^= flip;
                    EXPECT_FALSE(reference.rowEquals(y, row.data(), above, aboveKnown))
                        << "pixel " << x << " of row " << y;
                    row[static_cast<size_t>(x)] ^= flip;
                }
            }
        }
    }
}

// A row like the one above is taken from the surface's row above only when that row was found alike:
// a surface wrong in both rows the same way is wrong in both.
TEST(ReferencePicture, ARowLikeTheOneAboveIsJudgedOnItsOwnWhenTheRowAboveDiffers) {
    const ReferencePicture reference(face());
    for (const int y : {1, 5, 7}) {
        std::vector<uint32_t> wrong(reference.row(y), reference.row(y) + width);
        wrong[static_cast<size_t>(width / 2)] ^= 0x10u;
        EXPECT_FALSE(reference.rowEquals(y, wrong.data(), wrong.data(), false)) << "row " << y;
        EXPECT_TRUE(reference.rowEquals(y, reference.row(y), wrong.data(), false)) << "row " << y;
    }
}

// The point of it: of a flat picture a comparison reads one row, however tall.
TEST(ReferencePicture, OfRowsLikeTheOneAboveTheComparisonReadsNothing) {
    const ReferencePicture flat(os::PngPicture{1024, 447, std::vector<uint32_t>(1024u * 447u, 0xFF101820u)});
    EXPECT_EQ(flat.bytesCompared(), 1024u * sizeof(uint32_t));
    const ReferencePicture miniature(face());
    EXPECT_EQ(miniature.bytesCompared(), 5u * width * sizeof(uint32_t));
}

// The counts and the difference image are those of the surface against the reference pixel by
// pixel, wherever in the pieces of a row the change falls.
TEST(ScreenshotComparison, CountsAndShowsThePixelsBeyondTheTolerance) {
    const os::PngPicture picture = face();
    const ScreenshotComparison::Reference reference("ref/face.png", picture);
    struct Change {
        int x, y;
        uint32_t xorWith; // applied to the reference's pixel
    };
    const struct {
        const char* what;
        std::vector<Change> changes;
        int tolerance;
        int64_t differing;
        bool identical;
    } cases[] = {
        {"the same pixels", {}, 0, 0, true},
        {"a flat row's middle, blue beyond the tolerance", {{200, 0, 0x10u}}, 8, 1, false},
        {"within the tolerance in every channel", {{3, 3, 0x01010101u}, {399, 7, 0x02000000u}}, 2, 0, false},
        {"alpha alone beyond it", {{30, 3, 0x40000000u}}, 8, 1, false},
        {"a run's first and last pixel", {{100, 2, 0x0800u}, {299, 2, 0x080000u}}, 7, 2, false},
        {"runs at a row's start and end", {{0, 2, 0x20u}, {399, 2, 0x20u}}, 0, 2, false},
        {"next to a run, in the noise", {{64, 2, 0x100u}, {99, 2, 0x100u}}, 0, 2, false},
        {"a row like the one above, and the one above", {{5, 1, 0x30u}, {5, 0, 0x30u}}, 0, 2, false},
        {"a row like the one above, alone", {{64, 5, 0x30u}}, 0, 1, false},
        {"one step over the tolerance, one on it", {{2, 6, 0x09u}, {1, 6, 0x08u}}, 8, 1, false},
    };
    for (const auto& c : cases) {
        Surface surface(width, height);
        paint(surface, picture);
        for (const Change& change : c.changes) {
            put(surface, change.x, change.y,
                picture.pixels[static_cast<size_t>(change.y * width + change.x)] ^ change.xorWith);
        }
        const ScreenshotComparison::Outcome outcome =
            ScreenshotComparison::compare(surface, reference, c.tolerance);
        ASSERT_TRUE(outcome.compared) << c.what;
        EXPECT_EQ(outcome.differing, c.differing) << c.what;
        EXPECT_EQ(outcome.identical, c.identical) << c.what;
        if (c.differing == 0) {
            EXPECT_TRUE(outcome.difference.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(outcome.difference.size(), static_cast<size_t>(width * height)) << c.what;
        int64_t marked = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t shown = outcome.difference[static_cast<size_t>(y * width + x)];
                const uint32_t have = surface.pixel(x, y);
                const uint32_t dimmed =
                    0xFF000000u | ((have >> 2) & 0x3F0000u) | ((have >> 2) & 0x3F00u) | ((have >> 2) & 0x3Fu);
                EXPECT_TRUE(shown == red || shown == dimmed) << c.what << " at " << x << ", " << y;
                marked += shown == red && have != red ? 1 : 0;
            }
        }
        EXPECT_EQ(marked, c.differing) << c.what;
    }
}

TEST(ScreenshotComparison, AReferenceThatIsMissingOrOfAnotherSizeIsNotCompared) {
    Surface surface(width, height);
    const ScreenshotComparison::Outcome missing = ScreenshotComparison::compare(
        surface, ScreenshotComparison::Reference("ref/none.png", std::string("cannot read it")), 0);
    EXPECT_FALSE(missing.compared);
    EXPECT_EQ(missing.problem, "cannot read it");
    const ScreenshotComparison::Outcome other = ScreenshotComparison::compare(
        Surface(width, height + 1), ScreenshotComparison::Reference("r.png", face()), 0);
    EXPECT_FALSE(other.compared);
    EXPECT_EQ(other.problem, "the reference r.png is 400 x 8, the surface 400 x 9");
}

} // namespace
} // namespace gaugehost
