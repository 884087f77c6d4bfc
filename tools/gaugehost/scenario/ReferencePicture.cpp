/*
 * Marks, once at construction, the rows that repeat the one above, and uses the marks to choose
 * what a surface's row is compared with.
 */
#include "tools/gaugehost/scenario/ReferencePicture.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace gaugehost {
namespace {

bool equal(const uint32_t* a, const uint32_t* b, int pixels) noexcept {
    return std::memcmp(a, b, static_cast<size_t>(pixels) * sizeof(uint32_t)) == 0;
}

} // namespace

ReferencePicture::ReferencePicture(os::PngPicture picture) : picture_(std::move(picture)) {
    // Row 0 has no row above and stays 0.
    likeAbove_.assign(static_cast<size_t>(height()), 0);
    for (int y = 1; y < height(); ++y) {
        likeAbove_[static_cast<size_t>(y)] = equal(row(y), row(y - 1), width()) ? 1 : 0;
    }
}

bool ReferencePicture::rowEquals(int y, const uint32_t* have, const uint32_t* above,
                                 bool aboveEqual) const noexcept {
    // Both conditions are needed: if the surface's row above differed, matching it would prove
    // nothing about the reference.
    if (aboveEqual && likeAbove_[static_cast<size_t>(y)] != 0) {
        // The reference's row is its row above, which the surface's row above is.
        return equal(have, above, width());
    }
    return equal(have, row(y), width());
}

// With 100 rows of 200 pixels, 60 of them repeats, this is 40 * 200 * 4 = 32000.
size_t ReferencePicture::bytesCompared() const noexcept {
    const auto repeated = static_cast<size_t>(std::count(likeAbove_.begin(), likeAbove_.end(), 1));
    return (likeAbove_.size() - repeated) * static_cast<size_t>(width()) * sizeof(uint32_t);
}

} // namespace gaugehost
