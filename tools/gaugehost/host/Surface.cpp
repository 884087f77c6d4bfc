#include "tools/gaugehost/host/Surface.h"

#include <cairo.h>

namespace gaugehost {

Surface::Surface(int width, int height) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    pixels_.assign(static_cast<size_t>(stride / 4) * static_cast<size_t>(height), 0u);
    record_ = platform::GaugeHostDC{platform::GAUGE_HOST_DC_MAGIC, width, height, stride, pixels_.data()};
}

uint32_t Surface::pixel(int x, int y) const noexcept {
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        return 0;
    }
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(stride() / 4) + static_cast<size_t>(x)];
}

bool Surface::recordIntact() const noexcept {
    return record_.magic == platform::GAUGE_HOST_DC_MAGIC && record_.pixels == pixels_.data() &&
           record_.stride / 4 * record_.height == static_cast<int>(pixels_.size());
}

bool Surface::writePng(const std::string& path, std::string& error) const {
    // cairo only reads the pixels here; the const_cast is for its C signature.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels_.data()));
    cairo_surface_t* image =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width(), height(), stride());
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
