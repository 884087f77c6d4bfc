/*
 * Turns a tuned frequency, an OBS course and the aircraft's position into one frame's NavReading.
 * Each update blanks the reading, asks search_ for a station, measures bearing and distance from
 * that station's precomputed points and passes them to small static functions that work out and
 * scale the deviations. The DME speed alone is carried over from the old reading; with dmeStation_
 * and previousDmeNm_ it forms the state of a smoothing filter.
 */
#include "tools/gaugehost/world/NavReceiver.h"

#include "tools/gaugehost/world/Angles.h"

#include <cmath>

namespace gaugehost::world {
namespace {

// An angle difference beyond 90 degrees folded back onto the other side of the station: the
// deviation from the reciprocal course, with the sense a pilot flying that course sees.
double foldOntoCourse(double difference, bool& folded) noexcept {
    // Expects a difference already wrapped to -180..180: 120 becomes 60 and -120 becomes -60,
    // while exactly 90 either way stays unfolded.
    folded = true;
    if (difference > 90.0) {
        return 180.0 - difference;
    }
    if (difference < -90.0) {
        return -180.0 - difference;
    }
    folded = false;
    return difference;
}

} // namespace

void NavReceiver::reset() noexcept {
    // With no station remembered, receiveDme takes no difference from the stored distance. The
    // state of search_ is left alone.
    dmeStation_ = nullptr;
    previousDmeNm_ = 0.0;
    reading_.dmeSpeedKnots = 0.0;
}

double NavReceiver::vorCdi(double obsDegrees, double radialDegrees, int& toFrom) noexcept {
    bool folded = false;
    // OBS 90 on radial 275: -185 wraps to 175 and folds to 5, so the flag shows TO and the needle
    // 5 * 127 / 10 = 63.5.
    const double deviation = foldOntoCourse(Angles::wrap180(obsDegrees - radialDegrees), folded);
    toFrom = folded ? NavReading::To : NavReading::From;
    return Angles::clamp(deviation * cdiFullScale / vorFullScaleDegrees, -cdiFullScale, cdiFullScale);
}

double NavReceiver::localizerDeviationDegrees(const Navaid& ils, const GeoPoint& aircraft) noexcept {
    return localizerDeviationFromBearing(ils, GreatCircle::bearingDegrees(ils.position, aircraft));
}

double NavReceiver::localizerDeviationFromBearing(const Navaid& ils, double trueBearingFromAntenna) noexcept {
    // On the approach the aircraft lies on the reciprocal of the front course as seen from the
    // antenna; a bearing anticlockwise of it is left of the centreline for a pilot flying inbound.
    const double bearingFromAntenna = trueBearingFromAntenna - ils.magneticVariationDegrees;
    // For a course of 90 the approach side lies at 270. A magnetic bearing of 272 gives +2, needle
    // right; 92, behind the antenna, gives -178 and folds to -2.
    const double offApproach = Angles::wrap180(bearingFromAntenna - (ils.localizerCourseDegrees + 180.0));
    bool behindAntenna = false;
    return foldOntoCourse(offApproach, behindAntenna);
}

double NavReceiver::glideSlopeErrorDegrees(const Navaid& ils, const AircraftPosition& aircraft) noexcept {
    return glideSlopeErrorFrom(ils, GreatCircle::distanceNm(ils.glideSlopePosition, aircraft.position),
                               aircraft.altitudeFeet);
}

double NavReceiver::glideSlopeErrorFrom(const Navaid& ils, double groundNm, double altitudeFeet) noexcept {
    const double groundFeet = groundNm * GreatCircle::feetPerNm;
    const double heightFeet = altitudeFeet - ils.glideSlopeElevationFeet;
    // atan2 also copes with a ground distance of zero. At 5 nm, 1,700 ft above the antenna is
    // about 3.2 degrees, an error of +0.2 on a 3 degree slope.
    return Angles::degrees(std::atan2(heightFeet, groundFeet)) - ils.glideSlopeAngleDegrees;
}

double NavReceiver::slantDistanceNm(const Navaid& station, const AircraftPosition& aircraft) noexcept {
    return slantDistanceFrom(station, GreatCircle::distanceNm(station.dmePosition(), aircraft.position),
                             aircraft.altitudeFeet);
}

double NavReceiver::slantDistanceFrom(const Navaid& station, double groundNm, double altitudeFeet) noexcept {
    const double height = (altitudeFeet - station.dmeElevationFeet()) / GreatCircle::feetPerNm;
    return std::sqrt(groundNm * groundNm + height * height);
}

const NavReading& NavReceiver::update(const NavaidTable& table, uint32_t frequencyHz, double obsDegrees,
                                      const AircraftPosition& aircraft, double dt) noexcept {
    return update(table, frequencyHz, obsDegrees, AircraftFix::of(aircraft), dt);
}

const NavReading& NavReceiver::update(const NavaidTable& table, uint32_t frequencyHz, double obsDegrees,
                                      const AircraftFix& aircraft, double dt) noexcept {
    const double previousSpeed = reading_.dmeSpeedKnots;
    reading_ = NavReading{};
    reading_.dmeSpeedKnots = previousSpeed;
    const Navaid* station = search_.find(table, frequencyHz, true, aircraft.at, dt);
    reading_.station = station;
    // Glideslope and slant distance are both computed from the altitude, so one that is not finite
    // counts as no reception.
    if (station == nullptr || !std::isfinite(aircraft.altitudeFeet)) {
        reading_.station = nullptr;
        reset();
        return reading_;
    }
    // A DME alone gives a distance and nothing to steer by.
    reading_.hasNav = station->kind != NavaidKind::Dme;
    // trigOf works from the station's offset in the table's array, so the station has to be an
    // element of this very table.
    const StationTrig& points = table.trigOf(*station);
    if (station->kind == NavaidKind::Ils) {
        receiveLocalizer(*station, points, aircraft);
    } else if (station->kind == NavaidKind::Vor) {
        receiveVor(*station, points, obsDegrees, aircraft);
    }
    if (station->dme) {
        receiveDme(*station, points, aircraft, dt);
    } else {
        // Clears the speed carried over above, and keeps a later return to the old station from
        // measuring a rate across the gap.
        reset();
    }
    return reading_;
}

void NavReceiver::receiveVor(const Navaid& station, const StationTrig& points, double obsDegrees,
                             const AircraftFix& aircraft) noexcept {
    const double trueRadial = GreatCircle::bearingDegrees(points.position, aircraft.at);
    reading_.radialDegrees = Angles::wrap360(trueRadial - station.magneticVariationDegrees);
    // An OBS that is not finite skips vorCdi, so the needle stays centred and toFrom stays Off.
    reading_.cdi =
        std::isfinite(obsDegrees) ? vorCdi(obsDegrees, reading_.radialDegrees, reading_.toFrom) : 0.0;
}

void NavReceiver::receiveLocalizer(const Navaid& station, const StationTrig& points,
                                   const AircraftFix& aircraft) noexcept {
    reading_.hasLocalizer = true;
    const double trueBearing = GreatCircle::bearingDegrees(points.position, aircraft.at);
    reading_.radialDegrees = Angles::wrap360(trueBearing - station.magneticVariationDegrees);
    const double deviation = localizerDeviationFromBearing(station, trueBearing);
    const double halfWidth = station.localizerWidthDegrees / 2.0;
    // With a width of 5 degrees, 2 degrees off the line reads 2 / 2.5 * 127 = 101.6.
    reading_.cdi = Angles::clamp(deviation / halfWidth * cdiFullScale, -cdiFullScale, cdiFullScale);
    // Kept unfolded, unlike the deviation: on the line behind the antenna this is near 180, which
    // shows the back course and rules out the glideslope.
    const double offApproach =
        Angles::wrap180(reading_.radialDegrees - (station.localizerCourseDegrees + 180.0));
    const bool onFrontCourse = std::fabs(offApproach) <= 90.0;
    reading_.toFrom = onFrontCourse ? NavReading::To : NavReading::From;

    reading_.hasGlideSlope = station.glideSlope;
    if (!station.glideSlope) {
        return;
    }
    const double toGlideSlope = GreatCircle::distanceNm(points.glideSlope, aircraft.at);
    reading_.glideSlopeFlag = onFrontCourse && std::fabs(offApproach) <= glideSlopeSectorDegrees &&
                              toGlideSlope <= station.glideSlopeRangeNm;
    if (!reading_.glideSlopeFlag) {
        return;
    }
    reading_.glideSlopeErrorDegrees = glideSlopeErrorFrom(station, toGlideSlope, aircraft.altitudeFeet);
    reading_.gsi = Angles::clamp(-reading_.glideSlopeErrorDegrees / glideSlopeFullScaleDegrees * gsiFullScale,
                                 -gsiFullScale, gsiFullScale);
}

void NavReceiver::receiveDme(const Navaid& station, const StationTrig& points, const AircraftFix& aircraft,
                             double dt) noexcept {
    reading_.hasDme = true;
    reading_.dmeNm =
        slantDistanceFrom(station, GreatCircle::distanceNm(points.dme, aircraft.at), aircraft.altitudeFeet);
    // A rate needs two distances to the same station and some elapsed time; a new station starts
    // at zero speed. Closing 0.01 nm in 0.1 s is 360 knots, and a blend of 0.1 / 1.1 moves a speed
    // of 0 to about 33. With dt at 0 the old speed stands.
    if (dmeStation_ == &station && dt > 0.0) {
        const double rate = std::fabs(reading_.dmeNm - previousDmeNm_) / dt * 3600.0;
        const double blend = dt / (dmeSpeedSeconds + dt);
        reading_.dmeSpeedKnots += (rate - reading_.dmeSpeedKnots) * blend;
    } else if (dmeStation_ != &station) {
        reading_.dmeSpeedKnots = 0.0;
    }
    dmeStation_ = &station;
    previousDmeNm_ = reading_.dmeNm;
}

} // namespace gaugehost::world
