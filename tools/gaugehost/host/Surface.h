#pragma once
// One element's drawing surface: the pixel buffer and the GaugeHostDC record its device context
// points at (premultiplied ARGB, rows top-down), as the host contract lays it out for Linux.
#include "platform/GaugeHostDC.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gaugehost {

class Surface {
public:
    Surface(int width, int height);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    platform::GaugeHostDC* deviceContext() noexcept { return &record_; }
    int width() const noexcept { return record_.width; }
    int height() const noexcept { return record_.height; }
    int stride() const noexcept { return record_.stride; }
    const uint32_t* pixels() const noexcept { return pixels_.data(); }
    uint32_t pixel(int x, int y) const noexcept;
    // True when the record still says what the host wrote into it (a module must never change it).
    bool recordIntact() const noexcept;

    // Writes the surface as a PNG file; on failure returns false and says why.
    bool writePng(const std::string& path, std::string& error) const;

private:
    std::vector<uint32_t> pixels_;
    platform::GaugeHostDC record_{};
};

} // namespace gaugehost
