#include "avionics/display/ResourceFont.h"

#include "platform/Resources.h"

namespace avionics {

ResourceFont::ResourceFont(platform::ModuleHandle module, int32_t resourceId) : resourceId_(resourceId) {
    if (!collection_.isAvailable()) {
        lastStatus_ = collection_.lastStatus();
        return;
    }
    // Resource bytes stay mapped with the module for its whole life, as the collection requires.
    const std::span<const uint8_t> bytes =
        platform::findResource(module, resourceId, platform::ResourceKind::Binary);
    if (bytes.empty()) {
        lastStatus_ = gfx::Status::Win32Error; // the resource lookup itself failed
        return;
    }
    gfx::Status status = collection_.addMemoryFont(bytes.data(), bytes.size());
    if (status != gfx::Status::Ok) {
        lastStatus_ = status;
        return;
    }
    int32_t found = 0;
    status = collection_.getFamilies(1, &family_, &found);
    if (status != gfx::Status::Ok) {
        lastStatus_ = status;
    } else if (found == 0) {
        lastStatus_ = gfx::Status::FontFamilyNotFound;
    }
}

} // namespace avionics
