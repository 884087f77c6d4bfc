/*
 * Works out distances, bearings and end points along great circles on a sphere, with angles in
 * degrees and distances in nautical miles. Each calculation exists for plain points and for points
 * carrying their latitude's sine and cosine, which saves repeated trigonometry when one position
 * is used many times. Both forms follow the same formulas, so a change to one has to be made in
 * the other. Nothing is stored between calls.
 */
#include "tools/gaugehost/world/GreatCircle.h"

#include "tools/gaugehost/world/Angles.h"

#include <cmath>

namespace gaugehost::world {

// The forms taking plain points are kept as written, not routed through the ones taking the
// latitudes' trigonometry: they are what the others are checked against.

double GreatCircle::distanceNm(const GeoPoint& from, const GeoPoint& to) noexcept {
    const double lat1 = Angles::radians(from.latitudeDegrees);
    const double lat2 = Angles::radians(to.latitudeDegrees);
    const double halfDLat = (lat2 - lat1) / 2.0;
    const double halfDLon = Angles::radians(to.longitudeDegrees - from.longitudeDegrees) / 2.0;
    // The haversine form keeps its precision for close points, where the cosine of the angle would
    // be too near 1. Longitudes need no wrapping: from 179 to -179 the half difference is -179
    // degrees, whose squared sine equals that of 1 degree.
    const double a = std::sin(halfDLat) * std::sin(halfDLat) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(halfDLon) * std::sin(halfDLon);
    // Rounding can push the value just past 1 for opposite points, and asin would then return NaN.
    return 2.0 * earthRadiusNm * std::asin(std::sqrt(Angles::clamp(a, 0.0, 1.0)));
}

double GreatCircle::bearingDegrees(const GeoPoint& from, const GeoPoint& to) noexcept {
    const double lat1 = Angles::radians(from.latitudeDegrees);
    const double lat2 = Angles::radians(to.latitudeDegrees);
    const double dLon = Angles::radians(to.longitudeDegrees - from.longitudeDegrees);
    // These are the east and north parts of the direction at the start. From the equator to a
    // point 1 degree east, y is positive and x is 0, giving 90. The bearing changes along the way,
    // so it holds only at the start.
    const double y = std::sin(dLon) * std::cos(lat2);
    const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
    return Angles::wrap360(Angles::degrees(std::atan2(y, x)));
}

GeoPoint GreatCircle::destination(const GeoPoint& from, double bearingDegrees, double distanceNm) noexcept {
    const double lat1 = Angles::radians(from.latitudeDegrees);
    const double lon1 = Angles::radians(from.longitudeDegrees);
    const double course = Angles::radians(bearingDegrees);
    // Distance over radius is the angle travelled, in radians.
    const double angular = distanceNm / earthRadiusNm;
    const double sinLat2 =
        std::sin(lat1) * std::cos(angular) + std::cos(lat1) * std::sin(angular) * std::cos(course);
    const double lat2 = std::asin(Angles::clamp(sinLat2, -1.0, 1.0));
    // Using atan2 keeps the quadrant for long distances. Starting on the equator at 179 and going
    // 2 degrees east reaches 181, which wraps to -179.
    const double lon2 = lon1 + std::atan2(std::sin(course) * std::sin(angular) * std::cos(lat1),
                                          std::cos(angular) - std::sin(lat1) * sinLat2);
    return GeoPoint{Angles::degrees(lat2), Angles::wrap180(Angles::degrees(lon2))};
}

// The sine and cosine belong to this latitude alone, so a point that moves north or south needs a
// new TrigPoint.
TrigPoint::TrigPoint(const GeoPoint& where) noexcept
    : point(where), sinLatitude(std::sin(Angles::radians(where.latitudeDegrees))),
      cosLatitude(std::cos(Angles::radians(where.latitudeDegrees))) {}

double GreatCircle::distanceNm(const TrigPoint& from, const TrigPoint& to) noexcept {
    const double lat1 = Angles::radians(from.point.latitudeDegrees);
    const double lat2 = Angles::radians(to.point.latitudeDegrees);
    // The stored values are of each latitude, not of their difference, so this sine still has to
    // be computed; only the two cosines are saved.
    const double halfDLat = (lat2 - lat1) / 2.0;
    const double halfDLon = Angles::radians(to.point.longitudeDegrees - from.point.longitudeDegrees) / 2.0;
    const double sinHalfDLat = std::sin(halfDLat);
    const double sinHalfDLon = std::sin(halfDLon);
    const double a =
        sinHalfDLat * sinHalfDLat + from.cosLatitude * to.cosLatitude * sinHalfDLon * sinHalfDLon;
    return 2.0 * earthRadiusNm * std::asin(std::sqrt(Angles::clamp(a, 0.0, 1.0)));
}

double GreatCircle::bearingDegrees(const TrigPoint& from, const TrigPoint& to) noexcept {
    // The longitude terms depend on both points and cannot be stored with either one.
    const double dLon = Angles::radians(to.point.longitudeDegrees - from.point.longitudeDegrees);
    const double cosDLon = std::cos(dLon);
    const double y = std::sin(dLon) * to.cosLatitude;
    const double x = from.cosLatitude * to.sinLatitude - from.sinLatitude * to.cosLatitude * cosDLon;
    return Angles::wrap360(Angles::degrees(std::atan2(y, x)));
}

// Returns a plain point, so the trigonometry of the new latitude is not included; FlightModel gets
// it through trigPosition when it next needs it.
GeoPoint GreatCircle::destination(const TrigPoint& from, double bearingDegrees, double distanceNm) noexcept {
    const double lon1 = Angles::radians(from.point.longitudeDegrees);
    const double course = Angles::radians(bearingDegrees);
    const double angular = distanceNm / earthRadiusNm;
    const double sinAngular = std::sin(angular);
    const double cosAngular = std::cos(angular);
    const double sinLat2 = from.sinLatitude * cosAngular + from.cosLatitude * sinAngular * std::cos(course);
    // Rounding near a pole can carry the sine past 1, hence the clamp before asin.
    const double lat2 = std::asin(Angles::clamp(sinLat2, -1.0, 1.0));
    const double lon2 = lon1 + std::atan2(std::sin(course) * sinAngular * from.cosLatitude,
                                          cosAngular - from.sinLatitude * sinLat2);
    return GeoPoint{Angles::degrees(lat2), Angles::wrap180(Angles::degrees(lon2))};
}

} // namespace gaugehost::world
