#pragma once
// One VHF NAV receiver with its DME: tuned to a frequency with an OBS course, it finds the station
// it hears and gives the radial, the course deviation, to/from, the localizer and glideslope
// deviations and the DME distance and speed, as the host's NAV variables show them.
//
// Sign conventions (the ones the autopilot's laws rely on):
// - CDI positive when the selected course lies to the right of the aircraft (needle right: fly
//   right). VOR: the OBS minus the radial, folded onto the TO side when the two differ by more than
//   90 degrees, 12.7 units per degree (10 degrees is full scale). Localizer: the angle off the
//   extended centreline, full scale at half the localizer width; the needle keeps the front-course
//   sense behind the antenna (back course), so an aircraft flying the back course inbound sees it
//   reversed.
// - Glideslope error positive above the glide path (a descent steeper than the target is needed).
#include "tools/gaugehost/world/NavReading.h"
#include "tools/gaugehost/world/NavaidTable.h"
#include "tools/gaugehost/world/StationSearch.h"

namespace gaugehost::world {

struct AircraftPosition {
    GeoPoint position;
    double altitudeFeet = 0.0; // true altitude above sea level
    double headingTrueDegrees = 0.0;
};

// The aircraft as the receivers of a frame measure from it: the position's latitude has its sine
// and cosine worked out once for all of them.
struct AircraftFix {
    TrigPoint at;
    double altitudeFeet = 0.0;
    double headingTrueDegrees = 0.0;

    static AircraftFix of(const AircraftPosition& aircraft) noexcept {
        return AircraftFix{TrigPoint(aircraft.position), aircraft.altitudeFeet, aircraft.headingTrueDegrees};
    }
};

class NavReceiver {
public:
    static constexpr double vorFullScaleDegrees = 10.0;
    static constexpr double cdiFullScale = 127.0;
    static constexpr double gsiFullScale = 119.0;
    static constexpr double glideSlopeFullScaleDegrees = 0.7;
    // The glideslope is usable within this angle either side of the front course.
    static constexpr double glideSlopeSectorDegrees = 8.0;
    // Smoothing of the DME speed, as a real DME averages its range rate.
    static constexpr double dmeSpeedSeconds = 1.0;

    // One frame: `dt` seconds since the previous update (0 on the first, or to search the
    // stations afresh).
    const NavReading& update(const NavaidTable& table, uint32_t frequencyHz, double obsDegrees,
                             const AircraftPosition& aircraft, double dt) noexcept;
    const NavReading& update(const NavaidTable& table, uint32_t frequencyHz, double obsDegrees,
                             const AircraftFix& aircraft, double dt) noexcept;
    const NavReading& reading() const noexcept { return reading_; }

    // Forgets the DME history (the next update reports no speed yet).
    void reset() noexcept;

    // The geometry, for receivers and tests alike.
    static double vorCdi(double obsDegrees, double radialDegrees, int& toFrom) noexcept;
    // Signed angle off the localizer's extended centreline: positive when the aircraft is left of
    // it as seen looking along the front course.
    static double localizerDeviationDegrees(const Navaid& ils, const GeoPoint& aircraft) noexcept;
    static double glideSlopeErrorDegrees(const Navaid& ils, const AircraftPosition& aircraft) noexcept;
    static double slantDistanceNm(const Navaid& station, const AircraftPosition& aircraft) noexcept;

private:
    void receiveVor(const Navaid& station, const StationTrig& points, double obsDegrees,
                    const AircraftFix& aircraft) noexcept;
    void receiveLocalizer(const Navaid& station, const StationTrig& points,
                          const AircraftFix& aircraft) noexcept;
    void receiveDme(const Navaid& station, const StationTrig& points, const AircraftFix& aircraft,
                    double dt) noexcept;
    // The geometry from values the receiver has worked out already.
    static double localizerDeviationFromBearing(const Navaid& ils, double trueBearingFromAntenna) noexcept;
    static double glideSlopeErrorFrom(const Navaid& ils, double groundNm, double altitudeFeet) noexcept;
    static double slantDistanceFrom(const Navaid& station, double groundNm, double altitudeFeet) noexcept;

    StationSearch search_;
    NavReading reading_;
    const Navaid* dmeStation_ = nullptr; // station of the previous DME distance
    double previousDmeNm_ = 0.0;
};

} // namespace gaugehost::world
