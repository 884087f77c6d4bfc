/*
 * Drives one navigation receiver against a simulated host and checks its power-up, modes, tuning,
 * right-hand window, deviation line, OBS knob and timer. The fixture fills the host with
 * frequencies, a station and a radial, builds the receiver and then works it through named
 * controls. Results come back as receiver state, shown texts, transmitted events, sound calls or
 * host variables. Time is the host's clock, which moves as frames are run, so delays can be
 * checked to the millisecond. buildReady takes a test past the power-up, and toMode reaches a mode
 * by pressing the mode button through the cycle.
 */
#include "avionics/radios/Nav.h"
#include "avionics/core/ClientEvent.h"
#include "tests/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using avionics::Nav;
namespace ev = avionics::clientevent;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Holds one receiver and the index from which its control names are made. The name helpers go
// through n, so build stores the index before it makes the first name.
class NavTest : public DeviceFixture {
protected:
    // The host is filled before the receiver is built, so its first reads already find both
    // frequencies and a station on radial 90. With switchedOn false the test has to turn the power
    // switch on itself.
    void build(int32_t index = 1, bool switchedOn = true) {
        n = index;
        if (switchedOn) {
            host.set(name("Com%dOnOff"), 1.0);
        }
        host.setSimVar("NAV ACTIVE FREQUENCY", "MHz", n, 110.5);
        host.setSimVar("NAV STANDBY FREQUENCY", "MHz", n, 113.9);
        host.setSimVar("NAV HAS NAV", "bool", n, 1.0);
        host.setSimVar("NAV RADIAL", "degrees", n, 90.0);
        nav = std::make_unique<Nav>();
        nav->build(n, 362.0f, 0.0f, noFamily, noFamily, 46.0f);
        drive(*nav);
    }
    // Runs 2000 ms, past the 1900 ms power-up, then one more frame so that the texts hold the
    // host's values. A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
    void buildReady(int32_t index = 1) {
        build(index);
        run(*nav, 2000);
        ASSERT_TRUE(nav->ready());
        frame(*nav);
        sendsNothing();
    }
    std::string name(const char* pattern) const { return indexed(pattern, n); }
    std::string inner() const { return name("Nav%dFreqInnerKnob"); }
    std::string outer() const { return name("Nav%dFreqOuterKnob"); }
    std::string flipFlop() const { return name("Nav%dStbySwitch"); }
    // The mode button, like the power switch, carries a Com name although it acts on the
    // navigation receiver of the same index.
    std::string modeButton() const { return name("Com%dNavSwitch"); }
    std::string pull() const { return name("Nav%dInnerKnobPull"); }
    std::string obs() const { return name("Nav%dSecondaryObs"); }
    double failFlag() { return host.get(name("Nav%dFailFlag")); }

    // Relies on short presses walking round the mode cycle, which is what ends the loop. A mode
    // that is already current costs no press. Changing modes must not transmit anything.
    void toMode(Nav::Mode mode) {
        while (nav->mode() != mode) {
            shortPress(modeButton());
        }
        sendsNothing();
    }
    std::string second() const { return narrow(nav->secondText()); }
    std::string cdi() const { return narrow(nav->cdiText()); }
    // Steps the OBS knob with `gapMs` between detents and returns the OBS after each.
    std::vector<double> obsSteps(int count, int32_t gapMs, int direction = 1) {
        std::vector<double> values;
        for (int i = 0; i < count; ++i) {
            turn(inner(), direction);
            // Read before the gap runs, so each entry is the value right after its own detent.
            values.push_back(host.get(obs()));
            // The gap passes as a single frame, and it follows the last detent too, so another
            // call continues the same series of quick steps.
            run(*nav, gapMs, gapMs);
        }
        return values;
    }

    int32_t n = 1;
    gfx::FontFamily noFamily;
    std::unique_ptr<Nav> nav;
};

TEST_F(NavTest, WatchesTheReceiversControlsInOrderWithTheirListenerIds) {
    // The lists are compared in order, so the sequence of registration counts as well as the ids:
    // the mode switch comes third with id 3 and the flip-flop fourth with id 2.
    build(2);
    EXPECT_EQ(watchesOf(nav.get()), (std::vector<WatchEntry>{{"Nav2FreqInnerKnob", 0},
                                                             {"Nav2FreqOuterKnob", 1},
                                                             {"Com2NavSwitch", 3},
                                                             {"Nav2StbySwitch", 2},
                                                             {"Com2OnOff", 4}}));
}

// ---- power ----

TEST_F(NavTest, PowerUpTakes1900msWithTheFailFlagSetAndControlsIgnored) {
    build();
    // The switch is on before the build, so the power-up delay is measured from here.
    const int32_t switchedOn = host.clockMs;
    EXPECT_EQ(failFlag(), 1.0);
    run(*nav, 1000, 1);
    // Controls used during the power-up are dropped, not kept for later: no event goes out and the
    // mode is still Frequency.
    shortPress(modeButton());
    turn(inner(), 1);
    shortPress(flipFlop());
    EXPECT_TRUE(host.transmissions.empty());
    EXPECT_EQ(nav->mode(), Nav::Frequency);
    // The remaining time is worked out from the clock, whatever the presses above took of it. At
    // exactly 1900 ms the receiver is not ready yet; one millisecond more makes it ready and
    // clears the fail flag.
    run(*nav, switchedOn + 1900 - host.clockMs, 1);
    EXPECT_FALSE(nav->ready());
    EXPECT_EQ(failFlag(), 1.0);
    EXPECT_EQ(second(), "");
    run(*nav, 1, 1);
    EXPECT_TRUE(nav->ready());
    EXPECT_EQ(failFlag(), 0.0);
    // The timer starts from 0 at the moment the receiver becomes ready, not when it is switched
    // on.
    EXPECT_TRUE(nav->elapsed().running);
    EXPECT_EQ(nav->elapsed().count, 0u);
    frame(*nav);
    EXPECT_EQ(narrow(nav->activeText()), "110.50");
    EXPECT_EQ(second(), "113.90");
}

// Losing power takes effect at once, with no frame in between: the mode, the timer and the ready
// state are reset. The delay then runs again in full, as 1890 ms are too few and 1910 ms are
// enough.
TEST_F(NavTest, BusOffResetsAndBusOnRestartsThePowerUp) {
    buildReady();
    toMode(Nav::Timer);
    nav->powerOff();
    EXPECT_EQ(failFlag(), 1.0);
    EXPECT_FALSE(nav->ready());
    EXPECT_EQ(nav->mode(), Nav::Frequency);
    EXPECT_FALSE(nav->elapsed().running);
    nav->powerOn();
    run(*nav, 1890);
    EXPECT_FALSE(nav->ready());
    run(*nav, 20);
    EXPECT_TRUE(nav->ready());
}

TEST_F(NavTest, TheComSwitchPowersTheReceiver) {
    build(2, false);
    // 3000 ms would be ample for the power-up, so the delay cannot have begun while the switch is
    // off.
    run(*nav, 3000, 100);
    EXPECT_FALSE(nav->ready());
    host.set("Com2OnOff", 1.0);
    poll();
    run(*nav, 2000);
    EXPECT_TRUE(nav->ready());
    host.set("Com2OnOff", 0.0);
    // The watch on the switch acts during the poll, so the fail flag is back without a further
    // frame.
    poll();
    EXPECT_FALSE(nav->ready());
    EXPECT_EQ(failFlag(), 1.0);
}

// ---- modes ----

TEST_F(NavTest, ShortModePressesCycleTheFiveModesAndDirectTuneFollows) {
    buildReady();
    // Begins with the mode after Frequency and ends on Frequency, so five presses close the
    // circle. Direct tune is on in the four modes between.
    const Nav::Mode expected[] = {Nav::Cdi, Nav::BearingTo, Nav::RadialFrom, Nav::Timer, Nav::Frequency};
    for (Nav::Mode mode : expected) {
        shortPress(modeButton());
        EXPECT_EQ(nav->mode(), mode);
        EXPECT_EQ(nav->directTune(), mode != Nav::Frequency);
    }
}

// In Cdi a long press keeps the mode, but here 3000 ms count the same as a short press.
TEST_F(NavTest, ALongModePressOutsideCdiStillAdvancesOnRelease) {
    buildReady();
    toMode(Nav::BearingTo);
    hold(modeButton(), 3000);
    EXPECT_EQ(nav->mode(), Nav::RadialFrom);
}

TEST_F(NavTest, TheModeButtonEndsAFlipFlopDirectTuneInFrequencyMode) {
    buildReady();
    hold(flipFlop(), 2100);
    ASSERT_TRUE(nav->directTune());
    // A press without its release is enough: direct tune ends on the way down.
    press(modeButton());
    EXPECT_FALSE(nav->directTune());
}

// ---- tuning ----

struct NavTuneCase {
    int32_t radio;
    Nav::Mode mode;
    // False turns the inner knob, which steps the fraction; true turns the outer one, which steps
    // whole megahertz.
    bool outerKnob;
    int steps;
    // Whether the inner knob is pulled during the turn. In the cases below this changes the
    // outcome only for the inner knob in Cdi.
    bool pulled;
    // The exact events in sending order, empty when the turn must transmit nothing.
    std::vector<uint32_t> events;
};

class NavTuning : public NavTest, public ::testing::WithParamInterface<NavTuneCase> {};

// With direct tune on, a step is wrapped in two swaps. The first brings the active frequency to
// the side the step event acts on, and the second puts it back, so the standby frequency ends as
// it was. The whole list is compared because the order matters.
TEST_P(NavTuning, KnobsSendOneStepAndOutsideFrequencyModeSwapAround) {
    const NavTuneCase& c = GetParam();
    buildReady(c.radio);
    toMode(c.mode);
    host.set(pull(), c.pulled ? 1.0 : 0.0);
    turn(c.outerKnob ? outer() : inner(), c.steps);
    EXPECT_EQ(takeSent(), c.events);
}

// In Cdi the inner knob has two jobs: pulled, it tunes the fraction between two swaps; pushed in,
// it turns the OBS and transmits nothing. The outer knob tunes there without a pull.
INSTANTIATE_TEST_SUITE_P(
    Knobs, NavTuning,
    ::testing::Values(NavTuneCase{1, Nav::Frequency, false, 1, false, {ev::NAV1_RADIO_FRACT_INC}},
                      NavTuneCase{1, Nav::Frequency, false, 1, true, {ev::NAV1_RADIO_FRACT_INC}},
                      NavTuneCase{1, Nav::Frequency, false, -1, false, {ev::NAV1_RADIO_FRACT_DEC}},
                      NavTuneCase{1, Nav::Frequency, true, 1, false, {ev::NAV1_RADIO_WHOLE_INC}},
                      NavTuneCase{1, Nav::Frequency, true, -1, true, {ev::NAV1_RADIO_WHOLE_DEC}},
                      NavTuneCase{2, Nav::Frequency, false, 1, false, {ev::NAV2_RADIO_FRACT_INC}},
                      NavTuneCase{2, Nav::Frequency, true, -1, false, {ev::NAV2_RADIO_WHOLE_DEC}},
                      NavTuneCase{1,
                                  Nav::Cdi,
                                  false,
                                  1,
                                  true,
                                  {ev::NAV1_RADIO_SWAP, ev::NAV1_RADIO_FRACT_INC, ev::NAV1_RADIO_SWAP}},
                      NavTuneCase{1, Nav::Cdi, false, 1, false, {}}, // sets the OBS
                      NavTuneCase{1,
                                  Nav::Cdi,
                                  true,
                                  1,
                                  false,
                                  {ev::NAV1_RADIO_SWAP, ev::NAV1_RADIO_WHOLE_INC, ev::NAV1_RADIO_SWAP}},
                      NavTuneCase{2,
                                  Nav::BearingTo,
                                  false,
                                  -1,
                                  false,
                                  {ev::NAV2_RADIO_SWAP, ev::NAV2_RADIO_FRACT_DEC, ev::NAV2_RADIO_SWAP}},
                      NavTuneCase{2,
                                  Nav::RadialFrom,
                                  true,
                                  -1,
                                  false,
                                  {ev::NAV2_RADIO_SWAP, ev::NAV2_RADIO_WHOLE_DEC, ev::NAV2_RADIO_SWAP}},
                      NavTuneCase{1,
                                  Nav::Timer,
                                  false,
                                  1,
                                  false,
                                  {ev::NAV1_RADIO_SWAP, ev::NAV1_RADIO_FRACT_INC, ev::NAV1_RADIO_SWAP}}));

// A hold must not swap as well, so nothing is sent after 2100 ms. In direct tune the second window
// is blank. The next short press only leaves direct tune, again without a swap, and the standby
// frequency returns.
TEST_F(NavTest, FlipFlopShortPressSwapsHoldEntersDirectTune) {
    buildReady();
    shortPress(flipFlop());
    EXPECT_EQ(takeSent(), std::vector<uint32_t>{ev::NAV1_RADIO_SWAP});
    hold(flipFlop(), 2100);
    EXPECT_TRUE(takeSent().empty());
    EXPECT_TRUE(nav->directTune());
    EXPECT_EQ(second(), "");
    turn(inner(), 1);
    EXPECT_EQ(takeSent(),
              (std::vector<uint32_t>{ev::NAV1_RADIO_SWAP, ev::NAV1_RADIO_FRACT_INC, ev::NAV1_RADIO_SWAP}));
    shortPress(flipFlop());
    EXPECT_FALSE(nav->directTune());
    EXPECT_TRUE(takeSent().empty());
    EXPECT_EQ(second(), "113.90");
}

// The press alone sends nothing, and the swap waits for the release. Receiver 2 is used, so the
// event has to follow the receiver's index.
TEST_F(NavTest, InTheBearingModesTheFlipFlopSwapsOnRelease) {
    buildReady(2);
    for (Nav::Mode mode : {Nav::Cdi, Nav::BearingTo, Nav::RadialFrom}) {
        toMode(mode);
        press(flipFlop());
        EXPECT_TRUE(takeSent().empty());
        release(flipFlop());
        EXPECT_EQ(takeSent(), std::vector<uint32_t>{ev::NAV2_RADIO_SWAP});
    }
}

// ---- right-hand window ----

struct WindowCase {
    const char* name;
    Nav::Mode mode;
    double hasNav;
    // A double and not a bool, like the other host values, so that a case can hold NaN.
    double hasLocalizer;
    double radial;
    double obs;
    // The whole window text, with its leading blanks and the comma.
    const char* text;
};

class NavWindow : public NavTest, public ::testing::WithParamInterface<WindowCase> {};

// The host values change after the mode is reached, so a single frame has to renew the window. The
// same text must also arrive in field 1.
TEST_P(NavWindow, ShowsWhatTheModeAndTheReceiverGive) {
    const WindowCase& c = GetParam();
    buildReady();
    toMode(c.mode);
    host.setSimVar("NAV HAS NAV", "bool", 1, c.hasNav);
    host.setSimVar("NAV HAS LOCALIZER", "bool", 1, c.hasLocalizer);
    host.setSimVar("NAV RADIAL", "degrees", 1, c.radial);
    host.set(obs(), c.obs);
    frame(*nav);
    EXPECT_EQ(second(), c.text) << c.name;
    EXPECT_EQ(narrow(nav->field(1).textView()), c.text) << c.name;
}

// The OBS is cut to whole degrees, so 359.9 shows 359, while a radial is rounded and wrapped:
// 359.6 becomes 360 and shows 000. TO adds 180, so 90 gives 270 and 180 gives 360, shown as 000.
// NaN in either flag counts as set. The digits for a NaN angle match -2147483648: cut short it
// reads -214, its remainder by 360 is -128, and with 180 added first the remainder is -308.
INSTANTIATE_TEST_SUITE_P(
    Modes, NavWindow,
    ::testing::Values(WindowCase{"OBS", Nav::Cdi, 1, 0, 90, 7, "  0,07"},
                      WindowCase{"OBS 359", Nav::Cdi, 1, 0, 90, 359.9, "  3,59"},
                      WindowCase{"OBS without station", Nav::Cdi, 0, 0, 90, 45, "  0,45"},
                      WindowCase{"localizer", Nav::Cdi, 1, 1, 90, 45, "  L,OC"},
                      WindowCase{"localizer NaN", Nav::Cdi, 1, NaN, 90, 45, "  L,OC"},
                      WindowCase{"OBS NaN", Nav::Cdi, 1, 0, 90, NaN, "  -,214"},
                      WindowCase{"TO", Nav::BearingTo, 1, 0, 90, 0, "  2,70"},
                      WindowCase{"TO 359.6", Nav::BearingTo, 1, 0, 359.6, 0, "  1,80"},
                      WindowCase{"FR 359.6", Nav::RadialFrom, 1, 0, 359.6, 0, "  0,00"},
                      WindowCase{"FR 90", Nav::RadialFrom, 1, 0, 90.4, 0, "  0,90"},
                      WindowCase{"TO no station", Nav::BearingTo, 0, 0, 90, 0, "  -,--"},
                      WindowCase{"FR localizer", Nav::RadialFrom, 1, 1, 90, 0, "  -,--"},
                      WindowCase{"TO radial NaN", Nav::BearingTo, 1, 0, NaN, 0, "  -,308"},
                      WindowCase{"FR radial NaN", Nav::RadialFrom, 1, 0, NaN, 0, "  -,128"},
                      WindowCase{"TO has-nav NaN", Nav::BearingTo, NaN, 0, 180, 0, "  0,00"}));

// Ordinary values get two decimals, NaN is padded on the left to six characters, and 1e300 is cut
// to its first seven.
TEST_F(NavTest, FrequencyTextsAreSixCharacters) {
    buildReady();
    host.setSimVar("NAV ACTIVE FREQUENCY", "MHz", 1, NaN);
    host.setSimVar("NAV STANDBY FREQUENCY", "MHz", 1, 1e300);
    frame(*nav);
    EXPECT_EQ(narrow(nav->activeText()), "   nan");
    EXPECT_EQ(second(), "1000000");
    host.setSimVar("NAV ACTIVE FREQUENCY", "MHz", 1, 108.0);
    frame(*nav);
    EXPECT_EQ(narrow(nav->activeText()), "108.00");
}

// ---- course deviation ----

TEST_F(NavTest, TheCdiLineShowsOnlyInCdiMode) {
    buildReady();
    // An OBS of 95 against radial 90 is five degrees off. In Cdi the needle then stands three
    // cells right of the centre, at index 8 of 0 to 10.
    host.set(obs(), 95.0);
    frame(*nav);
    EXPECT_EQ(cdi(), "");
    toMode(Nav::Cdi);
    EXPECT_EQ(cdi(), "_----v--[-_");
    EXPECT_EQ(narrow(nav->field(2).textView()), "_----v--[-_");
    // Without a station the line turns into the flag text. With a localizer the needle follows NAV
    // CDI and no longer the OBS, which is still 95: -127 puts it in the first cell.
    host.setSimVar("NAV HAS NAV", "bool", 1, 0.0);
    frame(*nav);
    EXPECT_EQ(cdi(), "~FLAG ----_");
    host.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
    host.setSimVar("NAV HAS LOCALIZER", "bool", 1, 1.0);
    host.setSimVar("NAV CDI", "number", 1, -127.0);
    frame(*nav);
    EXPECT_EQ(cdi(), "{----x----_");
    toMode(Nav::BearingTo);
    EXPECT_EQ(cdi(), "");
}

// The first ten quick steps move one degree each and the eleventh moves ten, from 110 to 120. A
// pause of 600 ms starts the series again.
TEST_F(NavTest, ObsStepsAccelerateAfterTenQuickStepsAndWrap) {
    buildReady();
    toMode(Nav::Cdi);
    host.set(obs(), 100.0);
    const std::vector<double> quick = obsSteps(12, 100);
    EXPECT_EQ(quick, (std::vector<double>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 120, 130}));
    run(*nav, 600);
    EXPECT_EQ(obsSteps(1, 100), std::vector<double>{131});
    EXPECT_EQ(obsSteps(1, 100, -1), std::vector<double>{130});

    run(*nav, 600);
    host.set(obs(), 355.0);
    obsSteps(10, 10); // 356..359, then 0..5
    EXPECT_EQ(host.get(obs()), 5.0);
    // Ten quick steps have just been made, so the next one moves ten degrees. Passing 359 lands on
    // 0, whatever the excess.
    host.set(obs(), 355.0);
    EXPECT_EQ(obsSteps(1, 10), std::vector<double>{0.0}); // 355 + 10 does not carry
    // Turning the other way does not end the quick series: the step is still ten degrees, and 5 -
    // 10 falls below 0 and lands on 359.
    host.set(obs(), 5.0);
    EXPECT_EQ(obsSteps(1, 10, -1), std::vector<double>{359.0});
    // After the pause a step is one degree again, and 0 - 1 reaches the same 359.
    run(*nav, 600);
    host.set(obs(), 0.0);
    EXPECT_EQ(obsSteps(1, 10, -1), std::vector<double>{359.0});
    // The receiver writes the OBS to a host variable, so none of these turns transmits an event.
    EXPECT_TRUE(takeSent().empty());
}

// Holding the button writes 90 + 180 = 270 to the OBS, and the release that follows must not
// advance the mode. That holds without a station too, when there is no bearing to write.
TEST_F(NavTest, ModeHeldInCdiTurnsTheObsToTheBearingToTheStation) {
    buildReady();
    toMode(Nav::Cdi);
    host.set(obs(), 10.0);
    hold(modeButton(), 2100);
    EXPECT_EQ(nav->mode(), Nav::Cdi);
    EXPECT_EQ(host.get(obs()), 270.0);
    EXPECT_EQ(cdi(), "_----4----_"); // on course, TO
    // Without a station the OBS stays.
    host.setSimVar("NAV HAS NAV", "bool", 1, 0.0);
    host.set(obs(), 10.0);
    hold(modeButton(), 2100);
    EXPECT_EQ(host.get(obs()), 10.0);
    EXPECT_EQ(nav->mode(), Nav::Cdi);
}

// ---- timer ----

TEST_F(NavTest, TheTimerCountsUpFromPowerUp) {
    build();
    // Steps of one millisecond find the moment the timer starts, so the limits at the end can be
    // tight.
    while (!nav->ready()) {
        run(*nav, 1, 1);
    }
    const int32_t readyAt = host.clockMs;
    toMode(Nav::Timer);
    std::vector<std::pair<uint32_t, std::string>> seen;
    // A text is taken only at the frame where the count changes, so each is noted once. Below an
    // hour the window gives minutes and seconds; 3725 s, which is 1 h 2 min 5 s, gives hours and
    // minutes.
    while (nav->elapsed().count < 3725) {
        const uint32_t before = nav->elapsed().count;
        run(*nav, 10, 10);
        if (nav->elapsed().count != before &&
            (nav->elapsed().count == 45 || nav->elapsed().count == 125 || nav->elapsed().count == 3725)) {
            seen.emplace_back(nav->elapsed().count, second());
        }
    }
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, std::string>>{
                        {45, "   :45"}, {125, "  2:05"}, {3725, "  1:02"}}));
    // One second per 1000 ms and a frame.
    EXPECT_GT(host.clockMs - readyAt, 3725000);
    // One frame of slack over more than an hour: the lateness of single frames must not add up
    // from second to second.
    EXPECT_LE(host.clockMs - readyAt, 3725000 + 10);
}

// Ten seconds pass during the pause, yet the first frame after it adds one second, not ten.
TEST_F(NavTest, WhilePausedTheTimerStandsStillAndTheMissedTimeIsDropped) {
    buildReady();
    run(*nav, 5000, 50);
    const uint32_t before = nav->elapsed().count;
    host.set("Paused", 1.0);
    run(*nav, 5000, 50);
    host.set("Paused", NaN); // not a number counts as paused too
    run(*nav, 5000, 50);
    EXPECT_EQ(nav->elapsed().count, before);
    host.set("Paused", 0.0);
    frame(*nav);
    EXPECT_EQ(nav->elapsed().count, before + 1);
    // The counting keeps the phase of its seconds: the next one comes within a second.
    run(*nav, 1010, 10);
    EXPECT_EQ(nav->elapsed().count, before + 2);
}

// The press that swaps frequencies in other modes restarts the count here and sends nothing.
TEST_F(NavTest, AShortFlipFlopPressInTimerModeZeroesTheTimer) {
    buildReady();
    toMode(Nav::Timer);
    run(*nav, 5000, 50);
    ASSERT_GT(nav->elapsed().count, 3u);
    shortPress(flipFlop());
    EXPECT_EQ(nav->elapsed().count, 0u);
    EXPECT_TRUE(nav->elapsed().running);
    EXPECT_TRUE(takeSent().empty());
}

// Setting begins with the stopped count, so that is turned down to 0 first. The outer knob steps
// by 60 s and the inner by 1 s, or by 10 s while pulled. A step that would leave the range is
// refused whole, not cut to the limit: 3590 + 10 stays 3590, and 3599 + 60 stays 3599.
TEST_F(NavTest, CountDownIsSetWithTheKnobsInsideZeroTo3599Seconds) {
    buildReady();
    toMode(Nav::Timer);
    hold(flipFlop(), 2100);
    ASSERT_TRUE(nav->settingCountdown());
    EXPECT_FALSE(nav->elapsed().running);
    const int32_t start = static_cast<int32_t>(nav->elapsed().count);
    turn(inner(), -start);
    EXPECT_EQ(nav->elapsed().count, 0u);
    turn(inner(), -1);
    EXPECT_EQ(nav->elapsed().count, 0u);
    turn(outer(), 59);
    EXPECT_EQ(nav->elapsed().count, 3540u);
    host.set(pull(), 1.0);
    turn(inner(), 5);
    EXPECT_EQ(nav->elapsed().count, 3590u);
    turn(inner(), 1); // 3600 is beyond the range
    EXPECT_EQ(nav->elapsed().count, 3590u);
    host.set(pull(), 0.0);
    turn(inner(), 9);
    EXPECT_EQ(nav->elapsed().count, 3599u);
    turn(outer(), 1);
    EXPECT_EQ(nav->elapsed().count, 3599u);
    turn(outer(), -1);
    EXPECT_EQ(nav->elapsed().count, 3539u);
    EXPECT_TRUE(takeSent().empty());
    frame(*nav);
    EXPECT_EQ(second(), " 58:59");
}

TEST_F(NavTest, CountDownEndsInTheLoopedAlarmFor15SecondsWhileTheTimeBlinks) {
    buildReady();
    toMode(Nav::Timer);
    hold(flipFlop(), 2100);
    // One detent is one second, so this turn takes whatever count the timer had to 3.
    turn(inner(), -static_cast<int32_t>(nav->elapsed().count) + 3);
    ASSERT_EQ(nav->elapsed().count, 3u);
    press(flipFlop()); // starts the count-down
    EXPECT_FALSE(nav->settingCountdown());
    EXPECT_TRUE(nav->elapsed().countdown);
    // The count-down already began on the press, so the release must not swap the frequencies.
    release(flipFlop());
    EXPECT_TRUE(takeSent().empty());

    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        // The first sample comes after 10 ms, while the count is still 3; the later ones are a
        // second apart.
        run(*nav, i == 0 ? 10 : 1000, 10);
        shown.push_back(second());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"   :03", "   :02", "   :01", "   :00"}));
    EXPECT_TRUE(host.soundCalls.empty());
    // The alarm comes one second after 0, not on reaching it. From there the count runs upward, so
    // it is already 1.
    run(*nav, 1000, 10);
    ASSERT_TRUE(nav->elapsed().alarming);
    EXPECT_EQ(nav->elapsed().count, 1u);
    // One create with looping on and one play. The loop keeps the sound going, so no further call
    // may come until the alarm ends.
    ASSERT_EQ(host.soundCalls.size(), 2u);
    EXPECT_EQ(host.soundCalls[0].call, "create");
    EXPECT_EQ(host.soundCalls[0].value, 8002);
    EXPECT_EQ(host.soundCalls[0].loop, 1);
    EXPECT_EQ(host.soundCalls[1].call, "play");
    const int32_t handle = host.soundCalls[1].value;

    // The time blinks: both the time and the empty window show while the alarm sounds.
    int blank = 0;
    int shownTime = 0;
    // Forty samples over four seconds, well inside the alarm's fifteen.
    for (int i = 0; i < 40; ++i) {
        run(*nav, 100, 10);
        (second().empty() ? blank : shownTime) += 1;
    }
    EXPECT_GT(blank, 5);
    EXPECT_GT(shownTime, 5);
    EXPECT_TRUE(nav->elapsed().alarming);

    // The count itself times the alarm: it sounds through 15 and stops at 16, using the handle
    // that was played. Afterwards the count goes on and the blinking ends.
    while (nav->elapsed().count <= 15) {
        ASSERT_EQ(host.soundCalls.size(), 2u);
        run(*nav, 100, 10);
    }
    EXPECT_EQ(nav->elapsed().count, 16u);
    EXPECT_FALSE(nav->elapsed().alarming);
    ASSERT_EQ(host.soundCalls.size(), 3u);
    EXPECT_EQ(host.soundCalls[2].call, "stop");
    EXPECT_EQ(host.soundCalls[2].value, handle);
    run(*nav, 1200, 10);
    EXPECT_EQ(second(), "   :17");
}

// A looped sound goes on until it is stopped, so losing power has to stop it. The count-down is
// set to 0, which makes 1100 ms enough to reach the alarm.
TEST_F(NavTest, BusOffDuringTheAlarmStopsItsSound) {
    buildReady();
    toMode(Nav::Timer);
    hold(flipFlop(), 2100);
    turn(inner(), -static_cast<int32_t>(nav->elapsed().count));
    shortPress(flipFlop());
    run(*nav, 1100, 10);
    ASSERT_TRUE(nav->elapsed().alarming);
    ASSERT_EQ(host.soundCalls.size(), 2u);
    nav->powerOff();
    ASSERT_EQ(host.soundCalls.size(), 3u);
    EXPECT_EQ(host.soundCalls[2].call, "stop");
}

TEST_F(NavTest, TheTimerRunsInEveryMode) {
    buildReady();
    // These ten seconds pass in Frequency mode, before the timer is shown.
    run(*nav, 10000, 50);
    toMode(Nav::Timer);
    EXPECT_GE(nav->elapsed().count, 10u);
}

// ---- texts shown again after something else filled their window ----

TEST_F(NavTest, EachModeShowsItsOwnTextOfTheSameHostValuesRoundAfterRound) {
    // The OBS and the bearing to the station are both 45: CDI and TO show the same digits, FR shows
    // the radial, and the standby frequency comes back unchanged after the timer.
    buildReady();
    host.set(obs(), 45.0);
    // The bearing to the station is 225 + 180 = 405, less 360, which is 45.
    host.setSimVar("NAV RADIAL", "degrees", 1, 225.0);
    frame(*nav);
    // The second round meets texts that were shown before, so an unchanged value still has to be
    // written into the window again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(second(), "113.90");
        toMode(Nav::Cdi);
        EXPECT_EQ(second(), "  0,45");
        toMode(Nav::BearingTo);
        EXPECT_EQ(second(), "  0,45");
        toMode(Nav::RadialFrom);
        EXPECT_EQ(second(), "  2,25");
        toMode(Nav::Timer);
        EXPECT_NE(second().find(':'), std::string::npos) << second();
        toMode(Nav::Frequency);
    }
}

// The OBS stays 45 throughout, so the digits and the deviation line have to return although their
// own input did not change.
TEST_F(NavTest, TheObsDigitsComeBackWhenTheLocalizerGoes) {
    buildReady();
    host.set(obs(), 45.0);
    toMode(Nav::Cdi);
    ASSERT_EQ(second(), "  0,45");
    const std::string cdiOnVor = cdi();
    host.setSimVar("NAV HAS LOCALIZER", "bool", 1, 1.0);
    frame(*nav);
    EXPECT_EQ(second(), "  L,OC");
    host.setSimVar("NAV HAS LOCALIZER", "bool", 1, 0.0);
    frame(*nav);
    EXPECT_EQ(second(), "  0,45");
    EXPECT_EQ(cdi(), cdiOnVor);
}

TEST_F(NavTest, TheStandbyFrequencyComesBackAfterDirectTuneAndAPowerCycle) {
    buildReady();
    ASSERT_EQ(second(), "113.90");
    hold(flipFlop(), 2100);
    ASSERT_TRUE(nav->directTune());
    EXPECT_EQ(second(), "");
    shortPress(modeButton()); // ends direct tune
    toMode(Nav::Frequency);
    EXPECT_EQ(second(), "113.90");

    nav->powerOff();
    // Checked before another frame runs: switching off empties the text itself.
    EXPECT_EQ(nav->activeText(), u"");
    nav->powerOn();
    run(*nav, 2000);
    ASSERT_TRUE(nav->ready());
    frame(*nav);
    EXPECT_EQ(narrow(nav->activeText()), "110.50");
    EXPECT_EQ(second(), "113.90");
}

// ---- the OBS written back ----

TEST_F(NavTest, TheObsKnobStepsFromTheLastFiniteObsAndNeverWritesANonFiniteOne) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    // The OBS was 45 when last read; then the variable holds what the case gives. Finite values follow
    // the ordinary steps and wraps, however large.
    struct Case {
        const char* name;
        double held;
        // The OBS expected after one detent up and one down. At 1e308 a single degree is lost in a
        // double's precision, so down leaves the value, while up finds it beyond 359 and wraps to
        // 0. At -1e308 it is the reverse: up leaves it and down wraps to 359.
        double up, down;
    } cases[] = {
        {"NaN", NaN, 46, 44},
        {"inf", INF, 46, 44},
        {"-inf", -INF, 46, 44},
        {"1e308", 1e308, 0, 1e308},
        {"-1e308", -1e308, -1e308, 359},
    };
    buildReady();
    toMode(Nav::Cdi);
    for (const Case& c : cases) {
        for (int direction : {1, -1}) {
            SCOPED_TRACE(std::string(c.name) + (direction > 0 ? " up" : " down"));
            host.set(obs(), 45.0);
            run(*nav, 600, 100); // read at the frames, and the knob's last step long ago
            host.set(obs(), c.held);
            // Lets the receiver meet the new value before the knob turns. A non-finite one must
            // not replace the 45 it remembers.
            frame(*nav);
            // Marks where the writes of the turn begin, so the loop below looks at nothing older.
            const size_t writes = host.moduleWrites.size();
            turn(inner(), direction);
            for (size_t w = writes; w < host.moduleWrites.size(); ++w) {
                EXPECT_TRUE(std::isfinite(host.moduleWrites[w].value)) << host.moduleWrites[w].name;
            }
            EXPECT_EQ(host.get(obs()), direction > 0 ? c.up : c.down);
        }
    }
}

TEST_F(NavTest, AnObsThatWasNeverFiniteStepsFromNorth) {
    // Set before the build, so the receiver has read no finite OBS and the first step starts from
    // 0.
    host.set("Nav1SecondaryObs", NaN);
    buildReady();
    toMode(Nav::Cdi);
    turn(inner(), 1);
    EXPECT_EQ(host.get(obs()), 1.0);
    host.set(obs(), NaN);
    run(*nav, 600, 100);
    turn(inner(), -1);
    EXPECT_EQ(host.get(obs()), 0.0); // from the 1 it last held
}

} // namespace
