#pragma once
// For tests that load the built module: a host-owned gauge surface and the marker colour it is painted
// with before each draw.
#include "platform/GaugeHostDC.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_host {

inline constexpr uint32_t MARKER = 0x00ABCDEFu; // never drawn by the module: shows an untouched pixel

// A host-owned 1024 x 447 surface that is painted with the marker before each draw, so the pixels
// afterwards tell whether that draw repainted it.
struct MarkedSurface {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(std::size_t{1024} * 447, MARKER);
    platform::GaugeHostDC dc{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels.data()};
    void mark() { std::fill(pixels.begin(), pixels.end(), MARKER); }
    bool untouched() const {
        return std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == MARKER; });
    }
    bool fullyRepainted() const {
        return std::none_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == MARKER; });
    }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)]; }
};

} // namespace testing_host
