#include "platform/graphics/FreeTypeLibrary.h"

#include <new>

namespace gfx::cairo {

std::shared_ptr<FreeTypeLibrary> FreeTypeLibrary::shared() {
    // Only a weak reference here: the faces own the library, not this function's static.
    static std::weak_ptr<FreeTypeLibrary> current;
    if (std::shared_ptr<FreeTypeLibrary> existing = current.lock()) {
        return existing;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return nullptr;
    }
    auto* holder = new (std::nothrow) FreeTypeLibrary(library);
    if (holder == nullptr) {
        FT_Done_FreeType(library);
        return nullptr;
    }
    std::shared_ptr<FreeTypeLibrary> created(holder);
    current = created;
    return created;
}

FreeTypeLibrary::~FreeTypeLibrary() { FT_Done_FreeType(library_); }

} // namespace gfx::cairo
