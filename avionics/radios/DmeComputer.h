#pragma once
// The DME's own receiver for a frequency the host does not simulate: every 2 s it looks through the
// VOR stations on that frequency for the nearest one with a DME that the aircraft can receive, and
// from the aircraft's position works out the slant distance to it and, from two searches in a row,
// the closure speed.
#include "avionics/core/DelayTimer.h"
#include "avionics/core/SimEventBridge.h"
#include "host/NamedVariable.h"

#include <cstdint>

namespace avionics {

class DmeComputer {
public:
    static constexpr int32_t SEARCH_INTERVAL_MS = 2000;
    static constexpr double EARTH_RADIUS_NM = 3440.07;
    static constexpr double RADIANS_PER_DEGREE = 0.017453292519444445;
    static constexpr double NM_PER_METRE = 0.000539957;
    // An ILS DME (localizer or glide slope) reaches 25 nm, a VOR's DME 200 nm; any station nearer
    // than 10 nm is received whatever the radio horizon says.
    static constexpr double ILS_RANGE_NM = 25.0;
    static constexpr double VOR_RANGE_NM = 200.0;
    static constexpr double ALWAYS_RECEIVED_NM = 10.0;
    // Station flags, tested as bit masks.
    static constexpr uint32_t HAS_LOCALIZER = 2;
    static constexpr uint32_t HAS_GLIDE_SLOPE = 4;
    static constexpr uint32_t HAS_DME = 8;

    // Reads the station table of `stations`, which must outlive the computer's use of it, and takes
    // the aircraft position bindings and a first performance-counter reading.
    void bind(const SimEventBridge::StationTable& stations);
    // A new frequency: the results are cleared and the next search is 2 s from now.
    void retune(int32_t frequency) noexcept;
    // The search when 2 s have passed since the last one (or the retune); otherwise nothing.
    void tick(int32_t now) noexcept;

    // The radio horizon in nm for a height above ground in nm (NaN below ground).
    static double radioHorizon(double heightAboveGroundNm) noexcept;
    // Great-circle distance in nm from the aircraft (radians) to a station (degrees).
    static double groundDistance(double aircraftLatitude, double aircraftLongitude, double stationLatitude,
                                 double stationLongitude) noexcept;

    bool found() const noexcept { return found_; }
    int32_t frequencyHz() const noexcept { return frequencyHz_; }
    double slantDistance() const noexcept { return slantDistance_; }
    // Knots, positive when the distance grows.
    double closureSpeed() const noexcept { return closureSpeed_; }
    bool searchPending() const noexcept { return searchTimer_.running; }

private:
    struct Station {
        double groundDistance = 0.0;
        double altitudeMetres = 0.0;
    };
    // The nearest receivable station with a DME on the tuned frequency; false when there is none.
    bool search(Station& best) const noexcept;
    void measure(const Station& station) noexcept;
    void clearResults() noexcept;

    const SimEventBridge::StationTable* stations_ = nullptr;
    DelayTimer searchTimer_{SEARCH_INTERVAL_MS};
    bool found_ = false;
    int32_t frequencyHz_ = 0;
    host::SimVarBinding latitude_;
    host::SimVarBinding longitude_;
    host::SimVarBinding heightAboveGround_;
    host::SimVarBinding altitude_;
    double slantDistance_ = 0.0;
    double closureSpeed_ = 0.0;
    double previousDistance_ = 0.0;
    double secondsPerCount_ = 0.0;
    int64_t lastCounter_ = 0;
    double lastInterval_ = 0.0;
};

} // namespace avionics
