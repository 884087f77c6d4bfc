/*
 * Finds the station tuned in and turns its distance and bearing into a signal strength and a
 * direction from the nose. An AircraftPosition is first converted to an AircraftFix, so both
 * update overloads end in the same search. The reading starts from its defaults on each update, so
 * nothing of a lost station remains.
 */
#include "tools/gaugehost/world/AdfReceiver.h"

#include "tools/gaugehost/world/Angles.h"

#include <cmath>

namespace gaugehost::world {

double AdfReceiver::relativeBearingDegrees(const GeoPoint& station,
                                           const AircraftPosition& aircraft) noexcept {
    // With the station at bearing 30 and the heading at 350, the difference of -320 wraps to 40,
    // right of the nose.
    return Angles::wrap360(GreatCircle::bearingDegrees(aircraft.position, station) -
                           aircraft.headingTrueDegrees);
}

double AdfReceiver::relativeBearingDegrees(const TrigPoint& station, const AircraftFix& aircraft) noexcept {
    return Angles::wrap360(GreatCircle::bearingDegrees(aircraft.at, station) - aircraft.headingTrueDegrees);
}

const AdfReading& AdfReceiver::update(const NavaidTable& table, uint32_t frequencyHz,
                                      const AircraftPosition& aircraft, double dt) noexcept {
    return update(table, frequencyHz, AircraftFix::of(aircraft), dt);
}

const AdfReading& AdfReceiver::update(const NavaidTable& table, uint32_t frequencyHz,
                                      const AircraftFix& aircraft, double dt) noexcept {
    reading_ = AdfReading{};
    double distanceNm = 0.0;
    const Navaid* station = search_.find(table, frequencyHz, false, aircraft.at, dt, distanceNm);
    // A heading that is not finite gives the empty reading too, though the search has already run
    // with this dt.
    if (station == nullptr || !std::isfinite(aircraft.headingTrueDegrees)) {
        return reading_;
    }
    reading_.station = station;
    reading_.distanceNm = distanceNm;
    // At least 1 while received: a signal of 0 means no station to the bearing pointer.
    reading_.signal = std::fmax(1.0, fullSignal * (1.0 - distanceNm / station->rangeNm));
    reading_.relativeBearingDegrees = relativeBearingDegrees(table.trigOf(*station).position, aircraft);
    return reading_;
}

} // namespace gaugehost::world
