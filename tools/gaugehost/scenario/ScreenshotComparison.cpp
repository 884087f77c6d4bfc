#include "tools/gaugehost/scenario/ScreenshotComparison.h"

#include "tools/gaugehost/system/UserFile.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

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

// Both are premultiplied ARGB, so the values compare directly.
bool alike(uint32_t have, uint32_t want, int tolerance) {
    if (have == want) {
        return true;
    }
    for (int shift : {24, 16, 8, 0}) {
        const int a = static_cast<int>((have >> shift) & 0xFFu);
        const int b = static_cast<int>((want >> shift) & 0xFFu);
        if (std::abs(a - b) > tolerance) {
            return false;
        }
    }
    return true;
}

const uint32_t* rowOf(const Surface& surface, int y) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(surface.pixels());
    return reinterpret_cast<const uint32_t*>(bytes + static_cast<ptrdiff_t>(y) * surface.stride());
}

} // namespace

ScreenshotComparison::Reference ScreenshotComparison::read(const std::string& referencePath) {
    Reference reference;
    reference.path = referencePath;
    std::string reason;
    try {
        // The picture library opens the file by its path: what it would be handed is checked first.
        UserFile::check(referencePath, UserFile::pictureLimit);
        reference.picture = os::readPng(referencePath, reason);
    } catch (const UserFileError& error) {
        reason = error.reason();
    }
    if (!reference.picture) {
        reference.problem = "cannot read the reference " + referencePath + ": " + reason;
    }
    return reference;
}

ScreenshotComparison::Outcome ScreenshotComparison::compare(const Surface& actual, const Reference& reference,
                                                            int tolerance) {
    Outcome outcome;
    if (!reference.picture) {
        outcome.problem = reference.problem;
        return outcome;
    }
    const int width = reference.picture->width;
    const int height = reference.picture->height;
    if (width != actual.width() || height != actual.height()) {
        outcome.problem = "the reference " + reference.path + " is " + std::to_string(width) + " x " +
                          std::to_string(height) + ", the surface " + std::to_string(actual.width()) + " x " +
                          std::to_string(actual.height());
        return outcome;
    }
    outcome.compared = true;
    outcome.width = width;
    outcome.height = height;
    const uint32_t* wanted = reference.picture->pixels.data();
    outcome.identical = true;
    for (int y = 0; y < height; ++y) {
        const uint32_t* have = rowOf(actual, y);
        const uint32_t* want = wanted + static_cast<size_t>(y) * static_cast<size_t>(width);
        if (std::memcmp(have, want, static_cast<size_t>(width) * sizeof(uint32_t)) == 0) {
            continue; // most rows are alike to the bit
        }
        outcome.identical = false;
        for (int x = 0; x < width; ++x) {
            outcome.differing += alike(have[x], want[x], tolerance) ? 0 : 1;
        }
    }
    if (outcome.differing == 0) {
        return outcome;
    }
    outcome.difference.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint32_t* have = rowOf(actual, y);
        const uint32_t* want = wanted + static_cast<size_t>(y) * static_cast<size_t>(width);
        uint32_t* out = outcome.difference.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            out[x] = alike(have[x], want[x], tolerance) ? dimmed(have[x]) : differenceColour;
        }
    }
    return outcome;
}

} // namespace gaugehost
