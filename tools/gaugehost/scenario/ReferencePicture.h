#pragma once
// A reference picture with, for each of its rows, the cheapest exact way to tell whether a surface's
// row is the same to the bit. A comparison is bound by memory: the reference was read long before and
// the modules' repaints move megabytes a frame, so what counts is how much of the reference it has to
// read besides the surface. A gauge's face is mostly flat colour and repeats rows:
//   - a row like the one above it is compared with the surface's row above, just read, once that
//     row was found like the reference's: nothing of the reference is read;
//   - a row of a few long runs of one colour, with stretches of other pixels between them, reads the
//     runs' colours and the stretches only;
//   - any other row reads the reference's row whole.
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
    // A piece of a row: a run of one colour, or a stretch of the reference's own pixels.
    struct Piece {
        uint32_t length = 0;
        uint32_t colour = 0;
        bool run = false;
    };
    struct RowPlan {
        uint32_t firstPiece = 0;
        uint32_t pieces = 0; // 0: the row is compared whole
        bool likeAbove = false;
    };

    void planRow(int y);

    os::PngPicture picture_;
    std::vector<Piece> pieces_;
    std::vector<RowPlan> rows_;
};

} // namespace gaugehost
