// Windows GDI behind the illumination module's drawing seam.
#include "platform/gdi/Gdi.h"

#include <windows.h>

#include <cstring>

namespace platform::gdi {

// A null argument asks for a context compatible with the screen.
DeviceContext createMemoryDC() noexcept { return CreateCompatibleDC(nullptr); }

BitmapHandle createDIBSection(DeviceContext dc, const BitmapInfoHeader& header, void** pixels) noexcept {
    static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
    BITMAPINFO info{};
    static_assert(sizeof info.bmiHeader == sizeof header);
    // The two header types are unrelated to the compiler but have the same 40-byte layout, so the
    // bytes are copied rather than the pointer cast; the assertions above guard the size.
    std::memcpy(&info.bmiHeader, &header, sizeof header);
    void* bits = nullptr;
    // With no file mapping given, GDI allocates the pixel memory itself; it belongs to the bitmap
    // and goes with it in deleteBitmap.
    HBITMAP bitmap = CreateDIBSection(static_cast<HDC>(dc), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (pixels != nullptr) {
        *pixels = bitmap != nullptr ? bits : nullptr;
    }
    return bitmap;
}

BitmapHandle selectBitmap(DeviceContext dc, BitmapHandle bitmap) noexcept {
    HGDIOBJ previous = SelectObject(static_cast<HDC>(dc), static_cast<HGDIOBJ>(bitmap));
    // SelectObject reports failure as null or HGDI_ERROR depending on the object's kind; callers
    // see null for both.
    return previous == HGDI_ERROR ? nullptr : previous;
}

bool bitBltCopy(DeviceContext target, int32_t x, int32_t y, int32_t width, int32_t height,
                DeviceContext source, int32_t sourceX, int32_t sourceY) noexcept {
    return BitBlt(static_cast<HDC>(target), x, y, width, height, static_cast<HDC>(source), sourceX, sourceY,
                  SRCCOPY) != 0;
}

bool deleteBitmap(BitmapHandle bitmap) noexcept { return DeleteObject(static_cast<HGDIOBJ>(bitmap)) != 0; }

bool deleteDC(DeviceContext dc) noexcept { return DeleteDC(static_cast<HDC>(dc)) != 0; }

} // namespace platform::gdi
