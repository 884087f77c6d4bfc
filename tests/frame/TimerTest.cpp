/*
 * Checks a delay timer and a seconds counter against chosen clock values, so no test waits for
 * real time. The delay timer is started at one tick and asked about another, while the counter is
 * fed ticks in order and moves its count by at most one per call, up or down towards an alarm.
 * Both work on the difference between signed 32-bit millisecond ticks, which is why several cases
 * straddle the wrap. The code under test finds the fake host without being handed it, so the host
 * has to exist before a call that reads the clock or makes a sound.
 */
#include "avionics/core/DelayTimer.h"
#include "avionics/core/ElapsedCounter.h"
#include "tests/support/FakeHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using avionics::DelayTimer;
using avionics::ElapsedCounter;

// Ticks near the wrap of the signed 32-bit clock.
constexpr int32_t tickAt(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

TEST(DelayTimer, ExpiresOnlyStrictlyAfterItsDuration) {
    // NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding): the columns read as the table does.
    struct Case {
        int32_t start;
        // Wider than the clock, so a row can name a tick past INT32_MAX without signed overflow;
        // tickAt wraps it just before the call.
        int64_t now;
        bool expired;
    };
    // The limit itself does not count as expired: 12000 - 10000 is exactly 2000 and gives false,
    // 12001 gives true. The 9000 row gives -1000, which an unsigned comparison would take for a
    // huge elapsed time.
    const Case cases[] = {
        {10000, 12000, false},
        {10000, 12001, true},
        {10000, 9000, false}, // a tick before the start is a negative difference
        // Across the wrap: INT32_MAX - 500 plus 2000 ms lands at INT32_MIN + 1499.
        {INT32_MAX - 500, int64_t{INT32_MAX} + 1500, false},
        {INT32_MAX - 500, int64_t{INT32_MAX} + 1501, true},
    };
    for (const Case& c : cases) {
        DelayTimer timer(2000);
        timer.startAt(c.start);
        EXPECT_EQ(timer.expired(tickAt(c.now)), c.expired) << "start " << c.start << " now " << c.now;
    }
}

TEST(DelayTimer, StoppedOrNeverStartedNeverExpires) {
    DelayTimer timer(10);
    EXPECT_FALSE(timer.expired(1000000));
    timer.startAt(0);
    EXPECT_TRUE(timer.expired(11));
    timer.stop();
    EXPECT_FALSE(timer.expired(100000));
    // Stopping keeps the duration, so the timer can be started again without setting it anew.
    EXPECT_EQ(timer.duration, 10);
}

TEST(DelayTimer, StartNowUsesTheHostClock) {
    testing_host::FakeHost host;
    host.clockMs = 777;
    DelayTimer timer(300);
    timer.startNow();
    EXPECT_TRUE(timer.running);
    EXPECT_EQ(timer.start, 777);
    // 1000 - 777 = 223, still within the duration of 300.
    EXPECT_EQ(timer.elapsed(1000), 223);
}

class ElapsedCounterTest : public ::testing::Test {
protected:
    // The counter's sound calls as "create 8002 loop", "play 100", "stop 100".
    std::vector<std::string> sounds() const {
        std::vector<std::string> calls;
        for (const auto& call : host.soundCalls) {
            std::string text = call.call + " " + std::to_string(call.value);
            // The loop flag is spelled out for "create" alone, so the expected "play" and "stop"
            // entries are just the call and its number.
            if (call.call == "create") {
                text += call.loop != 0 ? " loop" : " once";
            }
            calls.push_back(text);
        }
        return calls;
    }
    // Sets the fields directly instead of calling restart(), which would take its tick from the
    // host clock; here the test picks the starting tick itself.
    static ElapsedCounter runningFrom(int32_t tick, uint32_t alarmSeconds) {
        ElapsedCounter counter(alarmSeconds);
        counter.running = true;
        counter.lastTick = tick;
        return counter;
    }

    testing_host::FakeHost host;
};

TEST_F(ElapsedCounterTest, CountsOneSecondAfterMoreThanAThousandMilliseconds) {
    ElapsedCounter counter = runningFrom(0, 0);
    counter.tick(1000);
    EXPECT_EQ(counter.count, 0u);
    counter.tick(1001);
    EXPECT_EQ(counter.count, 1u);
    // The counted second ends at 1000, not at the call's 1001. The spare millisecond carries over,
    // so the next second is due at 2001 and late calls do not add up to drift.
    EXPECT_EQ(counter.lastTick, 1000);
    counter.tick(2000);
    EXPECT_EQ(counter.count, 1u);
    counter.tick(2001);
    EXPECT_EQ(counter.count, 2u);
}

TEST_F(ElapsedCounterTest, HaltedCounterDoesNotCount) {
    ElapsedCounter counter(0);
    counter.tick(50000);
    EXPECT_EQ(counter.count, 0u);
}

TEST_F(ElapsedCounterTest, ALongPauseCountsOneSecondAndDropsTheRest) {
    ElapsedCounter counter = runningFrom(5000, 0);
    counter.tick(15000); // ten seconds without a call
    // After a long gap lastTick becomes the call's tick less 1000, here 15000 - 1000 = 14000.
    // Adding a plain 1000 would give 6000, and the following calls would race through the missed
    // seconds.
    EXPECT_EQ(counter.count, 1u);
    // The lost seconds are skipped: the last counted second is now within 1000 ms of the call.
    EXPECT_EQ(counter.lastTick, 14000);
    counter.tick(15000);
    EXPECT_EQ(counter.count, 1u);
    counter.tick(15001);
    EXPECT_EQ(counter.count, 2u);
}

TEST_F(ElapsedCounterTest, CountsAcrossTheTickWrap) {
    ElapsedCounter counter = runningFrom(INT32_MAX - 300, 0);
    counter.tick(tickAt(int64_t{INT32_MAX} + 701)); // 1001 ms later, past the wrap
    EXPECT_EQ(counter.count, 1u);
    EXPECT_EQ(counter.lastTick, tickAt(int64_t{INT32_MAX} + 700));
}

TEST_F(ElapsedCounterTest, APauseAcrossTheWrapStillDropsTheLostSeconds) {
    // Eight seconds pass with the last counted second before the wrap and the call after it.
    ElapsedCounter counter = runningFrom(INT32_MAX - 5000, 0);
    counter.tick(tickAt(int64_t{INT32_MAX} + 3000));
    EXPECT_EQ(counter.count, 1u);
    EXPECT_EQ(counter.lastTick, tickAt(int64_t{INT32_MAX} + 2000));
    // No catching up on the following frames.
    counter.tick(tickAt(int64_t{INT32_MAX} + 3000));
    counter.tick(tickAt(int64_t{INT32_MAX} + 3000));
    EXPECT_EQ(counter.count, 1u);
}

TEST_F(ElapsedCounterTest, CountDownEndsInAnAlarmThatStopsAfterItsSeconds) {
    ElapsedCounter counter = runningFrom(0, 15);
    counter.countdown = true;
    counter.count = 3;
    std::vector<uint32_t> shown;
    int32_t now = 0;
    for (int second = 0; second < 4; ++second) {
        // Steps of 1001 make every call count: the difference must exceed 1000, and with steps of
        // 1000 the first call would count nothing.
        now += 1001;
        counter.tick(now);
        shown.push_back(counter.count);
    }
    // The count-down passes 2, 1 and 0; the next second turns it into an upward count, so the last
    // value is 1 and measures the time since the end.
    EXPECT_EQ(shown, (std::vector<uint32_t>{2, 1, 0, 1}));
    EXPECT_TRUE(counter.alarming);
    EXPECT_FALSE(counter.countdown);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"create 8002 loop", "play 100"}));
    // 100 is the handle the fake host gave for the created sound, and the counter keeps it to stop
    // that sound later. Zero means that no sound is held.
    EXPECT_EQ(counter.sound, 100);

    while (counter.count < 15) {
        now += 1001;
        counter.tick(now);
    }
    EXPECT_TRUE(counter.alarming) << "the alarm lasts while the count is at most alarmSeconds";
    now += 1001;
    counter.tick(now);
    EXPECT_EQ(counter.count, 16u);
    EXPECT_FALSE(counter.alarming);
    EXPECT_EQ(counter.sound, 0);
    EXPECT_EQ(sounds().back(), "stop 100");
    EXPECT_EQ(sounds().size(), 3u);
}

TEST_F(ElapsedCounterTest, CountDownFromZeroAlarmsAtTheFirstSecond) {
    // The count is unsigned and starts at 0 here, so stepping down would wrap to a huge value; the
    // second is counted upwards instead.
    ElapsedCounter counter = runningFrom(0, 15);
    counter.countdown = true;
    counter.tick(1001);
    EXPECT_EQ(counter.count, 1u);
    EXPECT_TRUE(counter.alarming);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"create 8002 loop", "play 100"}));
}

TEST_F(ElapsedCounterTest, WithoutAlarmSecondsTheAlarmIsSilentAndNeverEndsByItself) {
    ElapsedCounter counter = runningFrom(0, 0);
    counter.countdown = true;
    int32_t now = 0;
    for (int second = 0; second < 40; ++second) {
        now += 1001;
        counter.tick(now);
    }
    EXPECT_TRUE(counter.alarming);
    // The first second raises the alarm with count 1 and 39 more follow. With a limit of 0 the
    // count is past it from the start, yet the alarm stays on until something else ends it.
    EXPECT_EQ(counter.count, 40u);
    EXPECT_TRUE(host.soundCalls.empty());
}

TEST_F(ElapsedCounterTest, ZeroStopsTheAlarmSoundAndKeepsRunning) {
    ElapsedCounter counter = runningFrom(0, 15);
    counter.countdown = true;
    counter.tick(1001);
    ASSERT_TRUE(counter.alarming);
    counter.zero();
    EXPECT_TRUE(counter.running);
    EXPECT_FALSE(counter.alarming);
    EXPECT_FALSE(counter.countdown);
    EXPECT_EQ(counter.count, 0u);
    EXPECT_EQ(counter.sound, 0);
    EXPECT_EQ(sounds().back(), "stop 100");
    counter.zero(); // nothing left to stop
    // Still create, play and one stop: the handle was already 0, so the second call sends nothing
    // to the host.
    EXPECT_EQ(sounds().size(), 3u);
}

TEST_F(ElapsedCounterTest, RestartStartsFromAFreshClockAndHaltStops) {
    host.clockMs = 42000;
    ElapsedCounter counter(15);
    counter.count = 9;
    counter.countdown = true;
    counter.restart();
    EXPECT_TRUE(counter.running);
    EXPECT_EQ(counter.lastTick, 42000);
    EXPECT_EQ(counter.count, 0u);
    EXPECT_FALSE(counter.countdown);

    counter.countdown = true; // an alarm, then halt
    // 43001 is 1001 ms after the tick taken by restart(), enough for one second, and a count-down
    // at 0 goes straight to the alarm.
    counter.tick(43001);
    ASSERT_NE(counter.sound, 0);
    counter.halt();
    EXPECT_FALSE(counter.running);
    EXPECT_FALSE(counter.alarming);
    EXPECT_EQ(counter.sound, 0);
    EXPECT_EQ(sounds().back(), "stop 100");
    counter.tick(60000);
    // Halting keeps the count reached so far, and later ticks leave it alone.
    EXPECT_EQ(counter.count, 1u);
}

TEST_F(ElapsedCounterTest, ANewAlarmStopsThePreviousSoundFirst) {
    ElapsedCounter counter = runningFrom(0, 15);
    counter.countdown = true;
    counter.tick(1001);
    counter.countdown = true; // the owner enters a new count-down during the alarm
    // The first alarm left the count at 1, from which a count-down would first go to 0. Setting 0
    // makes the very next second raise the alarm again.
    counter.count = 0;
    counter.tick(2001);
    // The order matters: the counter has room for one handle, so creating 101 before stopping 100
    // would lose the looping sound's handle and leave it playing.
    EXPECT_EQ(sounds(), (std::vector<std::string>{"create 8002 loop", "play 100", "stop 100",
                                                  "create 8002 loop", "play 101"}));
}

} // namespace
