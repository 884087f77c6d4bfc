/*
 * Turns a reference file and a surface into a verdict in two steps. The reading step yields either
 * a picture or a stated problem, and the comparison passes that problem on, so a caller handles
 * failures in one place, the outcome. The comparison first counts differing pixels row by row,
 * then builds the difference image in a second pass only when that count is above zero.
 */
#include "tools/gaugehost/scenario/ScreenshotComparison.h"

#include "tools/gaugehost/system/UserFile.h"

#include <cstddef>
#include <cstdlib>
#include <utility>

namespace gaugehost {
namespace {

constexpr uint32_t differenceColour = 0xFFFF0000u; // opaque red

// An unchanged pixel in the difference image: the surface at a quarter of its brightness, opaque.
uint32_t dimmed(uint32_t pixel) {
    // Alpha starts at full and is never taken from the pixel; 0xFF804020 becomes 0xFF201008.
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        out |= (((pixel >> shift) & 0xFFu) / 4) << shift;
    }
    return out;
}

// Both are premultiplied ARGB, so the values compare directly.
bool alike(uint32_t have, uint32_t want, int tolerance) {
    if (have == want) {
        return true;
    }
    for (int shift : {24, 16, 8, 0}) {
        const int a = static_cast<int>((have >> shift) & 0xFFu);
        const int b = static_cast<int>((want >> shift) & 0xFFu);
        // One channel over the limit is enough: 0xFF102030 against 0xFF122030 is alike at
        // tolerance 2, not at 1.
        if (std::abs(a - b) > tolerance) {
            return false;
        }
    }
    return true;
}

const uint32_t* rowOf(const Surface& surface, int y) {
    // The stride counts bytes, so the step to row y is made on a byte pointer before going back to
    // pixels.
    const auto* bytes = reinterpret_cast<const unsigned char*>(surface.pixels());
    return reinterpret_cast<const uint32_t*>(bytes + static_cast<ptrdiff_t>(y) * surface.stride());
}

} // namespace

ScreenshotComparison::Reference::Reference(std::string path, os::PngPicture picture)
    : path_(std::move(path)), picture_(std::in_place, std::move(picture)) {}

ScreenshotComparison::Reference::Reference(std::string path, std::string problem)
    : path_(std::move(path)), problem_(std::move(problem)) {}

ScreenshotComparison::Reference ScreenshotComparison::read(const std::string& referencePath) {
    std::optional<os::PngPicture> picture;
    std::string reason;
    try {
        // The picture library opens the file by its path: what it would be handed is checked first.
        UserFile::check(referencePath, UserFile::pictureLimit);
        picture = os::readPng(referencePath, reason);
    } catch (const UserFileError& error) {
        // A refused file ends as a reason like a failed decode, so both reach the caller as a
        // problem text, not as this exception.
        reason = error.reason();
    }
    if (!picture) {
        return {referencePath, "cannot read the reference " + referencePath + ": " + reason};
    }
    return {referencePath, std::move(*picture)};
}

ScreenshotComparison::Outcome ScreenshotComparison::compare(const Surface& actual, const Reference& reference,
                                                            int tolerance) {
    Outcome outcome;
    if (reference.picture() == nullptr) {
        outcome.problem = reference.problem();
        return outcome;
    }
    const ReferencePicture& wanted = *reference.rows();
    const int width = wanted.width();
    const int height = wanted.height();
    // Must come before the loops, which use one width and height to index both pictures.
    if (width != actual.width() || height != actual.height()) {
        outcome.problem = "the reference " + reference.path() + " is " + std::to_string(width) + " x " +
                          std::to_string(height) + ", the surface " + std::to_string(actual.width()) + " x " +
                          std::to_string(actual.height());
        return outcome;
    }
    outcome.compared = true;
    outcome.width = width;
    outcome.height = height;
    // Holds until one row differs in any bit; differences within the tolerance clear it too, while
    // the count stays 0.
    outcome.identical = true;
    const uint32_t* above = nullptr;
    bool aboveEqual = false;
    for (int y = 0; y < height; ++y) {
        const uint32_t* have = rowOf(actual, y);
        // The previous row and its result are handed on; the first row has none, hence null and
        // false.
        aboveEqual = wanted.rowEquals(y, have, above, aboveEqual);
        above = have;
        if (aboveEqual) {
            continue; // most rows are alike to the bit
        }
        outcome.identical = false;
        const uint32_t* want = wanted.row(y);
        for (int x = 0; x < width; ++x) {
            outcome.differing += alike(have[x], want[x], tolerance) ? 0 : 1;
        }
    }
    if (outcome.differing == 0) {
        return outcome;
    }
    outcome.difference.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Covers every row again, since rows that matched must appear dimmed as well.
    for (int y = 0; y < height; ++y) {
        const uint32_t* have = rowOf(actual, y);
        const uint32_t* want = wanted.row(y);
        uint32_t* out = outcome.difference.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            out[x] = alike(have[x], want[x], tolerance) ? dimmed(have[x]) : differenceColour;
        }
    }
    return outcome;
}

} // namespace gaugehost
