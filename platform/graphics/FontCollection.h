#pragma once
// A private font collection: faces handed over as file bytes in memory, visible only through this
// collection, so two faces with the same family name in two collections never clash.
#include "platform/graphics/GraphicsTypes.h"

#include <cstddef>
#include <cstdint>

namespace gfx {

class FontFamily;

class FontCollection {
public:
    FontCollection();
    ~FontCollection();
    FontCollection(const FontCollection&) = delete;
    FontCollection& operator=(const FontCollection&) = delete;

    // Adds the font file in `data`. The bytes must stay valid while the collection or any family or
    // font made from it exists.
    Status addMemoryFont(const void* data, std::size_t size);

    int32_t familyCount() const;
    // Fills up to `wanted` families into `families`; `found` receives how many.
    Status getFamilies(int32_t wanted, FontFamily* families, int32_t* found) const;

    bool isAvailable() const noexcept { return native_ != nullptr; }
    Status lastStatus() const noexcept { return lastStatus_; }
    native::FontCollection* native() const noexcept { return native_; }

private:
    Status record(Status status) const noexcept;

    native::FontCollection* native_ = nullptr;
    mutable Status lastStatus_ = Status::Ok;
};

} // namespace gfx
