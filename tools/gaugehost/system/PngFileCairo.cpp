/*
 * Writes and reads PNG files through cairo image surfaces. Writing wraps the caller's pixels in a
 * surface without copying them, so they must stay valid until the call returns. Reading lets cairo
 * decode the file, then copies it row by row into a picture without padding. Both take the status
 * text or the pixels out of the surface first and destroy it afterwards, on failure as on success.
 */
#include "tools/gaugehost/system/PngFile.h"

#include <cairo.h>
#include <cstddef>

namespace gaugehost::os {

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
              std::string& error) {
    // cairo only reads the pixels here; the const_cast is for its C signature.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels));
    cairo_surface_t* image =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
    // cairo hands back a surface object even when it could not make one, never null. The error
    // shows only in its status, and the object is destroyed like any other.
    cairo_status_t status = cairo_surface_status(image);
    if (status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_write_to_png(image, path.c_str());
    }
    cairo_surface_destroy(image);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return false;
    }
    return true;
}

std::optional<PngPicture> readPng(const std::string& path, std::string& error) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(image));
        cairo_surface_destroy(image);
        return std::nullopt;
    }
    cairo_surface_flush(image);
    const cairo_format_t format = cairo_image_surface_get_format(image);
    // The copy below takes each pixel as one 32-bit word with 8 bits a channel, which holds for
    // these two formats only.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        error = "not a colour picture";
        cairo_surface_destroy(image);
        return std::nullopt;
    }
    PngPicture picture;
    picture.width = cairo_image_surface_get_width(image);
    picture.height = cairo_image_surface_get_height(image);
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < picture.height; ++y) {
        // The stride counts bytes and may exceed width * 4, so the row is found in bytes before
        // the cast: with a stride of 400, row 2 starts at byte 800.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            // An opaque picture is read without alpha (its top byte is undefined).
            picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                           static_cast<size_t>(x)] =
                format == CAIRO_FORMAT_RGB24 ? (row[x] | 0xFF000000u) : row[x];
        }
    }
    cairo_surface_destroy(image);
    return picture;
}

} // namespace gaugehost::os
