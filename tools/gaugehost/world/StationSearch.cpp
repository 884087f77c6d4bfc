#include "tools/gaugehost/world/StationSearch.h"

#include "tools/gaugehost/world/Angles.h"

#include <cmath>

namespace gaugehost::world {

const Navaid* StationSearch::find(const NavaidTable& table, uint32_t frequencyHz, bool vhf,
                                  const GeoPoint& position, double dt, double& distanceNm) noexcept {
    return find(table, frequencyHz, vhf, TrigPoint(position), dt, distanceNm);
}

const Navaid* StationSearch::find(const NavaidTable& table, uint32_t frequencyHz, bool vhf,
                                  const TrigPoint& position, double dt, double& distanceNm) noexcept {
    return search(table, frequencyHz, vhf, position, dt, &distanceNm);
}

const Navaid* StationSearch::find(const NavaidTable& table, uint32_t frequencyHz, bool vhf,
                                  const TrigPoint& position, double dt) noexcept {
    return search(table, frequencyHz, vhf, position, dt, nullptr);
}

bool StationSearch::certainlyInRange(const GeoPoint& position) const noexcept {
    // The way along the meridian and then along a parallel is never shorter than the great circle,
    // and no parallel is longer than the equator: the aircraft is at most this far from where the
    // distance was measured. The margin is far beyond the rounding of either distance.
    constexpr double marginNm = 1e-6;
    const double movedNm =
        GreatCircle::earthRadiusNm *
        Angles::radians(std::fabs(position.latitudeDegrees - measuredAt_.latitudeDegrees) +
                        std::fabs(position.longitudeDegrees - measuredAt_.longitudeDegrees));
    return measuredNm_ + movedNm + marginNm < station_->rangeNm; // false for anything not a number
}

const Navaid* StationSearch::search(const NavaidTable& table, uint32_t frequencyHz, bool vhf,
                                    const TrigPoint& position, double dt, double* distanceNm) noexcept {
    age_ += dt > 0.0 ? dt : 0.0;
    const bool stale = !searched_ || !(dt > 0.0) || &table != table_ ||
                       table.navaids().size() != tableSize_ || frequencyHz != frequencyHz_ ||
                       age_ >= researchSeconds;
    double distance = 0.0;
    if (!stale) {
        if (station_ == nullptr) {
            if (distanceNm != nullptr) {
                *distanceNm = 0.0;
            }
            return nullptr;
        }
        if (distanceNm == nullptr && certainlyInRange(position.point)) {
            return station_;
        }
        distance = GreatCircle::distanceNm(position, table.trigOf(*station_).position);
        measuredAt_ = position.point;
        measuredNm_ = distance;
        if (distance <= station_->rangeNm) {
            if (distanceNm != nullptr) {
                *distanceNm = distance;
            }
            return station_;
        }
    }
    station_ = table.tuned(frequencyHz, vhf, position, distance);
    measuredAt_ = position.point;
    measuredNm_ = distance;
    table_ = &table;
    tableSize_ = table.navaids().size();
    frequencyHz_ = frequencyHz;
    age_ = 0.0;
    searched_ = true;
    if (distanceNm != nullptr) {
        *distanceNm = distance;
    }
    return station_;
}

} // namespace gaugehost::world
