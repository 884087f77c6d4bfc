// The Windows build writes its PNG files with GDI+'s own encoder (there is no libpng on Windows).
#include "tools/gaugehost/outputs/PngFile.h"

#include "tools/gaugehost/system/PngFile.h"

namespace gaugehost {

bool PngFile::write(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
                    std::string& error) {
    return os::writePng(path, pixels, width, height, stride, error);
}

} // namespace gaugehost
