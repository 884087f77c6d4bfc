#pragma once
// A gauge's surface compared with a reference picture: pixels whose channels differ by more than a
// tolerance are counted, and a difference image shows where they are (red on a dimmed copy of the
// surface), so that a changed face is found and seen at once.
#include "tools/gaugehost/host/Surface.h"

#include <cstdint>
#include <string>

namespace gaugehost {

class ScreenshotComparison {
public:
    struct Outcome {
        bool compared = false; // false: the reference could not be read (see `problem`)
        int64_t differing = 0;
        std::string problem;
    };

    // `tolerance`: how far each channel (alpha, red, green, blue) may differ, 0..255.
    static Outcome compare(const Surface& actual, const std::string& referencePath, int tolerance,
                           const std::string& differencePath);
};

} // namespace gaugehost
