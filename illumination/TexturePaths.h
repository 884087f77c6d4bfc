#pragma once
// Where a gauge finds aircraft.cfg and its textures. The module file lives in a folder directly below the
// aircraft's folder, so from the module's folder M the aircraft folder is M + "\.."; a gauge may also be
// given the aircraft folder itself. The ".." stays in the path for the file system to resolve.
#include <string>
#include <utility>

namespace illumination {

class TexturePaths {
public:
    // From the module file's own path (its folder is the path up to its last "\" or "/").
    static TexturePaths fromModulePath(const std::u16string& modulePath);
    // From the aircraft's folder.
    static TexturePaths fromAircraftFolder(const std::u16string& aircraftFolder);

    std::u16string configurationFile() const;
    std::u16string variantTexture(const std::u16string& variant, const std::u16string& fileName) const;
    std::u16string defaultTexture(const std::u16string& fileName) const;

    // The folder part of a path: up to, not including, its last "\" or "/"; the whole path without one.
    static std::u16string folderOf(const std::u16string& path);

private:
    explicit TexturePaths(std::u16string aircraftFolder) : aircraftFolder_(std::move(aircraftFolder)) {}

    std::u16string aircraftFolder_;
};

} // namespace illumination
