#pragma once
// The small part of Windows GDI the illumination module draws with: a memory device context, a DIB
// section whose pixel memory the module fills itself, selecting it, and one opaque copy (SRCCOPY) into
// the device context the host gives an element. Windows uses the real GDI; Linux has a stand-in that
// copies into the host's surface record (platform/GaugeHostDC.h).
#include <cstddef>
#include <cstdint>

namespace platform::gdi {

using DeviceContext = void*; // HDC on Windows
using BitmapHandle = void*;  // HBITMAP on Windows

#pragma pack(push, 2)
// The 40-byte bitmap info header of a DIB and of a .bmp file, byte for byte (little-endian).
struct BitmapInfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height; // positive: rows stored bottom-up
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression; // 0: uncompressed RGB
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};
#pragma pack(pop)

static_assert(sizeof(BitmapInfoHeader) == 40);
static_assert(offsetof(BitmapInfoHeader, bitCount) == 14);
static_assert(offsetof(BitmapInfoHeader, compression) == 16);

// A memory device context compatible with the screen; null on failure.
DeviceContext createMemoryDC() noexcept;

// A DIB section described by `header` (24 or 32 bits per pixel, uncompressed, no colour table). Its
// pixel memory is stored in `*pixels` (rows padded to 4 bytes, in the order the height's sign says).
// Null on failure, with `*pixels` null.
BitmapHandle createDIBSection(DeviceContext dc, const BitmapInfoHeader& header, void** pixels) noexcept;

// Selects the bitmap into the device context; answers the bitmap it replaces (may be null).
BitmapHandle selectBitmap(DeviceContext dc, BitmapHandle bitmap) noexcept;

// Copies width x height pixels from the source at (sourceX, sourceY) to the target at (x, y),
// raster operation SRCCOPY. False when the copy failed (a null or foreign target, a source without a
// bitmap, ...).
bool bitBltCopy(DeviceContext target, int32_t x, int32_t y, int32_t width, int32_t height,
                DeviceContext source, int32_t sourceX, int32_t sourceY) noexcept;

// Releases a bitmap (it must no longer be selected into a live device context) and a device context.
bool deleteBitmap(BitmapHandle bitmap) noexcept;
bool deleteDC(DeviceContext dc) noexcept;

} // namespace platform::gdi
