/*
 * Reads a surface back by pixel or as PNG, settling pending drawing first.
 */
#include "tools/gaugehost/host/Surface.h"

#include "tools/gaugehost/system/PngFile.h"

namespace gaugehost {

uint32_t Surface::pixel(int x, int y) const noexcept {
    settle();
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        return 0;
    }
    // The stride counts bytes, so a quarter of it is a row in pixels.
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(stride() / 4) + static_cast<size_t>(x)];
}

bool Surface::writePng(const std::string& path, std::string& error) const {
    return os::writePng(path, pixels(), width_, height_, stride_, error);
}

} // namespace gaugehost
