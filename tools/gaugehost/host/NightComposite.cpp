/*
 * Builds the night picture channel by channel, as the panel's level times AMBIENT plus the lit
 * layer's level. compose calls pixel for each position and hands the new surface to the caller.
 * addsLight works apart from both and only looks for a channel above FAINTEST.
 */
#include "tools/gaugehost/host/NightComposite.h"

#include <algorithm>
#include <cmath>

namespace gaugehost {

bool NightComposite::addsLight(const Surface& litLayer) noexcept {
    // The stride is in bytes, so this counts whole rows with their padding.
    const size_t count = static_cast<size_t>(litLayer.stride() / 4) * static_cast<size_t>(litLayer.height());
    return std::any_of(litLayer.pixels(), litLayer.pixels() + count, [](uint32_t p) {
        return ((p >> 16) & 0xFFu) > FAINTEST || ((p >> 8) & 0xFFu) > FAINTEST || (p & 0xFFu) > FAINTEST;
    });
}

uint32_t NightComposite::pixel(uint32_t panel, uint32_t lit) noexcept {
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double dimmed = static_cast<double>((panel >> shift) & 0xFFu) * AMBIENT;
        const double added = static_cast<double>((lit >> shift) & 0xFFu);
        // Panel 200 and lit 100 give 50 + 100 = 150; panel 255 and lit 230 give 293.75, rounded to
        // 294 and held at 255, so that no channel spills into the next.
        const long level = std::min(255L, std::lround(dimmed + added));
        out |= static_cast<uint32_t>(level) << shift;
    }
    return out;
}

std::unique_ptr<Surface> NightComposite::compose(const Surface& panel, const Surface& litLayer) {
    if (panel.width() != litLayer.width() || panel.height() != litLayer.height()) {
        return nullptr;
    }
    auto night = std::make_unique<Surface>(panel.width(), panel.height());
    uint32_t* target = night->pixels();
    for (int y = 0; y < panel.height(); ++y) {
        for (int x = 0; x < panel.width(); ++x) {
            const size_t at =
                static_cast<size_t>(y) * static_cast<size_t>(night->stride() / 4) + static_cast<size_t>(x);
            target[at] = pixel(panel.pixel(x, y), litLayer.pixel(x, y));
        }
    }
    return night;
}

} // namespace gaugehost
