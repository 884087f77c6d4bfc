/*
 * Turns the gap between two altitudes into a light and a tone. Each frame update sorts the gap
 * into bands, the 200 to 1000 ft band first, and rearm clears what a new selection makes stale.
 * They share the flags and timers; reached decides whether that band lights ALERT steadily or
 * flashes it.
 */
#include "avionics/autopilot/AltitudeAlerter.h"

#include <cmath>

namespace avionics {

void AltitudeAlerter::update(int32_t now, double indicated, double selected, AutopilotTone& tone) {
    // Not a number when either altitude is: then every comparison is false and nothing changes.
    const double d = std::fabs(indicated - selected);
    if (d > QUIET_WITHIN && d < ALERT_WITHIN) {
        if (reached) {
            // The aircraft has left the altitude it had reached.
            if (!deviationToned) {
                deviationToned = true;
                toneHandle = tone.play(AutopilotTone::ALTITUDE);
            }
            runFlash(now);
        } else if (!alerting) {
            toneHandle = tone.play(AutopilotTone::ALTITUDE);
            alerting = true;
        }
        return;
    }
    if (d < REACHED_WITHIN && !reached) {
        captureFlash.startNow();
        flash.startNow();
        reached = true;
        return;
    }
    if (captureFlash.running) {
        if (!captureFlash.expired(now)) {
            runFlash(now);
            return;
        }
        captureFlash.stop();
    }
    if (d < QUIET_WITHIN) {
        alerting = false;
    } else if (d >= ALERT_WITHIN && reached) {
        alerting = false;
        reached = false;
        deviationToned = false;
        captureFlash.stop();
        flash.stop();
    } else if (d > DEVIATION_CLEARS_BEYOND) {
        deviationToned = false;
        alerting = false;
    }
}

void AltitudeAlerter::runFlash(int32_t now) noexcept {
    if (!flash.running) {
        flash.startNow();
    }
    if (flash.expired(now)) {
        alerting = !alerting;
        flash.startNow();
    }
}

void AltitudeAlerter::rearm(double indicated, double selected) noexcept {
    deviationToned = false;
    // A NaN difference fails this test and takes the full reset below.
    if (std::fabs(indicated - selected) < ALERT_WITHIN) {
        reached = false;
        return;
    }
    alerting = false;
    reached = false;
    captureFlash.stop();
    flash.stop();
}

} // namespace avionics
