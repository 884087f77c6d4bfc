#pragma once
// Great-circle geometry on a spherical earth, in nautical miles and degrees (true bearings).
namespace gaugehost::world {

struct GeoPoint {
    double latitudeDegrees = 0.0;
    double longitudeDegrees = 0.0;
};

class GreatCircle {
public:
    // Mean earth radius in nautical miles.
    static constexpr double earthRadiusNm = 3440.065;
    static constexpr double feetPerNm = 6076.11548556;

    // Distance along the surface (haversine: accurate for short and long legs alike).
    static double distanceNm(const GeoPoint& from, const GeoPoint& to) noexcept;
    // Initial true bearing from `from` toward `to`, 0 to below 360.
    static double bearingDegrees(const GeoPoint& from, const GeoPoint& to) noexcept;
    // The point `distanceNm` away from `from` on the initial true bearing.
    static GeoPoint destination(const GeoPoint& from, double bearingDegrees, double distanceNm) noexcept;
};

} // namespace gaugehost::world
