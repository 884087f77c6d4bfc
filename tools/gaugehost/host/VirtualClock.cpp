/*
 * Turns a frame number into nanoseconds of virtual time, and that time into a wrapping 32-bit
 * millisecond tick.
 */
#include "tools/gaugehost/host/VirtualClock.h"

#include <cmath>

namespace gaugehost {

void VirtualClock::setFrame(int64_t frame, double frameRate) noexcept {
    frame_ = frame;
    nanoseconds_ = static_cast<int64_t>(std::llround(static_cast<double>(frame) * 1e9 / frameRate));
}

int32_t VirtualClock::clockMs() const noexcept {
    // Unsigned addition wraps at 2^32; signed overflow would be undefined behaviour.
    const auto elapsed = static_cast<uint32_t>(static_cast<uint64_t>(nanoseconds_ / 1'000'000));
    return static_cast<int32_t>(static_cast<uint32_t>(startMs_) + elapsed);
}

} // namespace gaugehost
