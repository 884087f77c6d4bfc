#pragma once
// What a NAV receiver shows for one frame, in the host's units.
#include "tools/gaugehost/world/Navaid.h"

namespace gaugehost::world {

struct NavReading {
    enum ToFrom { Off = 0, To = 1, From = 2 };

    const Navaid* station = nullptr; // the station received, or null
    bool hasNav = false;
    bool hasLocalizer = false;
    bool hasGlideSlope = false;  // the station has a glideslope (whether or not it is received)
    bool glideSlopeFlag = false; // the glideslope signal is received and usable
    bool hasDme = false;
    double radialDegrees = 0.0; // magnetic radial from the station on which the aircraft is
    double cdi = 0.0;           // -127..+127; positive: the course lies to the right, fly right
    int toFrom = Off;
    double glideSlopeErrorDegrees = 0.0; // positive: above the glideslope
    double gsi = 0.0;                    // -119..+119; positive: the glideslope lies above, fly up
    double dmeNm = 0.0;                  // slant distance
    double dmeSpeedKnots = 0.0;          // rate of change of the slant distance, always >= 0
};

} // namespace gaugehost::world
