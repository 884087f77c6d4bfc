#include "avionics/radios/KnobAccelerator.h"

#include "host/HostServices.h"
#include "host/Numeric.h"

namespace avionics {

int32_t KnobAccelerator::step() noexcept { return stepAt(host::clockMs()); }

int32_t KnobAccelerator::stepAt(int32_t now) noexcept {
    const int32_t sincePrevious =
        host::tickDifference(static_cast<uint32_t>(now), static_cast<uint32_t>(lastTick));
    lastTick = now;
    if (sincePrevious > window) {
        streak = 1;
        return 1;
    }
    // The streak stops growing once it is fast; it only needs to stay above the threshold.
    if (streak <= threshold) {
        ++streak;
    }
    return streak <= threshold ? 1 : fastStep;
}

} // namespace avionics
