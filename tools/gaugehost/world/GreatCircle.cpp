#include "tools/gaugehost/world/GreatCircle.h"

#include "tools/gaugehost/world/Angles.h"

#include <cmath>

namespace gaugehost::world {

double GreatCircle::distanceNm(const GeoPoint& from, const GeoPoint& to) noexcept {
    const double lat1 = Angles::radians(from.latitudeDegrees);
    const double lat2 = Angles::radians(to.latitudeDegrees);
    const double halfDLat = (lat2 - lat1) / 2.0;
    const double halfDLon = Angles::radians(to.longitudeDegrees - from.longitudeDegrees) / 2.0;
    const double a = std::sin(halfDLat) * std::sin(halfDLat) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(halfDLon) * std::sin(halfDLon);
    return 2.0 * earthRadiusNm * std::asin(std::sqrt(Angles::clamp(a, 0.0, 1.0)));
}

double GreatCircle::bearingDegrees(const GeoPoint& from, const GeoPoint& to) noexcept {
    const double lat1 = Angles::radians(from.latitudeDegrees);
    const double lat2 = Angles::radians(to.latitudeDegrees);
    const double dLon = Angles::radians(to.longitudeDegrees - from.longitudeDegrees);
    const double y = std::sin(dLon) * std::cos(lat2);
    const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
    return Angles::wrap360(Angles::degrees(std::atan2(y, x)));
}

GeoPoint GreatCircle::destination(const GeoPoint& from, double bearingDegrees, double distanceNm) noexcept {
    const double lat1 = Angles::radians(from.latitudeDegrees);
    const double lon1 = Angles::radians(from.longitudeDegrees);
    const double course = Angles::radians(bearingDegrees);
    const double angular = distanceNm / earthRadiusNm;
    const double sinLat2 =
        std::sin(lat1) * std::cos(angular) + std::cos(lat1) * std::sin(angular) * std::cos(course);
    const double lat2 = std::asin(Angles::clamp(sinLat2, -1.0, 1.0));
    const double lon2 = lon1 + std::atan2(std::sin(course) * std::sin(angular) * std::cos(lat1),
                                          std::cos(angular) - std::sin(lat1) * sinLat2);
    return GeoPoint{Angles::degrees(lat2), Angles::wrap180(Angles::degrees(lon2))};
}

} // namespace gaugehost::world
