#pragma once
// The ADF receiver: tuned to an NDB, it gives the signal strength and the relative bearing of the
// station (clockwise from the nose, 0 to below 360), as "ADF SIGNAL" and "ADF RADIAL" show them.
#include "tools/gaugehost/world/NavReceiver.h"

namespace gaugehost::world {

struct AdfReading {
    const Navaid* station = nullptr;
    // 0 without a station; otherwise 1000 overhead falling linearly to 0 at the edge of the
    // station's range. The bearing pointer wanders below 350, so the last third of the range is
    // noticeably weak.
    double signal = 0.0;
    double relativeBearingDegrees = 0.0;
    double distanceNm = 0.0;
};

class AdfReceiver {
public:
    static constexpr double fullSignal = 1000.0;

    // One frame: `dt` seconds since the previous update (0 searches the stations afresh).
    const AdfReading& update(const NavaidTable& table, uint32_t frequencyHz, const AircraftPosition& aircraft,
                             double dt = 0.0) noexcept;
    const AdfReading& update(const NavaidTable& table, uint32_t frequencyHz, const AircraftFix& aircraft,
                             double dt) noexcept;
    const AdfReading& reading() const noexcept { return reading_; }

    static double relativeBearingDegrees(const GeoPoint& station, const AircraftPosition& aircraft) noexcept;
    static double relativeBearingDegrees(const TrigPoint& station, const AircraftFix& aircraft) noexcept;

private:
    StationSearch search_;
    AdfReading reading_;
};

} // namespace gaugehost::world
