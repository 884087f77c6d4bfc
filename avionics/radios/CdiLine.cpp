/*
 * Turns a NAV receiver's readings into the glyph row of a deviation line. compose takes the
 * localizer's deviation when one is received and vorCourse's result otherwise, then uses
 * needlePosition, cellOf and glyphOf to overwrite one cell of a template. No state is kept between
 * calls, and both sources share the 0 to 254 scale.
 */
#include "avionics/radios/CdiLine.h"

#include "avionics/radios/RadioText.h"
#include "host/Numeric.h"

#include <algorithm>
#include <cmath>

namespace avionics {
namespace {

constexpr double DEFLECTION_PER_DEGREE = 12.7;
constexpr double CENTRE = 127.0;
constexpr int32_t CENTRE_FIRST = 14; // the three needle positions of the centre cell
constexpr int32_t CENTRE_LAST = 16;

} // namespace

CdiLine::Course CdiLine::vorCourse(double obs, double radial) noexcept {
    const double course = obs >= 180.0 ? obs - 360.0 : obs;
    double difference = course - radial;
    // Brings the difference back within half a turn: OBS 90 and radial -95 give 185, which becomes
    // -175.
    if (difference > 180.0) {
        difference -= 360.0;
    } else if (difference < -180.0) {
        difference += 360.0;
    }
    Marker marker = Marker::From;
    if (difference < -90.0) {
        // More than 90 degrees off, the angle is measured from the reciprocal course instead: -175
        // becomes -5, which is 63.5 on the scale.
        difference = -180.0 - difference;
        marker = Marker::To;
    } else if (difference > 90.0) {
        difference = 180.0 - difference;
        marker = Marker::To;
    }
    double deflection = difference * DEFLECTION_PER_DEGREE + CENTRE;
    if (deflection < 0.0) {
        deflection = 0.0;
    } else if (deflection > FULL_SCALE) {
        deflection = FULL_SCALE;
    }
    return {deflection, marker};
}

int32_t CdiLine::needlePosition(double deflection) noexcept {
    // Beyond the scale the needle pegs at its end (a localizer deviation past full scale included).
    double limited = deflection;
    if (limited < 0.0) {
        limited = 0.0;
    } else if (limited > FULL_SCALE) {
        limited = FULL_SCALE;
    }
    // Adding 0.5 before the floor rounds to the nearest position: 63.5 gives 7.5 + 0.5, so
    // position 8.
    const int32_t position = host::truncToInt32(std::floor(limited / FULL_SCALE * LAST_POSITION + 0.5));
    return std::clamp(position, 0, LAST_POSITION);
}

int32_t CdiLine::cellOf(int32_t position) noexcept {
    if (position <= 1) {
        return 0;
    }
    if (position >= LAST_POSITION - 1) {
        return LAST_CELL;
    }
    // Positions 2 to 28 fill cells 1 to 9 in threes: 8 falls in cell 3, where glyphOf picks the
    // first of the thirds.
    return (position - 2) / 3 + 1;
}

char CdiLine::glyphOf(int32_t position, Marker marker) noexcept {
    if (position <= 0 || position == LAST_POSITION - 1) {
        return '{';
    }
    if (position == 1 || position >= LAST_POSITION) {
        return '}';
    }
    if (position >= CENTRE_FIRST && position <= CENTRE_LAST) {
        const char first = marker == Marker::Localizer ? '0' : marker == Marker::To ? '3' : '6';
        return static_cast<char>(first + (position - CENTRE_FIRST));
    }
    static constexpr char thirds[3] = {'[', '|', ']'};
    return thirds[(position - 2) % 3];
}

void CdiLine::compose(char16_t (&out)[CAPACITY], double hasNav, double hasLocalizer, double cdi, double obs,
                      double radial) noexcept {
    if (hasNav == 0.0) {
        widenInto(out, "~FLAG ----_");
        return;
    }
    Course course{};
    if (hasLocalizer != 0.0) {
        course = {cdi + CENTRE, Marker::Localizer};
    } else {
        course = vorCourse(obs, radial);
    }
    char line[] = "_----?----_";
    // The marker goes in before the needle, because a needle in the centre cell must replace it
    // with the glyph showing both.
    line[5] = static_cast<char>(course.marker);
    const int32_t position = needlePosition(course.deflection);
    line[cellOf(position)] = glyphOf(position, course.marker);
    widenInto(out, line);
}

} // namespace avionics
