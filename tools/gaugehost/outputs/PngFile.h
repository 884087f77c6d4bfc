#pragma once
// Writes premultiplied ARGB pixels (as the surfaces hold them) as a PNG file, compressed for speed:
// a run writes hundreds of screenshots, and the smallest file is not worth seconds of the run.
#include <cstdint>
#include <string>

namespace gaugehost {

class PngFile {
public:
    // `stride` in bytes. False with `error` when the file cannot be written.
    static bool write(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
                      std::string& error);
};

} // namespace gaugehost
