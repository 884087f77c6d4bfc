// The Windows surface: a memory DC with a 32-bit top-down DIB section selected, as the simulator
// gives its gauges; PNG through GDI+'s own encoder.
#include "tools/gaugehost/host/Surface.h"

#include "platform/graphics/GdiplusFlat.h"
#include "tools/gaugehost/system/GdiplusSession.h"

#include <windows.h>

#include <filesystem>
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

Surface::Surface(int width, int height)
    : target_(std::make_unique<Target>()), width_(width), height_(height) {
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

void* Surface::deviceContext() noexcept { return target_->dc; }

bool Surface::recordIntact() const noexcept {
    return GetCurrentObject(target_->dc, OBJ_BITMAP) == target_->bitmap;
}

bool Surface::writePng(const std::string& path, std::string& error) const {
    if (!os::GdiplusSession::start()) {
        error = "GDI+ is not running";
        return false;
    }
    namespace gp = gfx::gdiplus;
    gp::GpImage* image = nullptr;
    // GDI+ only reads the pixels here; the const_cast is for its C signature.
    gp::GpStatus status =
        gp::GdipCreateBitmapFromScan0(width_, height_, stride_, gp::PIXEL_FORMAT_32BPP_PARGB,
                                      reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels_)), &image);
    if (status == 0) {
        const std::wstring file = std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
        status = gp::GdipSaveImageToFile(image, file.c_str(), &os::GdiplusSession::pngEncoder(), nullptr);
    }
    if (image != nullptr) {
        gp::GdipDisposeImage(image);
    }
    if (status != 0) {
        error = "GDI+ status " + std::to_string(status);
        return false;
    }
    return true;
}

} // namespace gaugehost
