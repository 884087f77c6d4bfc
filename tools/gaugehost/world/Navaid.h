#pragma once
// One radio navigation station of the scenario's world: a VOR (with or without DME), an ILS
// (localizer, optional glideslope and DME) or an NDB.
#include "tools/gaugehost/world/GreatCircle.h"

#include <cstdint>
#include <string>

namespace gaugehost::world {

enum class NavaidKind {
    Vor, // VHF omnidirectional range; `dme` makes it a VOR-DME
    Ils, // localizer with optional glideslope and DME
    Ndb, // non-directional beacon for the ADF
};

struct Navaid {
    NavaidKind kind = NavaidKind::Vor;
    std::string ident;
    uint32_t frequencyHz = 0;
    GeoPoint position;                     // VOR or NDB antenna, or the localizer antenna of an ILS
    double elevationFeet = 0.0;            // antenna height above sea level
    double magneticVariationDegrees = 0.0; // east positive: magnetic = true - variation
    double rangeNm = 40.0;
    bool dme = false; // a co-located DME (VOR-DME, ILS-DME)

    // ILS only.
    double localizerCourseDegrees = 0.0; // magnetic course flown inbound on the front course
    double localizerWidthDegrees = 5.0;  // full-scale deflection either side is half of it
    bool glideSlope = false;
    GeoPoint glideSlopePosition;
    double glideSlopeElevationFeet = 0.0;
    double glideSlopeAngleDegrees = 3.0;
    double glideSlopeRangeNm = 10.0;

    bool isVhf() const noexcept { return kind != NavaidKind::Ndb; }
    // Where a DME measures to: an ILS-DME sits with the glideslope when there is one (as the
    // avionics' own DME search assumes), else with the station.
    const GeoPoint& dmePosition() const noexcept {
        return kind == NavaidKind::Ils && glideSlope ? glideSlopePosition : position;
    }
    double dmeElevationFeet() const noexcept {
        return kind == NavaidKind::Ils && glideSlope ? glideSlopeElevationFeet : elevationFeet;
    }
};

} // namespace gaugehost::world
