/*
 * Steps a slewed heading toward its target once per call, going the shorter way round.
 */
#include "avionics/autopilot/HeadingSlew.h"

#include "avionics/autopilot/HeadingMath.h"

#include <algorithm>

namespace avionics {

void HeadingSlew::advance() noexcept {
    const double difference = wrap180(target - heading);
    if (difference > SETTLE_WITHIN) {
        rate = std::min(rate + RATE_STEP, FASTEST_RATE);
        heading = wrap360(heading + rate);
    } else if (difference < -SETTLE_WITHIN) {
        rate = std::min(rate + RATE_STEP, FASTEST_RATE);
        heading = wrap360(heading - rate);
    } else {
        // A fastest step taken just outside one degree overshoots by under 0.5, so with an
        // unchanged target the next update settles here.
        heading = target;
        rate = std::max(rate - RATE_STEP, 0.0);
    }
}

} // namespace avionics
