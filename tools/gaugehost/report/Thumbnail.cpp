/*
 * Decodes a PNG held in memory with cairo, paints it scaled onto a new ARGB surface and encodes
 * that surface as PNG again. Cairo reads and writes through two callbacks: one copies out of the
 * input vector and advances a position, the other appends to the output vector. No file is
 * touched.
 */
#include "tools/gaugehost/report/Thumbnail.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gaugehost::world {
namespace {

struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<Reader*>(closure);
    // `at` never passes the size, so the subtraction cannot wrap; a request for more than is left
    // fails as a whole and leaves the position unmoved.
    if (reader->bytes->size() - reader->at < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, reader->bytes->data() + reader->at, length);
    reader->at += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::optional<std::vector<uint8_t>> Thumbnail::png(const std::vector<uint8_t>& picture, int maxWidth,
                                                   int maxHeight) {
    Reader reader{&picture};
    cairo_surface_t* source = cairo_image_surface_create_from_png_stream(&readBytes, &reader);
    if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns an error surface rather than null, and that needs destroying too.
        cairo_surface_destroy(source);
        return std::nullopt;
    }
    const int width = cairo_image_surface_get_width(source);
    const int height = cairo_image_surface_get_height(source);
    // The smaller ratio wins: 1600 x 1200 into 400 x 400 gives min(1, 0.25, 0.333) = 0.25, so 400
    // x 300.
    const double scale = std::min({1.0, static_cast<double>(maxWidth) / std::max(width, 1),
                                   static_cast<double>(maxHeight) / std::max(height, 1)});
    // A very flat picture would round to no rows: 3 * 0.1 gives 0, raised to 1.
    const int w = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(height * scale)));
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(small);
    // Must come before the source is set, since cairo fixes the source to the transformation in
    // force at that moment.
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::vector<uint8_t> out;
    const cairo_status_t status = cairo_surface_write_to_png_stream(small, &writeBytes, &out);
    cairo_surface_destroy(small);
    cairo_surface_destroy(source);
    if (status != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    return out;
}

} // namespace gaugehost::world
