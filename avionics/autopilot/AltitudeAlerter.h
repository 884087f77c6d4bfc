#pragma once
// The altitude alerter: ALERT comes on steady with one tone 1000 ft before the selected altitude and
// goes off 200 ft before it; on reaching it (within 20 ft) ALERT flashes for 2 s; a later departure of
// more than 200 ft flashes ALERT, with one tone per re-arm, until the aircraft is back within 200 ft
// or 1000 ft or more away.
#include "avionics/autopilot/AutopilotTone.h"
#include "avionics/core/DelayTimer.h"

#include <cstdint>

namespace avionics {

class AltitudeAlerter {
public:
    static constexpr double ALERT_WITHIN = 1000.0; // feet
    static constexpr double QUIET_WITHIN = 200.0;
    static constexpr double REACHED_WITHIN = 20.0;
    static constexpr double DEVIATION_CLEARS_BEYOND = 1050.0;
    static constexpr int32_t CAPTURE_FLASH_MS = 2000;
    static constexpr int32_t FLASH_MS = 300;

    // One frame: `indicated` and `selected` altitudes in feet, `now` the frame tick. Timers are
    // started with a fresh clock() tick.
    void update(int32_t now, double indicated, double selected, AutopilotTone& tone);
    // A step of the selection re-arms the alerter: the deviation tone may sound again, and the
    // aircraft has no longer reached the (new) selection; more than 1000 ft away ALERT goes off too.
    void rearm(double indicated, double selected) noexcept;

    bool alerting = false; // the ALERT annunciator
    bool reached = false;  // within 20 ft of the selection since the last re-arm
    DelayTimer captureFlash{CAPTURE_FLASH_MS};
    DelayTimer flash{FLASH_MS};  // repeating
    int32_t toneHandle = 0;      // last alert tone started
    bool deviationToned = false; // the deviation tone has sounded since the last re-arm

private:
    void runFlash(int32_t now) noexcept;
};

} // namespace avionics
