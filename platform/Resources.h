#pragma once
// Resources embedded in a module: the LCD faces, panel and clock bitmaps, the illumination bitmap.
// Windows keeps them in the DLL's resource section (.rc); Linux embeds the same bytes in the shared
// object and reaches them through the module handle.
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

enum class ResourceKind {
    Binary, // resource type "BINARY": the bytes as stored (font files)
    Bitmap, // a bitmap resource: Linux gives the whole .bmp file, Windows the packed DIB (no file header)
};

struct ResourceEntry {
    int32_t id;
    ResourceKind kind;
    const uint8_t* data;
    std::size_t size;
};

// The bytes of a resource of `module`, or an empty span when the handle is null or there is none.
std::span<const uint8_t> findResource(ModuleHandle module, int32_t id, ResourceKind kind) noexcept;

// Linux: the resource table linked into this module; each module's resource library defines it.
std::span<const ResourceEntry> moduleResources() noexcept;

} // namespace platform
