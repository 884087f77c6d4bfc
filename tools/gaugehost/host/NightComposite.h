#pragma once
// The cockpit at night as the host shows it: the panel's own picture dimmed to the ambient light,
// with the lit layer (the "lightmap" gauge) added on top as emitted light. A screenshot of the two
// surfaces is only half the story; this is the picture a pilot sees.
#include "tools/gaugehost/host/Surface.h"

#include <cstdint>
#include <memory>

namespace gaugehost {

class NightComposite {
public:
    // The share of the panel's own colours that night-time ambient light leaves visible.
    static constexpr double AMBIENT = 0.25;

    // Channel levels up to this are the rounding at the edges of dark drawing, not light.
    static constexpr uint32_t FAINTEST = 2;

    // True when the lit layer adds light: some pixel has a channel above FAINTEST (premultiplied, so
    // transparent and black pixels add nothing).
    static bool addsLight(const Surface& litLayer) noexcept;
    // One pixel: `panel` (opaque or not) dimmed, plus `lit` (premultiplied ARGB) added, each channel
    // held at full; the result is opaque.
    static uint32_t pixel(uint32_t panel, uint32_t lit) noexcept;
    // The whole picture; null when the two surfaces differ in size.
    static std::unique_ptr<Surface> compose(const Surface& panel, const Surface& litLayer);
};

} // namespace gaugehost
