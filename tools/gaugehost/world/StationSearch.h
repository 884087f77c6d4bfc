#pragma once
// The station a receiver hears, searched among all navaids only when it may have changed: on a new
// frequency, after a fresh start, once a second (a nearer station on the same frequency may have
// come into range) or when the station heard drifts out of range. In between, a frame costs one
// distance, or none where the caller needs no distance and the station is certainly in range.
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
    // The same station for a receiver that needs no distance (a NAV receiver measures its DME's
    // own): between searches, a frame certainly within the station's range (the last distance
    // measured and a bound of the way flown since) measures nothing.
    const Navaid* find(const NavaidTable& table, uint32_t frequencyHz, bool vhf, const TrigPoint& position,
                       double dt) noexcept;

private:
    const Navaid* search(const NavaidTable& table, uint32_t frequencyHz, bool vhf, const TrigPoint& position,
                         double dt, double* distanceNm) noexcept;
    bool certainlyInRange(const GeoPoint& position) const noexcept;

    const NavaidTable* table_ = nullptr;
    size_t tableSize_ = 0;
    uint32_t frequencyHz_ = 0;
    double age_ = 0.0;
    bool searched_ = false;
    const Navaid* station_ = nullptr;
    GeoPoint measuredAt_;     // where the station's distance was last measured
    double measuredNm_ = 0.0; // and what it was
};

} // namespace gaugehost::world
