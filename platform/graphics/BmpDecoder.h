#pragma once
// Windows bitmap files (.bmp) into cairo image surfaces, for the Linux backend's bitmap resources.
#include "platform/graphics/GraphicsTypes.h"

#include <cairo.h>

#include <cstdint>
#include <span>

namespace gfx::cairo {

// Decodes an uncompressed bitmap file: 1, 4, 8, 16, 24 or 32 bits per pixel, bottom-up or top-down,
// with bit-field masks where the file has them. Pictures without an alpha channel come out as
// opaque RGB24 surfaces, as GDI+ keeps them opaque; a 32-bit picture with an alpha mask as ARGB32.
// Null on failure, with UnknownImageFormat (not a bitmap we read), InvalidParameter (inconsistent
// sizes or too little data) or OutOfMemory in `status`.
cairo_surface_t* decodeBmp(std::span<const uint8_t> file, Status* status);

} // namespace gfx::cairo
