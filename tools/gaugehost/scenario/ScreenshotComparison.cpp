#include "tools/gaugehost/scenario/ScreenshotComparison.h"

#include <cairo.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace gaugehost {
namespace {

constexpr uint32_t differenceColour = 0xFFFF0000u; // opaque red

// An unchanged pixel in the difference image: the surface at a quarter of its brightness, opaque.
uint32_t dimmed(uint32_t pixel) {
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        out |= (((pixel >> shift) & 0xFFu) / 4) << shift;
    }
    return out;
}

bool writePng(std::vector<uint32_t>& pixels, int width, int height, const std::string& path) {
    const int stride = width * 4;
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, width, height, stride);
    cairo_status_t status = cairo_surface_status(image);
    if (status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_write_to_png(image, path.c_str());
    }
    cairo_surface_destroy(image);
    return status == CAIRO_STATUS_SUCCESS;
}

} // namespace

ScreenshotComparison::Outcome ScreenshotComparison::compare(const Surface& actual,
                                                            const std::string& referencePath, int tolerance,
                                                            const std::string& differencePath) {
    Outcome outcome;
    cairo_surface_t* reference = cairo_image_surface_create_from_png(referencePath.c_str());
    if (cairo_surface_status(reference) != CAIRO_STATUS_SUCCESS) {
        outcome.problem = std::string("cannot read the reference ") + referencePath + ": " +
                          cairo_status_to_string(cairo_surface_status(reference));
        cairo_surface_destroy(reference);
        return outcome;
    }
    cairo_surface_flush(reference);
    const int width = cairo_image_surface_get_width(reference);
    const int height = cairo_image_surface_get_height(reference);
    const cairo_format_t format = cairo_image_surface_get_format(reference);
    if (width != actual.width() || height != actual.height() ||
        (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) {
        outcome.problem = "the reference " + referencePath + " is " + std::to_string(width) + " x " +
                          std::to_string(height) + ", the surface " + std::to_string(actual.width()) + " x " +
                          std::to_string(actual.height());
        cairo_surface_destroy(reference);
        return outcome;
    }
    // Both are premultiplied ARGB as cairo keeps it, so the values compare directly.
    const unsigned char* data = cairo_image_surface_get_data(reference);
    const int stride = cairo_image_surface_get_stride(reference);
    std::vector<uint32_t> difference(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t have = actual.pixel(x, y);
            // An opaque picture is read without alpha (its top byte is undefined).
            const uint32_t want = format == CAIRO_FORMAT_RGB24 ? (row[x] | 0xFF000000u) : row[x];
            bool same = true;
            for (int shift : {24, 16, 8, 0}) {
                const int a = static_cast<int>((have >> shift) & 0xFFu);
                const int b = static_cast<int>((want >> shift) & 0xFFu);
                same = same && std::abs(a - b) <= tolerance;
            }
            outcome.differing += same ? 0 : 1;
            difference[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                same ? dimmed(have) : differenceColour;
        }
    }
    cairo_surface_destroy(reference);
    outcome.compared = true;
    if (outcome.differing > 0 && !differencePath.empty() &&
        !writePng(difference, width, height, differencePath)) {
        outcome.problem = "cannot write " + differencePath;
    }
    return outcome;
}

} // namespace gaugehost
