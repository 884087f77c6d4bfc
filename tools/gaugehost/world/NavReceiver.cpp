#include "tools/gaugehost/world/NavReceiver.h"

#include "tools/gaugehost/world/Angles.h"

#include <cmath>

namespace gaugehost::world {
namespace {

// An angle difference beyond 90 degrees folded back onto the other side of the station: the
// deviation from the reciprocal course, with the sense a pilot flying that course sees.
double foldOntoCourse(double difference, bool& folded) noexcept {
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
    dmeStation_ = nullptr;
    previousDmeNm_ = 0.0;
    reading_.dmeSpeedKnots = 0.0;
}

double NavReceiver::vorCdi(double obsDegrees, double radialDegrees, int& toFrom) noexcept {
    bool folded = false;
    const double deviation = foldOntoCourse(Angles::wrap180(obsDegrees - radialDegrees), folded);
    toFrom = folded ? NavReading::To : NavReading::From;
    return Angles::clamp(deviation * cdiFullScale / vorFullScaleDegrees, -cdiFullScale, cdiFullScale);
}

double NavReceiver::localizerDeviationDegrees(const Navaid& ils, const GeoPoint& aircraft) noexcept {
    // On the approach the aircraft lies on the reciprocal of the front course as seen from the
    // antenna; a bearing anticlockwise of it is left of the centreline for a pilot flying inbound.
    const double bearingFromAntenna =
        GreatCircle::bearingDegrees(ils.position, aircraft) - ils.magneticVariationDegrees;
    const double offApproach = Angles::wrap180(bearingFromAntenna - (ils.localizerCourseDegrees + 180.0));
    bool behindAntenna = false;
    return foldOntoCourse(offApproach, behindAntenna);
}

double NavReceiver::glideSlopeErrorDegrees(const Navaid& ils, const AircraftPosition& aircraft) noexcept {
    const double groundFeet =
        GreatCircle::distanceNm(ils.glideSlopePosition, aircraft.position) * GreatCircle::feetPerNm;
    const double heightFeet = aircraft.altitudeFeet - ils.glideSlopeElevationFeet;
    return Angles::degrees(std::atan2(heightFeet, groundFeet)) - ils.glideSlopeAngleDegrees;
}

double NavReceiver::slantDistanceNm(const Navaid& station, const AircraftPosition& aircraft) noexcept {
    const double ground = GreatCircle::distanceNm(station.dmePosition(), aircraft.position);
    const double height = (aircraft.altitudeFeet - station.dmeElevationFeet()) / GreatCircle::feetPerNm;
    return std::sqrt(ground * ground + height * height);
}

const NavReading& NavReceiver::update(const NavaidTable& table, uint32_t frequencyHz, double obsDegrees,
                                      const AircraftPosition& aircraft, double dt) noexcept {
    const double previousSpeed = reading_.dmeSpeedKnots;
    reading_ = NavReading{};
    reading_.dmeSpeedKnots = previousSpeed;
    double distanceNm = 0.0;
    const Navaid* station = search_.find(table, frequencyHz, true, aircraft.position, dt, distanceNm);
    reading_.station = station;
    if (station == nullptr || !std::isfinite(aircraft.altitudeFeet)) {
        reading_.station = nullptr;
        reset();
        return reading_;
    }
    // A DME alone gives a distance and nothing to steer by.
    reading_.hasNav = station->kind != NavaidKind::Dme;
    if (station->kind == NavaidKind::Ils) {
        receiveLocalizer(*station, aircraft);
    } else if (station->kind == NavaidKind::Vor) {
        receiveVor(*station, obsDegrees, aircraft);
    }
    if (station->dme) {
        receiveDme(*station, aircraft, dt);
    } else {
        reset();
    }
    return reading_;
}

void NavReceiver::receiveVor(const Navaid& station, double obsDegrees,
                             const AircraftPosition& aircraft) noexcept {
    const double trueRadial = GreatCircle::bearingDegrees(station.position, aircraft.position);
    reading_.radialDegrees = Angles::wrap360(trueRadial - station.magneticVariationDegrees);
    reading_.cdi =
        std::isfinite(obsDegrees) ? vorCdi(obsDegrees, reading_.radialDegrees, reading_.toFrom) : 0.0;
}

void NavReceiver::receiveLocalizer(const Navaid& station, const AircraftPosition& aircraft) noexcept {
    reading_.hasLocalizer = true;
    const double trueBearing = GreatCircle::bearingDegrees(station.position, aircraft.position);
    reading_.radialDegrees = Angles::wrap360(trueBearing - station.magneticVariationDegrees);
    const double deviation = localizerDeviationDegrees(station, aircraft.position);
    const double halfWidth = station.localizerWidthDegrees / 2.0;
    reading_.cdi = Angles::clamp(deviation / halfWidth * cdiFullScale, -cdiFullScale, cdiFullScale);
    const double offApproach =
        Angles::wrap180(reading_.radialDegrees - (station.localizerCourseDegrees + 180.0));
    const bool onFrontCourse = std::fabs(offApproach) <= 90.0;
    reading_.toFrom = onFrontCourse ? NavReading::To : NavReading::From;

    reading_.hasGlideSlope = station.glideSlope;
    if (!station.glideSlope) {
        return;
    }
    const double toGlideSlope = GreatCircle::distanceNm(station.glideSlopePosition, aircraft.position);
    reading_.glideSlopeFlag = onFrontCourse && std::fabs(offApproach) <= glideSlopeSectorDegrees &&
                              toGlideSlope <= station.glideSlopeRangeNm;
    if (!reading_.glideSlopeFlag) {
        return;
    }
    reading_.glideSlopeErrorDegrees = glideSlopeErrorDegrees(station, aircraft);
    reading_.gsi = Angles::clamp(-reading_.glideSlopeErrorDegrees / glideSlopeFullScaleDegrees * gsiFullScale,
                                 -gsiFullScale, gsiFullScale);
}

void NavReceiver::receiveDme(const Navaid& station, const AircraftPosition& aircraft, double dt) noexcept {
    reading_.hasDme = true;
    reading_.dmeNm = slantDistanceNm(station, aircraft);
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
