#pragma once
// Great-circle geometry on a spherical earth, in nautical miles and degrees (true bearings).
#include <bit>
#include <cstdint>

namespace gaugehost::world {

struct GeoPoint {
    double latitudeDegrees = 0.0;
    double longitudeDegrees = 0.0;
};

// A point with the sine and cosine of its latitude worked out once: a station that never moves,
// or the aircraft once a frame, then costs each leg from or to it none of that trigonometry.
// (No aggregate: a braced pair of numbers is a GeoPoint, never a TrigPoint without its trigonometry.)
struct TrigPoint {
    TrigPoint() noexcept = default; // 0, 0
    explicit TrigPoint(const GeoPoint& where) noexcept;

    GeoPoint point;
    double sinLatitude = 0.0;
    double cosLatitude = 1.0;
};

// The trigonometry of a moving point's latitude, worked out again only when the latitude changes
// (to the bit: a latitude of -0 is not one of +0).
class TrigPointCache {
public:
    const TrigPoint& of(const GeoPoint& point) noexcept {
        if (std::bit_cast<uint64_t>(point.latitudeDegrees) != latitudeBits_) {
            trig_ = TrigPoint(point);
            latitudeBits_ = std::bit_cast<uint64_t>(point.latitudeDegrees);
        }
        trig_.point.longitudeDegrees = point.longitudeDegrees;
        return trig_;
    }

private:
    TrigPoint trig_;
    uint64_t latitudeBits_ = std::bit_cast<uint64_t>(0.0);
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

    // The same with the latitudes' sines and cosines given: the very same operations on the very
    // same values, so the results are equal to the last bit.
    static double distanceNm(const TrigPoint& from, const TrigPoint& to) noexcept;
    static double bearingDegrees(const TrigPoint& from, const TrigPoint& to) noexcept;
    static GeoPoint destination(const TrigPoint& from, double bearingDegrees, double distanceNm) noexcept;
};

} // namespace gaugehost::world
