#include "tools/gaugehost/world/StationSearch.h"

namespace gaugehost::world {

const Navaid* StationSearch::find(const NavaidTable& table, uint32_t frequencyHz, bool vhf,
                                  const GeoPoint& position, double dt, double& distanceNm) noexcept {
    return find(table, frequencyHz, vhf, TrigPoint(position), dt, distanceNm);
}

const Navaid* StationSearch::find(const NavaidTable& table, uint32_t frequencyHz, bool vhf,
                                  const TrigPoint& position, double dt, double& distanceNm) noexcept {
    age_ += dt > 0.0 ? dt : 0.0;
    const bool stale = !searched_ || !(dt > 0.0) || &table != table_ ||
                       table.navaids().size() != tableSize_ || frequencyHz != frequencyHz_ ||
                       age_ >= researchSeconds;
    if (!stale) {
        if (station_ == nullptr) {
            distanceNm = 0.0;
            return nullptr;
        }
        distanceNm = GreatCircle::distanceNm(position, table.trigOf(*station_).position);
        if (distanceNm <= station_->rangeNm) {
            return station_;
        }
    }
    station_ = table.tuned(frequencyHz, vhf, position, distanceNm);
    table_ = &table;
    tableSize_ = table.navaids().size();
    frequencyHz_ = frequencyHz;
    age_ = 0.0;
    searched_ = true;
    return station_;
}

} // namespace gaugehost::world
