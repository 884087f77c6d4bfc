#pragma once
// The station a receiver hears, searched among all navaids only when it may have changed: on a new
// frequency, after a fresh start, once a second (a nearer station on the same frequency may have
// come into range) or when the station heard drifts out of range. In between, a frame costs one
// distance.
#include "tools/gaugehost/world/NavaidTable.h"

#include <cstddef>
#include <cstdint>

namespace gaugehost::world {

class StationSearch {
public:
    static constexpr double researchSeconds = 1.0;

    // The station on `frequencyHz` (VHF or NDB band) at `position`, or null; `distanceNm` receives
    // its distance. `dt` seconds since the previous call; 0 or less searches afresh.
    const Navaid* find(const NavaidTable& table, uint32_t frequencyHz, bool vhf, const GeoPoint& position,
                       double dt, double& distanceNm) noexcept;
    // The same from a position whose latitude's trigonometry is known.
    const Navaid* find(const NavaidTable& table, uint32_t frequencyHz, bool vhf, const TrigPoint& position,
                       double dt, double& distanceNm) noexcept;

private:
    const NavaidTable* table_ = nullptr;
    size_t tableSize_ = 0;
    uint32_t frequencyHz_ = 0;
    double age_ = 0.0;
    bool searched_ = false;
    const Navaid* station_ = nullptr;
};

} // namespace gaugehost::world
