/*
 * Writes and reads PNG files through GDI+'s flat functions. Both directions first make sure GDI+
 * is started, since its other calls fail without that, and both pass pixels as premultiplied
 * 32-bit ARGB. Writing wraps the caller's memory in a bitmap and saves it with the PNG encoder;
 * reading locks the decoded bitmap and copies its rows into a picture without padding.
 */
#include "platform/graphics/GdiplusFlat.h"
#include "tools/gaugehost/system/GdiplusSession.h"
#include "tools/gaugehost/system/PngFile.h"

#include <windows.h>

#include <cstring>
#include <filesystem>

namespace gaugehost::os {
namespace {

namespace gp = gfx::gdiplus;

// The bytes are taken as UTF-8. A path built straight from a std::string would be read in the
// process's ANSI code page, and names outside ASCII would come out wrong.
std::wstring widePath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
}

} // namespace

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
              std::string& error) {
    if (!GdiplusSession::start()) {
        error = "GDI+ is not running";
        return false;
    }
    gp::GpImage* image = nullptr;
    // GDI+ only reads the pixels here; the const_cast is for its C signature.
    gp::GpStatus status =
        gp::GdipCreateBitmapFromScan0(width, height, stride, gp::PIXEL_FORMAT_32BPP_PARGB,
                                      reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels)), &image);
    if (status == 0) {
        status =
            gp::GdipSaveImageToFile(image, widePath(path).c_str(), &GdiplusSession::pngEncoder(), nullptr);
    }
    // A failed save still leaves a bitmap to dispose of; after a failed creation the pointer is
    // still null.
    if (image != nullptr) {
        gp::GdipDisposeImage(image);
    }
    if (status != 0) {
        error = "GDI+ status " + std::to_string(status);
        return false;
    }
    return true;
}

std::optional<PngPicture> readPng(const std::string& path, std::string& error) {
    if (!GdiplusSession::start()) {
        error = "GDI+ is not running";
        return std::nullopt;
    }
    gp::GpImage* image = nullptr;
    if (gp::GdipCreateBitmapFromFile(widePath(path).c_str(), &image) != 0 || image == nullptr) {
        error = "GDI+ cannot read it";
        return std::nullopt;
    }
    PngPicture picture;
    UINT width = 0;
    UINT height = 0;
    gp::GdipGetImageWidth(image, &width);
    gp::GdipGetImageHeight(image, &height);
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.resize(static_cast<size_t>(width) * height);
    const gp::GpRect all{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
    gp::BitmapData data{};
    bool read = false;
    // The lock names the format wanted, not the file's own: GDI+ converts to it, and a picture
    // without alpha comes out with alpha 255.
    if (gp::GdipBitmapLockBits(image, &all, gp::IMAGE_LOCK_MODE_READ, gp::PIXEL_FORMAT_32BPP_PARGB, &data) ==
        0) {
        // GDI+ may give a negative stride for a bitmap stored bottom-up, with scan0 at the top
        // row. The signed offset then steps backwards through memory and the copy is still
        // top-down.
        for (UINT y = 0; y < height; ++y) {
            std::memcpy(picture.pixels.data() + static_cast<size_t>(y) * width,
                        static_cast<const unsigned char*>(data.scan0) +
                            static_cast<ptrdiff_t>(y) * data.stride,
                        static_cast<size_t>(width) * 4);
        }
        gp::GdipBitmapUnlockBits(image, &data);
        read = true;
    }
    gp::GdipDisposeImage(image);
    if (!read) {
        error = "GDI+ cannot give its pixels";
        return std::nullopt;
    }
    return picture;
}

} // namespace gaugehost::os
