#pragma once
// The course deviation line of the NAV radio, a row of eleven glyphs of the second LCD face: a narrow
// end cell, four scale cells, the centre cell with its marker (localizer, TO or FROM triangle), four
// scale cells and a narrow end cell. The needle takes one of 31 positions: two in each end cell, three
// in each of the nine other cells; on the centre cell the glyph shows the marker and the needle together.
#include <cstdint>

namespace avionics {

class CdiLine {
public:
    static constexpr int32_t CAPACITY = 20;
    static constexpr int32_t LAST_POSITION = 30;
    static constexpr int32_t LAST_CELL = 10;
    // Deflection units: 0 is full scale left, 127 centred, 254 full scale right.
    static constexpr double FULL_SCALE = 254.0;

    enum class Marker : char { Localizer = 'x', To = '^', From = 'v' };

    struct Course {
        double deflection; // 0..254
        Marker marker;
    };

    // The deflection and marker of a VOR course: the OBS against the radial the aircraft is on, 10
    // degrees either side being full scale; a course more than 90 degrees off the radial reads TO.
    static Course vorCourse(double obs, double radial) noexcept;

    // The needle position 0..30 of a deflection (nearest of the 31 positions). A deflection beyond
    // the scale pegs the needle at its end; one that is not a number counts, as every truncation of
    // a host number does, as the integer minimum and so pegs it left.
    static int32_t needlePosition(double deflection) noexcept;
    // The cell 0..10 holding a needle position.
    static int32_t cellOf(int32_t position) noexcept;
    // The glyph that shows the needle at `position` in its cell.
    static char glyphOf(int32_t position, Marker marker) noexcept;

    // The whole line for the receiver's state: "~FLAG ----_" without a station; the localizer's
    // deflection ("NAV CDI" -127..127) when one is received; else the VOR course of the OBS.
    static void compose(char16_t (&out)[CAPACITY], double hasNav, double hasLocalizer, double cdi, double obs,
                        double radial) noexcept;
};

} // namespace avionics
