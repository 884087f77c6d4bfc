/*
 * Works the clock's buttons, tick and host variables frame by frame and checks the texts and
 * states that result, rather than pixels. The button helpers press and release, run(), frame() and
 * seconds() let time pass, and clock() gives read access to the mode, timers, alarm and entry. The
 * fake host records sound calls, which takeSounds() hands over and clears, so a check sees just
 * those made since the last one. Steps within a test build on one another: timers count on through
 * button presses, and a pending alarm or a setting changes what a button does.
 */
#include "avionics/autopilot/ClockDisplay.h"
#include "tests/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using avionics::Clock803;
using avionics::ClockDisplay;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
const std::string SELECT = "ClockSelect";
const std::string CONTROL = "ClockControl";
const std::string VOLTS = "ClockVolts";

// The clock driven as the frame drives it: its update with the frame tick while the bus is up, then
// the input monitor's poll, and the buttons worked as the cockpit works them (1 while pressed).
class ClockTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        host.set("FSXBusVoltage", 28.0);
        display = std::make_unique<ClockDisplay>();
        display->build(726.0f, 1.0f, noFamily, 65.0f);
        drive(*display);
        display->powerOn(); // the bus rising, as at the frame's first power-on
        frame();
    }

    const Clock803& clock() const { return display->clock(); }
    // Frames of just over a second: every one of them counts one second on a running counter.
    void seconds(int count) {
        // One long frame per second instead of a hundred short ones keeps a wait of 5400 s cheap.
        // Flashing and blinking need the finer steps of run() and frame().
        for (int i = 0; i < count; ++i) {
            run(1001, 1001);
        }
    }
    void toMode(Clock803::Mode mode) {
        // With four modes three presses are enough. Each press takes time, so running timers go
        // on, and it steps the mode only while no alarm or setting is under way. The ASSERT leaves
        // this helper, not the test.
        for (int i = 0; i < 4 && clock().mode() != mode; ++i) {
            shortPress(SELECT);
        }
        ASSERT_EQ(clock().mode(), mode);
    }
    // SELECT and CONTROL held together, then both released.
    void beginSetting() {
        // CONTROL has to go down while SELECT is held, and the mode has to be FT or ET already,
        // since UT and LT begin no setting.
        press(SELECT);
        press(CONTROL);
        frame();
        release(CONTROL);
        release(SELECT);
        frame();
    }
    // Enters four digits ("0130") from an entry that starts at 00:00: CONTROL steps the digit, SELECT
    // moves on, and after the last digit takes the entry.
    void enter(const std::string& digits) {
        // A 0 takes no CONTROL press, only the SELECT that moves on. "0130" is therefore SELECT,
        // one CONTROL and SELECT, three CONTROL and SELECT, and a last SELECT. Digits must fit
        // their place: a 7 where the range is 0..5 would wrap round to 1.
        for (char digit : digits) {
            for (int i = 0; i < digit - '0'; ++i) {
                shortPress(CONTROL);
            }
            shortPress(SELECT);
        }
    }
    std::string top() const { return narrow(clock().topText()); }
    std::string bottom() const { return narrow(clock().bottomText()); }
    std::vector<testing_host::FakeHost::SoundCall> takeSounds() {
        auto calls = host.soundCalls;
        host.soundCalls.clear();
        return calls;
    }
    // Runs frames until the clock's alarm is pending; the tick it came at, or -1 within `limitMs`.
    int32_t runToAlarm(int32_t limitMs) {
        // Counts in steps of 10 ms, the length of a frame, so the tick returned is at most about
        // one frame late. It is the host's absolute clock, not the time since the call.
        for (int32_t t = 0; t < limitMs; t += 10) {
            frame();
            if (clock().alarmPending()) {
                return host.clockMs;
            }
        }
        return -1;
    }

    gfx::FontFamily noFamily;
    std::unique_ptr<ClockDisplay> display;
};

// --- modes and the SELECT button -------------------------------------------------------------------

TEST_F(ClockTest, ShortSelectPressesStepTheLowerLineThroughTheFourTimes) {
    // Variables 3 and 4 are the hour and minute of local time, 6 and 7 those of universal time, as
    // the texts expected below show.
    host.moduleVariables = {{3, 14.0}, {4, 5.0}, {6, 13.0}, {7, 5.0}};
    frame();
    EXPECT_EQ(clock().mode(), Clock803::LT) << "local time after power-on";
    const struct {
        Clock803::Mode mode;
        const char* shown;
    } steps[] = {{Clock803::FT, "00:00"},
                 {Clock803::ET, "00:00"},
                 {Clock803::UT, "13:05"},
                 {Clock803::LT, "14:05"},
                 {Clock803::FT, "00:00"}};
    EXPECT_EQ(bottom(), "14:05");
    for (const auto& step : steps) {
        shortPress(SELECT);
        EXPECT_EQ(clock().mode(), step.mode);
        EXPECT_EQ(bottom(), step.shown);
        EXPECT_FALSE(clock().testDisplay());
    }
}

TEST_F(ClockTest, SelectHeldLongerThanThreeSecondsShowsTheTestDisplayAndDoesNotStep) {
    // The limit is exclusive: 3000 ms is still a short press and steps the mode, 3020 is a long
    // one and does not. `before` is read anew in each case because the short presses leave the
    // mode changed.
    const struct {
        int32_t holdMs;
        bool testShown;
    } cases[] = {{100, false}, {2900, false}, {3000, false}, {3020, true}, {8000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holdMs);
        const Clock803::Mode before = clock().mode();
        press(SELECT);
        run(c.holdMs);
        EXPECT_EQ(clock().testDisplay(), c.testShown) << "while held";
        release(SELECT);
        frame();
        EXPECT_FALSE(clock().testDisplay()) << "the test display ends with the release";
        // The modes follow each other in enum order, UT, LT, FT, ET, and the remainder brings ET
        // back to UT.
        const auto stepped = static_cast<Clock803::Mode>((before + 1) % 4);
        EXPECT_EQ(clock().mode(), c.testShown ? before : stepped);
    }
}

TEST_F(ClockTest, SelectAndControlTogetherInUniversalOrLocalTimeBeginNoSetting) {
    host.moduleVariables = {{3, 9.0}, {4, 41.0}, {6, 8.0}, {7, 41.0}};
    // The buttons in each order. No setting begins; the mode steps only when SELECT was pressed alone
    // and is released after CONTROL, as a plain short SELECT press.
    const struct {
        // A capital stands for a press and a small letter for a release.
        const char* order;
        std::vector<std::pair<const std::string*, bool>> presses; // button, pressed
        bool steps;
    } cases[] = {
        {"S C s c", {{&SELECT, true}, {&CONTROL, true}, {&SELECT, false}, {&CONTROL, false}}, false},
        {"C S s c", {{&CONTROL, true}, {&SELECT, true}, {&SELECT, false}, {&CONTROL, false}}, false},
        {"C S c s", {{&CONTROL, true}, {&SELECT, true}, {&CONTROL, false}, {&SELECT, false}}, false},
        {"S C c s", {{&SELECT, true}, {&CONTROL, true}, {&CONTROL, false}, {&SELECT, false}}, true},
    };
    for (Clock803::Mode mode : {Clock803::UT, Clock803::LT}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(mode) + ": " + c.order);
            toMode(mode);
            const std::string shown = bottom();
            for (const auto& [button, pressed] : c.presses) {
                pressed ? press(*button) : release(*button);
                run(200);
            }
            // Longer than the 3 s of the display test, so a hold that the release had failed to
            // end would show up here.
            run(4000);
            EXPECT_FALSE(clock().setting());
            EXPECT_FALSE(clock().testDisplay()) << "the hold ended with the release";
            EXPECT_EQ(clock().mode(), c.steps ? static_cast<Clock803::Mode>(mode + 1) : mode);
            EXPECT_EQ(bottom() == shown, !c.steps);
        }
    }
}

TEST_F(ClockTest, ASettingBegunAfterTheDisplayTestEndsTheTestWithTheRelease) {
    toMode(Clock803::FT);
    press(SELECT);
    run(3100);
    ASSERT_TRUE(clock().testDisplay());
    press(CONTROL);
    EXPECT_TRUE(clock().setting());
    release(CONTROL);
    release(SELECT);
    frame();
    EXPECT_TRUE(clock().setting());
    EXPECT_FALSE(clock().testDisplay());
    EXPECT_EQ(clock().mode(), Clock803::FT);
}

TEST_F(ClockTest, TheVoltsButtonStepsTheUpperLineThroughVoltsFahrenheitAndCelsius) {
    // The clock reads the temperature once per unit and converts nothing itself, so both readings
    // have to be set. 59 F and 15 C are the same temperature.
    host.setSimVar("AMBIENT TEMPERATURE", "fahrenheit", 0, 59.0);
    host.setSimVar("AMBIENT TEMPERATURE", "Celsius", 0, 15.0);
    const char* expected[] = {" 5 9F", " 1 5C", "28.0E", " 5 9F"};
    EXPECT_EQ(top(), "28.0E");
    for (const char* shown : expected) {
        shortPress(VOLTS);
        EXPECT_EQ(top(), shown);
    }
}

// --- formats ----------------------------------------------------------------------------------------

TEST_F(ClockTest, VoltsAreShownWithOneDecimalAndBelowTenWithOneIntegerDigit) {
    // The one decimal is rounded: 24.36 gives 24.4, and -3.25, an exact tie, goes to the even
    // digit and gives -3.2. The line holds seven characters, so 1e300 shows just its first seven
    // digits and loses the E.
    const struct {
        double volts;
        const char* shown;
    } cases[] = {{28.0, "28.0E"}, {24.36, "24.4E"}, {9.5, "9.5E"}, {8.01, "8.0E"},     {100.0, "100.0E"},
                 {INF, "infE"},   {-INF, "-infE"},  {NaN, "nanE"}, {1e300, "1000000"}, {-3.25, "-3.2E"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volts);
        host.set("FSXBusVoltage", c.volts);
        frame();
        EXPECT_EQ(top(), c.shown);
    }
}

TEST_F(ClockTest, TemperaturesMoveTheirLastDigitBehindThePointCell) {
    // The texts fit this rule: pad the truncated degrees to four characters, drop the first, and
    // set a blank after the next two. So 105 becomes "10 5F", 1234 loses its 1 and -273 its minus
    // sign. INT32_MIN, -2147483648, loses its sign as well and gets the blank after "21"; the cut
    // at seven cells then removes the unit.
    const struct {
        double degrees;
        const char* fahrenheit;
        const char* celsius;
    } cases[] = {
        {59.0, " 5 9F", " 5 9C"},
        {105.0, "10 5F", "10 5C"},
        {-4.0, " - 4F", " - 4C"},
        {-4.9, " - 4F", " - 4C"},
        {0.0, "   0F", "   0C"},
        {-40.0, "-4 0F", "-4 0C"},
        {1234.0, "23 4F", "23 4C"},
        {-273.0, "27 3F", "27 3C"},
        // Readings that are no integer give the truncation's INT32_MIN, cut to the line's seven cells.
        {NaN, "21 4748", "21 4748"},
        {INF, "21 4748", "21 4748"},
        {1e12, "21 4748", "21 4748"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        host.setSimVar("AMBIENT TEMPERATURE", "fahrenheit", 0, c.degrees);
        host.setSimVar("AMBIENT TEMPERATURE", "Celsius", 0, c.degrees);
        shortPress(VOLTS);
        EXPECT_EQ(top(), c.fahrenheit);
        shortPress(VOLTS);
        EXPECT_EQ(top(), c.celsius);
        shortPress(VOLTS);
        EXPECT_EQ(top(), "28.0E");
    }
}

TEST_F(ClockTest, UniversalAndLocalTimeComeFromTheHostsModuleVariables) {
    // Hour and minute are truncated, so 7.9 and 5.99 give 07:05, and padded to at least two
    // characters, which lets 123 and -1 through whole. NaN and 1e20 become INT32_MIN, of which the
    // cut at seven characters leaves "-214748"; after "12:" there is room for "-214".
    const struct {
        double hour, minute;
        const char* shown;
    } cases[] = {{0.0, 0.0, "00:00"},    {23.0, 59.0, "23:59"},  {7.9, 5.99, "07:05"},
                 {123.0, 4.0, "123:04"}, {NaN, 30.0, "-214748"}, {12.0, INF, "12:-214"},
                 {-1.0, -5.0, "-1:-5"},  {1e20, 1e20, "-214748"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // The other pair is zero, so a line that read the wrong variables would show 00:00.
        host.moduleVariables = {{6, c.hour}, {7, c.minute}, {3, 0.0}, {4, 0.0}};
        toMode(Clock803::UT);
        EXPECT_EQ(bottom(), c.shown);
        host.moduleVariables = {{3, c.hour}, {4, c.minute}, {6, 0.0}, {7, 0.0}};
        toMode(Clock803::LT);
        EXPECT_EQ(bottom(), c.shown);
    }
}

// --- elapsed time -----------------------------------------------------------------------------------

TEST_F(ClockTest, ControlInElapsedTimeStartsStopsAndClears) {
    toMode(Clock803::ET);
    EXPECT_EQ(bottom(), "00:00");
    shortPress(CONTROL); // start
    seconds(3);
    EXPECT_TRUE(clock().elapsedTimer().running);
    EXPECT_EQ(bottom(), "00:03");
    shortPress(CONTROL); // stop, the count kept
    seconds(3);
    EXPECT_FALSE(clock().elapsedTimer().running);
    EXPECT_EQ(bottom(), "00:03");
    shortPress(CONTROL); // clear
    EXPECT_EQ(bottom(), "00:00");
    EXPECT_FALSE(clock().elapsedTimer().running);
    shortPress(CONTROL); // and start again
    seconds(2);
    EXPECT_EQ(bottom(), "00:02");
}

TEST_F(ClockTest, ElapsedTimeFromAnHourOnShowsHoursAndMinutes) {
    toMode(Clock803::ET);
    shortPress(CONTROL);
    // The steps add up to 59, 60, 3599, 3600, 3659 and 3660 s. 01:00 stands for one minute at 60 s
    // but for one hour at 3600 s.
    const struct {
        int secondsMore;
        const char* shown;
    } steps[] = {{59, "00:59"}, {1, "01:00"}, {3539, "59:59"}, {1, "01:00"}, {59, "01:00"}, {1, "01:01"}};
    for (const auto& step : steps) {
        seconds(step.secondsMore);
        EXPECT_EQ(bottom(), step.shown) << clock().elapsedTimer().count << " s";
    }
}

TEST_F(ClockTest, AnElapsedTimeCountDownAlarmsFlashesAndIsSilencedByControl) {
    toMode(Clock803::ET);
    beginSetting();
    ASSERT_TRUE(clock().setting());
    EXPECT_EQ(narrow(clock().editText()), "00:00");
    enter("0010");
    ASSERT_FALSE(clock().setting());
    EXPECT_TRUE(clock().elapsedTimer().countdown);
    EXPECT_EQ(bottom(), "00:10");
    const int32_t entered = host.clockMs - 20; // the last SELECT press took it

    // Ten counted seconds down to 00:00; the next one starts the alarm with 00:01 counting up.
    run(10 * 1000 + 5);
    EXPECT_EQ(bottom(), "00:00");
    EXPECT_FALSE(clock().alarmPending());
    EXPECT_TRUE(takeSounds().empty());
    const int32_t alarmAt = runToAlarm(1500);
    ASSERT_NE(alarmAt, -1);
    // Ten seconds of counting down and one more to pass zero make 11000 ms; the 30 leave room for
    // frames of 10 ms.
    EXPECT_NEAR(alarmAt - entered, 11000, 30);
    EXPECT_EQ(clock().mode(), Clock803::ET);
    auto sounds = takeSounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].call, "create");
    EXPECT_EQ(sounds[0].value, 8002);
    EXPECT_EQ(sounds[0].loop, 1);
    EXPECT_EQ(sounds[1].call, "play");
    const int32_t handle = sounds[1].value;

    // 500 ms dark, 500 ms shown, and so on, while the counter counts up.
    const struct {
        int32_t atMs;
        const char* shown;
    } flashes[] = {{250, ""}, {480, ""}, {760, "00:01"}, {900, "00:01"}, {1300, ""}, {1760, "00:02"}};
    for (const auto& f : flashes) {
        // Runs to a time fixed from the alarm's start, so the rounding of one wait to whole frames
        // does not add to the next. The dark halves are 0 to 500 and 1000 to 1500 ms, and the
        // counter goes from 1 to 2 at about 1000, as the dark half begins.
        run(alarmAt + f.atMs - host.clockMs);
        EXPECT_EQ(bottom(), f.shown) << f.atMs << " ms into the alarm";
    }
    EXPECT_TRUE(takeSounds().empty()) << "one looping tone, not one per flash";

    // A CONTROL press silences it; its release then stops the counter, which counted up.
    press(CONTROL);
    EXPECT_FALSE(clock().alarmPending());
    sounds = takeSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].call, "stop");
    EXPECT_EQ(sounds[0].value, handle);
    // Press and release act separately: the press takes the alarm away, and the counter runs on
    // until the release.
    EXPECT_TRUE(clock().elapsedTimer().running);
    frame();
    release(CONTROL);
    EXPECT_FALSE(clock().elapsedTimer().running);
    EXPECT_FALSE(clock().elapsedTimer().countdown);
    const std::string stoppedAt = bottom();
    seconds(3);
    EXPECT_EQ(bottom(), stoppedAt);
    EXPECT_EQ(stoppedAt, "00:02");
    EXPECT_TRUE(takeSounds().empty());
}

TEST_F(ClockTest, AnEntryStepsEachDigitWithinItsRangeAndSkipsTheColon) {
    toMode(Clock803::ET);
    beginSetting();
    // Index 2 is the colon, so SELECT moves the cursor 0, 1, 3, 4 and back to 0 when the entry is
    // taken. The result is 12 * 60 + 9 = 729 s to count down.
    const struct {
        int controlPresses;
        int cursorAfterSelect;
        const char* edit;
    } digits[] = {{7, 1, "10:00"}, {12, 3, "12:00"}, {6, 4, "12:00"}, {9, 0, "12:09"}};
    // Tens of minutes run 0..5 (seven steps: 1), units 0..9 (twelve steps: 2), tens of seconds 0..5
    // (six steps: back to 0), units 0..9 (nine steps: 9).
    for (const auto& d : digits) {
        EXPECT_TRUE(clock().setting());
        for (int i = 0; i < d.controlPresses; ++i) {
            shortPress(CONTROL);
        }
        EXPECT_EQ(narrow(clock().editText()), d.edit);
        shortPress(SELECT);
        EXPECT_EQ(clock().cursorIndex(), d.cursorAfterSelect);
    }
    EXPECT_FALSE(clock().setting());
    EXPECT_EQ(clock().elapsedTimer().count, 12u * 60 + 9);
    EXPECT_EQ(bottom(), "12:09");
}

TEST_F(ClockTest, TheDigitBeingEnteredBlinksAsAnUnderscore) {
    toMode(Clock803::FT);
    beginSetting();
    shortPress(SELECT); // to the second digit
    // 300 ms phases: over a second the text changes three times, always between the two forms.
    std::vector<std::string> seen{bottom()};
    for (int i = 0; i < 100; ++i) {
        frame();
        if (seen.back() != bottom()) {
            seen.push_back(bottom());
        }
    }
    // The first text is in `seen` from the start, so three or four changes make four or five
    // entries. 1000 ms hold three whole phases of 300 ms and part of a fourth.
    EXPECT_GE(seen.size(), 4u);
    EXPECT_LE(seen.size(), 5u);
    for (const std::string& shown : seen) {
        EXPECT_TRUE(shown == "00:00" || shown == "0_:00") << shown;
    }
}

// --- flight time ------------------------------------------------------------------------------------

TEST_F(ClockTest, TheFlightTimeAlarmSwitchesToFlightTimeAndClearingForgetsIt) {
    toMode(Clock803::FT);
    beginSetting();
    enter("0130");
    // A flight time entry is hours and minutes: 01:30 is 3600 + 1800 = 5400 s, where an elapsed
    // time entry would take the same digits as 90 s.
    EXPECT_EQ(clock().ftAlarm(), 5400);
    toMode(Clock803::ET);
    // The flight timer has counted the seconds of the setting already; bring it to 5400.
    seconds(static_cast<int>(5400 - clock().flightTimer().count));
    ASSERT_EQ(clock().flightTimer().count, 5400u);
    EXPECT_FALSE(clock().alarmPending()) << "only past the alarm time";
    EXPECT_EQ(clock().mode(), Clock803::ET);
    // 5401 is the first count past the alarm time. ET is on show until then, so that the switch to
    // FT can be seen.
    seconds(1);
    EXPECT_TRUE(clock().alarmPending());
    EXPECT_EQ(clock().mode(), Clock803::FT);
    auto sounds = takeSounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].value, 8002);

    press(SELECT);
    EXPECT_FALSE(clock().alarmPending());
    // The alarm time goes back to 0 along with the alarm; otherwise the count, still above 5400,
    // could set it off again.
    EXPECT_EQ(clock().ftAlarm(), 0);
    sounds = takeSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].call, "stop");
    release(SELECT);
    EXPECT_EQ(clock().mode(), Clock803::FT) << "the release of a press that cleared does not step";
    seconds(2);
    EXPECT_FALSE(clock().alarmPending());
    EXPECT_EQ(bottom(), "01:30");
}

TEST_F(ClockTest, EachWayOfClearingAnAlarm) {
    // SELECT alone, CONTROL pressed, CONTROL released (pressed before the alarm), and SELECT with
    // CONTROL held, which does not clear.
    enum Way { SelectPress, ControlPress, ControlRelease, SelectWithControlHeld };
    for (Way way : {SelectPress, ControlPress, ControlRelease, SelectWithControlHeld}) {
        SCOPED_TRACE(way);
        toMode(Clock803::ET);
        beginSetting();
        enter("0001");
        if (way == ControlRelease || way == SelectWithControlHeld) {
            // CONTROL goes down before the alarm, so its press has nothing to clear, and it is the
            // later release or SELECT press that meets the pending alarm.
            press(CONTROL);
        }
        ASSERT_NE(runToAlarm(3000), -1);
        takeSounds();
        switch (way) {
        case SelectPress:
            shortPress(SELECT);
            break;
        case ControlPress:
            press(CONTROL);
            break;
        case ControlRelease:
            release(CONTROL);
            break;
        case SelectWithControlHeld:
            press(SELECT);
            break;
        }
        EXPECT_EQ(clock().alarmPending(), way == SelectWithControlHeld);
        EXPECT_EQ(takeSounds().size(), way == SelectWithControlHeld ? 0u : 1u);
        // Leave the clock quiet and stopped at 0 for the next way.
        release(SELECT);
        release(CONTROL);
        frame();
        if (clock().alarmPending()) {
            shortPress(CONTROL);
        }
        // A running counter takes one press to stop and another to clear. It has to end at 0
        // because enter() relies on an entry that starts at 00:00.
        while (clock().elapsedTimer().running || clock().elapsedTimer().count != 0) {
            shortPress(CONTROL);
        }
        takeSounds();
    }
}

TEST_F(ClockTest, ControlHeldInFlightTimeShows9959AndRestartsTheTimerOnRelease) {
    toMode(Clock803::FT);
    // 75 s show as 00:01 because flight time is in hours and minutes.
    seconds(75);
    EXPECT_EQ(bottom(), "00:01");
    const struct {
        int32_t holdMs;
        bool reset;
    } cases[] = {{1000, false}, {2990, false}, {3100, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holdMs);
        const uint32_t before = clock().flightTimer().count;
        press(CONTROL);
        run(c.holdMs);
        EXPECT_EQ(bottom() == "99:59", c.reset);
        release(CONTROL);
        frame();
        if (c.reset) {
            EXPECT_EQ(clock().flightTimer().count, 0u);
            EXPECT_TRUE(clock().flightTimer().running);
            EXPECT_EQ(bottom(), "00:00");
        } else {
            // A short hold leaves the timer running, so the count may have grown meanwhile and
            // can't be compared for equality.
            EXPECT_GE(clock().flightTimer().count, before);
        }
    }
    seconds(61);
    EXPECT_EQ(bottom(), "00:01");
}

// --- pause and power --------------------------------------------------------------------------------

TEST_F(ClockTest, PausedTheCountersStandStillWhileButtonsAndAlarmsWork) {
    toMode(Clock803::ET);
    shortPress(CONTROL);
    seconds(5);
    const uint32_t flight = clock().flightTimer().count;
    host.set("Paused", 1.0);
    seconds(10);
    EXPECT_EQ(clock().elapsedTimer().count, 5u);
    EXPECT_EQ(clock().flightTimer().count, flight);
    EXPECT_EQ(bottom(), "00:05");
    // The buttons still work: the ET stops, clears, and the mode steps.
    shortPress(CONTROL);
    shortPress(CONTROL);
    EXPECT_EQ(bottom(), "00:00");
    shortPress(SELECT);
    EXPECT_EQ(clock().mode(), Clock803::UT);
    host.set("Paused", 0.5); // not above 0.5: running again
    seconds(3);
    // Exactly three more: the seconds spent in pause are not made up afterwards.
    EXPECT_EQ(clock().flightTimer().count, flight + 3);
}

TEST_F(ClockTest, PausedAnAlarmStillSoundsAndFlashesAndIsCleared) {
    toMode(Clock803::FT);
    beginSetting();
    enter("0001"); // 1 minute
    // The alarm time is 60 s and the alarm comes with the first count past it, so 62 more seconds
    // are enough whatever the setting itself took.
    seconds(62);
    ASSERT_TRUE(clock().alarmPending());
    takeSounds();
    host.set("Paused", 1.0);
    std::vector<std::string> shown;
    // 150 frames of 10 ms are 1500 ms, long enough to meet both a dark and a shown half of 500 ms
    // wherever the flashing stands.
    for (int i = 0; i < 150; ++i) {
        frame();
        shown.push_back(bottom());
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), ""), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "00:01"), shown.end());
    shortPress(SELECT);
    EXPECT_FALSE(clock().alarmPending());
    EXPECT_EQ(takeSounds().size(), 1u);
}

TEST_F(ClockTest, PowerOffStopsTheAlarmAndPowerOnStartsAfresh) {
    toMode(Clock803::ET);
    beginSetting();
    enter("0001");
    ASSERT_NE(runToAlarm(3000), -1);
    const int32_t handle = takeSounds().at(1).value;
    // Moves the upper line off volts, so that finding Volts after power-on shows a reset.
    shortPress(VOLTS);
    display->powerOff();
    auto sounds = takeSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].call, "stop");
    EXPECT_EQ(sounds[0].value, handle);
    EXPECT_FALSE(clock().alarmPending());
    EXPECT_EQ(clock().ftAlarm(), 0);

    // The tick moves on without a frame, so the clock meets a jump of 5 s the next time it is
    // updated.
    host.advanceMs(5000); // unpowered: no updates
    display->powerOn();
    EXPECT_EQ(clock().mode(), Clock803::LT);
    EXPECT_EQ(clock().topSelect(), Clock803::Volts);
    EXPECT_EQ(clock().flightTimer().count, 0u);
    EXPECT_EQ(clock().elapsedTimer().count, 0u);
    EXPECT_FALSE(clock().elapsedTimer().countdown);
    EXPECT_TRUE(clock().elapsedTimer().running) << "an ET that ran resumes from zero";
    // The old second under way counts at once, then one per second from zero.
    frame();
    const uint32_t resumed = clock().elapsedTimer().count;
    // Zero or one, depending on where the old second stood; the check after it measures from
    // `resumed`, so either will do.
    EXPECT_LE(resumed, 1u);
    seconds(2);
    EXPECT_EQ(clock().elapsedTimer().count, resumed + 2);
}

// --- lines shown again after something else filled them ---------------------------------------------

TEST_F(ClockTest, AnEntryOfTheTimeAlreadyShownLeavesNoCursorBehind) {
    toMode(Clock803::ET);
    // The time shown has to equal the one entered below: a line refreshed only when its count
    // changes would keep the underscore of the last blink.
    ASSERT_EQ(bottom(), "00:00");
    beginSetting();
    ASSERT_TRUE(clock().setting());
    bool cursorSeen = false;
    for (int i = 0; i < 100 && !cursorSeen; ++i) {
        frame();
        cursorSeen = bottom().find('_') != std::string::npos;
    }
    ASSERT_TRUE(cursorSeen);
    enter("0000");
    ASSERT_FALSE(clock().setting());
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(bottom(), "00:00");
    }
}

TEST_F(ClockTest, TheUpperLineFollowsTheSignOfZeroVoltsAndAStuckNaN) {
    // 0.0 and -0.0 compare equal though their texts differ, and NaN compares unequal even to
    // itself, so == alone can't tell whether the line needs a new text. -NaN differs from NaN just
    // in its sign bit and still has to show.
    const std::pair<double, const char*> steps[] = {{0.0, "0.0E"}, {-0.0, "-0.0E"}, {NaN, "nanE"},
                                                    {NaN, "nanE"}, {-NaN, "-nanE"}, {28.0, "28.0E"}};
    for (const auto& [volts, shown] : steps) {
        host.set("FSXBusVoltage", volts);
        frame();
        EXPECT_EQ(top(), shown) << volts;
    }
}

} // namespace
