// libFuzzer target: the Linux backend's bitmap-file decoder on arbitrary bytes. It must refuse what
// it cannot read and never read outside the bytes it is given.
#include "platform/graphics/BmpDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    gfx::Status status = gfx::Status::Ok;
    cairo_surface_t* surface = gfx::cairo::decodeBmp(std::span<const uint8_t>(data, size), &status);
    if (surface != nullptr) {
        cairo_surface_destroy(surface);
    }
    return 0;
}
