// The illumination module's resource table on Linux: bitmap 101 as its whole .bmp file, the same id
// the Windows build keeps in Tovi_Illumination.rc.
#include "platform/Resources.h"

#include <cstdint>

// Defined in ToviResources.S.
extern "C" __attribute__((visibility("hidden"))) const uint8_t tovi_resource_101_data[];
extern "C" __attribute__((visibility("hidden"))) const uint64_t tovi_resource_101_size;

namespace platform {

std::span<const ResourceEntry> moduleResources() noexcept {
    // Built on first use, so that a lookup from a static constructor never sees an empty table.
    static const ResourceEntry table[] = {
        {101, ResourceKind::Bitmap, tovi_resource_101_data, static_cast<std::size_t>(tovi_resource_101_size)},
    };
    return table;
}

} // namespace platform
