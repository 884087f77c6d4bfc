#pragma once
// The scenario's navaids, searched by frequency: the station a receiver hears on a frequency is the
// nearest one within its range.
#include "tools/gaugehost/world/Navaid.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace gaugehost::world {

class NavaidError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A station's points with the trigonometry of their latitudes, worked out once as it joins the
// table: the receivers measure from them every frame.
struct StationTrig {
    TrigPoint position;
    TrigPoint dme;        // dmePosition()
    TrigPoint glideSlope; // glideSlopePosition
};

class NavaidTable {
public:
    // VHF stations match within 500 Hz (channels are 25 kHz apart or more); NDBs within 50 Hz so
    // that half-kHz channels stay apart.
    static constexpr uint32_t vhfToleranceHz = 500;
    static constexpr uint32_t ndbToleranceHz = 50;

    // Adds a station after checking it; NavaidError names the station and what is wrong.
    void add(Navaid navaid);
    const std::vector<Navaid>& navaids() const noexcept { return navaids_; }
    bool empty() const noexcept { return navaids_.empty(); }

    // The nearest station of the band (VHF or NDB) on the frequency whose range covers the
    // position, or null. `distanceNm` receives its distance.
    const Navaid* tuned(uint32_t frequencyHz, bool vhf, const GeoPoint& position,
                        double& distanceNm) const noexcept;
    const Navaid* tuned(uint32_t frequencyHz, bool vhf, const TrigPoint& position,
                        double& distanceNm) const noexcept;

    // The points of `station`, which is one of navaids().
    const StationTrig& trigOf(const Navaid& station) const noexcept {
        return trig_[static_cast<size_t>(&station - navaids_.data())];
    }

    static void validate(const Navaid& navaid);

private:
    std::vector<Navaid> navaids_;
    std::vector<StationTrig> trig_; // trig_[i] is navaids_[i]'s
};

} // namespace gaugehost::world
