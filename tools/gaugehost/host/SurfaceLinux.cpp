// The Linux surface: a pixel buffer described by the contract's GaugeHostDC record.
#include "tools/gaugehost/host/Surface.h"

#include "platform/GaugeHostDC.h"

#include <vector>

namespace gaugehost {

struct Surface::Target {
    std::vector<uint32_t> pixels;
    platform::GaugeHostDC record{};
};

Surface::Surface(int width, int height, bool opaque)
    : target_(std::make_unique<Target>()), width_(width), height_(height), opaque_(opaque) {
    stride_ = width * 4; // 32-bit pixels keep every row aligned
    target_->pixels.assign(static_cast<size_t>(stride_ / 4) * static_cast<size_t>(height), 0u);
    pixels_ = target_->pixels.data();
    target_->record = platform::GaugeHostDC{platform::GAUGE_HOST_DC_MAGIC, width, height, stride_, pixels_};
}

Surface::~Surface() = default;

// The module writes alpha itself here (the GDI stand-in too), so an opaque surface needs nothing.
void Surface::settle() const noexcept { drawn_ = false; }

void* Surface::deviceContext() noexcept { return &target_->record; }

bool Surface::recordIntact() const noexcept {
    const platform::GaugeHostDC& record = target_->record;
    return record.magic == platform::GAUGE_HOST_DC_MAGIC && record.pixels == pixels_ &&
           record.width == width_ && record.height == height_ && record.stride == stride_;
}

} // namespace gaugehost
