#pragma once
// What an element's device context points at on Linux: a surface record owned by the host.
#include <cstdint>

namespace platform {

constexpr uint32_t GAUGE_HOST_DC_MAGIC = 0x31434447; // "GDC1"

struct GaugeHostDC {
    uint32_t magic; // GAUGE_HOST_DC_MAGIC
    int32_t width;
    int32_t height;
    int32_t stride;   // bytes per row, rows top-down, stride >= 4 * width
    uint32_t* pixels; // premultiplied ARGB, one native uint32 per pixel (cairo's ARGB32)
};

// The record behind a device context, or null when it is not a well-formed host surface. A device
// context with a wrong magic is a failing device context and is never read further.
inline const GaugeHostDC* asGaugeHostDC(const void* deviceContext) noexcept {
    const auto* dc = static_cast<const GaugeHostDC*>(deviceContext);
    if (dc == nullptr || dc->magic != GAUGE_HOST_DC_MAGIC || dc->width <= 0 || dc->height <= 0 ||
        dc->pixels == nullptr || dc->stride / 4 < dc->width) {
        return nullptr;
    }
    return dc;
}

} // namespace platform
