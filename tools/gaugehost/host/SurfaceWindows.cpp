// The Windows surface: a memory DC with a 32-bit top-down DIB section selected, as the simulator
// gives its gauges.
#include "tools/gaugehost/host/Surface.h"

#include <windows.h>

#include <stdexcept>

namespace gaugehost {

struct Surface::Target {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ original = nullptr;

    ~Target() {
        if (dc != nullptr) {
            SelectObject(dc, original);
            DeleteDC(dc);
        }
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
    }
};

Surface::Surface(int width, int height, bool opaque)
    : target_(std::make_unique<Target>()), width_(width), height_(height), opaque_(opaque) {
    stride_ = width * 4;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    target_->dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    target_->bitmap = CreateDIBSection(target_->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (target_->dc == nullptr || target_->bitmap == nullptr || bits == nullptr) {
        throw std::runtime_error("cannot create a " + std::to_string(width) + " x " + std::to_string(height) +
                                 " drawing surface");
    }
    target_->original = SelectObject(target_->dc, target_->bitmap);
    pixels_ = static_cast<uint32_t*>(bits); // a new DIB section is all zero, as the Linux buffer
}

Surface::~Surface() = default;

void Surface::settle() const noexcept {
    if (!drawn_) {
        return;
    }
    drawn_ = false;
    GdiFlush(); // GDI may still hold drawing for the DIB section
    // GDI leaves the top byte of a 32-bit DIB at 0 (a BI_RGB bitmap has no alpha); the simulator
    // shows such a surface as the opaque picture it is, as the Linux stand-in of GDI writes it.
    if (opaque_) {
        const size_t count = static_cast<size_t>(stride_ / 4) * static_cast<size_t>(height_);
        for (size_t i = 0; i < count; ++i) {
            pixels_[i] |= 0xFF000000u;
        }
    }
}

void* Surface::deviceContext() noexcept { return target_->dc; }

bool Surface::recordIntact() const noexcept {
    return GetCurrentObject(target_->dc, OBJ_BITMAP) == target_->bitmap;
}

} // namespace gaugehost
