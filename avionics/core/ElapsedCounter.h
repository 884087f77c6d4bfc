#pragma once
// The seconds counter with count-down and alarm that the NAV radio, the ADF and the clock embed. It
// counts at most one second per tick() call: seconds lost while the owner did not call it (a pause, a
// powered-off device) are dropped, not caught up.
#include <cstdint>

namespace avionics {

struct ElapsedCounter {
    // The sound the alarm plays when a count-down ends (looping).
    static constexpr int32_t ALARM_SOUND_ID = 8002;

    bool running = false;
    uint32_t count = 0; // seconds
    bool alarming = false;
    // How long the alarm sounds, in counted seconds; 0: the counter makes no sound and never ends an
    // alarm by itself (its owner runs the alarm).
    uint32_t alarmSeconds = 0;
    int32_t sound = 0; // handle of the playing alarm, 0 = none
    int32_t lastTick = 0;
    bool countdown = false;

    constexpr ElapsedCounter() noexcept = default;
    explicit constexpr ElapsedCounter(uint32_t alarmSecondsGiven) noexcept
        : alarmSeconds(alarmSecondsGiven) {}

    // Counts one second when more than 1000 ms have passed since the last counted one.
    void tick(int32_t now) noexcept;
    // Count 0, counting up, alarm off and its sound stopped; `running` stays as it is.
    void zero() noexcept;
    // As zero(), then running from a fresh clock() tick.
    void restart() noexcept;
    // Stops counting; alarm off and its sound stopped.
    void halt() noexcept;

private:
    void stopSound() noexcept;
    void countOneSecond() noexcept;
};

} // namespace avionics
