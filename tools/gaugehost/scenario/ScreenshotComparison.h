#pragma once
// A gauge's surface compared with a reference picture: pixels whose channels differ by more than a
// tolerance are counted, and a difference image shows where they are (red on a dimmed copy of the
// surface), so that a changed face is found and seen at once.
//
// The reference is read before the frames run and the comparison itself is a pass over the pixels:
// a run judges its pictures at their moments without decoding or encoding a file in the frame.
#include "tools/gaugehost/host/Surface.h"
#include "tools/gaugehost/system/PngFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gaugehost {

class ScreenshotComparison {
public:
    // A reference picture as read from its file, or why it could not be.
    struct Reference {
        std::string path;
        std::optional<os::PngPicture> picture;
        std::string problem;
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
