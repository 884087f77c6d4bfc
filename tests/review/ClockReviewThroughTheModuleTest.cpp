// The digital clock as a second host sees it: OAT/VOLTS, SELECT and CONTROL are named variables
// holding the button state, the bus voltage powers it, the host's module variables give the times,
// and the checks are the alarm tone's create/play/stop calls to the frame, the mode arrows and the
// lower line as drawn (judged against the same field showing the host's time), the lit text colour
// on the lightmap and the transparent lightmap with the bus off.
#include "tests/review/LoadedStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using review::Region;

// arrowMode() and inkCovers() compare with this value exactly, so a pixel blended with the
// background does not count as ink.
constexpr uint32_t INK = 0xFF111111; // the clock's text and arrows on the panel

// The clock sits at (726, 1).
constexpr Region LOWER{810, 95, 1006, 186};
// Regions are left, top, right, bottom, the last two exclusive: {0, 0, 1024, 447} is expected
// further down to hold 1024 * 447 pixels.
constexpr Region UPPER{780, 5, 1006, 90};
constexpr Region CLOCK{726, 1, 1006, 186};
struct Point {
    int x, y;
};
// A pixel inside each mode arrow: UT, LT, FT, ET.
constexpr Point ARROWS[4] = {{754, 129}, {789, 129}, {754, 169}, {789, 169}};
// The values index ARROWS and follow the order in which SELECT steps, Et wrapping round to Ut.
enum Mode { Ut = 0, Lt = 1, Ft = 2, Et = 3 };

// Works the clock only through its buttons and the host's values, and judges it by the pixels it
// draws. The expected images come from the clock itself: in LT the lower line shows whatever local
// time the host gives, so a test collects its references with localShowing() right after
// loadClock(), puts the local time back, and only then steps to the mode it is about.
class ClockReview : public review::LoadedStack {
protected:
    // These values are in place before a test calls loadClock(), so the module finds them from the
    // start; a test wanting others changes them in between. Local and universal time differ in the
    // hour, so the two modes draw different lines, and 15 degrees Celsius is the same temperature
    // as 59 Fahrenheit.
    void SetUp() override {
        LoadedStack::SetUp();
        host.set("PanelLightKnob", 16.0);
        host.set("GlareshieldLightKnob", 64.0);
        host.setSimVar("AMBIENT TEMPERATURE", "Celsius", 0, 15.0);
        host.setSimVar("AMBIENT TEMPERATURE", "fahrenheit", 0, 59.0);
        setLocal(10, 20);
        setUniversal(8, 20);
    }
    void loadClock() {
        load();
        frame();
        repaint();
    }
    // The values are not limited to real times, which is how tests get 88:88 or 99:59 onto the
    // lower line.
    void setLocal(int hour, int minute) {
        host.moduleVariables[3] = hour;
        host.moduleVariables[4] = minute;
    }
    void setUniversal(int hour, int minute) {
        host.moduleVariables[6] = hour;
        host.moduleVariables[7] = minute;
    }
    // Counts as a short press; the clock's other reaction to a held button needs three seconds.
    void tap(const char* button) {
        press(button);
        release(button);
    }
    // The mode whose arrow alone is drawn; -1 for none or several.
    int arrowMode() {
        repaint();
        int found = -1;
        for (int m = 0; m < 4; ++m) {
            if (pixel(ARROWS[m].x, ARROWS[m].y) == INK) {
                if (found >= 0) {
                    return -1;
                }
                found = m;
            }
        }
        return found;
    }
    // Tells the test display (4) from normal running (1), where arrowMode() would give -1 for none
    // and for several alike.
    int arrowsDrawn() {
        repaint();
        int n = 0;
        for (const Point& p : ARROWS) {
            n += pixel(p.x, p.y) == INK ? 1 : 0;
        }
        return n;
    }
    std::vector<uint32_t> lower() {
        repaint();
        return copyOf(LOWER);
    }
    // Every pixel inked in `reference` is inked in `shown` (a text drawn over another).
    static bool inkCovers(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& reference) {
        // One-way on purpose: extra ink in `shown` is accepted. Both images must be copies of the
        // same region, since `reference` sets the length for both.
        for (size_t i = 0; i < reference.size(); ++i) {
            if (reference[i] == INK && shown[i] != INK) {
                return false;
            }
        }
        return true;
    }
    // The lower line as drawn in LT (the mode after power-on) for the local time hh:mm.
    std::vector<uint32_t> localShowing(int hour, int minute) {
        // The local time stays changed afterwards, so callers set it back once they have their
        // references. In any mode but LT the image would not depend on it.
        setLocal(hour, minute);
        return lower();
    }
    // Steps the mode with short SELECT presses until `mode` is shown.
    void stepTo(Mode mode) {
        // Four modes need at most three steps: from Lt to Ut the presses give Ft, Et, Ut. The
        // arrow is read again before each press, so nothing is pressed when the mode is already
        // right.
        for (int i = 0; i < 4 && arrowMode() != mode; ++i) {
            tap("ClockSelect");
        }
        // A failed ASSERT leaves only this helper; the calling test records the failure and goes
        // on.
        ASSERT_EQ(arrowMode(), mode);
    }
    // SELECT and CONTROL held together, CONTROL first, then both released: begins a setting.
    void beginSetting() {
        // SELECT goes up while CONTROL is still down. In UT and LT, where no setting begins, the
        // same sequence has to leave the mode unchanged too.
        press("ClockControl");
        press("ClockSelect");
        release("ClockSelect");
        release("ClockControl");
    }
    // Enters four digits in a setting that shows 00:00: CONTROL raises the digit, SELECT moves on and
    // after the fourth takes the entry. Gives the tick of that last SELECT press.
    int32_t enter(const std::string& digits) {
        // "0130" becomes SELECT, one CONTROL and SELECT, three CONTROL and SELECT, then SELECT.
        int32_t lastPress = 0;
        for (char d : digits) {
            for (int i = 0; i < d - '0'; ++i) {
                tap("ClockControl");
            }
            press("ClockSelect");
            // Taken between press and release because the press is what accepts the entry;
            // countdown tests measure from this tick.
            lastPress = host.clockMs;
            release("ClockSelect");
        }
        return lastPress;
    }
};

TEST_F(ClockReview, ShortSelectPressesStepTheModeOnRelease) {
    loadClock();
    EXPECT_EQ(arrowMode(), Lt);
    // From Lt these five steps pass through every mode and include the wrap from Et to Ut.
    const Mode order[] = {Ft, Et, Ut, Lt, Ft};
    for (Mode next : order) {
        const int before = arrowMode();
        press("ClockSelect");
        EXPECT_EQ(arrowMode(), before) << "stepped on the press";
        // Half a second is still a short press; only three seconds bring up the test display.
        runFor(500);
        release("ClockSelect");
        EXPECT_EQ(arrowMode(), next);
    }
}

TEST_F(ClockReview, UtAndLtShowTheHostsTimesTruncated) {
    setLocal(12, 34);
    loadClock();
    const auto local1234 = lower();
    // Guards the comparisons below: two blank lines would also be equal. The next check shows that
    // a single minute makes a visible difference.
    EXPECT_GT(countOf(LOWER, INK), 50);
    const auto local1235 = localShowing(12, 35);
    EXPECT_NE(local1234, local1235);
    // Rounding would give 13:35 here.
    host.moduleVariables[3] = 12.99; // truncated, not rounded
    host.moduleVariables[4] = 34.99;
    EXPECT_EQ(lower(), local1234);
    setUniversal(12, 34);
    stepTo(Ut);
    EXPECT_EQ(lower(), local1234);
}

TEST_F(ClockReview, SelectHeldThreeSecondsShowsTheTestUntilReleasedWithoutStepping) {
    // 88:88 lights every segment of the digits and serves as the reference for the test display.
    setLocal(88, 88);
    loadClock();
    const auto eights = lower();
    setLocal(10, 20);
    press("ClockSelect");
    const int32_t pressed = host.clockMs;
    // Millisecond steps pin the threshold down: still one arrow at 2997 ms, all four at 3001 ms.
    runUntil(pressed + 2997, 1);
    EXPECT_EQ(arrowsDrawn(), 1) << "test display before 3 s";
    runUntil(pressed + 3001, 1);
    EXPECT_EQ(arrowsDrawn(), 4);
    EXPECT_TRUE(inkCovers(lower(), eights)) << "88:88 is not drawn over the lower line";
    runFor(2000);
    EXPECT_EQ(arrowsDrawn(), 4);
    release("ClockSelect");
    EXPECT_EQ(arrowMode(), Lt) << "a held SELECT stepped the mode";
    EXPECT_NE(lower(), eights);
}

TEST_F(ClockReview, SelectAndControlTogetherInUtOrLtDoNothing) {
    loadClock();
    for (Mode mode : {Lt, Ut}) {
        stepTo(mode);
        const auto before = lower();
        beginSetting();
        // A digit being set toggles about every 301 ms, so ten looks 100 ms apart would catch a
        // blink.
        for (int i = 0; i < 10; ++i) {
            runFor(100);
            EXPECT_EQ(lower(), before) << "mode " << mode << ": the lower line changed (a setting blinks)";
        }
        EXPECT_EQ(arrowMode(), mode);
    }
}

TEST_F(ClockReview, EtCountdownAlarmsOneSecondAfterZeroWithALoopingToneThatControlSilences) {
    loadClock();
    // The references are taken while the clock is still in LT, because ET would not follow the
    // local time.
    const auto at0000 = localShowing(0, 0);
    const auto at0001 = localShowing(0, 1);
    const auto at0010 = localShowing(0, 10);
    setLocal(10, 20);
    stepTo(Et);
    beginSetting();
    const int32_t taken = enter("0010");
    EXPECT_EQ(lower(), at0010) << "the countdown does not start at 00:10";
    // Empties the log so that index 0 below is the alarm's first call.
    host.soundCalls.clear();
    // Ten seconds after the entry, plus a small margin, the countdown from 00:10 reads zero, but
    // the alarm is not due for another second.
    runUntil(taken + 10005);
    EXPECT_EQ(lower(), at0000);
    runUntil(taken + 11000 - 5, 1);
    EXPECT_TRUE(host.soundCalls.empty()) << "alarm before the second after zero";
    runUntil(taken + 11010, 1);
    ASSERT_EQ(host.soundCalls.size(), 2u);
    EXPECT_EQ(host.soundCalls[0].call, "create");
    EXPECT_EQ(host.soundCalls[0].value, 8002);
    EXPECT_EQ(host.soundCalls[0].loop, 1);
    EXPECT_EQ(host.soundCalls[1].call, "play");
    const int32_t alarmAt = host.soundCalls[0].timeMs;
    // The tone comes only once 11 s have been exceeded, hence one or two milliseconds past and not
    // at 11000 itself.
    EXPECT_GE(alarmAt, taken + 11001);
    EXPECT_LE(alarmAt, taken + 11002);
    EXPECT_EQ(arrowMode(), Et);
    // Flashing: dark for the first 500 ms, then 00:01 (counting up) for 500 ms.
    runUntil(alarmAt + 400, 1);
    EXPECT_EQ(countOf(LOWER, INK), 0) << "lower line shown in the first dark phase";
    // 600 ms after the alarm is inside the lit half of the flash, and the counter stands one
    // second past zero. The look at 1300 ms falls in the next dark half, 1000 to 1500 ms.
    runUntil(alarmAt + 600, 1);
    EXPECT_EQ(lower(), at0001);
    runUntil(alarmAt + 1300, 1);
    EXPECT_EQ(countOf(LOWER, INK), 0) << "no second dark phase";
    // The stop has to name the same handle that was played.
    const int32_t handle = host.soundCalls[1].value;
    // The press alone silences the tone; the release then acts on the counter.
    press("ClockControl");
    ASSERT_EQ(host.soundCalls.size(), 3u);
    EXPECT_EQ(host.soundCalls[2].call, "stop");
    EXPECT_EQ(host.soundCalls[2].value, handle);
    release("ClockControl"); // stops the counter, which was counting up
    const auto stopped = lower();
    EXPECT_GT(countOf(LOWER, INK), 50);
    runFor(3000);
    EXPECT_EQ(lower(), stopped);
    EXPECT_EQ(host.soundCalls.size(), 3u);
}

TEST_F(ClockReview, SelectClearsAnAlarmButNotWhileControlIsHeld) {
    loadClock();
    stepTo(Et);
    beginSetting();
    enter("0002");
    // A countdown from 00:02 sounds about 3 s after the entry, so 3500 ms leaves half a second to
    // spare.
    runFor(3500);
    // An alarm is logged as two calls, create and play, and its end as a third, stop; the sizes 2,
    // 3, 5 and 6 in this test follow from that.
    ASSERT_EQ(host.soundCalls.size(), 2u) << "no alarm after a 2 s countdown";
    tap("ClockSelect");
    ASSERT_EQ(host.soundCalls.size(), 3u) << "SELECT did not clear the alarm";
    EXPECT_EQ(host.soundCalls[2].call, "stop");
    EXPECT_EQ(arrowMode(), Et) << "the SELECT that cleared the alarm also stepped";
    // A second countdown with CONTROL held down before it ends: SELECT then leaves the alarm, and
    // CONTROL's release clears it.
    tap("ClockControl"); // stops the counter (counting up after the alarm)
    tap("ClockControl"); // clears it to 0
    beginSetting();
    enter("0002");
    // Pressed before the alarm sounds, since a press during the alarm would silence it at once.
    press("ClockControl");
    runFor(3500);
    ASSERT_EQ(host.soundCalls.size(), 5u);
    tap("ClockSelect");
    EXPECT_EQ(host.soundCalls.size(), 5u) << "SELECT with CONTROL held cleared the alarm";
    release("ClockControl");
    ASSERT_EQ(host.soundCalls.size(), 6u);
    EXPECT_EQ(host.soundCalls[5].call, "stop");
}

TEST_F(ClockReview, FlightTimeAlarmAtNinetyMinutesAndClearingForgetsIt) {
    loadClock();
    // The flight timer counts from power-on, not from the moment the alarm time is entered, so the
    // limits below are measured from here.
    const int32_t poweredOn = host.clockMs;
    const auto at0130 = localShowing(1, 30);
    setLocal(10, 20);
    stepTo(Ft);
    beginSetting();
    enter("0130");
    // Moves away from FT so that the alarm has to bring the mode back by itself.
    stepTo(Lt);
    host.soundCalls.clear();
    // 90 minutes are 5400 s and the alarm is expected a second later. Coarse steps cover the long
    // wait up to 5399 s, finer ones the stretch around the alarm.
    runUntil(poweredOn + 5400 * 1000 - 1000, 500);
    EXPECT_TRUE(host.soundCalls.empty()) << "alarm before 5401 s";
    runUntil(poweredOn + 5403 * 1000, 100);
    ASSERT_EQ(host.soundCalls.size(), 2u);
    EXPECT_EQ(host.soundCalls[0].value, 8002);
    EXPECT_EQ(host.soundCalls[0].loop, 1);
    EXPECT_EQ(arrowMode(), Ft);
    tap("ClockSelect");
    ASSERT_EQ(host.soundCalls.size(), 3u);
    EXPECT_EQ(host.soundCalls[2].call, "stop");
    EXPECT_EQ(arrowMode(), Ft) << "the SELECT that cleared the alarm also stepped";
    // Ten more seconds would let a remembered alarm time sound again, while the timer, still short
    // of 91 minutes, keeps reading 01:30.
    runFor(10000, 500);
    EXPECT_EQ(host.soundCalls.size(), 3u) << "the alarm time was not forgotten";
    EXPECT_EQ(lower(), at0130);
}

TEST_F(ClockReview, ControlHeldThreeSecondsInFtShows9959AndRestartsOnRelease) {
    loadClock();
    const auto at9959 = localShowing(99, 59);
    const auto at0000 = localShowing(0, 0);
    const auto at0001 = localShowing(0, 1);
    setLocal(10, 20);
    stepTo(Ft);
    // FT shows hours and minutes, so a full minute has to pass before the line reads 00:01.
    runFor(61000, 250);
    EXPECT_EQ(lower(), at0001);
    press("ClockControl");
    const int32_t pressed = host.clockMs;
    runUntil(pressed + 2997, 1);
    EXPECT_EQ(lower(), at0001) << "99:59 before 3 s";
    runUntil(pressed + 3001, 1);
    EXPECT_EQ(lower(), at9959);
    // Two minutes under the held button: a timer that ran on from the press would read 00:02 at
    // the release, where 00:00 is expected.
    runFor(120000, 250);
    EXPECT_EQ(lower(), at9959) << "the flight timer runs while CONTROL is held";
    release("ClockControl");
    EXPECT_EQ(lower(), at0000);
    // Counting restarts at the release, so just over a minute later the line reads 00:01 again.
    runFor(60500, 250);
    EXPECT_EQ(lower(), at0001);
}

TEST_F(ClockReview, ElapsedTimeTurnsToHoursAndMinutesAtAnHour) {
    loadClock();
    // The same four digits serve two formats: 59:59 is minutes and seconds, 01:00 is one hour.
    const auto at5959 = localShowing(59, 59);
    const auto at0100 = localShowing(1, 0);
    setLocal(10, 20);
    stepTo(Et);
    tap("ClockControl"); // starts from 0
    const int32_t started = host.clockMs;
    // Half a second past the whole second keeps both looks away from the moment the display
    // changes.
    runUntil(started + 3599 * 1000 + 500, 500);
    EXPECT_EQ(lower(), at5959);
    runUntil(started + 3600 * 1000 + 500, 500);
    EXPECT_EQ(lower(), at0100);
}

TEST_F(ClockReview, PauseStopsTheCountersButNotTheButtons) {
    loadClock();
    stepTo(Et);
    tap("ClockControl");
    // Stops 200 ms into the sixth second, away from a change of digit, so the image taken next is
    // stable.
    runFor(5200);
    const auto at5 = lower();
    host.set("Paused", 1.0);
    runFor(10000);
    EXPECT_EQ(lower(), at5);
    // Four presses during the pause go once round the modes and end in ET again, so the last
    // comparison looks at the same counter.
    tap("ClockSelect");
    EXPECT_EQ(arrowMode(), Ut);
    tap("ClockSelect");
    tap("ClockSelect");
    tap("ClockSelect");
    host.set("Paused", 0.0);
    runFor(1000);
    EXPECT_NE(lower(), at5);
}

TEST_F(ClockReview, OatVoltsCyclesThroughThreeUpperLines) {
    loadClock();
    repaint();
    const auto volts = copyOf(UPPER);
    EXPECT_GT(countOf(UPPER, INK), 30);
    tap("ClockVolts");
    repaint();
    const auto fahrenheit = copyOf(UPPER);
    tap("ClockVolts");
    repaint();
    const auto celsius = copyOf(UPPER);
    tap("ClockVolts");
    repaint();
    // The fourth line equals the first, and the three checks after it show that the lines between
    // really differ.
    EXPECT_EQ(copyOf(UPPER), volts);
    EXPECT_NE(volts, fahrenheit);
    EXPECT_NE(fahrenheit, celsius);
    EXPECT_NE(volts, celsius);
}

// The limit itself counts as off: 8.0 leaves the clock dark and 8.01 runs it.
struct BusCase {
    double volts;
    bool on;
};

class ClockPower : public ClockReview, public ::testing::WithParamInterface<BusCase> {};

TEST_P(ClockPower, RunsAndDrawsOnlyAboveEightVolts) {
    loadClock();
    // Fills the lightmap with a value the clock does not draw, so that transparent black in the
    // off cases must have been written after the bus changed and is not left over.
    std::fill(lightPixels.begin(), lightPixels.end(), 0x12345678u);
    set("FSXBusVoltage", GetParam().volts);
    runFor(100);
    if (GetParam().on) {
        EXPECT_GT(countOf(LOWER, INK), 50);
        // The knob stands at 64 from SetUp(), and twice 64 is 128, or 0x80 in each colour channel.
        EXPECT_GT(countOf(LOWER, 0xFF808080u, true), 20) << "lightmap text not in the knob's grey";
    } else {
        EXPECT_EQ(countOf(CLOCK, INK), 0);
        EXPECT_EQ(countOf({0, 0, 1024, 447}, 0x00000000u, true), 1024 * 447)
            << "lightmap not transparent black";
    }
}

INSTANTIATE_TEST_SUITE_P(Volts, ClockPower,
                         ::testing::Values(BusCase{8.0, false}, BusCase{7.9, false}, BusCase{8.01, true},
                                           BusCase{28.0, true}, BusCase{-1.0, false}));

struct GreyCase {
    double knob;
    uint32_t grey;
};

class ClockLightmapGrey : public ClockReview, public ::testing::WithParamInterface<GreyCase> {};

TEST_P(ClockLightmapGrey, LightmapTextIsTheGlareshieldGrey) {
    // Replaces the value from SetUp() before the module is loaded.
    host.set("GlareshieldLightKnob", GetParam().knob);
    loadClock();
    runFor(100);
    EXPECT_GT(countOf(LOWER, GetParam().grey, true), 20);
}

INSTANTIATE_TEST_SUITE_P(Knobs, ClockLightmapGrey,
                         ::testing::Values(GreyCase{10.0, 0xFF141414u}, GreyCase{64.9, 0xFF808080u},
                                           GreyCase{127.0, 0xFFFEFEFEu}, GreyCase{300.0, 0xFFFEFEFEu}));

TEST_F(ClockReview, AnElapsedTimerRunningAtPowerLossResumesFromZero) {
    loadClock();
    // One image for each second from 00:00 to 00:59, so that the line shown at the end can be
    // turned back into a number.
    std::vector<std::vector<uint32_t>> seconds;
    for (int k = 0; k < 60; ++k) {
        seconds.push_back(localShowing(0, k));
    }
    setLocal(10, 20);
    stepTo(Et);
    tap("ClockControl");
    runFor(30500);
    set("FSXBusVoltage", 5.0);
    runFor(2000);
    set("FSXBusVoltage", 13.8);
    const int32_t back = host.clockMs;
    EXPECT_EQ(arrowMode(), Lt);
    stepTo(Et);
    runUntil(back + 5500);
    const auto shown = lower();
    // Stays -1 when no image matches, which then fails the check as clearly as a wrong count.
    int count = -1;
    for (int k = 0; k < 60; ++k) {
        if (shown == seconds[k]) {
            count = k;
        }
    }
    // The count restarts at 0 and keeps running; the counter keeps its second's phase from before the
    // loss, so the first second after power-on is counted at once: 5.5 s later it reads 7.
    EXPECT_EQ(count, 7);
}

} // namespace

namespace {

TEST_F(ClockReview, TheDigitBeingSetBlinksEveryThreeHundredMilliseconds) {
    loadClock();
    stepTo(Et);
    // Both buttons stay down throughout, so no release can alter the setting while the blinking is
    // timed.
    press("ClockControl");
    press("ClockSelect");
    const int32_t begun = host.clockMs;
    std::vector<int32_t> changes;
    auto previous = copyOf(LOWER);
    while (host.clockMs < begun + 1300) {
        // One-millisecond frames without a forced repaint: a change appears only when the clock
        // draws it, to within a millisecond or so.
        frame(1);
        auto now = copyOf(LOWER);
        if (now != previous) {
            changes.push_back(host.clockMs - begun);
            previous = now;
        }
    }
    ASSERT_GE(changes.size(), 4u) << "no blink";
    // The first change paints the setting itself (digit 0 as "_"); then one toggle per 301 ms.
    for (size_t i = 1; i < changes.size(); ++i) {
        // The toggles are expected near 301, 602, 903 and 1204 ms, all inside the 1300 ms watched;
        // starting at index 1 skips the first painting.
        EXPECT_NEAR(changes[i], 301 * static_cast<int32_t>(i), 3) << "change " << i;
    }
}

TEST_F(ClockReview, TheBusFallingDuringAnAlarmStopsTheTone) {
    loadClock();
    stepTo(Et);
    beginSetting();
    enter("0002");
    runFor(3500);
    ASSERT_EQ(host.soundCalls.size(), 2u);
    set("FSXBusVoltage", 8.0);
    // Checked without running any further time: the stop has to come with the bus change itself.
    ASSERT_EQ(host.soundCalls.size(), 3u);
    EXPECT_EQ(host.soundCalls[2].call, "stop");
    EXPECT_EQ(host.soundCalls[2].value, host.soundCalls[1].value);
    set("FSXBusVoltage", 13.8);
    runFor(5000);
    // The power-on may stop the old handle once more; it starts nothing.
    for (size_t i = 3; i < host.soundCalls.size(); ++i) {
        EXPECT_EQ(host.soundCalls[i].call, "stop") << "the alarm came back after power-on";
    }
}

TEST_F(ClockReview, LightKnobsRecomposeThePanelAndLightmapFaces) {
    host.set("PanelLightKnob", 0.0);
    host.set("GlareshieldLightKnob", 0.0);
    loadClock();
    runFor(100);
    // LT with a fixed local time keeps the digits still, so differences between the images come
    // from the knobs.
    const auto panelDark = copyOf(CLOCK);
    const auto lightmapDark = copyOf(CLOCK, true);
    set("PanelLightKnob", 31.0);
    runFor(100);
    const auto panelGlow = copyOf(CLOCK);
    EXPECT_NE(panelGlow, panelDark) << "the backlight did not follow the panel knob";
    set("GlareshieldLightKnob", 31.0);
    runFor(100);
    EXPECT_NE(copyOf(CLOCK, true), lightmapDark) << "the lightmap face did not follow the glareshield knob";
    // Each knob has its own face: the panel must look as it did before the glareshield knob moved.
    EXPECT_EQ(copyOf(CLOCK), panelGlow) << "the glareshield knob changed the panel face";
    set("PanelLightKnob", 0.0);
    set("GlareshieldLightKnob", 0.0);
    runFor(100);
    // Returning to zero must give the very first images, so composing the faces again leaves no
    // trace of earlier light levels.
    EXPECT_EQ(copyOf(CLOCK), panelDark);
    EXPECT_EQ(copyOf(CLOCK, true), lightmapDark);
}

} // namespace

namespace {

TEST_F(ClockReview, SettingDigitsWrapAtTheirLimits) {
    loadClock();
    stepTo(Et);
    beginSetting();
    // Tens past 5 and units past 9 wrap to 0: raising the four digits 6, 10, 6 and 11 times enters
    // 00:01 (the helper counts a digit's presses as its character minus '0': ':' is 10, ';' is 11).
    enter("6:6;");
    // An entry of 00:01 sounds about 2 s after it is taken and 00:02 only after 3 s, so 2500 ms
    // tells the two apart.
    runFor(2500);
    ASSERT_EQ(host.soundCalls.size(), 2u) << "the entry was not 00:01";
    EXPECT_EQ(host.soundCalls[0].value, 8002);
}

TEST_F(ClockReview, ControlInUtOrLtDoesNothing) {
    loadClock();
    for (Mode mode : {Lt, Ut}) {
        stepTo(mode);
        const auto before = lower();
        press("ClockControl");
        // Longer than the three seconds after which a held CONTROL shows 99:59 in FT.
        runFor(3500);
        EXPECT_EQ(lower(), before);
        release("ClockControl");
        EXPECT_EQ(lower(), before);
        EXPECT_EQ(arrowMode(), mode);
    }
    EXPECT_TRUE(host.soundCalls.empty());
}

// `same` says whether the two values must produce the same upper line; pairs on either side of a
// rounding or truncation step show the rule without reading any digits.
struct UpperCase {
    const char* name;
    int presses; // OAT/VOLTS presses: 0 volts, 1 fahrenheit, 2 celsius
    double value, otherValue;
    bool same;
};

class ClockUpperLine : public ClockReview, public ::testing::WithParamInterface<UpperCase> {};

TEST_P(ClockUpperLine, FormatsByTheRules) {
    const UpperCase& c = GetParam();
    loadClock();
    for (int i = 0; i < c.presses; ++i) {
        tap("ClockVolts");
    }
    // The number of presses also selects the source: the bus voltage, or the temperature under the
    // unit name that belongs to that line.
    auto show = [&](double v) {
        if (c.presses == 0) {
            host.set("FSXBusVoltage", v);
        } else {
            host.setSimVar("AMBIENT TEMPERATURE", c.presses == 1 ? "fahrenheit" : "Celsius", 0, v);
        }
        runFor(50);
        repaint();
        return copyOf(UPPER);
    };
    const auto first = show(c.value);
    // Without this a pair of blank lines would pass as equal.
    EXPECT_GT(countOf(UPPER, INK), 30);
    EXPECT_EQ(show(c.otherValue) == first, c.same);
}

INSTANTIATE_TEST_SUITE_P(Values, ClockUpperLine,
                         ::testing::Values(UpperCase{"VoltsRoundToATenth", 0, 13.84, 13.8, true},
                                           UpperCase{"VoltsTenthsDiffer", 0, 13.86, 13.8, false},
                                           UpperCase{"VoltsBelowTen", 0, 9.54, 9.5, true},
                                           UpperCase{"VoltsBelowTenDiffer", 0, 9.56, 9.5, false},
                                           UpperCase{"FahrenheitTruncates", 1, 59.9, 59.0, true},
                                           UpperCase{"FahrenheitDiffers", 1, 60.0, 59.0, false},
                                           UpperCase{"NegativeCelsiusTruncatesTowardZero", 2, -4.9, -4.0,
                                                     true},
                                           UpperCase{"NegativeCelsiusDiffers", 2, -5.0, -4.0, false},
                                           UpperCase{"ThreeDigitFahrenheit", 1, 105.0, 104.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST_F(ClockReview, WhilePausedAnAlarmStillFlashesAndControlStillSilencesIt) {
    loadClock();
    stepTo(Et);
    beginSetting();
    enter("0002");
    runFor(3500);
    ASSERT_EQ(host.soundCalls.size(), 2u);
    host.set("Paused", 1.0);
    bool sawDark = false, sawTime = false;
    // 150 frames of 10 ms make 1.5 s, enough for a dark and a lit half second wherever in the
    // flash the pause begins.
    for (int i = 0; i < 150; ++i) {
        frame(10);
        if (i % 3 == 2) {
            const int ink = countOf(LOWER, INK);
            // Counts between 0 and 50 settle neither flag.
            sawDark = sawDark || ink == 0;
            sawTime = sawTime || ink > 50;
        }
    }
    EXPECT_TRUE(sawDark && sawTime) << "the alarm stopped flashing while paused";
    // The press alone has to stop the tone, even though the counters stand still.
    press("ClockControl");
    ASSERT_EQ(host.soundCalls.size(), 3u);
    EXPECT_EQ(host.soundCalls[2].call, "stop");
}

} // namespace

namespace {

// SELECT held into the display test, then CONTROL begins a setting: releasing SELECT still ends the
// test display, which would otherwise stay on with the setting.
TEST_F(ClockReview, ReleasingSelectEndsTheTestDisplayEvenWhenASettingBegan) {
    loadClock();
    stepTo(Et);
    press("ClockSelect");
    // Past the three-second threshold, so the test display is up before CONTROL joins in.
    runFor(3500);
    ASSERT_EQ(arrowsDrawn(), 4);
    press("ClockControl");
    // SELECT goes up first, with CONTROL still held, so this release reaches the clock while the
    // setting is in progress.
    release("ClockSelect");
    release("ClockControl");
    runFor(100);
    // One arrow instead of four means that the test display has ended, and ET shows that the long
    // press did not step the mode.
    EXPECT_EQ(arrowsDrawn(), 1);
    EXPECT_EQ(arrowMode(), Et);
}

} // namespace
