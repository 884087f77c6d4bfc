#pragma once
// One element's drawing surface: the pixels a module draws into through the device context the host
// puts at element + 0x74 (premultiplied ARGB, rows top-down). What that device context is belongs
// to the system: on Linux the GaugeHostDC record of the host contract, on Windows a memory DC with
// a DIB section selected, as the simulator gives its gauges.
#include <cstdint>
#include <memory>
#include <string>

namespace gaugehost {

class Surface {
public:
    // `opaque`: the module draws the surface as an opaque picture (the illumination gauges copy
    // their textures onto it with GDI, which writes no alpha on Windows).
    Surface(int width, int height, bool opaque = false);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    void* deviceContext() noexcept;
    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    int stride() const noexcept { return stride_; }
    const uint32_t* pixels() const noexcept {
        settle();
        return pixels_;
    }
    uint32_t* pixels() noexcept {
        settle();
        return pixels_;
    }
    uint32_t pixel(int x, int y) const noexcept;
    // The module may have drawn: the next read first brings the pixels up to date.
    void markDrawn() noexcept { drawn_ = true; }
    // True when the device context still is what the host made it (a module must never change it).
    bool recordIntact() const noexcept;

    // Writes the surface as a PNG file; on failure returns false and says why.
    bool writePng(const std::string& path, std::string& error) const;

private:
    // Brings the pixels up to date after drawing (Windows: GDI's queue flushed, an opaque
    // surface's alpha set); nothing to do on Linux, where the module writes alpha itself.
    void settle() const noexcept;

    struct Target; // the system's drawing target behind the device context
    std::unique_ptr<Target> target_;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    uint32_t* pixels_ = nullptr;
    bool opaque_ = false;
    mutable bool drawn_ = false;
};

} // namespace gaugehost
