// The avionics module's resource table on Linux: the six LCD faces as "BINARY" resources and the
// panel and clock bitmaps as whole .bmp files, the same ids the Windows build keeps in Zarn.rc.
#include "platform/Resources.h"

#include <cstdint>

// Defined in ZarnResources.S: the bytes of each file and their count.
#define ZARN_DECLARE_RESOURCE(id)                                                                            \
    extern "C" __attribute__((visibility("hidden"))) const uint8_t zarn_resource_##id##_data[];              \
    extern "C" __attribute__((visibility("hidden"))) const uint64_t zarn_resource_##id##_size

ZARN_DECLARE_RESOURCE(4104);
ZARN_DECLARE_RESOURCE(4105);
ZARN_DECLARE_RESOURCE(4106);
ZARN_DECLARE_RESOURCE(4107);
ZARN_DECLARE_RESOURCE(4108);
ZARN_DECLARE_RESOURCE(4109);
ZARN_DECLARE_RESOURCE(4110);
ZARN_DECLARE_RESOURCE(4111);
ZARN_DECLARE_RESOURCE(4112);
ZARN_DECLARE_RESOURCE(4113);

#define ZARN_RESOURCE_ENTRY(id, kind)                                                                        \
    ResourceEntry {                                                                                          \
        id, ResourceKind::kind, zarn_resource_##id##_data,                                                   \
            static_cast<std::size_t>(zarn_resource_##id##_size)                                              \
    }

namespace platform {

std::span<const ResourceEntry> moduleResources() noexcept {
    // Built on first use rather than at load: the module's static objects look resources up from
    // their constructors, whatever the order in which the translation units are initialised.
    static const ResourceEntry table[] = {
        ZARN_RESOURCE_ENTRY(4104, Bitmap), ZARN_RESOURCE_ENTRY(4105, Binary),
        ZARN_RESOURCE_ENTRY(4106, Binary), ZARN_RESOURCE_ENTRY(4107, Binary),
        ZARN_RESOURCE_ENTRY(4108, Binary), ZARN_RESOURCE_ENTRY(4109, Binary),
        ZARN_RESOURCE_ENTRY(4110, Binary), ZARN_RESOURCE_ENTRY(4111, Bitmap),
        ZARN_RESOURCE_ENTRY(4112, Bitmap), ZARN_RESOURCE_ENTRY(4113, Bitmap),
    };
    return table;
}

} // namespace platform
