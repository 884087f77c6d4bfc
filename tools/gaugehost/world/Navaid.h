#pragma once
// One radio navigation station of the scenario's world: a VOR (with or without DME), an ILS
// (localizer, optional glideslope and DME), a DME alone or an NDB.
#include "tools/gaugehost/world/GreatCircle.h"

#include <cstdint>
#include <optional>
#include <string>

namespace gaugehost::world {

enum class NavaidKind {
    Vor, // VHF omnidirectional range; `dme` makes it a VOR-DME
    Ils, // localizer with optional glideslope and DME
    Ndb, // non-directional beacon for the ADF
    Dme, // distance measuring equipment alone: no VOR signal, only the distance
};

struct Navaid {
    NavaidKind kind = NavaidKind::Vor;
    std::string ident;
    std::string name;     // the station's name, where known
    std::string dataType; // the type as a navaid data set names it ("VORTAC"), where it came from one
    uint32_t frequencyHz = 0;
    GeoPoint position;                     // VOR or NDB antenna, or the localizer antenna of an ILS
    double elevationFeet = 0.0;            // antenna height above sea level
    double magneticVariationDegrees = 0.0; // east positive: magnetic = true - variation
    double rangeNm = 40.0;
    bool dme = false; // a co-located DME (VOR-DME, ILS-DME); always set for a DME alone
    // The DME's own antenna, where it stands apart from the station's.
    std::optional<GeoPoint> dmeAntenna;
    double dmeAntennaElevationFeet = 0.0;

    // ILS only.
    double localizerCourseDegrees = 0.0; // magnetic course flown inbound on the front course
    double localizerWidthDegrees = 5.0;  // full-scale deflection either side is half of it
    bool glideSlope = false;
    GeoPoint glideSlopePosition;
    double glideSlopeElevationFeet = 0.0;
    double glideSlopeAngleDegrees = 3.0;
    double glideSlopeRangeNm = 10.0;

    bool isVhf() const noexcept { return kind != NavaidKind::Ndb; }
    // Where a DME measures to: its own antenna where one is known; an ILS-DME sits with the
    // glideslope when there is one (as the avionics' own DME search assumes); else the station.
    const GeoPoint& dmePosition() const noexcept {
        if (dmeAntenna) {
            return *dmeAntenna;
        }
        return kind == NavaidKind::Ils && glideSlope ? glideSlopePosition : position;
    }
    double dmeElevationFeet() const noexcept {
        if (dmeAntenna) {
            return dmeAntennaElevationFeet;
        }
        return kind == NavaidKind::Ils && glideSlope ? glideSlopeElevationFeet : elevationFeet;
    }
};

} // namespace gaugehost::world
