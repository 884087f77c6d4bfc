/*
 * Finds the nearest receivable station on the tuned frequency and turns it into a slant distance
 * and a closure speed. bind() has to come first, since it supplies the station table, the position
 * readings and the clock scale. tick() drives the rest: when the search timer expires it calls
 * search(), then measure() or clearResults(). previousDistance_ and lastCounter_ carry one
 * measurement over to the next, which is how two searches yield a speed.
 */
#include "avionics/radios/DmeComputer.h"

#include "host/HostServices.h"

#include <algorithm>
#include <cmath>

namespace avionics {

void DmeComputer::bind(const SimEventBridge::StationTable& stations) {
    stations_ = &stations;
    latitude_.bind("Plane Latitude", "radians", 0);
    longitude_.bind("Plane Longitude", "radians", 0);
    heightAboveGround_.bind("PLANE ALT ABOVE GROUND", "nmile", 0);
    altitude_.bind("Plane Altitude", "nmile", 0);
    secondsPerCount_ = 1.0 / static_cast<double>(host::performanceFrequency());
    lastCounter_ = host::performanceCounter();
}

void DmeComputer::retune(int32_t frequency) noexcept {
    frequencyHz_ = frequency;
    searchTimer_.startNow();
    found_ = false;
    clearResults();
}

void DmeComputer::clearResults() noexcept {
    slantDistance_ = 0.0;
    closureSpeed_ = 0.0;
    // Zero stands for no earlier distance, so the first measurement after a clear gives a distance
    // but leaves the speed at 0.
    previousDistance_ = 0.0;
}

double DmeComputer::radioHorizon(double heightAboveGroundNm) noexcept {
    // At 1 nm above ground this is 3.2 * sqrt(3440.07), about 188 nm.
    return 3.2 * std::sqrt(heightAboveGroundNm * EARTH_RADIUS_NM);
}

double DmeComputer::groundDistance(double aircraftLatitude, double aircraftLongitude, double stationLatitude,
                                   double stationLongitude) noexcept {
    const double latitude = stationLatitude * RADIANS_PER_DEGREE;
    const double longitude = stationLongitude * RADIANS_PER_DEGREE;
    // Spherical law of cosines: the cosine of the angle between the two points at the earth's
    // centre. One degree of latitude apart is 0.01745 rad, times the radius about 60 nm.
    const double cosine =
        std::sin(latitude) * std::sin(aircraftLatitude) +
        std::cos(latitude) * std::cos(aircraftLatitude) * std::cos(longitude - aircraftLongitude);
    // Rounding can put the cosine a hair above 1 right over a station, where acos would give NaN and
    // the station would be lost; a NaN from the host stays NaN.
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * EARTH_RADIUS_NM;
}

void DmeComputer::tick(int32_t now) noexcept {
    if (searchTimer_.expired(now)) {
        searchTimer_.stop();
        Station best;
        found_ = search(best);
        if (found_) {
            measure(best);
        } else {
            clearResults();
        }
    }
    // Restarts the timer after a search, and starts it on the first tick if retune() has not.
    if (!searchTimer_.running) {
        searchTimer_.startAt(now);
    }
}

bool DmeComputer::search(Station& best) const noexcept {
    if (stations_ == nullptr) {
        return false;
    }
    const double horizon = radioHorizon(heightAboveGround_.read());
    const double aircraftLatitude = latitude_.read();
    const double aircraftLongitude = longitude_.read();
    double nearest = 999999.0;
    bool any = false;
    const auto [first, last] = stations_->equal_range(static_cast<uint32_t>(frequencyHz_));
    for (auto it = first; it != last; ++it) {
        const VorRecord& station = it->second;
        const uint32_t flags = station.flags();
        if ((flags & HAS_DME) == 0) {
            continue;
        }
        // An ILS DME sits with the glide slope when there is one.
        const bool glideSlope = (flags & HAS_GLIDE_SLOPE) != 0;
        const double latitude = glideSlope ? station.glideSlopeLatitude() : station.latitude();
        const double longitude = glideSlope ? station.glideSlopeLongitude() : station.longitude();
        const double range = (flags & (HAS_LOCALIZER | HAS_GLIDE_SLOPE)) != 0 ? ILS_RANGE_NM : VOR_RANGE_NM;
        const double g = groundDistance(aircraftLatitude, aircraftLongitude, latitude, longitude);
        // A NaN distance fails these comparisons and is skipped. A NaN horizon fails its own test,
        // leaving the 10 nm rule. On equal distances the earlier station stays.
        if (g < nearest && (g < horizon || g < ALWAYS_RECEIVED_NM) && g < range) {
            nearest = g;
            best = {g, station.altitude()};
            any = true;
        }
    }
    return any;
}

void DmeComputer::measure(const Station& station) noexcept {
    const int64_t counter = host::performanceCounter();
    lastInterval_ = static_cast<double>(counter - lastCounter_) * secondsPerCount_;
    lastCounter_ = counter;
    const double height = altitude_.read() - station.altitudeMetres * NM_PER_METRE;
    // Both legs are in nautical miles here; 3 nm of height over 4 nm of ground gives a slant of 5
    // nm.
    const double slant = std::sqrt(height * height + station.groundDistance * station.groundDistance);
    if (previousDistance_ != 0.0) {
        // Without a usable interval or two real distances there is no speed to give, rather than an
        // infinite or undefined one.
        const bool measurable = lastInterval_ > 0.0 && std::isfinite(lastInterval_) && std::isfinite(slant) &&
                                std::isfinite(previousDistance_);
        // Miles per second to knots: from 20.0 to 20.2 nm in 2 s is 0.2 / 2 * 3600 = 360, positive
        // because the distance grew.
        closureSpeed_ = measurable ? (slant - previousDistance_) / lastInterval_ * 3600.0 : 0.0;
    }
    previousDistance_ = slant;
    slantDistance_ = slant;
}

} // namespace avionics
