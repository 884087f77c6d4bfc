#pragma once
// For tests that judge a 1024-pixel-wide gauge surface by regions: a rectangle and the count of its
// pixels in one colour.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_host {

// Left and top inclusive, right and bottom exclusive.
struct Region {
    int x0, y0, x1, y1;
};

inline int countPixels(const std::vector<uint32_t>& pixels, const Region& r, uint32_t argb,
                       int width = 1024) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            n += pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] == argb
                     ? 1
                     : 0;
        }
    }
    return n;
}

} // namespace testing_host
