#pragma once
// A small copy of a PNG picture for the report's page, so that the page stays a few megabytes
// with every distinct screenshot on it; the full-size file is a click away.
#include <cstdint>
#include <optional>
#include <vector>

namespace gaugehost::world {

class Thumbnail {
public:
    // The PNG scaled down to fit `maxWidth` x `maxHeight` (never up); empty when the bytes are not
    // a PNG that can be read.
    static std::optional<std::vector<uint8_t>> png(const std::vector<uint8_t>& picture, int maxWidth,
                                                   int maxHeight);
};

} // namespace gaugehost::world
