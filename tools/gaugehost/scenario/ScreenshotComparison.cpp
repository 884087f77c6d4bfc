#include "tools/gaugehost/scenario/ScreenshotComparison.h"

#include "tools/gaugehost/system/PngFile.h"

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace gaugehost {
namespace {

constexpr uint32_t differenceColour = 0xFFFF0000u; // opaque red

// An unchanged pixel in the difference image: the surface at a quarter of its brightness, opaque.
uint32_t dimmed(uint32_t pixel) {
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        out |= (((pixel >> shift) & 0xFFu) / 4) << shift;
    }
    return out;
}

} // namespace

ScreenshotComparison::Outcome ScreenshotComparison::compare(const Surface& actual,
                                                            const std::string& referencePath, int tolerance,
                                                            const std::string& differencePath) {
    Outcome outcome;
    std::string reason;
    const std::optional<os::PngPicture> reference = os::readPng(referencePath, reason);
    if (!reference) {
        outcome.problem = std::string("cannot read the reference ") + referencePath + ": " + reason;
        return outcome;
    }
    const int width = reference->width;
    const int height = reference->height;
    if (width != actual.width() || height != actual.height()) {
        outcome.problem = "the reference " + referencePath + " is " + std::to_string(width) + " x " +
                          std::to_string(height) + ", the surface " + std::to_string(actual.width()) + " x " +
                          std::to_string(actual.height());
        return outcome;
    }
    // Both are premultiplied ARGB, so the values compare directly.
    std::vector<uint32_t> difference(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t have = actual.pixel(x, y);
            const uint32_t want =
                reference
                    ->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            bool same = true;
            for (int shift : {24, 16, 8, 0}) {
                const int a = static_cast<int>((have >> shift) & 0xFFu);
                const int b = static_cast<int>((want >> shift) & 0xFFu);
                same = same && std::abs(a - b) <= tolerance;
            }
            outcome.differing += same ? 0 : 1;
            difference[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                same ? dimmed(have) : differenceColour;
        }
    }
    outcome.compared = true;
    if (outcome.differing > 0 && !differencePath.empty() &&
        !os::writePng(differencePath, difference.data(), width, height, width * 4, reason)) {
        outcome.problem = "cannot write " + differencePath + ": " + reason;
    }
    return outcome;
}

} // namespace gaugehost
