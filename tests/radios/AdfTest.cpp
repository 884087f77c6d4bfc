/*
 * Drives one Adf device through the fixture's simulated host and checks what a pilot would notice:
 * window texts, annunciators, sounds and the events sent to the simulator. The first part tests
 * the text formatting alone with tables of values. The rest writes host variables, lets simulated
 * time pass with poll, frame and run, and then reads the device's state and the host's records of
 * transmissions and sound calls. Most device tests start from buildReady, and those about the
 * count-down go on through startSetting. Time comes from the host clock, so the limits can be
 * checked to the millisecond.
 */
#include "avionics/radios/Adf.h"
#include "avionics/core/ClientEvent.h"
#include "avionics/radios/AdfFormat.h"
#include "avionics/radios/RadioText.h"
#include "tests/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using avionics::Adf;
using avionics::AdfFormat;
namespace ev = avionics::clientevent;

// NaN compares false with everything, itself included, so it exposes how each threshold or change
// test in the device is written.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

const std::string INNER = "AdfFreqInnerKnob";
const std::string OUTER = "AdfFreqOuterKnob";
const std::string PULL = "AdfFreqInnerKnobPull";
const std::string FRQ = "AdfFrqButton";
const std::string FLT_ET = "AdfFrqEtButton";
const std::string SET_RST = "AdfFrqRstButton";
const std::string BFO = "AdfBfoButton";
const std::string POWER = "AdfOnOffKnob";

// ---- window texts ----

struct FrequencyCase {
    double khz;
    const char* active;
    const char* standby;
};

class AdfFrequencyText : public ::testing::TestWithParam<FrequencyCase> {};

// The number is cut to a whole one and padded to four characters; the standby text then puts a
// comma after the second character. So 350 gives " 350" and " 3,50", and 12345 gives "12,345".
// Numbers outside the int32 range and NaN act as -2147483648, of which seven characters remain:
// "-214748", or "-2,1474" with the comma.
TEST_P(AdfFrequencyText, WholeKilohertzAndTheStandbyAroundTheColonCell) {
    const FrequencyCase& c = GetParam();
    // One buffer serves both texts, so the first must be compared before the second call
    // overwrites it.
    char16_t out[AdfFormat::WINDOW_CAPACITY];
    AdfFormat::frequencyText(c.khz, out);
    EXPECT_EQ(narrow(avionics::textOf(out)), c.active) << c.khz;
    AdfFormat::standbyText(c.khz, out);
    EXPECT_EQ(narrow(avionics::textOf(out)), c.standby) << c.khz;
}

// Values the host should never give still give what the truncation rule gives, cut to the window.
INSTANTIATE_TEST_SUITE_P(
    Kilohertz, AdfFrequencyText,
    ::testing::Values(FrequencyCase{350, " 350", " 3,50"}, FrequencyCase{1234, "1234", "12,34"},
                      FrequencyCase{190.99, " 190", " 1,90"}, FrequencyCase{1799.5, "1799", "17,99"},
                      FrequencyCase{0, "   0", "  , 0"}, FrequencyCase{-5, "  -5", "  ,-5"},
                      FrequencyCase{12345, "12345", "12,345"}, FrequencyCase{NaN, "-214748", "-2,1474"},
                      FrequencyCase{Inf, "-214748", "-2,1474"}, FrequencyCase{-Inf, "-214748", "-2,1474"},
                      FrequencyCase{1e300, "-214748", "-2,1474"}));

struct TimeCase {
    uint32_t seconds;
    const char* shown;
};

class AdfTimeText : public ::testing::TestWithParam<TimeCase> {};

// Below 3600 seconds the text is minutes and seconds, with zero minutes left blank. From 3600 on
// it is hours and minutes with the seconds dropped: 3725 is 1 h 2 min 5 s and reads "01:02".
TEST_P(AdfTimeText, MinutesAndSecondsThenHoursAndMinutes) {
    char16_t out[AdfFormat::WINDOW_CAPACITY];
    AdfFormat::timeText(GetParam().seconds, out);
    EXPECT_EQ(narrow(avionics::textOf(out)), GetParam().shown) << GetParam().seconds;
}

// The cases sit on both sides of each change of form. The largest count is 1193046 hours and 28
// minutes, of which the seven-character window keeps just the hours.
INSTANTIATE_TEST_SUITE_P(Seconds, AdfTimeText,
                         ::testing::Values(TimeCase{0, "  :00"}, TimeCase{45, "  :45"}, TimeCase{59, "  :59"},
                                           TimeCase{60, " 1:00"}, TimeCase{601, "10:01"},
                                           TimeCase{3599, "59:59"}, TimeCase{3600, "01:00"},
                                           TimeCase{3725, "01:02"}, TimeCase{36000, "10:00"},
                                           TimeCase{359999, "99:59"}, TimeCase{360000, "100:00"},
                                           TimeCase{4294967295u, "1193046"}));

// ---- the device ----

class AdfTest : public DeviceFixture {
protected:
    // The host variables are set before the device exists, so it finds the knob position and both
    // frequencies at its start. The two frequencies differ, which lets a test tell which one a
    // window shows.
    void build(bool switchedOn = true) {
        if (switchedOn) {
            host.set(POWER, 1.0);
        }
        host.setSimVar("ADF ACTIVE FREQUENCY", "KHz", 1, 350.0);
        host.setSimVar("ADF STANDBY FREQUENCY", "KHz", 1, 1234.0);
        adf = std::make_unique<Adf>();
        adf->build(0.0f, 189.0f, noFamily, 46.0f);
        drive(*adf);
    }
    void buildReady() {
        build();
        // 500 ms is more than the 400 ms power-up but less than one second, so the timers still
        // stand at 0 when a test takes over.
        run(500);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(adf->ready());
        frame();
        sendsNothing();
    }
    // The BFO control is a switch: each change of its variable counts.
    void flipBfo() {
        host.set(BFO, host.get(BFO) > 0.5 ? 0.0 : 1.0);
        poll();
    }
    // FRQ leads to Frq from either timer mode, and FLT/ET goes from Frq to Flt and then back and
    // forth between Flt and Et. Call it only when the receiver is ready, as a dark one ignores the
    // buttons and the loop would not end. Do not ask for Frq while already in it, since that press
    // swaps the frequencies.
    void toMode(Adf::Mode mode) {
        if (mode == Adf::Frq) {
            shortPress(FRQ);
        }
        while (adf->mode() != mode) {
            shortPress(FLT_ET);
        }
        sendsNothing();
    }
    // In ET: the 2 s SET/RST hold, then the inner knob down to zero.
    void startSetting() {
        toMode(Adf::Et);
        // The hold counts only past 2000 ms, so 2100 leaves a margin.
        hold(SET_RST, 2100);
        ASSERT_TRUE(adf->settingCountdown());
        // The inner knob must be pushed in here, so that a step is one second. Pulled, a step is
        // ten seconds and is ignored when it would pass zero: a count of 5 would stay at 5 and the
        // loop would not end.
        while (adf->elapsedTimer().count > 0) {
            turn(INNER, -1);
        }
    }
    std::string second() const { return narrow(adf->timerText()); }
    std::string first() const { return narrow(adf->frequencyText()); }
    double failFlag() { return host.get("AdfFailFlag"); }

    // Declared before the device and so destroyed after it.
    gfx::FontFamily noFamily;
    std::unique_ptr<Adf> adf;
};

TEST_F(AdfTest, WatchesItsControlsInOrderWithTheirListenerIds) {
    build();
    // The watch order and the listener ids are separate things: BFO is watched fourth but has id
    // 5. The pull variable is not in the list, so pulling the knob is no event of its own.
    EXPECT_EQ(watchesOf(adf.get()),
              (std::vector<WatchEntry>{
                  {INNER, 0}, {OUTER, 1}, {FRQ, 2}, {BFO, 5}, {FLT_ET, 3}, {SET_RST, 4}, {POWER, 6}}));
    EXPECT_EQ(host.get("AdfAdfButton"), 1.0) << "the selector starts on ADF";
}

// ---- power ----

TEST_F(AdfTest, PowerUpTakes400msThenShowsFltWithBothTimersAtZero) {
    build();
    // The start is noted because the presses below may move the clock; the remaining wait is
    // worked out from it.
    const int32_t switchedOn = host.clockMs;
    EXPECT_EQ(failFlag(), 1.0);
    EXPECT_EQ(adf->mode(), Adf::Off);
    run(200, 1);
    shortPress(FLT_ET);
    shortPress(FRQ);
    turn(INNER, 1);
    flipBfo();
    EXPECT_TRUE(host.transmissions.empty()) << "controls wait for the power-up";
    EXPECT_FALSE(adf->bfo());
    // Brings the clock to exactly 400 ms after the start, where the receiver must still be dark.
    // One millisecond more makes it ready, so the limit is "more than 400", not "at least".
    run(switchedOn + 400 - host.clockMs, 1);
    EXPECT_FALSE(adf->ready());
    EXPECT_EQ(failFlag(), 1.0);
    EXPECT_EQ(first(), "");
    EXPECT_EQ(second(), "");
    run(1, 1);
    EXPECT_TRUE(adf->ready());
    EXPECT_EQ(failFlag(), 0.0);
    EXPECT_EQ(adf->mode(), Adf::Flt);
    EXPECT_TRUE(adf->flightTimer().running);
    EXPECT_TRUE(adf->elapsedTimer().running);
    EXPECT_EQ(adf->flightTimer().count, 0u);
    EXPECT_EQ(adf->elapsedTimer().count, 0u);
    frame();
    EXPECT_EQ(first(), " 350");
    EXPECT_EQ(second(), "  :00");
    EXPECT_EQ(narrow(adf->field(0).textView()), " 350") << "the window fields follow the texts";
    EXPECT_EQ(narrow(adf->field(1).textView()), "  :00");
}

// The receiver needs both the knob and the bus. Losing either one clears the mode, and getting it
// back starts the 400 ms wait anew.
TEST_F(AdfTest, TheKnobSwitchesTheReceiverAndTheBusResetsIt) {
    build(false);
    run(2000, 100);
    EXPECT_FALSE(adf->ready());
    EXPECT_EQ(failFlag(), 1.0);
    host.set(POWER, 1.0);
    poll();
    run(410);
    ASSERT_TRUE(adf->ready());
    flipBfo();
    ASSERT_TRUE(adf->bfo());

    host.set(POWER, 0.0);
    poll();
    EXPECT_FALSE(adf->ready());
    EXPECT_FALSE(adf->bfo());
    EXPECT_EQ(adf->mode(), Adf::Off);
    EXPECT_EQ(failFlag(), 1.0);
    frame();
    EXPECT_EQ(first(), "");
    EXPECT_EQ(second(), "");

    host.set(POWER, 1.0);
    poll();
    run(410);
    ASSERT_TRUE(adf->ready());
    // Here the knob stays on and only the bus goes, so powerOn alone must bring the receiver back.
    adf->powerOff();
    EXPECT_FALSE(adf->ready());
    EXPECT_FALSE(adf->elapsedTimer().running);
    adf->powerOn();
    // 390 ms is short of the wait and 20 more pass it, which shows that the wait starts again in
    // full.
    run(390);
    EXPECT_FALSE(adf->ready());
    run(20);
    EXPECT_TRUE(adf->ready());
    EXPECT_EQ(adf->mode(), Adf::Flt);

    host.set(POWER, 0.0);
    poll();
    adf->powerOn();
    run(1000);
    EXPECT_FALSE(adf->ready()) << "bus on with the knob off stays dark";
}

// NaN counts as off. The long run afterwards shows that no power-up is left pending either.
TEST_F(AdfTest, PowerKnobThatIsNotANumberSwitchesOff) {
    buildReady();
    host.set(POWER, NaN);
    poll();
    EXPECT_FALSE(adf->ready());
    run(1000);
    EXPECT_FALSE(adf->ready());
}

// ---- modes ----

struct ModeCase {
    const char* name;
    std::vector<std::string> presses;
    Adf::Mode mode;
    std::vector<uint32_t> events;
};

// Each case lists the buttons pressed from Flt, the mode they end in and the events sent on the
// way.
class AdfModes : public AdfTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(AdfModes, FrqAndFltEtButtons) {
    buildReady();
    for (const std::string& button : GetParam().presses) {
        shortPress(button);
    }
    EXPECT_EQ(adf->mode(), GetParam().mode);
    EXPECT_EQ(takeSent(), GetParam().events);
}

// A FRQ press from a timer mode only changes the mode; a swap is sent when the device is already
// in Frq. So three presses in a row give two swaps. Leaving Frq leads to Flt, whichever timer mode
// came before.
INSTANTIATE_TEST_SUITE_P(Sequences, AdfModes,
                         ::testing::Values(ModeCase{"FltToEt", {FLT_ET}, Adf::Et, {}},
                                           ModeCase{"EtToFlt", {FLT_ET, FLT_ET}, Adf::Flt, {}},
                                           ModeCase{"FltToFrq", {FRQ}, Adf::Frq, {}},
                                           ModeCase{"EtToFrq", {FLT_ET, FRQ}, Adf::Frq, {}},
                                           ModeCase{"FrqSwaps", {FRQ, FRQ}, Adf::Frq, {ev::ADF1_RADIO_SWAP}},
                                           ModeCase{"FrqSwapsEachRelease",
                                                    {FRQ, FRQ, FRQ},
                                                    Adf::Frq,
                                                    {ev::ADF1_RADIO_SWAP, ev::ADF1_RADIO_SWAP}},
                                           ModeCase{"FrqToFlt", {FRQ, FLT_ET}, Adf::Flt, {}},
                                           ModeCase{"FrqToFltToEt", {FRQ, FLT_ET, FLT_ET}, Adf::Et, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// FRQ changes nothing until it is let go, while FLT/ET has done its work at the press and its
// release must not switch a second time.
TEST_F(AdfTest, FrqActsOnReleaseAndFltEtOnPress) {
    buildReady();
    press(FRQ);
    EXPECT_EQ(adf->mode(), Adf::Flt);
    release(FRQ);
    EXPECT_EQ(adf->mode(), Adf::Frq);
    press(FRQ);
    EXPECT_TRUE(takeSent().empty());
    release(FRQ);
    EXPECT_EQ(takeSent(), std::vector<uint32_t>{ev::ADF1_RADIO_SWAP});
    press(FLT_ET);
    EXPECT_EQ(adf->mode(), Adf::Flt);
    release(FLT_ET);
    EXPECT_EQ(adf->mode(), Adf::Flt);
}

// The first window keeps the active frequency in Frq and the second shows the standby one. Both
// follow the simulator at the next frame without any button.
TEST_F(AdfTest, FrqShowsTheStandbyFrequencyAroundTheColonCell) {
    buildReady();
    toMode(Adf::Frq);
    host.setSimVar("ADF STANDBY FREQUENCY", "KHz", 1, 350.0);
    frame();
    EXPECT_EQ(second(), " 3,50");
    EXPECT_EQ(first(), " 350");
    host.setSimVar("ADF ACTIVE FREQUENCY", "KHz", 1, 1799.0);
    frame();
    EXPECT_EQ(first(), "1799");
}

// ---- tuning ----

struct TuneCase {
    const char* name;
    Adf::Mode mode;
    bool outer;
    int steps;
    bool pulled;
    std::vector<uint32_t> events;
};

class AdfTuning : public AdfTest, public ::testing::WithParamInterface<TuneCase> {};

// The step events act on the standby frequency. In Frq that is what is being tuned, so they go out
// alone; in Flt and Et a swap before and another after make the step land on the active frequency.
TEST_P(AdfTuning, FrqStepsTheStandbyAndTheTimerModesSwapAround) {
    const TuneCase& c = GetParam();
    buildReady();
    toMode(c.mode);
    host.set(PULL, c.pulled ? 1.0 : 0.0);
    turn(c.outer ? OUTER : INNER, c.steps);
    EXPECT_EQ(takeSent(), c.events);
}

constexpr uint32_t SWAP = ev::ADF1_RADIO_SWAP;
// The swaps wrap each step, not the whole turn, so two outer steps in Flt give six events. Pulling
// the inner knob changes its step from 1 to 10 and makes no difference to the outer knob's 100.
INSTANTIATE_TEST_SUITE_P(
    Knobs, AdfTuning,
    ::testing::Values(TuneCase{"FrqInnerUp", Adf::Frq, false, 1, false, {ev::ADF_1_INC}},
                      TuneCase{
                          "FrqInnerDownTwice", Adf::Frq, false, -2, false, {ev::ADF_1_DEC, ev::ADF_1_DEC}},
                      TuneCase{"FrqInnerPulledUp", Adf::Frq, false, 1, true, {ev::ADF_10_INC}},
                      TuneCase{"FrqInnerPulledDown", Adf::Frq, false, -1, true, {ev::ADF_10_DEC}},
                      TuneCase{"FrqOuterUp", Adf::Frq, true, 1, false, {ev::ADF_100_INC}},
                      TuneCase{"FrqOuterDownPulled", Adf::Frq, true, -1, true, {ev::ADF_100_DEC}},
                      TuneCase{"FltInnerUp", Adf::Flt, false, 1, false, {SWAP, ev::ADF_1_INC, SWAP}},
                      TuneCase{"FltInnerPulledDown", Adf::Flt, false, -1, true, {SWAP, ev::ADF_10_DEC, SWAP}},
                      TuneCase{"FltOuterUpTwice",
                               Adf::Flt,
                               true,
                               2,
                               false,
                               {SWAP, ev::ADF_100_INC, SWAP, SWAP, ev::ADF_100_INC, SWAP}},
                      TuneCase{"EtInnerDown", Adf::Et, false, -1, false, {SWAP, ev::ADF_1_DEC, SWAP}},
                      TuneCase{"EtInnerPulledUp", Adf::Et, false, 1, true, {SWAP, ev::ADF_10_INC, SWAP}},
                      TuneCase{"EtOuterDown", Adf::Et, true, -1, false, {SWAP, ev::ADF_100_DEC, SWAP}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdfTest, KnobEventsGoToTheUserAircraftWithoutData) {
    buildReady();
    turn(INNER, 1);
    // A step in Flt sends swap, increment and swap. Asserting the size also keeps the loop below
    // from passing on an empty list.
    ASSERT_EQ(host.transmissions.size(), 3u);
    for (const auto& sent : host.transmissions) {
        EXPECT_EQ(sent.object, 0u);
        EXPECT_EQ(sent.data, 0u);
        EXPECT_EQ(sent.group, 0u);
        EXPECT_EQ(sent.flags, 0u);
    }
}

// ---- BFO and the ANT/ADF selector ----

TEST_F(AdfTest, EveryChangeOfTheBfoVariableTogglesTheAnnunciator) {
    buildReady();
    // The value itself does not matter, only that it differs from the last one: 1 to 2 toggles as
    // well. NaN differs even from itself, so a second NaN toggles again.
    const struct {
        double value;
        bool bfo;
    } steps[] = {{1.0, true}, {0.0, false}, {1.0, true}, {2.0, false},
                 {NaN, true}, {NaN, false}, {0.0, true}};
    for (const auto& step : steps) {
        host.set(BFO, step.value);
        poll();
        EXPECT_EQ(adf->bfo(), step.bfo) << step.value;
    }
}

TEST_F(AdfTest, TheAdfAnnunciatorFollowsTheSelectorAtEachUpdate) {
    buildReady();
    // The selector is on only above 0.5: exactly 0.5 is dark and 0.51 is lit. NaN fails the
    // comparison and reads as off.
    const struct {
        double selector;
        bool lit;
    } steps[] = {{1.0, true}, {0.0, false}, {0.5, false}, {0.51, true}, {NaN, false}, {2.0, true}};
    for (const auto& step : steps) {
        // The old state is kept to show that poll alone leaves the annunciator as it was; it
        // changes with the frame.
        const bool before = adf->adfLit();
        host.set("AdfAdfButton", step.selector);
        poll();
        EXPECT_EQ(adf->adfLit(), before) << "not before the update";
        frame();
        EXPECT_EQ(adf->adfLit(), step.lit) << step.selector;
    }
}

// ---- timers ----

TEST_F(AdfTest, FltCountsFromPowerUpAndEtFromAShortSetRstPress) {
    buildReady();
    run(3000);
    EXPECT_EQ(adf->flightTimer().count, 3u);
    EXPECT_EQ(second(), "  :03");
    shortPress(SET_RST); // in FLT: zeroes the ET timer, not the FLT one
    EXPECT_EQ(adf->elapsedTimer().count, 0u);
    EXPECT_TRUE(adf->elapsedTimer().running);
    EXPECT_EQ(adf->flightTimer().count, 3u);
    run(2000);
    toMode(Adf::Et);
    EXPECT_EQ(second(), "  :02");
    toMode(Adf::Frq);
    shortPress(SET_RST); // in FRQ too
    EXPECT_EQ(adf->elapsedTimer().count, 0u);
    toMode(Adf::Flt);
    // A lower bound, because the button presses in between may take time of their own on top of
    // the 3 + 2 seconds.
    EXPECT_GE(adf->flightTimer().count, 5u);
}

TEST_F(AdfTest, TheTimersStandStillWhilePaused) {
    buildReady();
    // NaN counts as paused, so an unreadable value must not let the timers run.
    for (double paused : {1.0, NaN}) {
        const uint32_t flt = adf->flightTimer().count;
        const uint32_t et = adf->elapsedTimer().count;
        host.set("Paused", paused);
        run(5000);
        EXPECT_EQ(adf->flightTimer().count, flt) << paused;
        EXPECT_EQ(adf->elapsedTimer().count, et) << paused;
        host.set("Paused", 0.0);
        frame();
        // Five seconds passed on the clock, but the first frame after the pause adds one and the
        // rest are not made up later.
        EXPECT_EQ(adf->flightTimer().count, flt + 1) << "the paused seconds are dropped";
        EXPECT_EQ(adf->elapsedTimer().count, et + 1);
    }
}

TEST_F(AdfTest, TheHourShowsAsHoursAndMinutes) {
    buildReady();
    // Each run is a single step of one second, which counts exactly one; this covers the hour with
    // few frames.
    for (int counted = 0; counted < 3725; ++counted) {
        run(1000, 1000);
    }
    EXPECT_EQ(adf->flightTimer().count, 3725u);
    EXPECT_EQ(second(), "01:02");
}

TEST_F(AdfTest, ALongSetRstPressOutsideEtDoesNothing) {
    for (Adf::Mode mode : {Adf::Flt, Adf::Frq}) {
        buildReady();
        toMode(mode);
        run(3000);
        const uint32_t et = adf->elapsedTimer().count;
        hold(SET_RST, 2100);
        EXPECT_FALSE(adf->settingCountdown());
        EXPECT_TRUE(adf->elapsedTimer().running);
        // The hold lasts 2.1 s, so a timer that was left alone gains at least 2; a reset at the
        // release would show 0.
        EXPECT_GE(adf->elapsedTimer().count, et + 2)
            << "kept counting: the release after the hold is no reset";
        // The monitor is shared and outlives this round's device, so it is emptied before the next
        // buildReady makes a new one.
        avionics::InputMonitor::instance().clear();
    }
}

// The hold takes effect while the button is still down, once more than 2000 ms have passed. The
// release that follows must neither end the setting nor restart the timer, which stands still
// until the user starts it.
TEST_F(AdfTest, HoldingSetRstInEtStopsTheTimerForSetting) {
    buildReady();
    toMode(Adf::Et);
    press(SET_RST);
    run(2000);
    EXPECT_FALSE(adf->settingCountdown()) << "2000 ms is not yet a hold";
    run(10);
    EXPECT_TRUE(adf->settingCountdown());
    EXPECT_FALSE(adf->elapsedTimer().running);
    release(SET_RST);
    frame();
    EXPECT_TRUE(adf->settingCountdown());
    const uint32_t held = adf->elapsedTimer().count;
    run(3000);
    EXPECT_EQ(adf->elapsedTimer().count, held) << "halted while being set";

    // The ET label blinks (500 ms phases) while the time is being set.
    std::vector<bool> phases;
    // Forty samples 100 ms apart cover about 4 s, or eight phases of 500 ms, which gives seven or
    // eight changes. The bounds allow one fewer, as the samples need not line up with the phases.
    for (int i = 0; i < 40; ++i) {
        run(100, 10);
        phases.push_back(adf->blinkOn());
    }
    int changes = 0;
    for (size_t i = 1; i < phases.size(); ++i) {
        changes += phases[i] != phases[i - 1] ? 1 : 0;
    }
    EXPECT_GE(changes, 6);
    EXPECT_LE(changes, 8);
}

// One turn of a knob: a negative step count turns it down, and the pull is set before the turn.
struct Turn {
    bool outer;
    bool pulled;
    int steps;
};
struct SettingCase {
    const char* name;
    std::vector<Turn> turns;
    uint32_t seconds;
};

class AdfCountdownSetting : public AdfTest, public ::testing::WithParamInterface<SettingCase> {};

// In this state the knobs change the count instead of tuning, so the turns must leave no
// transmission behind.
TEST_P(AdfCountdownSetting, KnobsSetSecondsTensAndMinutesWithinAnHour) {
    buildReady();
    startSetting();
    sendsNothing();
    for (const Turn& t : GetParam().turns) {
        host.set(PULL, t.pulled ? 1.0 : 0.0);
        turn(t.outer ? OUTER : INNER, t.steps);
    }
    EXPECT_EQ(adf->elapsedTimer().count, GetParam().seconds);
    EXPECT_TRUE(host.transmissions.empty()) << "setting the count-down tunes nothing";
    EXPECT_TRUE(adf->settingCountdown());
}

// A step that would leave the range 0 to 3599 is ignored whole, not cut to the limit. With 5 on
// the timer a step of minus ten leaves 5. Sixty minute steps stop at 59 * 60 = 3540, as the last
// would give 3600, and from there five tens reach 3590 while the sixth is dropped.
INSTANTIATE_TEST_SUITE_P(
    Turns, AdfCountdownSetting,
    ::testing::Values(
        SettingCase{"InnerSeconds", {{false, false, 7}}, 7},
        SettingCase{"InnerPulledTens", {{false, true, 3}}, 30},
        SettingCase{"OuterMinutes", {{true, false, 2}}, 120},
        SettingCase{"OuterPulledIsStillMinutes", {{true, true, 1}}, 60},
        SettingCase{"NotBelowZero", {{false, false, -1}, {false, true, -1}, {true, false, -1}}, 0},
        SettingCase{"DownStepsThatWouldPassZeroAreIgnored", {{true, false, 1}, {false, true, -7}}, 0},
        SettingCase{"StepBelowZeroKeepsTheRest", {{false, false, 5}, {false, true, -1}}, 5},
        SettingCase{"NoFurtherThan3599", {{true, false, 60}}, 3540},
        SettingCase{"UpTo3599", {{true, false, 59}, {false, true, 5}, {false, false, 9}}, 3599},
        SettingCase{"PastTheHourIgnored",
                    {{true, false, 59},
                     {false, true, 5},
                     {false, false, 9},
                     {false, false, 1},
                     {false, true, 1},
                     {true, false, 1}},
                    3599},
        SettingCase{"TensPastTheHourIgnored", {{true, false, 59}, {false, true, 6}}, 3590}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdfTest, FrqOrFltEtEndsTheSetting) {
    for (const std::string& button : {FRQ, FLT_ET}) {
        buildReady();
        startSetting();
        // Both buttons end the setting at the press, FRQ included, although its usual action waits
        // for the release.
        press(button);
        EXPECT_FALSE(adf->settingCountdown()) << button;
        release(button);
        turn(INNER, 1);
        EXPECT_FALSE(takeSent().empty()) << "the knob tunes again";
        avionics::InputMonitor::instance().clear();
    }
}

// The count-down from 0:10: ten seconds down, then the looping alarm for fifteen counted seconds while
// the time blinks, then counting up.
TEST_F(AdfTest, CountdownRunsDownSoundsTheAlarmWhileBlinkingThenCountsUp) {
    buildReady();
    startSetting();
    // One pulled step sets the ten seconds; the knob is then pushed in again.
    host.set(PULL, 1.0);
    turn(INNER, 1);
    host.set(PULL, 0.0);
    ASSERT_EQ(adf->elapsedTimer().count, 10u);
    // The record is emptied so that the indexes below start with the alarm's own calls.
    host.soundCalls.clear();
    // The press starts the count-down, and the release belonging to it must not act as the short
    // press that zeroes the timer.
    press(SET_RST);
    const int32_t started = host.clockMs;
    EXPECT_FALSE(adf->settingCountdown());
    EXPECT_TRUE(adf->elapsedTimer().countdown);
    release(SET_RST);
    EXPECT_TRUE(adf->elapsedTimer().countdown) << "the release after a start is no reset";
    frame();

    std::vector<std::string> shown;
    for (int counted = 0; counted < 11; ++counted) {
        // The text is noted before each second passes, so the eleven entries run from 10 down to
        // 0, and zero stays up for a full second.
        shown.push_back(second());
        run(1000);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"  :10", "  :09", "  :08", "  :07", "  :06", "  :05", "  :04",
                                               "  :03", "  :02", "  :01", "  :00"}));
    ASSERT_EQ(host.soundCalls.size(), 2u) << "the alarm starts with the eleventh second";
    EXPECT_EQ(host.soundCalls[0].call, "create");
    EXPECT_EQ(host.soundCalls[0].value, 8002);
    EXPECT_NE(host.soundCalls[0].loop, 0);
    EXPECT_EQ(host.soundCalls[1].call, "play");
    // The handle given to play is kept, because the later stop must name the same sound.
    const int32_t handle = host.soundCalls[1].value;
    EXPECT_NE(handle, 0);
    // Ten seconds of counting and the second spent at zero make 11000 ms; the upper bound leaves
    // room for the frame that notices it.
    EXPECT_GT(host.soundCalls[1].timeMs - started, 11000);
    EXPECT_LE(host.soundCalls[1].timeMs - started, 11020);
    EXPECT_TRUE(adf->elapsedTimer().alarming);
    EXPECT_FALSE(adf->elapsedTimer().countdown);

    // Blinking: the window is empty in the off phases, and shows the counted time in the on phases.
    int emptyFrames = 0;
    int shownFrames = 0;
    // Runs until the stop call arrives. The 40 s limit makes a missing stop fail at the assertion
    // below instead of looping forever.
    while (host.soundCalls.size() == 2u && host.clockMs - started < 40000) {
        frame();
        (second().empty() ? emptyFrames : shownFrames) += 1;
    }
    ASSERT_EQ(host.soundCalls.size(), 3u);
    EXPECT_EQ(host.soundCalls[2].call, "stop");
    EXPECT_EQ(host.soundCalls[2].value, handle);
    EXPECT_EQ(host.soundCalls[2].timeMs - host.soundCalls[1].timeMs, 15000) << "fifteen counted seconds";
    EXPECT_GT(emptyFrames, 500);
    EXPECT_GT(shownFrames, 500);
    EXPECT_FALSE(adf->elapsedTimer().alarming);
    // The second that started the alarm counts as 1, and the fifteen under the alarm bring it to
    // 16.
    EXPECT_EQ(adf->elapsedTimer().count, 16u);
    for (int i = 0; i < 200; ++i) {
        frame();
        ASSERT_FALSE(second().empty()) << "steady after the alarm";
    }
    run(3000);
    // From 16, the 200 frames above add 2 and this run adds 3.
    EXPECT_EQ(adf->elapsedTimer().count, 21u) << "counting up";
    EXPECT_EQ(host.soundCalls.size(), 3u);
}

TEST_F(AdfTest, TheAlarmStopsWithAShortSetRstPressOrThePower) {
    const struct {
        const char* how;
        bool byPower;
    } endings[] = {{"short SET/RST press", false}, {"bus off", true}};
    for (const auto& ending : endings) {
        buildReady();
        startSetting();
        // One second is set: it runs out after the first second and the alarm starts with the
        // next, so 2500 ms lies inside the alarm.
        turn(INNER, 1);
        press(SET_RST);
        release(SET_RST);
        run(2500);
        ASSERT_TRUE(adf->elapsedTimer().alarming) << ending.how;
        // Only the growth is checked, so calls recorded earlier do not matter.
        const size_t calls = host.soundCalls.size();
        if (ending.byPower) {
            adf->powerOff();
        } else {
            shortPress(SET_RST);
            EXPECT_EQ(adf->elapsedTimer().count, 0u);
            EXPECT_TRUE(adf->elapsedTimer().running);
        }
        ASSERT_EQ(host.soundCalls.size(), calls + 1) << ending.how;
        EXPECT_EQ(host.soundCalls.back().call, "stop");
        EXPECT_FALSE(adf->elapsedTimer().alarming);
        avionics::InputMonitor::instance().clear();
    }
}

TEST_F(AdfTest, TheCountdownEndsInEveryModeButBlinksOnlyInEt) {
    buildReady();
    startSetting();
    turn(INNER, 2);
    press(SET_RST);
    release(SET_RST);
    // The timer is already running down when the mode changes, so leaving Et must not stop it.
    toMode(Adf::Flt);
    // From 2 the alarm starts with the third second.
    run(3500);
    EXPECT_TRUE(adf->elapsedTimer().alarming);
    // An empty text in any of these frames would mean that the alarm's blinking had reached the
    // window that now shows the flight timer.
    for (int i = 0; i < 150; ++i) {
        frame();
        ASSERT_FALSE(second().empty()) << "FLT shows its own timer";
    }
}

// ---- bad host values ----

TEST_F(AdfTest, FrequenciesThatAreNotNumbersStayInsideTheWindows) {
    buildReady();
    toMode(Adf::Frq);
    // The last value is 2 to the power 32, which would read as 0 if it were wrapped to 32 bits. It
    // must give the same text as the others outside the int32 range.
    for (double odd : {NaN, Inf, -Inf, 1e300, -1e300, 4294967296.0}) {
        host.setSimVar("ADF ACTIVE FREQUENCY", "KHz", 1, odd);
        host.setSimVar("ADF STANDBY FREQUENCY", "KHz", 1, odd);
        frame();
        EXPECT_EQ(first(), "-214748") << odd;
        EXPECT_EQ(second(), "-2,1474") << odd;
        EXPECT_LT(adf->frequencyText().size(), static_cast<size_t>(Adf::TEXT_CAPACITY));
    }
}

// ---- texts shown again after something else filled their window ----

TEST_F(AdfTest, AStandbyOfZeroAndAFlightTimeOfZeroReadDifferently) {
    // Standby frequency and flight time are both 0 here, so the number alone does not tell whether
    // the window needs a new text. Each change of mode must still replace the other's text.
    buildReady();
    host.setSimVar("ADF STANDBY FREQUENCY", "KHz", 1, 0.0);
    toMode(Adf::Frq);
    EXPECT_EQ(second(), "  , 0");
    shortPress(FLT_ET);
    ASSERT_EQ(adf->mode(), Adf::Flt);
    // The test holds only while the flight timer still stands at 0, hence the assertion.
    ASSERT_EQ(adf->flightTimer().count, 0u);
    EXPECT_EQ(second(), "  :00");
    toMode(Adf::Frq);
    EXPECT_EQ(second(), "  , 0");
}

// The frequency is the same before and after, but the window was emptied in between, so an
// unchanged value is no reason to leave it alone.
TEST_F(AdfTest, APowerCycleShowsTheUnchangedFrequencyAgain) {
    buildReady();
    ASSERT_EQ(first(), " 350");
    host.set(POWER, 0.0);
    poll();
    frame();
    EXPECT_EQ(first(), "");
    EXPECT_EQ(second(), "");
    host.set(POWER, 1.0);
    poll();
    // Long enough for the power-up and less than a second beyond it, so the restarted flight timer
    // still reads zero.
    run(500);
    ASSERT_TRUE(adf->ready());
    EXPECT_EQ(first(), " 350");
    EXPECT_EQ(second(), "  :00");
}

} // namespace
