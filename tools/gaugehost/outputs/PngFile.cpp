#include "tools/gaugehost/outputs/PngFile.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace gaugehost {
namespace {

// zlib's fastest level with the "up" filter: about four times faster than the default level on
// the faces, for files a quarter larger.
constexpr int compressionLevel = 1;

// One row as straight (not premultiplied) RGBA; opaque pixels, most of them, need no division.
void straightRow(const uint32_t* in, int width, png_byte* out) {
    for (int x = 0; x < width; ++x) {
        const uint32_t p = in[x];
        const uint32_t a = p >> 24;
        uint32_t r = (p >> 16) & 0xFFu;
        uint32_t g = (p >> 8) & 0xFFu;
        uint32_t b = p & 0xFFu;
        if (a != 0xFFu && a != 0u) {
            r = (r * 255u + a / 2) / a;
            g = (g * 255u + a / 2) / a;
            b = (b * 255u + a / 2) / a;
        }
        out[4 * x + 0] = static_cast<png_byte>(r > 255u ? 255u : r);
        out[4 * x + 1] = static_cast<png_byte>(g > 255u ? 255u : g);
        out[4 * x + 2] = static_cast<png_byte>(b > 255u ? 255u : b);
        out[4 * x + 3] = static_cast<png_byte>(a);
    }
}

} // namespace

bool PngFile::write(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
                    std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        error = "out of memory for " + path;
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(width) * 4);
    // libpng reports its errors by longjmp; nothing with a destructor is made after this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "cannot write " + path;
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, compressionLevel);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
    for (int y = 0; y < height; ++y) {
        straightRow(reinterpret_cast<const uint32_t*>(bytes + static_cast<ptrdiff_t>(y) * stride), width,
                    row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace gaugehost
