/*
 * Holds the stations in two parallel vectors, one with the records and one with the trigonometry
 * of their points, and finds the nearest one in range on a frequency. A station passes validate()
 * before it enters either vector, so the receivers can rely on the checked ranges. Both vectors
 * must grow in step, because tuned() and trigOf() use one index for both.
 */
#include "tools/gaugehost/world/NavaidTable.h"

#include <cmath>
#include <limits>

namespace gaugehost::world {
namespace {

// Written as what must hold, so a value that is not a number fails both comparisons and is
// rejected.
bool validLatitude(double degrees) noexcept { return degrees >= -90.0 && degrees <= 90.0; }
bool validLongitude(double degrees) noexcept { return degrees >= -180.0 && degrees <= 180.0; }

void require(bool condition, const Navaid& navaid, const char* what) {
    if (!condition) {
        throw NavaidError("navaid " + (navaid.ident.empty() ? std::string("(no ident)") : navaid.ident) +
                          ": " + what);
    }
}

uint32_t difference(uint32_t a, uint32_t b) noexcept { return a > b ? a - b : b - a; }

} // namespace

// Throws at the first rule broken. The checks shared by all kinds come first, then each kind's
// own, with an early return for NDB, VOR and DME.
void NavaidTable::validate(const Navaid& navaid) {
    require(!navaid.ident.empty(), navaid, "an ident is needed");
    require(validLatitude(navaid.position.latitudeDegrees) &&
                validLongitude(navaid.position.longitudeDegrees),
            navaid, "position outside -90..90 latitude / -180..180 longitude");
    require(std::isfinite(navaid.elevationFeet), navaid, "elevation is not a number");
    require(navaid.magneticVariationDegrees >= -180.0 && navaid.magneticVariationDegrees <= 180.0, navaid,
            "magnetic variation outside -180..180");
    require(navaid.rangeNm > 0.0 && navaid.rangeNm <= 500.0, navaid, "range must lie in (0, 500] nm");
    if (navaid.kind == NavaidKind::Ndb) {
        // The host's ADF band: long-wave beacons below 190 kHz are still in service in places.
        require(navaid.frequencyHz >= 100'000 && navaid.frequencyHz <= 1'800'000, navaid,
                "an NDB frequency lies in 100..1800 kHz");
        require(!navaid.dme && !navaid.glideSlope, navaid, "an NDB has no DME or glideslope");
        return;
    }
    require(navaid.frequencyHz >= 108'000'000 && navaid.frequencyHz <= 117'975'000, navaid,
            "a VOR or ILS frequency lies in 108.00..117.95 MHz");
    if (navaid.kind == NavaidKind::Vor || navaid.kind == NavaidKind::Dme) {
        require(!navaid.glideSlope, navaid, "a VOR or DME has no glideslope");
        // NavReceiver::update decides by the dme flag, not the kind, so a DME without it would be
        // received and show no distance.
        require(navaid.kind != NavaidKind::Dme || navaid.dme, navaid, "a DME alone has its DME");
        if (navaid.dmeAntenna) {
            require(validLatitude(navaid.dmeAntenna->latitudeDegrees) &&
                        validLongitude(navaid.dmeAntenna->longitudeDegrees),
                    navaid, "DME position outside -90..90 latitude / -180..180 longitude");
            require(std::isfinite(navaid.dmeAntennaElevationFeet), navaid, "DME elevation is not a number");
        }
        return;
    }
    require(navaid.localizerCourseDegrees >= 0.0 && navaid.localizerCourseDegrees <= 360.0, navaid,
            "localizer course outside 0..360");
    // Zero is excluded because the receiver divides by half the width.
    require(navaid.localizerWidthDegrees > 0.0 && navaid.localizerWidthDegrees <= 20.0, navaid,
            "localizer width must lie in (0, 20] degrees");
    if (navaid.glideSlope) {
        require(validLatitude(navaid.glideSlopePosition.latitudeDegrees) &&
                    validLongitude(navaid.glideSlopePosition.longitudeDegrees),
                navaid, "glideslope position outside -90..90 latitude / -180..180 longitude");
        require(std::isfinite(navaid.glideSlopeElevationFeet), navaid,
                "glideslope elevation is not a number");
        require(navaid.glideSlopeAngleDegrees > 0.5 && navaid.glideSlopeAngleDegrees < 10.0, navaid,
                "glideslope angle must lie in (0.5, 10) degrees");
        require(navaid.glideSlopeRangeNm > 0.0 && navaid.glideSlopeRangeNm <= navaid.rangeNm, navaid,
                "glideslope range must lie in (0, range] nm");
    }
}

void NavaidTable::add(Navaid navaid) {
    validate(navaid);
    // The points are taken before the record is moved from. If this push_back throws, neither
    // vector has changed.
    trig_.push_back(StationTrig{TrigPoint(navaid.position), TrigPoint(navaid.dmePosition()),
                                TrigPoint(navaid.glideSlopePosition)});
    try {
        navaids_.push_back(std::move(navaid));
    } catch (...) {
        // Takes back the entry just added, or the two vectors would differ in length and later
        // stations would get the wrong points.
        trig_.pop_back();
        throw;
    }
}

const Navaid* NavaidTable::tuned(uint32_t frequencyHz, bool vhf, const GeoPoint& position,
                                 double& distanceNm) const noexcept {
    return tuned(frequencyHz, vhf, TrigPoint(position), distanceNm);
}

const Navaid* NavaidTable::tuned(uint32_t frequencyHz, bool vhf, const TrigPoint& position,
                                 double& distanceNm) const noexcept {
    const uint32_t tolerance = vhf ? vhfToleranceHz : ndbToleranceHz;
    const Navaid* best = nullptr;
    // Starting at infinity lets the first station in range win, and the strict comparison below
    // keeps the earlier of two at equal distance. Range is judged per station: one 30 nm away with
    // a 25 nm range loses to one 35 nm away with a 40 nm range.
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < navaids_.size(); ++i) {
        const Navaid& navaid = navaids_[i];
        if (navaid.isVhf() != vhf || difference(navaid.frequencyHz, frequencyHz) > tolerance) {
            continue;
        }
        const double distance = GreatCircle::distanceNm(position, trig_[i].position);
        // A position that is not a number gives a distance that is not a number: never received.
        if (distance <= navaid.rangeNm && distance < bestDistance) {
            best = &navaid;
            bestDistance = distance;
        }
    }
    // A distance of 0 can also mean directly overhead, so callers must test the pointer. It points
    // into navaids_, and a later add() may move the stations and leave it dangling.
    distanceNm = best != nullptr ? bestDistance : 0.0;
    return best;
}

} // namespace gaugehost::world
