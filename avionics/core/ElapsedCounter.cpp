#include "avionics/core/ElapsedCounter.h"

#include "host/HostServices.h"
#include "host/Numeric.h"

namespace avionics {
namespace {

// Milliseconds from `from` to `to` across the tick's wrap.
int32_t ticksBetween(int32_t from, int32_t to) noexcept {
    return host::tickDifference(static_cast<uint32_t>(to), static_cast<uint32_t>(from));
}

int32_t plusOneSecond(int32_t tick) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(tick) + 1000u);
}

} // namespace

void ElapsedCounter::tick(int32_t now) noexcept {
    if (!running || ticksBetween(lastTick, now) <= 1000) {
        return;
    }
    // Only one second counts per call; the rest of a longer gap is dropped. Measuring the remaining gap
    // as a wrapped difference (rather than comparing the raw ticks) keeps this right across the wrap.
    // The whole seconds still outstanding are skipped in one step (the same as adding 1000 while more
    // than 1000 ms remain, without looping through a long pause second by second).
    lastTick = plusOneSecond(lastTick);
    const int32_t remaining = ticksBetween(lastTick, now);
    if (remaining > 1000) {
        const uint32_t skipped = static_cast<uint32_t>(remaining - 1) / 1000u;
        lastTick = static_cast<int32_t>(static_cast<uint32_t>(lastTick) + skipped * 1000u);
    }
    countOneSecond();
    if (alarming && alarmSeconds != 0 && count > alarmSeconds) {
        alarming = false;
        stopSound();
    }
}

void ElapsedCounter::countOneSecond() noexcept {
    if (!countdown) {
        ++count;
        return;
    }
    if (count > 0) {
        --count;
        return;
    }
    // The count-down has ended: the counter turns to counting up from 1 with the alarm on.
    countdown = false;
    count = 1;
    alarming = true;
    if (alarmSeconds != 0) {
        stopSound();
        sound = host::S_CreateSoundOgg(ALARM_SOUND_ID, 1);
        host::S_Play(sound);
    }
}

void ElapsedCounter::zero() noexcept {
    count = 0;
    countdown = false;
    alarming = false;
    stopSound();
}

void ElapsedCounter::restart() noexcept {
    zero();
    running = true;
    lastTick = host::clockMs();
}

void ElapsedCounter::halt() noexcept {
    running = false;
    alarming = false;
    stopSound();
}

void ElapsedCounter::stopSound() noexcept {
    if (sound != 0) {
        host::S_Stop(sound);
        sound = 0;
    }
}

} // namespace avionics
