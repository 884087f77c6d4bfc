#pragma once
// The millisecond timer the devices embed by the dozen: a start tick, a duration and a running flag,
// measured against the run-time clock() tick. It never restarts by itself; whoever acts on an expiry
// stops it (or starts it again, for a repeating blink or flash period).
#include "host/HostServices.h"
#include "host/Numeric.h"

#include <cstdint>

namespace avionics {

struct DelayTimer {
    int32_t start = 0;    // tick at which the timer was started
    int32_t duration = 0; // milliseconds
    bool running = false; // started and its expiry not yet acted on

    constexpr DelayTimer() noexcept = default;
    explicit constexpr DelayTimer(int32_t durationMs) noexcept : duration(durationMs) {}

    // Starts at the frame's tick `now`.
    void startAt(int32_t now) noexcept {
        start = now;
        running = true;
    }
    // Starts at a fresh clock() tick, for owners that start their timers outside the frame tick.
    void startNow() noexcept { startAt(host::clockMs()); }
    void stop() noexcept { running = false; }

    // Milliseconds since the start, as a signed 32-bit difference so that the tick's wrap is harmless.
    int32_t elapsed(int32_t now) const noexcept {
        return host::tickDifference(static_cast<uint32_t>(now), static_cast<uint32_t>(start));
    }
    // Running, and strictly more than `duration` milliseconds have passed.
    bool expired(int32_t now) const noexcept { return running && elapsed(now) > duration; }
};

} // namespace avionics
