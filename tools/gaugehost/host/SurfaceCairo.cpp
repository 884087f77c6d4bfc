// The Linux surface: a pixel buffer described by the contract's GaugeHostDC record; PNG through cairo.
#include "tools/gaugehost/host/Surface.h"

#include "platform/GaugeHostDC.h"

#include <cairo.h>
#include <vector>

namespace gaugehost {

// pixels_ and record.pixels both point into this vector, so it must keep its size once the
// constructor has filled it.
struct Surface::Target {
    std::vector<uint32_t> pixels;
    platform::GaugeHostDC record{};
};

Surface::Surface(int width, int height)
    : target_(std::make_unique<Target>()), width_(width), height_(height) {
    // In bytes: a row of 100 pixels takes 400.
    stride_ = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    target_->pixels.assign(static_cast<size_t>(stride_ / 4) * static_cast<size_t>(height), 0u);
    pixels_ = target_->pixels.data();
    target_->record = platform::GaugeHostDC{platform::GAUGE_HOST_DC_MAGIC, width, height, stride_, pixels_};
}

Surface::~Surface() = default;

void* Surface::deviceContext() noexcept { return &target_->record; }

// The record is open to writing through the device context, so its fields are compared with the
// surface's own copies.
bool Surface::recordIntact() const noexcept {
    const platform::GaugeHostDC& record = target_->record;
    return record.magic == platform::GAUGE_HOST_DC_MAGIC && record.pixels == pixels_ &&
           record.width == width_ && record.height == height_ && record.stride == stride_;
}

bool Surface::writePng(const std::string& path, std::string& error) const {
    // cairo only reads the pixels here; the const_cast is for its C signature.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels_));
    // The image borrows the buffer instead of copying it, so the pixels must stay in place until
    // it is destroyed below.
    cairo_surface_t* image =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width_, height_, stride_);
    // Cairo reports failure through an error surface, not null, so the status decides whether to
    // write, and the image is destroyed either way.
    cairo_status_t status = cairo_surface_status(image);
    if (status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_write_to_png(image, path.c_str());
    }
    cairo_surface_destroy(image);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return false;
    }
    return true;
}

} // namespace gaugehost
