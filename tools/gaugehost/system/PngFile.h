#pragma once
// PNG files through the system's own codec (cairo on Linux, GDI+'s encoder and decoder on Windows).
// Pixels are premultiplied ARGB in 32-bit words, rows top-down, as the surfaces keep them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gaugehost::os {

struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // width * height, no padding
};

// `stride` in bytes. On failure returns false and says why.
bool writePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
              std::string& error);
// An opaque picture reads with alpha 255. Empty with the reason in `error` when it cannot be read.
std::optional<PngPicture> readPng(const std::string& path, std::string& error);

} // namespace gaugehost::os
