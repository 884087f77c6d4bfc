#pragma once
// A stand-in aircraft folder for the illumination module: aircraft.cfg with one section for the
// scenario's title, and the ten lighting textures (1024 x 1024, 24-bit, bottom-up BMP files) in
// texture/, drawn as soft glows so that dimming shows in the screenshots. Files that are already
// there with the right size are kept, so repeated runs do not rewrite 33 MB.
#include <string>
#include <vector>

namespace gaugehost {

class SyntheticAircraft {
public:
    // The texture file names the illumination gauges load.
    static const std::vector<std::string>& textureNames();

    // Writes aircraft.cfg and texture/ into `folder` (which must exist). False with a reason on failure.
    static bool write(const std::string& folder, const std::string& title, std::string& error);

    // One texture's bytes: a complete BMP file. `seed` varies the glow pattern.
    static std::vector<unsigned char> texture(unsigned seed);
};

} // namespace gaugehost
