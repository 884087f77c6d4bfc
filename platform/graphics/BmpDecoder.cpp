/*
 * Turns the bytes of an uncompressed .bmp file into a new cairo image surface. readLayout checks
 * the headers and sizes first and fills a Layout with the row length, the channel masks and
 * pointers into the caller's bytes. decodeBmp then creates the surface and fills it through
 * pixelAt, which relies on those checks and does not test the file size again. Layout owns
 * nothing, so the bytes must stay in place until decodeBmp returns.
 */
#include "platform/graphics/BmpDecoder.h"

#include <bit>
#include <cstring>

namespace gfx::cairo {
namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;
constexpr int64_t MAX_SIDE = 32768;
constexpr std::size_t FILE_HEADER_SIZE = 14;

// Built byte by byte, low byte first, so neither the alignment of p nor the byte order of the
// machine matters. The caller must have checked the length.
uint32_t read16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
uint32_t read32(const uint8_t* p) { return read16(p) | (read16(p + 2) << 16); }

// One colour channel taken out of a pixel by its mask and stretched to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maximum = 0;

    explicit Channel(uint32_t channelMask = 0) : mask(channelMask) {
        if (mask != 0) {
            // Mask 0x7C00 gives shift 10 and maximum 31.
            shift = std::countr_zero(mask);
            maximum = mask >> shift;
        }
    }
    uint32_t value(uint32_t pixel, uint32_t absent) const {
        if (maximum == 0) {
            return absent;
        }
        // Half the maximum is added to round to nearest: 16 out of 31 gives (16 * 255 + 15) / 31 =
        // 132, and 31 gives exactly 255.
        return (((pixel & mask) >> shift) * 255u + maximum / 2) / maximum;
    }
};

struct Layout {
    int32_t width = 0;
    int32_t height = 0;
    bool topDown = false;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = BI_RGB;
    const uint8_t* palette = nullptr;
    uint32_t paletteEntries = 0;
    uint32_t paletteEntrySize = 4;
    Channel red, green, blue, alpha;
    const uint8_t* pixels = nullptr;
    std::size_t rowBytes = 0;
};

uint32_t premultiplied(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    // Cairo wants colours already multiplied by alpha. A colour of 200 at alpha 128 becomes (25600
    // + 127) / 255 = 100; at alpha 255 it stays as it was.
    auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (scale(r) << 16) | (scale(g) << 8) | scale(b);
}

uint32_t pixelAt(const Layout& layout, const uint8_t* row, int32_t x) {
    switch (layout.bitsPerPixel) {
    case 1:
    case 4:
    case 8: {
        const uint32_t bits = layout.bitsPerPixel;
        const std::size_t bitOffset = static_cast<std::size_t>(x) * bits;
        const uint32_t byte = row[bitOffset / 8];
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and takes
        // the upper half of byte 1 (shift 4), x = 3 the lower half (shift 0).
        const uint32_t index = (byte >> (8 - bits - bitOffset % 8)) & ((1u << bits) - 1);
        // A palette may hold fewer colours than the index bits can name; an index past its end
        // becomes opaque black instead of a read beyond the palette.
        if (index >= layout.paletteEntries) {
            return 0xFF000000u;
        }
        const uint8_t* entry = layout.palette + static_cast<std::size_t>(index) * layout.paletteEntrySize;
        // Palette entries are stored blue, green, red; the fourth byte of a 4-byte entry is
        // ignored.
        return 0xFF000000u | (static_cast<uint32_t>(entry[2]) << 16) |
               (static_cast<uint32_t>(entry[1]) << 8) | entry[0];
    }
    case 24: {
        const uint8_t* p = row + static_cast<std::size_t>(x) * 3;
        return 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
    default: {
        const uint32_t raw = layout.bitsPerPixel == 16 ? read16(row + static_cast<std::size_t>(x) * 2)
                                                       : read32(row + static_cast<std::size_t>(x) * 4);
        // Without an alpha mask the pixel counts as opaque, while a missing colour mask counts as
        // 0.
        const uint32_t a = layout.alpha.value(raw, 255);
        return premultiplied(a, layout.red.value(raw, 0), layout.green.value(raw, 0),
                             layout.blue.value(raw, 0));
    }
    }
}

Status readLayout(std::span<const uint8_t> file, Layout& layout) {
    // These 26 bytes cover the file header and the smallest info header, so the reads of the
    // 12-byte branch need no further check.
    if (file.size() < FILE_HEADER_SIZE + 12 || file[0] != 'B' || file[1] != 'M') {
        return Status::UnknownImageFormat;
    }
    const uint8_t* base = file.data();
    const uint32_t pixelOffset = read32(base + 10);
    const uint32_t headerSize = read32(base + FILE_HEADER_SIZE);
    const uint8_t* header = base + FILE_HEADER_SIZE;
    if (headerSize == 12) {
        layout.width = static_cast<int32_t>(read16(header + 4));
        layout.height = static_cast<int32_t>(read16(header + 6));
        layout.bitsPerPixel = read16(header + 10);
        // This header has no colour count, so paletteEntries stays 0 here and becomes the full
        // palette below.
        layout.paletteEntrySize = 3;
    } else if (headerSize >= 40 && FILE_HEADER_SIZE + headerSize <= file.size()) {
        layout.width = static_cast<int32_t>(read32(header + 4));
        const auto rawHeight = static_cast<int32_t>(read32(header + 8));
        layout.topDown = rawHeight < 0;
        // INT32_MIN has no positive counterpart in 32 bits; it becomes 0 and the size check below
        // refuses it.
        layout.height = rawHeight == INT32_MIN ? 0 : (rawHeight < 0 ? -rawHeight : rawHeight);
        layout.bitsPerPixel = read16(header + 14);
        layout.compression = read32(header + 16);
        layout.paletteEntries = read32(header + 32);
    } else {
        return Status::UnknownImageFormat;
    }
    if (layout.width <= 0 || layout.height <= 0 || layout.width > MAX_SIDE || layout.height > MAX_SIDE) {
        return Status::InvalidParameter;
    }
    const uint32_t bpp = layout.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return Status::UnknownImageFormat;
    }
    const bool bitFields = layout.compression == BI_BITFIELDS || layout.compression == BI_ALPHABITFIELDS;
    if (layout.compression != BI_RGB && !(bitFields && (bpp == 16 || bpp == 32))) {
        return Status::UnknownImageFormat; // run-length and embedded JPEG/PNG pictures are not read
    }
    const std::size_t afterHeader = FILE_HEADER_SIZE + headerSize;
    if (bpp <= 8) {
        const uint32_t full = 1u << bpp;
        // A count of 0 means a full palette, and a larger count is cut to what the index can
        // reach: 16 entries at 4 bits.
        if (layout.paletteEntries == 0 || layout.paletteEntries > full) {
            layout.paletteEntries = full;
        }
        const std::size_t paletteBytes =
            static_cast<std::size_t>(layout.paletteEntries) * layout.paletteEntrySize;
        if (afterHeader + paletteBytes > file.size()) {
            return Status::InvalidParameter;
        }
        layout.palette = base + afterHeader;
    } else if (bitFields) {
        // Masks follow a 40-byte header and are part of the larger ones, at the same place.
        const std::size_t maskCount = layout.compression == BI_ALPHABITFIELDS || headerSize >= 56 ? 4 : 3;
        if (FILE_HEADER_SIZE + 40 + maskCount * 4 > file.size()) {
            return Status::InvalidParameter;
        }
        const uint8_t* masks = header + 40;
        layout.red = Channel(read32(masks));
        layout.green = Channel(read32(masks + 4));
        layout.blue = Channel(read32(masks + 8));
        layout.alpha = Channel(maskCount == 4 ? read32(masks + 12) : 0);
    } else if (bpp == 16) {
        layout.red = Channel(0x7C00);
        layout.green = Channel(0x03E0);
        layout.blue = Channel(0x001F);
    } else if (bpp == 32) {
        // A plain 32-bit bitmap has no alpha: GDI+ reads it as opaque RGB.
        layout.red = Channel(0x00FF0000);
        layout.green = Channel(0x0000FF00);
        layout.blue = Channel(0x000000FF);
    }
    // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes of which 9 are used.
    layout.rowBytes = ((static_cast<std::size_t>(layout.width) * bpp + 31) / 32) * 4;
    const std::size_t pixelBytes = layout.rowBytes * static_cast<std::size_t>(layout.height);
    // The first test must come first: it keeps the unsigned subtraction in the second from
    // wrapping.
    if (pixelOffset >= file.size() || file.size() - pixelOffset < pixelBytes) {
        return Status::InvalidParameter;
    }
    layout.pixels = base + pixelOffset;
    return Status::Ok;
}

} // namespace

cairo_surface_t* decodeBmp(std::span<const uint8_t> file, Status* status) {
    Layout layout;
    *status = readLayout(file, layout);
    if (*status != Status::Ok) {
        return nullptr;
    }
    const bool hasAlpha = layout.alpha.maximum != 0;
    cairo_surface_t* surface = cairo_image_surface_create(hasAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                          layout.width, layout.height);
    // Cairo reports failure through an error surface rather than a null pointer, so the status has
    // to be asked for.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        *status = Status::OutOfMemory;
        return nullptr;
    }
    // Cairo requires a flush before its pixel memory is touched directly, and mark_dirty
    // afterwards.
    cairo_surface_flush(surface);
    unsigned char* target = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < layout.height; ++y) {
        const int32_t sourceRow = layout.topDown ? y : layout.height - 1 - y;
        const uint8_t* row = layout.pixels + static_cast<std::size_t>(sourceRow) * layout.rowBytes;
        auto* out = reinterpret_cast<uint32_t*>(target + static_cast<std::size_t>(y) *
                                                             static_cast<std::size_t>(stride));
        for (int32_t x = 0; x < layout.width; ++x) {
            out[x] = pixelAt(layout, row, x);
        }
    }
    cairo_surface_mark_dirty(surface);
    // The caller owns the surface and has to destroy it.
    return surface;
}

} // namespace gfx::cairo
