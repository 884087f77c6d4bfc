#pragma once
// A reference picture that knows which of its rows repeat the row above. A comparison reads the
// surface and the reference row by row; a gauge's face repeats rows (a flat background, a bezel's
// straight edge), and such a row, once the surface's row above was found alike, is compared with
// that row, just read, instead of the reference's, which has long left the cache.
#include "tools/gaugehost/system/PngFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gaugehost {

class ReferencePicture {
public:
    explicit ReferencePicture(os::PngPicture picture);

    const os::PngPicture& picture() const noexcept { return picture_; }
    int width() const noexcept { return picture_.width; }
    int height() const noexcept { return picture_.height; }
    const uint32_t* row(int y) const noexcept {
        return picture_.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture_.width);
    }

    // Whether the `width()` pixels at `have` are row `y` to the bit. `above`: the same surface's row
    // y - 1 and whether it was row y - 1 to the bit (null and false for row 0).
    bool rowEquals(int y, const uint32_t* have, const uint32_t* above, bool aboveEqual) const noexcept;

    // The bytes of the reference a comparison with a surface like it reads.
    size_t bytesCompared() const noexcept;

private:
    os::PngPicture picture_;
    std::vector<uint8_t> likeAbove_; // per row: 1 when it is the row above to the bit
};

} // namespace gaugehost
