#pragma once
// The texture variant of the aircraft being flown: aircraft.cfg pairs each aircraft title with the
// suffix of its texture folder ("texture.<variant>").
#include <string>

namespace illumination {

// The "texture" value of the first section, in byte order of the section names, whose "title" (without
// a "//" comment and outer blanks) equals the trimmed title byte for byte; empty when none matches.
std::u16string findTextureVariant(const std::u16string& configurationPath, std::string title);

class Settings;
// The same search in sections already read.
std::u16string textureVariantIn(const Settings& settings, std::string title);

// A variant ends up inside a texture path, and it comes from a file anyone may edit: one that names a
// folder elsewhere (a path separator, a drive colon, a ".." component) is not a variant of this
// aircraft, and its textures are taken from the default folder instead.
bool isUsableTextureVariant(const std::u16string& variant);

} // namespace illumination
