/*
 * Joins the stored aircraft folder with fixed names and the native separator; the file system is
 * never asked, so a result may name a file that does not exist.
 */
#include "illumination/TexturePaths.h"

#include "platform/Platform.h"

namespace illumination {
namespace {

std::u16string separator() { return std::u16string(1, platform::pathSeparator()); }

} // namespace

// "C:\A\panel\G.dll" gives the folder "C:\A\panel\..".
TexturePaths TexturePaths::fromModulePath(const std::u16string& modulePath) {
    return TexturePaths(folderOf(modulePath) + separator() + u"..");
}

TexturePaths TexturePaths::fromAircraftFolder(const std::u16string& aircraftFolder) {
    return TexturePaths(aircraftFolder);
}

std::u16string TexturePaths::configurationFile() const {
    return aircraftFolder_ + separator() + u"aircraft.cfg";
}

// Variant "2" leads to the folder "texture.2"; an empty variant gives "texture." with its dot, not
// the default folder.
std::u16string TexturePaths::variantTexture(const std::u16string& variant,
                                            const std::u16string& fileName) const {
    return aircraftFolder_ + separator() + u"texture." + variant + separator() + fileName;
}

std::u16string TexturePaths::defaultTexture(const std::u16string& fileName) const {
    return aircraftFolder_ + separator() + u"texture" + separator() + fileName;
}

std::u16string TexturePaths::folderOf(const std::u16string& path) {
    const size_t last = path.find_last_of(u"\\/");
    return last == std::u16string::npos ? path : path.substr(0, last);
}

} // namespace illumination
