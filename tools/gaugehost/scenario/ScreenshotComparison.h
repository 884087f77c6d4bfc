#pragma once
// A gauge's surface compared with a reference picture: pixels whose channels differ by more than a
// tolerance are counted, and a difference image shows where they are (red on a dimmed copy of the
// surface), so that a changed face is found and seen at once.
//
// The reference is read before the frames run and the comparison itself is a pass over the pixels:
// a run judges its pictures at their moments without decoding or encoding a file in the frame. The
// pass compares whole rows (a row like the one above with the surface's row above: ReferencePicture)
// and goes down to single pixels only in the rows that are not alike to the bit.
#include "tools/gaugehost/host/Surface.h"
#include "tools/gaugehost/scenario/ReferencePicture.h"
#include "tools/gaugehost/system/PngFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gaugehost {

class ScreenshotComparison {
public:
    // A reference picture as read from its file, or why it could not be.
    class Reference {
    public:
        Reference() = default; // nothing read
        // The picture read from `path`, kept for the comparisons.
        Reference(std::string path, os::PngPicture picture);
        // `path` could not be read, for that reason.
        Reference(std::string path, std::string problem);

        const std::string& path() const noexcept { return path_; }
        // Null when the picture could not be read.
        const os::PngPicture* picture() const noexcept { return picture_ ? &picture_->picture() : nullptr; }
        const ReferencePicture* rows() const noexcept { return picture_ ? &*picture_ : nullptr; }
        const std::string& problem() const noexcept { return problem_; }

    private:
        std::string path_;
        std::optional<ReferencePicture> picture_;
        std::string problem_;
    };

    struct Outcome {
        bool compared = false; // false: the reference could not be read or does not fit (`problem`)
        int64_t differing = 0;
        bool identical = false; // every pixel alike to the bit: the reference's pixels are the surface's
        std::string problem;
        std::vector<uint32_t> difference; // width * height, only when some pixels differ
        int width = 0;
        int height = 0;
    };

    static Reference read(const std::string& referencePath);

    // `tolerance`: how far each channel (alpha, red, green, blue) may differ, 0..255.
    static Outcome compare(const Surface& actual, const Reference& reference, int tolerance);
};

} // namespace gaugehost
