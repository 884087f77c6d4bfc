/*
 * Runs one COM radio against a fake simulator and checks its power-up, knob tuning, direct-tune,
 * Channel and Program modes, display texts and channel file. A test usually builds the radio, runs
 * it past the power-up, moves a control through the host, and then reads the events the radio sent
 * or the text it shows. Taking the sent events empties the list, so a check covers just what was
 * sent since the previous take. A channel file has to be on disk before the build, because that is
 * when the radio reads it.
 */
#include "avionics/radios/Com.h"
#include "avionics/core/ClientEvent.h"
#include "platform/Platform.h"
#include "tests/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using avionics::Com;
namespace ev = avionics::clientevent;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// One COM radio (index 1 unless a test says otherwise) built on the fake host with its switch on,
// without fonts: the logic does not need them.
class ComTest : public DeviceFixture {
protected:
    // Sets n first, because the control names are derived from it, and fills the host before the
    // radio is built. The standby frequency is given in two forms: the MHz value feeds the text,
    // while the BCD16 value is what Channel mode saves and sends back. In BCD16 the leading 1 is
    // dropped, so 121.50 is 0x2150.
    void build(int32_t index = 1, bool switchedOn = true) {
        n = index;
        if (switchedOn) {
            host.set(name("Com%dOnOff"), 1.0);
        }
        host.setSimVar("COM ACTIVE FREQUENCY", "MHz", n, 118.275);
        host.setSimVar("COM STANDBY FREQUENCY", "MHz", n, 121.5);
        host.setSimVar("COM STANDBY FREQUENCY", "Frequency BCD16", n, 0x2150);
        com = std::make_unique<Com>();
        com->build(n, -5.0f, 0.0f, noFamily, 46.0f);
        drive(*com);
    }
    // Leaves the radio ready with its first frequencies shown: 2300 ms covers the 2200 ms power-up
    // and some frames more. A failed ASSERT here ends this helper alone, not the test that called
    // it.
    void buildReady(int32_t index = 1) {
        build(index);
        run(*com, 2300);
        ASSERT_EQ(com->powerStage(), Com::Ready);
        sendsNothing();
    }
    // Puts the radio index into a control name, so with n = 2 the pattern "Com%dOnOff" gives
    // "Com2OnOff". The helpers below depend on build() having set n.
    std::string name(const char* pattern) const { return indexed(pattern, n); }
    std::string inner() const { return name("Com%dFreqInnerKnob"); }
    std::string outer() const { return name("Com%dFreqOuterKnob"); }
    std::string flipFlop() const { return name("Com%dStbySwitch"); }
    std::string chan() const { return name("Com%dChanSwitch"); }
    std::string pull() const { return name("Com%dInnerKnobPull"); }
    // Reads 1 while the radio is dark or starting and 0 once it is ready.
    double failFlag() { return host.get(name("Com%dFailFlag")); }

    void storeChannels(const std::string& fileText) { TestHome::write(home->comFile(n), fileText); }
    // A file in the layout the radio writes: 32 lines, the given channels stored.
    void storeLayout(const std::vector<std::pair<int32_t, const char*>>& stored) {
        // The position of a line is the channel number, so channels 3 and 7 need the empty lines
        // around them. In a short file an empty line does not count: "121.500", an empty line and
        // "122.800" fill channels 1 and 2. Tests that need a gap before a stored channel therefore
        // use this full layout.
        std::string text;
        for (int32_t number = 1; number <= 32; ++number) {
            for (const auto& [channel, frequency] : stored) {
                if (channel == number) {
                    text += frequency;
                }
            }
            text += "\r\n";
        }
        storeChannels(text);
    }
    // Narrows the text to a plain string, so that a failed comparison prints readably and
    // expectations can be ordinary literals.
    std::string standby() const { return narrow(com->standbyText()); }

    int32_t n = 1;
    gfx::FontFamily noFamily;
    // Held by pointer so that each test picks the index and switch position, and can write a
    // channel file, before the radio exists.
    std::unique_ptr<Com> com;
};

// ---- binding ----

TEST_F(ComTest, WatchesTheRadiosControlsInOrderWithTheirListenerIds) {
    build(2);
    // Compares order as well as ids: the channel switch with id 3 is watched ahead of the
    // flip-flop with id 2. Radio 2 also shows that the index reaches the control names. The knob
    // pull is not in the list.
    EXPECT_EQ(watchesOf(com.get()), (std::vector<WatchEntry>{{"Com2FreqInnerKnob", 0},
                                                             {"Com2FreqOuterKnob", 1},
                                                             {"Com2ChanSwitch", 3},
                                                             {"Com2StbySwitch", 2},
                                                             {"Com2OnOff", 4}}));
}

TEST_F(ComTest, ANewInstallWatchesOnceMoreAndKeepsTheChannelsInMemory) {
    buildReady();
    // The hold enters Program mode with channel 1 selected, the flip-flop press moves on to its
    // frequency, and one inner step turns the empty channel into 118.000. The 21 s without input
    // then exceed the 20 s timeout, which leaves Program mode without writing the file.
    hold(chan(), 2100);
    shortPress(flipFlop());
    turn(inner(), 1); // channel 1: 118.000, not saved
    run(*com, 21000, 100);
    ASSERT_EQ(com->mode(), Com::Normal);
    ASSERT_FALSE(std::filesystem::exists(home->comFile(1)));

    // With the monitor emptied, five watches after the second build show that it registers each
    // control once. The channel stays at 118.000 because there is still no file to read, while the
    // power-up starts over from dark.
    avionics::InputMonitor::instance().clear(); // pre-kill
    com->build(1, -5.0f, 94.0f, noFamily, 46.0f);
    EXPECT_EQ(watchesOf(com.get()).size(), 5u);
    EXPECT_EQ(com->channels().channel(1), "118.000");
    EXPECT_EQ(com->powerStage(), Com::Dark);
    run(*com, 2300);
    EXPECT_EQ(com->powerStage(), Com::Ready);

    // A file with fewer words replaces only the channels it has words for.
    TestHome::write(home->comFile(1), "121.500\r\n");
    com->build(1, -5.0f, 94.0f, noFamily, 46.0f);
    EXPECT_EQ(com->channels().channel(1), "121.500");
}

// ---- power ----

TEST_F(ComTest, PowerUpIsDarkForOneSecondThenLitThenReadyAfter2200ms) {
    build();
    EXPECT_EQ(failFlag(), 1.0);
    // One-millisecond steps bracket the changes: dark at 1000 ms, starting at 1002 ms, still
    // starting at 2201 ms and ready at 2202 ms. The fail flag drops together with the ready stage,
    // one frame ahead of the texts.
    run(*com, 1000, 1);
    EXPECT_EQ(com->powerStage(), Com::Dark);
    EXPECT_FALSE(com->lit());
    run(*com, 2, 1);
    EXPECT_EQ(com->powerStage(), Com::Starting);
    EXPECT_TRUE(com->lit());
    EXPECT_EQ(narrow(com->activeText()), "");
    EXPECT_EQ(failFlag(), 1.0);
    run(*com, 1199, 1);
    EXPECT_EQ(com->powerStage(), Com::Starting);
    EXPECT_EQ(failFlag(), 1.0);
    run(*com, 1, 1);
    EXPECT_EQ(com->powerStage(), Com::Ready);
    EXPECT_EQ(failFlag(), 0.0);
    // The frequencies come with the first frame of the ready radio.
    EXPECT_EQ(narrow(com->activeText()), "");
    run(*com, 1, 1);
    EXPECT_EQ(narrow(com->activeText()), "118.27 ");
    EXPECT_EQ(standby(), "121.50 ");
}

TEST_F(ComTest, ControlsDuringThePowerUpChangeNothing) {
    build();
    // At 1500 ms the radio is lit but still starting. Both switches are then held for 2500 ms,
    // past the moment it becomes ready and longer than a normal two-second hold. A press that
    // began too early must start neither a hold action nor a short-press action on release.
    run(*com, 1500);
    turn(inner(), 3);
    turn(outer(), -2);
    press(flipFlop());
    press(chan());
    run(*com, 2500);
    release(flipFlop());
    release(chan());
    run(*com, 100);
    EXPECT_TRUE(host.transmissions.empty());
    EXPECT_EQ(com->mode(), Com::Normal);
    EXPECT_FALSE(com->directTune());
}

TEST_F(ComTest, WithTheSwitchOffTheRadioStaysDarkUntilSwitchedOn) {
    build(1, false);
    run(*com, 5000, 100);
    EXPECT_EQ(com->powerStage(), Com::Dark);
    EXPECT_EQ(failFlag(), 1.0);
    host.set("Com1OnOff", 1.0);
    // The poll carries the changed switch to the radio, and the power-up time counts from here,
    // not from the build five seconds earlier.
    poll();
    run(*com, 2300);
    EXPECT_EQ(com->powerStage(), Com::Ready);
    EXPECT_EQ(failFlag(), 0.0);
}

// Separates what a power cycle resets from what it keeps. The stage and fail flag change as soon
// as the poll delivers the switch, while the texts and the light are checked after one more frame.
// Direct-tune and the channels have to survive both halves of the cycle.
TEST_F(ComTest, SwitchingOffResetsAndBlanksButKeepsDirectTuneAndChannels) {
    storeChannels("121.500\n");
    buildReady();
    hold(flipFlop(), 2100);
    ASSERT_TRUE(com->directTune());
    host.set("Com1OnOff", 0.0);
    poll();
    EXPECT_EQ(failFlag(), 1.0);
    EXPECT_EQ(com->powerStage(), Com::Dark);
    frame(*com);
    EXPECT_EQ(narrow(com->activeText()), "");
    EXPECT_EQ(narrow(com->field(0).textView()), "");
    EXPECT_FALSE(com->lit());
    host.set("Com1OnOff", 1.0);
    poll();
    run(*com, 2300);
    EXPECT_EQ(com->powerStage(), Com::Ready);
    EXPECT_TRUE(com->directTune());
    EXPECT_EQ(com->channels().channel(1), "121.500");
}

TEST_F(ComTest, BusPowerOnRestartsThePowerUp) {
    buildReady();
    // The switch stays on throughout, so this call alone has to send a ready radio back to dark
    // and through the whole power-up again.
    com->powerOn();
    EXPECT_EQ(failFlag(), 1.0);
    EXPECT_EQ(com->powerStage(), Com::Dark);
    run(*com, 2300);
    EXPECT_EQ(com->powerStage(), Com::Ready);
}

TEST_F(ComTest, ASwitchThatIsNotANumberCountsAsOff) {
    buildReady();
    // NaN has to do two things: end the ready state at once, and not start a new power-up during
    // the three seconds that follow.
    host.set("Com1OnOff", NaN);
    poll();
    EXPECT_EQ(com->powerStage(), Com::Dark);
    run(*com, 3000, 100);
    EXPECT_EQ(com->powerStage(), Com::Dark);
    EXPECT_EQ(failFlag(), 1.0);
}

// ---- tuning ----

struct TuneCase {
    int32_t radio;
    bool outerKnob;
    // The sign gives the direction and the magnitude the number of steps, so 2 on the outer knob
    // expects two whole-megahertz events.
    int steps;
    // Pulling the inner knob doubles its events: one step sends two fraction events. The outer
    // knob ignores the pull, and its pulled cases expect a single event.
    bool pulled;
    std::vector<uint32_t> events;
};

// GoogleTest makes a new fixture for each case, so no case sees the pull position or the events
// left by another.
class ComTuning : public ComTest, public ::testing::WithParamInterface<TuneCase> {};

TEST_P(ComTuning, KnobStepsSendTheRadiosStepEvents) {
    const TuneCase& c = GetParam();
    buildReady(c.radio);
    // The pull is not a watched control, so it is set ahead of the turn and no change notice is
    // expected for it.
    host.set(pull(), c.pulled ? 1.0 : 0.0);
    turn(c.outerKnob ? outer() : inner(), c.steps);
    EXPECT_EQ(takeSent(), c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Knobs, ComTuning,
    ::testing::Values(TuneCase{1, false, 1, false, {ev::COM_RADIO_FRACT_INC}},
                      TuneCase{1, false, -1, false, {ev::COM_RADIO_FRACT_DEC}},
                      TuneCase{1, false, 1, true, {ev::COM_RADIO_FRACT_INC, ev::COM_RADIO_FRACT_INC}},
                      TuneCase{1, false, -1, true, {ev::COM_RADIO_FRACT_DEC, ev::COM_RADIO_FRACT_DEC}},
                      TuneCase{1, true, 1, false, {ev::COM_RADIO_WHOLE_INC}},
                      TuneCase{1, true, 1, true, {ev::COM_RADIO_WHOLE_INC}},
                      TuneCase{1, true, -1, true, {ev::COM_RADIO_WHOLE_DEC}},
                      TuneCase{1, true, 2, false, {ev::COM_RADIO_WHOLE_INC, ev::COM_RADIO_WHOLE_INC}},
                      TuneCase{2, false, 1, false, {ev::COM2_RADIO_FRACT_INC}},
                      TuneCase{2, false, -1, true, {ev::COM2_RADIO_FRACT_DEC, ev::COM2_RADIO_FRACT_DEC}},
                      TuneCase{2, true, 1, false, {ev::COM2_RADIO_WHOLE_INC}},
                      TuneCase{2, true, -1, false, {ev::COM2_RADIO_WHOLE_DEC}}));

TEST_F(ComTest, EventsGoToTheUserAircraftInGroupZeroWithoutFlags) {
    buildReady();
    turn(inner(), 1);
    // ASSERT rather than EXPECT, because the lines below index the first transmission. Object 0 is
    // the user aircraft.
    ASSERT_EQ(host.transmissions.size(), 1u);
    EXPECT_EQ(host.transmissions[0].object, 0u);
    EXPECT_EQ(host.transmissions[0].data, 0u);
    EXPECT_EQ(host.transmissions[0].group, 0u);
    EXPECT_EQ(host.transmissions[0].flags, 0u);
}

TEST_F(ComTest, ShortFlipFlopPressSwapsOnRelease) {
    buildReady(2);
    press(flipFlop());
    // Nothing may go out on the press, since it could still become a two-second hold. The release
    // after 500 ms decides that it was short and sends the swap.
    EXPECT_TRUE(takeSent().empty());
    run(*com, 500);
    release(flipFlop());
    EXPECT_EQ(takeSent(), std::vector<uint32_t>{ev::COM2_RADIO_SWAP});
    EXPECT_FALSE(com->directTune());
}

TEST_F(ComTest, FlipFlopHeldTwoSecondsEntersDirectTune) {
    buildReady();
    press(flipFlop());
    // Brackets the two-second limit: 1990 ms is too short and 2010 ms is enough. Direct-tune
    // starts while the button is still down, so the release that follows must not send a swap as
    // well.
    run(*com, 1990);
    EXPECT_FALSE(com->directTune());
    run(*com, 20);
    EXPECT_TRUE(com->directTune());
    EXPECT_EQ(standby(), "");
    release(flipFlop());
    EXPECT_TRUE(takeSent().empty());

    host.set(pull(), 1.0);
    turn(inner(), 1);
    // In direct-tune the step events are wrapped in two swaps, so the step falls on the active
    // frequency and the standby returns to its place. The pulled knob doubles the step inside one
    // pair of swaps: swap, step, step, swap.
    EXPECT_EQ(takeSent(), (std::vector<uint32_t>{ev::COM_STBY_RADIO_SWAP, ev::COM_RADIO_FRACT_INC,
                                                 ev::COM_RADIO_FRACT_INC, ev::COM_STBY_RADIO_SWAP}));
    turn(outer(), -1);
    EXPECT_EQ(takeSent(), (std::vector<uint32_t>{ev::COM_STBY_RADIO_SWAP, ev::COM_RADIO_WHOLE_DEC,
                                                 ev::COM_STBY_RADIO_SWAP}));

    // The next press only ends direct-tune.
    shortPress(flipFlop());
    EXPECT_FALSE(com->directTune());
    EXPECT_TRUE(takeSent().empty());
    EXPECT_EQ(standby(), "121.50 ");
}

// ---- texts ----

struct FrequencyTextCase {
    // The number is set with three decimals in seven characters, cut to seven if longer, and the
    // last character is blanked. So 118.275 becomes "118.27 ", NaN goes from "    nan" to "    na
    // ", and -12345.678 is cut to "-12345." and shown as "-12345 ". The value is not rounded to
    // two decimals.
    double megahertz;
    const char* text;
};

class ComFrequencyText : public ComTest, public ::testing::WithParamInterface<FrequencyTextCase> {};

TEST_P(ComFrequencyText, SevenCharactersWithTheThirdDecimalBlanked) {
    buildReady();
    // Both windows get the same value, and the text is compared in the radio and in its two
    // display fields, so a window that formats or copies differently fails.
    host.setSimVar("COM ACTIVE FREQUENCY", "MHz", 1, GetParam().megahertz);
    host.setSimVar("COM STANDBY FREQUENCY", "MHz", 1, GetParam().megahertz);
    frame(*com);
    EXPECT_EQ(narrow(com->activeText()), GetParam().text);
    EXPECT_EQ(standby(), GetParam().text);
    EXPECT_EQ(narrow(com->field(0).textView()), GetParam().text);
    EXPECT_EQ(narrow(com->field(1).textView()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ComFrequencyText,
    ::testing::Values(FrequencyTextCase{118.275, "118.27 "}, FrequencyTextCase{121.5, "121.50 "},
                      FrequencyTextCase{136.975, "136.97 "}, FrequencyTextCase{0.0, "  0.00 "},
                      FrequencyTextCase{NaN, "    na "},
                      FrequencyTextCase{-std::numeric_limits<double>::infinity(), "   -in "},
                      FrequencyTextCase{1e300, "100000 "}, FrequencyTextCase{-12345.678, "-12345 "}));

TEST_F(ComTest, ChannelFileIsTheRadiosOwnInTheVariantFolder) {
    // Radio 2 is used so that a path that ignores the index would fail.
    buildReady(2);
    EXPECT_EQ(platform::toUtf8(com->statePath()), home->comFile(2).string());
}

// ---- Channel mode ----

TEST_F(ComTest, ChannelModeSearchesStoredChannelsAndRestoresTheStandbyAfter) {
    storeLayout({{3, "121.500"}, {7, "118.275"}});
    buildReady();
    ASSERT_EQ(com->channelNumber(), 1);
    // Channel 1 is empty, so entering the mode searches upward and stops at channel 3, sending its
    // frequency as the new standby. The radio saves the standby from before the search to restore
    // it later.
    shortPress(chan());
    EXPECT_EQ(com->mode(), Com::Channel);
    EXPECT_EQ(com->channelNumber(), 3);
    EXPECT_EQ(takeSentWithData(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{ev::COM_STBY_RADIO_SET, 0x2150}}));
    EXPECT_EQ(narrow(com->channelText()), " 3");

    // Searching down from 3 passes 2 and 1, wraps to 32 and stops at 7. Its 118.275 goes out as
    // 0x1827, because BCD16 has room for two decimals. One step up from 7 wraps the other way,
    // back to 3.
    turn(inner(), -1);
    EXPECT_EQ(com->channelNumber(), 7);
    EXPECT_EQ(takeSentWithData(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{ev::COM_STBY_RADIO_SET, 0x1827}}));
    turn(inner(), 1);
    EXPECT_EQ(com->channelNumber(), 3);
    turn(outer(), 1);
    EXPECT_EQ(com->channelNumber(), 7);
    takeSent();

    // The last frequency sent was that of channel 7, so 0x2150 here can only be the restored
    // standby and not a leftover of the search.
    shortPress(chan());
    EXPECT_EQ(com->mode(), Com::Normal);
    EXPECT_EQ(takeSentWithData(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{ev::COM_STBY_RADIO_SET, 0x2150}}));
    EXPECT_EQ(narrow(com->channelText()), "");
}

// A stored current channel is used as it is: the search would have moved on to channel 2. Radio 2
// sends its own standby event.
TEST_F(ComTest, ChannelModeKeepsTheCurrentChannelWhenItIsStored) {
    TestHome::write(home->comFile(2), "121.500\n122.800\n");
    buildReady(2);
    shortPress(chan());
    EXPECT_EQ(com->channelNumber(), 1);
    EXPECT_EQ(takeSentWithData(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{ev::COM2_STBY_RADIO_SET, 0x2150}}));
}

TEST_F(ComTest, ChannelModeEndsAfterFiveSecondsWithoutAKnobStepKeepingTheChannel) {
    storeChannels("121.500\n122.800\n");
    buildReady();
    shortPress(chan());
    run(*com, 4000);
    // The step comes at 4 s and the check at 8 s, which is past the five-second limit counted from
    // entering but not from the step. Another 1100 ms makes 5100 ms since the step. Unlike a short
    // channel press, the timeout sends nothing, so the recalled frequency stays as the standby.
    turn(inner(), 1); // restarts the timeout
    run(*com, 4000);
    EXPECT_EQ(com->mode(), Com::Channel);
    takeSent();
    run(*com, 1100);
    EXPECT_EQ(com->mode(), Com::Normal);
    EXPECT_TRUE(takeSent().empty());
    EXPECT_EQ(com->channelNumber(), 2);
}

TEST_F(ComTest, FlipFlopInChannelModeSwapsAndReturnsToNormal) {
    storeChannels("121.500\n");
    buildReady();
    shortPress(chan());
    takeSent();
    // In Channel mode the flip-flop acts on the press, not on the release as in Normal mode. The
    // release must then be swallowed, or it would swap the frequencies back.
    press(flipFlop());
    EXPECT_EQ(com->mode(), Com::Normal);
    EXPECT_EQ(takeSent(), std::vector<uint32_t>{ev::COM_STBY_RADIO_SWAP});
    release(flipFlop());
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(ComTest, ChannelModeWithoutStoredChannelsShowsDashesAndSendsNothing) {
    buildReady();
    shortPress(chan());
    EXPECT_EQ(com->mode(), Com::Channel);
    EXPECT_EQ(standby(), " --,- ");
    // With no stored channel the search goes round without a match and has to leave the number at
    // 1. The dashes stand for an empty channel, and the mode still ends by its timeout.
    turn(inner(), 2);
    turn(outer(), -1);
    EXPECT_EQ(com->channelNumber(), 1);
    EXPECT_TRUE(takeSent().empty());
    run(*com, 5100);
    EXPECT_EQ(com->mode(), Com::Normal);
}

TEST_F(ComTest, ChannelModeEndsDirectTune) {
    storeChannels("121.500\n");
    buildReady();
    hold(flipFlop(), 2100);
    ASSERT_TRUE(com->directTune());
    shortPress(chan());
    EXPECT_FALSE(com->directTune());
}

// The saved standby is the BCD16 value read on entering Channel mode, and it is sent on leaving.
// Converting NaN to an integer is undefined in C++, so the expected 0x80000000 fixes one definite
// result.
TEST_F(ComTest, StandbyThatIsNotANumberIsSavedAsTheIntegerMinimum) {
    storeChannels("121.500\n");
    buildReady();
    host.setSimVar("COM STANDBY FREQUENCY", "Frequency BCD16", 1, NaN);
    shortPress(chan());
    takeSent();
    shortPress(chan());
    EXPECT_EQ(takeSentWithData(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{ev::COM_STBY_RADIO_SET, 0x80000000u}}));
}

// ---- Program mode ----

TEST_F(ComTest, ChanHeldTwoSecondsEntersProgramModeAndItsReleaseDoesNothing) {
    buildReady();
    press(chan());
    run(*com, 1990);
    EXPECT_EQ(com->mode(), Com::Normal);
    run(*com, 20);
    EXPECT_EQ(com->mode(), Com::Program);
    EXPECT_TRUE(com->selectingChannel());
    // This release ends a hold that has already acted. Taken as a short press it would save the
    // file and leave Program mode straight away.
    release(chan());
    frame(*com);
    EXPECT_EQ(com->mode(), Com::Program);
    EXPECT_TRUE(takeSent().empty());
    EXPECT_EQ(standby(), " --,- ");
}

TEST_F(ComTest, ProgramModeChannelNumberWrapsBothWays) {
    buildReady();
    hold(chan(), 2100);
    ASSERT_EQ(com->mode(), Com::Program);
    // Both knobs move the number by one per step while a channel is being selected: 1 down gives
    // 32, 32 up gives 1, and five steps up give 6. Empty channels are not skipped here, unlike in
    // Channel mode.
    turn(inner(), -1);
    EXPECT_EQ(com->channelNumber(), 32);
    turn(outer(), 1);
    EXPECT_EQ(com->channelNumber(), 1);
    turn(inner(), 5);
    EXPECT_EQ(com->channelNumber(), 6);
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(ComTest, ProgramModeStoresAChannelAndTheShortChanPressSavesTheFile) {
    buildReady();
    hold(chan(), 2100);
    turn(inner(), 2); // channel 3
    // The flip-flop press moves from choosing the channel to editing its frequency. The outer knob
    // then works in whole megahertz and the inner one in 0.025 MHz, so 20 inner steps add 0.5. The
    // first step on an empty channel gives 118.000 whatever the knob.
    shortPress(flipFlop());
    EXPECT_FALSE(com->selectingChannel());
    turn(outer(), 1);  // empty channel: 118.000
    turn(outer(), 3);  // 121.000
    turn(inner(), 20); // 121.500
    EXPECT_EQ(com->channels().channel(3), "121.500");
    frame(*com);
    EXPECT_EQ(standby(), "121.50");
    EXPECT_FALSE(std::filesystem::exists(home->comFile(1)));

    // This press is what writes the file. The expected text has channel 3 on the third line and 29
    // more empty lines, for 32 in all.
    shortPress(chan());
    EXPECT_EQ(com->mode(), Com::Normal);
    std::string expected = "\r\n\r\n121.500\r\n";
    for (int i = 4; i <= 32; ++i) {
        expected += "\r\n";
    }
    EXPECT_EQ(TestHome::read(home->comFile(1)), expected);
    EXPECT_TRUE(takeSent().empty());

    // A new install reads it back; the channel is recalled in Channel mode.
    avionics::InputMonitor::instance().clear();
    Com reread;
    reread.build(1, -5.0f, 0.0f, noFamily, 46.0f);
    EXPECT_EQ(reread.channels().channel(3), "121.500");
    run(reread, 2300);
    // A press and release with no time between them count as a short press. The search then starts
    // at channel 1 and finds 3, which shows that the empty lines kept their places through the
    // file.
    host.set(chan(), 1.0);
    poll();
    host.set(chan(), 0.0);
    poll();
    EXPECT_EQ(reread.mode(), Com::Channel);
    EXPECT_EQ(reread.channelNumber(), 3);
    EXPECT_EQ(takeSentWithData(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{ev::COM_STBY_RADIO_SET, 0x2150}}));
}

// One whole step up from 136.500 leaves the band, and the next position after its top is "empty",
// from which a further step would give 118.000. Saving then writes an empty first line, so channel
// 2 keeps its place. The 11 characters compared are 2 for that line and 9 for "122.800" with its
// line end.
TEST_F(ComTest, DeletingAChannelByWrappingItToEmpty) {
    storeChannels("136.500\n122.800\n");
    buildReady();
    hold(chan(), 2100);
    shortPress(flipFlop());
    turn(outer(), 1);
    EXPECT_TRUE(com->channels().isEmpty(1));
    frame(*com);
    EXPECT_EQ(standby(), " --,- ");
    shortPress(chan());
    EXPECT_EQ(TestHome::read(home->comFile(1)).substr(0, 11), "\r\n122.800\r\n");
}

TEST_F(ComTest, ProgramModeTimesOutAfterTwentySecondsWithoutWriting) {
    buildReady();
    hold(chan(), 2100);
    shortPress(flipFlop());
    turn(inner(), 1); // channel 1: 118.000
    run(*com, 15000, 50);
    shortPress(flipFlop()); // a flip-flop action restarts the timeout
    // Now 34.9 s after the knob step but 19.9 s after the flip-flop press, so the mode must still
    // be on. The next 200 ms pass the 20 s limit.
    run(*com, 19900, 50);
    EXPECT_EQ(com->mode(), Com::Program);
    run(*com, 200, 50);
    EXPECT_EQ(com->mode(), Com::Normal);
    EXPECT_FALSE(std::filesystem::exists(home->comFile(1)));
    EXPECT_EQ(com->channels().channel(1), "118.000");
    // The edit is still there for Channel mode and a later save.
    shortPress(chan());
    EXPECT_EQ(com->mode(), Com::Channel);
    EXPECT_EQ(takeSentWithData(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{ev::COM_STBY_RADIO_SET, 0x1800}}));
}

TEST_F(ComTest, TheFieldBeingEditedBlinksAndStaysOnWhileTurned) {
    storeChannels("121.500\n");
    buildReady();
    hold(chan(), 2100);
    // Selecting the channel: the number blinks, the frequency is steady.
    std::vector<bool> numberShown;
    // Eight samples 250 ms apart cover two seconds. The checks ask for at least one shown and one
    // hidden sample, not for a certain phase, so they do not depend on when the blinking began.
    for (int i = 0; i < 8; ++i) {
        run(*com, 250, 10);
        numberShown.push_back(!com->channelText().empty());
        EXPECT_EQ(standby(), "121.50 ");
    }
    EXPECT_NE(std::count(numberShown.begin(), numberShown.end(), true), 0);
    EXPECT_NE(std::count(numberShown.begin(), numberShown.end(), false), 0);

    // Editing the frequency: the frequency blinks, the number is steady.
    shortPress(flipFlop());
    std::vector<bool> frequencyShown;
    for (int i = 0; i < 8; ++i) {
        run(*com, 250, 10);
        frequencyShown.push_back(!com->standbyText().empty());
        EXPECT_EQ(narrow(com->channelText()), " 1");
    }
    EXPECT_NE(std::count(frequencyShown.begin(), frequencyShown.end(), true), 0);
    EXPECT_NE(std::count(frequencyShown.begin(), frequencyShown.end(), false), 0);

    // A knob step shows it at once and keeps it on for the next half second.
    while (!com->standbyText().empty()) {
        frame(*com);
    }
    turn(inner(), 1);
    frame(*com);
    EXPECT_EQ(standby(), "121.52 ");
    run(*com, 450);
    EXPECT_FALSE(com->standbyText().empty());
}

TEST_F(ComTest, SavingWithoutTheFolderKeepsTheChannelsInMemory) {
    // Replaces the folder with a missing one before the build. The save then has nowhere to write,
    // must not create the folder, and must still end Program mode with the edit kept in memory.
    home.emplace(false);
    buildReady();
    hold(chan(), 2100);
    shortPress(flipFlop());
    turn(inner(), 1);
    shortPress(chan());
    EXPECT_EQ(com->mode(), Com::Normal);
    EXPECT_FALSE(std::filesystem::exists(home->folder()));
    EXPECT_EQ(com->channels().channel(1), "118.000");
}

TEST_F(ComTest, ChanHeldInChannelModeEntersProgramMode) {
    storeChannels("121.500\n");
    buildReady();
    shortPress(chan());
    ASSERT_EQ(com->mode(), Com::Channel);
    hold(chan(), 2100);
    EXPECT_EQ(com->mode(), Com::Program);
    // Re-entered when held again.
    shortPress(flipFlop());
    ASSERT_FALSE(com->selectingChannel());
    // Holding again while a frequency is being edited goes back to choosing the channel, which
    // selectingChannel() shows although the mode is the same.
    hold(chan(), 2100);
    EXPECT_EQ(com->mode(), Com::Program);
    EXPECT_TRUE(com->selectingChannel());
}

// ---- bad channel files ----

struct FileCase {
    const char* name;
    // A std::string with its own length, because one case holds a zero byte that would end a C
    // string early.
    std::string contents;
    std::vector<std::pair<int32_t, const char*>> channels; // every other channel empty
};

class ComChannelFile : public ComTest, public ::testing::WithParamInterface<FileCase> {};

// A word that is refused still uses up its channel. In "word rules" the words 137.000, 121.51 and
// 121.513 leave channels 1 to 3 empty, so 121.510 lands on channel 4. The garbage and the 60000
// nines likewise each cost channel 1, and words after the 32nd are dropped.
TEST_P(ComChannelFile, OnlyValidWordsBecomeChannels) {
    storeChannels(GetParam().contents);
    build();
    for (int32_t number = 1; number <= 32; ++number) {
        const char* expected = "";
        for (const auto& [stored, text] : GetParam().channels) {
            if (stored == number) {
                expected = text;
            }
        }
        EXPECT_EQ(com->channels().channel(number), expected) << GetParam().name << " channel " << number;
    }
}

// Repeats one line the given number of times. With 40 lines there are eight words more than there
// are channels.
std::string lines(int count, const char* text) {
    std::string file;
    for (int i = 0; i < count; ++i) {
        file += text;
        file += "\r\n";
    }
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ComChannelFile,
    ::testing::Values(
        FileCase{"blank line", "121.500\r\n\r\n122.800\r\n", {{1, "121.500"}, {2, "122.800"}}},
        FileCase{"word rules", "137.000\n121.51\n121.513\n121.510\n", {{4, "121.510"}}},
        FileCase{"no line end", "121.500", {{1, "121.500"}}},
        FileCase{"bare LF and tabs", "\t121.500\n 122.800 \n", {{1, "121.500"}, {2, "122.800"}}},
        FileCase{"garbage", std::string("\x01\xff\x00zz\r\n121.500", 14), {{2, "121.500"}}},
        // A word far longer than a channel text, still within the most of a file that is read.
        FileCase{"overlong", std::string(60000, '9') + "\r\n121.500\r\n", {{2, "121.500"}}},
        FileCase{"more than 32",
                 lines(40, "119.000"),
                 {{1, "119.000"},  {2, "119.000"},  {3, "119.000"},  {4, "119.000"},  {5, "119.000"},
                  {6, "119.000"},  {7, "119.000"},  {8, "119.000"},  {9, "119.000"},  {10, "119.000"},
                  {11, "119.000"}, {12, "119.000"}, {13, "119.000"}, {14, "119.000"}, {15, "119.000"},
                  {16, "119.000"}, {17, "119.000"}, {18, "119.000"}, {19, "119.000"}, {20, "119.000"},
                  {21, "119.000"}, {22, "119.000"}, {23, "119.000"}, {24, "119.000"}, {25, "119.000"},
                  {26, "119.000"}, {27, "119.000"}, {28, "119.000"}, {29, "119.000"}, {30, "119.000"},
                  {31, "119.000"}, {32, "119.000"}}},
        FileCase{"empty", "", {}}),
    [](const ::testing::TestParamInfo<FileCase>& info) {
        // Turns the case name into a valid test name, since GoogleTest does not accept spaces:
        // "blank line" becomes "blank_line". The names must stay unique after this. The cast to
        // unsigned char is needed because std::isalnum is undefined for negative values.
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST_F(ComTest, AMissingFolderMeansEmptyChannels) {
    home.emplace(false);
    build();
    // All 32 numbers are checked, so a failed read may not leave even one channel filled.
    for (int32_t number = 1; number <= 32; ++number) {
        EXPECT_TRUE(com->channels().isEmpty(number));
    }
}

// ---- texts shown again after something else filled their window ----

TEST_F(ComTest, APowerCycleShowsTheUnchangedFrequenciesAgain) {
    buildReady();
    ASSERT_EQ(narrow(com->activeText()), "118.27 ");
    host.set(name("Com%dOnOff"), 0.0);
    poll();
    frame(*com);
    EXPECT_EQ(com->activeText(), u"");
    EXPECT_EQ(com->standbyText(), u"");
    // The host's frequencies are the same as before the switch-off. If the radio redrew only on a
    // new value, the windows would stay blank after this power-up.
    host.set(name("Com%dOnOff"), 1.0);
    poll();
    run(*com, 2300);
    ASSERT_EQ(com->powerStage(), Com::Ready);
    EXPECT_EQ(narrow(com->activeText()), "118.27 ");
    EXPECT_EQ(standby(), "121.50 ");
}

TEST_F(ComTest, LeavingChannelModeShowsTheSameStandbyFrequencyAgain) {
    // Channel 2 is stored, channel 1 is not: the programming of channel 1 shows its dashes, and the
    // standby window then shows the host's unchanged frequency again.
    storeLayout({{2, "122.800"}});
    buildReady();
    ASSERT_EQ(standby(), "121.50 ");
    hold(chan(), 2100);
    ASSERT_EQ(com->mode(), Com::Program);
    shortPress(flipFlop()); // to the frequency of channel 1, which is empty
    frame(*com);
    EXPECT_EQ(standby(), " --,- ");
    shortPress(chan()); // saves and returns to Normal
    ASSERT_EQ(com->mode(), Com::Normal);
    frame(*com);
    EXPECT_EQ(standby(), "121.50 ");
}

TEST_F(ComTest, TheActiveFrequencyFollowsTheHostsSignOfZero) {
    buildReady();
    // Zero and minus zero compare equal, so a check with == would miss the change of sign and
    // leave the old text standing. The steps go through the sign in both directions, then to a
    // normal value and to NaN.
    const std::pair<double, const char*> steps[] = {
        {0.0, "  0.00 "}, {-0.0, " -0.00 "}, {0.0, "  0.00 "}, {118.275, "118.27 "}, {NaN, "    na "}};
    for (const auto& [megahertz, text] : steps) {
        host.setSimVar("COM ACTIVE FREQUENCY", "MHz", 1, megahertz);
        frame(*com);
        EXPECT_EQ(narrow(com->activeText()), text) << megahertz;
    }
}

} // namespace
