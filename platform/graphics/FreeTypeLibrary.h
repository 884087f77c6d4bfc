#pragma once
// The FreeType library instance of the Linux backend, shared by every face it opens.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace gfx::cairo {

// Faces hold the library they were opened with, so it is released after the last of them, whatever
// order the module's static objects (fonts among them) are destroyed in at unload. Without faces,
// no library is kept: the next face opens a new one.
class FreeTypeLibrary {
public:
    // The library the faces in use share, made when there is none; null when FreeType cannot start.
    static std::shared_ptr<FreeTypeLibrary> shared();

    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    ~FreeTypeLibrary();

    FT_Library handle() const noexcept { return library_; }

private:
    explicit FreeTypeLibrary(FT_Library library) noexcept : library_(library) {}

    FT_Library library_;
};

} // namespace gfx::cairo
