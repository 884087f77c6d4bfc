#pragma once
// One LCD face carried as a font resource of the module, in a private font collection of its own, so
// that two faces with the same family name never clash.
#include "platform/Platform.h"
#include "platform/graphics/Graphics.h"

#include <cstdint>

namespace avionics {

class ResourceFont {
public:
    // Loads the "BINARY" resource `resourceId` of `module` into the collection and keeps its first
    // family. Any failure (null handle, missing resource, bytes that are no font) leaves the record
    // without a family and the status in lastStatus().
    ResourceFont(platform::ModuleHandle module, int32_t resourceId);
    ResourceFont(const ResourceFont&) = delete;
    ResourceFont& operator=(const ResourceFont&) = delete;

    // The face's family; empty (isAvailable() false) when loading failed.
    const gfx::FontFamily& family() const noexcept { return family_; }
    int32_t resourceId() const noexcept { return resourceId_; }
    gfx::Status lastStatus() const noexcept { return lastStatus_; }

private:
    // Declared before the family so that the family is destroyed first.
    gfx::FontCollection collection_;
    gfx::FontFamily family_;
    int32_t resourceId_;
    gfx::Status lastStatus_ = gfx::Status::Ok;
};

} // namespace avionics
