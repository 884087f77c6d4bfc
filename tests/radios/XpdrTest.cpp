/*
 * Drives the transponder's logic through a fake host and checks its window texts, key events, fail
 * flag and stored VFR code. Inputs are host variables: a poll lets the input monitor pass changes
 * to the radio, and a frame or run advances time so that timers and texts update. Outgoing squawks
 * and altimeter steps collect in the host's event list, which a test drains before judging the
 * next step. The fake host does not act on those events, so a test sets the new code or pressure
 * itself where a real host would have changed it.
 */
#include "avionics/radios/Xpdr.h"
#include "platform/Platform.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/FailingWrites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <set>

namespace {

using avionics::Xpdr;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// Event ids as they appear in the recorded key events. The value paired with SQUAWK is the code,
// and with the two BARO events it is the altimeter's index, 3.
constexpr uint32_t SQUAWK = 65715;
constexpr uint32_t BARO_UP = 65883;
constexpr uint32_t BARO_DOWN = 65884;

// The transponder built on the fake host with its knob where the test puts it, squawking 1200, at
// 5,450 ft with altimeter 3 already at 1013 mb; no fonts, the logic does not need them.
class XpdrTest : public DeviceFixture {
protected:
    // Host values are in place before the radio is constructed, so it starts from them. The event
    // list is cleared last, which leaves a test only the events it causes itself.
    void build(double knob = Xpdr::On) {
        // A test may build more than once: the watches of the one before go with it.
        avionics::InputMonitor::instance().clear();
        host.set("xpdr_onoff_knob_pos", knob);
        setCode(0x1200);
        host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, 1013.0);
        host.setSimVar("INDICATED ALTITUDE", "feet", 3, 5450.0);
        xpdr = std::make_unique<Xpdr>();
        xpdr->build(0.0f, 273.0f, noFamily, 46.0f);
        drive(*xpdr);
        host.keyEvents.clear();
    }
    // The host's squawk in both units the transponder reads: BCD, and its four digits as a number.
    void setCode(int bcd) {
        host.setSimVar("TRANSPONDER CODE", "BCD16", 1, bcd);
        char digits[8];
        // Printing in hex turns the BCD digits into the decimal text: 0x4521 gives "4521" and then
        // 4521.0. Leading zeros vanish in the number, so 0x0100 becomes 100.0.
        std::snprintf(digits, sizeof digits, "%x", bcd);
        host.setSimVar("TRANSPONDER CODE", "number", 1, std::atof(digits));
    }
    // Polls without running a frame, so the radio has seen the new position but the windows may
    // still show the old one. Tests that read a window run a frame afterwards.
    void knobTo(double position) {
        host.set("xpdr_onoff_knob_pos", position);
        poll();
    }
    // Types a sequence: '0'..'7' are the digit buttons, 'C' is CLR, 'I' a press and release of IDENT;
    // one frame after each.
    void type(const std::string& keys) {
        for (char key : keys) {
            if (key == 'C') {
                host.set("xpdr_clr", 1.0);
                poll();
            } else if (key == 'I') {
                press("xpdr_ident_button");
                release("xpdr_ident_button");
            } else {
                // No release is needed: the poll counts the press and sets the variable back to 0,
                // so the same digit can follow at once, as in "7700".
                host.set(std::string("xpdr_digit") + key, 1.0);
                poll();
            }
            frame();
        }
    }
    // The squawks set since the last call (other key events are dropped).
    std::vector<uint32_t> squawks() {
        std::vector<uint32_t> codes;
        for (const auto& [id, value] : takeKeyEvents()) {
            if (id == SQUAWK) {
                codes.push_back(value);
            }
        }
        return codes;
    }
    std::string code() const { return narrow(xpdr->codeText()); }
    std::string alt() const { return narrow(xpdr->altText()); }
    double failFlag() { return host.get("XpdrFailFlag"); }
    std::filesystem::path vfrFile() const { return home->file("xpdr"); }
    // The four bytes of a stored code, lowest first: 0x4521 becomes 21 45 00 00. The cast to
    // unsigned keeps the shifts free of sign bits.
    static std::string bytesOf(int32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) {
            bytes[static_cast<size_t>(i)] =
                static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
        }
        return bytes;
    }

    gfx::FontFamily noFamily;
    std::unique_ptr<Xpdr> xpdr;
};

// ---- binding ----

TEST_F(XpdrTest, WatchesItsControlsInOrderTheDigitsAndClrAsEventCounters) {
    build();
    // Each entry is name, id and whether it is an event counter. The order is checked as well as
    // the ids, which do not follow it: IDENT is watched first with id 11, the knob last with id 0.
    // A digit's id is the digit plus one, so button 7 has id 8.
    EXPECT_EQ(watchesOf(xpdr.get()), (std::vector<WatchEntry>{
                                         {"xpdr_ident_button", 11, false},
                                         {"xpdr_digit0", 1, true},
                                         {"xpdr_digit1", 2, true},
                                         {"xpdr_digit2", 3, true},
                                         {"xpdr_digit3", 4, true},
                                         {"xpdr_digit4", 5, true},
                                         {"xpdr_digit5", 6, true},
                                         {"xpdr_digit6", 7, true},
                                         {"xpdr_digit7", 8, true},
                                         {"xpdr_clr", 9, true},
                                         {"xpdr_vfr_button", 10, false},
                                         {"xpdr_onoff_knob_pos", 0, false},
                                     }));
    // There are no buttons 8 and 9.
    EXPECT_FALSE(host.registered("xpdr_digit8"));
    EXPECT_FALSE(host.registered("xpdr_digit9"));
    EXPECT_EQ(platform::toUtf8(xpdr->vfrCodePath()), vfrFile().string());
}

// ---- code entry ----

struct EntryCase {
    // The shown list needs one text for every key, including keys that change nothing. An empty
    // sent list means the entry was dropped because fewer than four digits were left.
    const char* name;
    std::string keys;
    std::vector<std::string> shown; // the code window after each key
    std::vector<uint32_t> sent;     // squawks set 3.5 s after the last key
};

class XpdrEntry : public XpdrTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(XpdrEntry, ShowsTheDigitsTypedAndSetsTheSquawk35SecondsAfterTheLastKey) {
    const EntryCase& c = GetParam();
    build();
    frame();
    ASSERT_EQ(code(), "1200");
    std::vector<std::string> shown;
    for (char key : c.keys) {
        // Keys go in one at a time so that the window can be recorded after each of them.
        type(std::string(1, key));
        shown.push_back(code());
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(squawks().empty()) << "nothing goes out while the entry runs";
    // The two runs bracket the 3.5 s limit: 3480 ms is still short of it, and 3480 + 40 = 3520 ms
    // is past it.
    run(3480);
    EXPECT_TRUE(squawks().empty()) << "not before 3.5 s";
    run(40);
    EXPECT_EQ(squawks(), c.sent);
    EXPECT_FALSE(xpdr->entering());
    // The host's code never changed, since the fake host only records the squawk. So 1200 returns
    // whether the entry was sent or dropped.
    EXPECT_EQ(code(), "1200") << "the window shows the host's code again";
}

// CLR removes one digit, and removing the last one ends the entry. In "51C7" the texts go 5, 51,
// back to 5, then 57. "0000" is a complete code and must be sent like any other, so zero cannot
// stand for "nothing entered".
INSTANTIATE_TEST_SUITE_P(
    Sequences, XpdrEntry,
    ::testing::Values(
        EntryCase{"Emergency", "7700", {"7---", "77--", "770-", "7700"}, {0x7700}},
        EntryCase{"AllZeros", "0000", {"0---", "00--", "000-", "0000"}, {0x0000}},
        EntryCase{"FifthDigitIgnored", "45217", {"4---", "45--", "452-", "4521", "4521"}, {0x4521}},
        EntryCase{"TwoDigitsDropped", "12", {"1---", "12--"}, {}},
        EntryCase{"ClrTakesBackTheLastDigit", "123C", {"1---", "12--", "123-", "12--"}, {}},
        EntryCase{"ClrThenRetype", "1234C5", {"1---", "12--", "123-", "1234", "123-", "1235"}, {0x1235}},
        EntryCase{"ClrAfterOneDigitEnds", "1C", {"1---", "1200"}, {}},
        EntryCase{"ClrTwiceEnds", "12CC", {"1---", "12--", "1---", "1200"}, {}},
        EntryCase{"ClrWithoutEntry", "C", {"1200"}, {}},
        EntryCase{"NewEntryAfterClrEnds", "51C7", {"5---", "51--", "5---", "57--"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XpdrTest, EachDigitRestartsTheEntryTimer) {
    build();
    type("12");
    // Three waits of 3000 ms add up to 9 s, far past 3.5 s, yet nothing is sent because each key
    // starts the count again. After the last digit 3000 + 600 = 3600 ms is enough.
    run(3000);
    type("3");
    run(3000);
    type("4");
    run(3000);
    EXPECT_TRUE(squawks().empty());
    EXPECT_EQ(code(), "1234");
    run(600);
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x1234}));
}

TEST_F(XpdrTest, ClrRestartsTheEntryTimer) {
    build();
    type("1234");
    run(3000);
    // CLR leaves "123" with a fresh 3.5 s. Without the restart the entry would have run out during
    // the next wait, and the 5 would begin a new one instead of making 1235.
    type("C");
    run(3000);
    type("5");
    run(3000);
    EXPECT_TRUE(squawks().empty());
    run(600);
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x1235}));
}

TEST_F(XpdrTest, AKnobChangeEndsTheEntryAndSetsAFullCode) {
    struct Case {
        std::string keys;
        double knob;
        std::vector<uint32_t> sent;
    } cases[] = {
        {"4521", Xpdr::Alt, {0x4521}}, {"4521", Xpdr::Standby, {0x4521}},
        {"452", Xpdr::Alt, {}},        {"4521", Xpdr::Off, {0x4521}},
        {"45", Xpdr::Off, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys + " then knob " + std::to_string(c.knob));
        build();
        type(c.keys);
        // The entry must end within the poll itself, as no frame runs before the checks. A
        // complete code goes out even when the knob is turned to Off; two or three digits are
        // dropped.
        knobTo(c.knob);
        EXPECT_FALSE(xpdr->entering());
        EXPECT_EQ(squawks(), c.sent);
        run(4000);
        EXPECT_TRUE(squawks().empty()) << "nothing more when the timer would have run out";
    }
}

TEST_F(XpdrTest, DigitsAreIgnoredDuringTheTestAndWithTheKnobOff) {
    for (double knob : {double(Xpdr::Test), double(Xpdr::Off)}) {
        SCOPED_TRACE(knob);
        build(Xpdr::Standby);
        // The knob is turned after the build so that TST starts the test; it then stays there,
        // which keeps the test running while the digits arrive.
        knobTo(knob);
        type("1234");
        EXPECT_FALSE(xpdr->entering());
        // 4000 ms is longer than the entry timer, so a digit taken by mistake would have had time
        // to show its effect.
        run(4000);
        EXPECT_TRUE(squawks().empty());
    }
}

// ---- IDENT and the reply light ----

TEST_F(XpdrTest, IdentAfterFourDigitsSetsTheCodeAtOnceAndHoldsTheReplyLight18Seconds) {
    build(Xpdr::On);
    type("7600I");
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x7600}));
    EXPECT_FALSE(xpdr->entering()) << "the code went out: a next digit starts a new entry";
    EXPECT_TRUE(xpdr->replyLit());
    // Time is counted from the end of the frame that followed IDENT. Checking every frame up to
    // 17,990 ms catches even a brief gap where a reply flash ends and might switch the held light
    // off.
    const int32_t identAt = host.clockMs;
    while (host.clockMs - identAt < 17990) {
        frame();
        ASSERT_TRUE(xpdr->replyLit()) << "held through every reply flash, at " << host.clockMs - identAt;
    }
    // Out after 18 s; a reply flash that happens to begin then lasts 300 ms at most.
    bool wentOut = false;
    // The limit of 18,400 ms allows for the 18 s hold, one 300 ms flash that may overlap its end,
    // and 100 ms for the size of a frame.
    while (host.clockMs - identAt < 18400 && !wentOut) {
        frame();
        wentOut = !xpdr->replyLit();
    }
    EXPECT_TRUE(wentOut);
    EXPECT_TRUE(squawks().empty()) << "IDENT sends nothing of its own";
}

TEST_F(XpdrTest, IdentLightsTheReplyOnlyOnOrAlt) {
    struct Case {
        double knob;
        bool lit;
    } cases[] = {
        {Xpdr::On, true}, {Xpdr::Alt, true}, {Xpdr::Standby, false}, {Xpdr::Test, false}, {Xpdr::Off, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        build(c.knob);
        run(5000); // past any test; well before the first reply flash at 10 s
        type("I");
        EXPECT_EQ(xpdr->replyLit(), c.lit);
        type("12");
        type("I");
        // TST counts as accepting digits here because the knob was already there at build. In the
        // test where digits are ignored, it is turned to TST afterwards.
        EXPECT_EQ(xpdr->entering(), c.knob != double(Xpdr::Off))
            << "IDENT with fewer than four digits leaves the entry running";
        EXPECT_TRUE(squawks().empty());
    }
}

TEST_F(XpdrTest, ReplyFlashes300msAfter10SecondsThenEveryOneToSevenWholeSeconds) {
    build(Xpdr::On);
    const int32_t start = host.clockMs;
    std::vector<int32_t> onsets;
    std::vector<int32_t> lengths;
    bool was = false;
    int32_t litAt = 0;
    for (int32_t t = 0; t < 60000; t += 5) {
        // Steps of 5 ms, much finer than the lengths measured, keep the error of each onset and
        // length to a few milliseconds.
        run(5, 5);
        const bool now = xpdr->replyLit();
        // An onset or an end is a change between two steps, so was must be updated after both
        // comparisons.
        if (now && !was) {
            onsets.push_back(host.clockMs - start);
            litAt = host.clockMs;
        }
        if (!now && was) {
            lengths.push_back(host.clockMs - litAt);
        }
        was = now;
    }
    ASSERT_GE(onsets.size(), 8u);
    EXPECT_GT(onsets[0], 10000);
    EXPECT_LE(onsets[0], 10010);
    for (int32_t length : lengths) {
        // The light goes out at the first update past 300 ms, so a flash is a little longer than
        // 300 and never exactly that.
        EXPECT_GT(length, 300);
        EXPECT_LE(length, 310);
    }
    std::set<int32_t> pauses;
    for (size_t i = 1; i < onsets.size(); ++i) {
        // Onset to onset covers the flash and the pause, so the flash's 300 ms is taken off.
        // Adding 50 before the division keeps a slightly short pause in its own second: 2990 gives
        // 3040 / 1000 = 3.
        const int32_t pause = onsets[i] - onsets[i - 1] - 300;
        const int32_t seconds = (pause + 50) / 1000;
        EXPECT_GE(seconds, 1);
        EXPECT_LE(seconds, 7);
        EXPECT_NEAR(pause, seconds * 1000, 20) << "a whole number of seconds";
        pauses.insert(seconds);
    }
    EXPECT_GE(pauses.size(), 3u) << "the pauses vary";
}

TEST_F(XpdrTest, NoReplyFlashesInStandbyAndTheLightGoesOutWhenLeavingOn) {
    build(Xpdr::Standby);
    // 30 s is three times the first reply pause, so a flash timer left running in standby would
    // show itself.
    for (int i = 0; i < 3000; ++i) {
        run(10);
        ASSERT_FALSE(xpdr->replyLit()) << "at " << i * 10 << " ms";
    }
    knobTo(Xpdr::On);
    type("I");
    ASSERT_TRUE(xpdr->replyLit());
    // The hold has most of its 18 s left, so only the knob can have put the light out, and it does
    // so at the poll without waiting for a frame.
    knobTo(Xpdr::Standby);
    EXPECT_FALSE(xpdr->replyLit());
}

// ---- the knob, the test and the fail flag ----

TEST_F(XpdrTest, TheFailFlagIsClearOnlyOnOrAltOutsideTheTest) {
    struct Case {
        double knob;
        double flag;
        const char* altWindow;
        const char* codeWindow;
    } cases[] = {
        {Xpdr::Off, 1.0, "", ""},
        {Xpdr::Standby, 1.0, "", "1200"},
        {Xpdr::Test, 1.0, "-888", "8888"},
        {Xpdr::On, 0.0, "", "1200"},
        {Xpdr::Alt, 0.0, "055", "1200"},
        // A position that is no detent (a cockpit writing garbage) counts as none of them.
        {NaN, 1.0, "", "1200"},
        {7.0, 1.0, "", "1200"},
        {3.9, 0.0, "", "1200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        build(Xpdr::Off);
        frame();
        knobTo(c.knob);
        frame();
        EXPECT_EQ(failFlag(), c.flag);
        EXPECT_EQ(alt(), c.altWindow);
        EXPECT_EQ(code(), c.codeWindow);
    }
}

// In the rows that go on, testMs and litMore add up to 4000: after 1 s on TST the test has 3 s
// left, after 2 s it has 2 s. After 5 s the minimum is already met, so leaving TST ends it, and
// Off ends it at any time.
TEST_F(XpdrTest, TheTestLightsEverySegmentForAtLeastFourSeconds) {
    struct Case {
        const char* name;
        int32_t testMs;  // how long the knob stays on TST
        double then;     // where it goes next
        int32_t litMore; // how much longer the test goes on after that
    } cases[] = {
        {"OnAfterOneSecond", 1000, Xpdr::On, 3000},
        {"AltAfterOneSecond", 1000, Xpdr::Alt, 3000},
        {"StandbyAfterTwoSeconds", 2000, Xpdr::Standby, 2000},
        {"OffEndsItAtOnce", 1000, Xpdr::Off, 0},
        {"OnAfterFiveSeconds", 5000, Xpdr::On, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(Xpdr::Standby);
        frame();
        knobTo(Xpdr::Test);
        run(c.testMs);
        ASSERT_TRUE(xpdr->testing());
        EXPECT_EQ(code(), "8888");
        knobTo(c.then);
        if (c.litMore > 0) {
            // Stops 40 ms before the minimum and then passes it by 20 ms: for one second on TST
            // that is 3960 ms and then 4020 ms.
            run(c.litMore - 40);
            EXPECT_TRUE(xpdr->testing());
            EXPECT_EQ(alt(), "-888");
            EXPECT_EQ(failFlag(), 1.0) << "still testing";
            run(60);
        } else {
            // Nothing is left to wait for, but the window text changes only at a frame.
            frame();
        }
        EXPECT_FALSE(xpdr->testing());
        EXPECT_NE(code(), "8888");
    }
}

TEST_F(XpdrTest, PowerOnClearsEntryTestAndReplyAndReadsTheKnobAgain) {
    build(Xpdr::On);
    type("I123");
    ASSERT_TRUE(xpdr->entering());
    ASSERT_TRUE(xpdr->replyLit());
    xpdr->powerOn();
    EXPECT_FALSE(xpdr->entering());
    EXPECT_FALSE(xpdr->replyLit());
    type("4");
    EXPECT_EQ(code(), "4---") << "a new entry";

    knobTo(Xpdr::Test);
    ASSERT_TRUE(xpdr->testing());
    // The bus goes off; the knob is set where the transponder does not see it; the bus comes back.
    host.set("xpdr_onoff_knob_pos", Xpdr::Alt);
    // With the watches gone no poll can report the new position, so powerOn has to read the knob
    // variable itself.
    avionics::InputMonitor::instance().clear();
    xpdr->powerOn();
    EXPECT_FALSE(xpdr->testing());
    EXPECT_EQ(xpdr->knob(), Xpdr::Alt);
    run(1000);
    EXPECT_TRUE(squawks().empty()) << "the dropped entries never go out";
    EXPECT_EQ(code(), "1200");
    EXPECT_EQ(alt(), "055");
}

TEST_F(XpdrTest, PowerOnRestartsTheReplyPause) {
    build(Xpdr::On);
    run(9000);
    xpdr->powerOn();
    // The 9 s before power-on must not count towards the pause. From power-on, 9900 ms is just
    // short of 10 s, and 9900 + 200 = 10,100 ms falls inside the 300 ms flash.
    run(9900);
    EXPECT_FALSE(xpdr->replyLit()) << "the first pause after power-on is the full 10 s";
    run(200);
    EXPECT_TRUE(xpdr->replyLit());
}

// ---- altitude window and the drive of altimeter 3 ----

TEST_F(XpdrTest, TheAltitudeWindowShowsHundredsOfFeetRoundedHalfUpTowardZero) {
    struct Case {
        double feet;
        const char* shown;
    } cases[] = {
        {5450.0, "055"},
        {5449.0, "054"},
        {-160.0, "-001"},
        {-120.0, "000"},
        {-150.0, "-001"},
        {-149.9, "000"},
        {-50.0, "000"},
        {-51.0, "000"},
        {-151.0, "-001"},
        {0.0, "000"},
        {49.0, "000"},
        {50.0, "001"},
        {12345.0, "123"},
        {99999.0, "1000"},
        {-1250.0, "-012"},
        {-1251.0, "-012"},
        // Readings that are no altitude give what the rules give, cut to the window's seven cells.
        {NaN, "-214748"},
        {INF, "-214748"},
        {-INF, "-214748"},
        {1e12, "-214748"},
        {2147483647.0, "2147483"},
    };
    build(Xpdr::Alt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet);
        host.setSimVar("INDICATED ALTITUDE", "feet", 3, c.feet);
        frame();
        EXPECT_EQ(alt(), c.shown);
    }
}

// The setting is compared as a whole number with its fraction dropped: 1012.99 counts as 1012 and
// is stepped up, 1013.99 counts as 1013 and is left alone, and 1014 is stepped down.
TEST_F(XpdrTest, AltimeterThreeIsDrivenToTheStandardSettingThreeStepsAFrame) {
    struct Case {
        double millibars;
        std::optional<uint32_t> step; // sent three times per frame, or nothing
    } cases[] = {
        {1010.0, BARO_UP},   {1012.99, BARO_UP},  {1013.0, std::nullopt}, {1013.99, std::nullopt},
        {1014.0, BARO_DOWN}, {1050.0, BARO_DOWN}, {NaN, BARO_UP},         {-INF, BARO_UP},
        {INF, BARO_UP}, // as out of range as NaN: read as the lowest whole number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.millibars);
        build(Xpdr::Off); // whatever the knob
        host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, c.millibars);
        frame();
        std::vector<std::pair<uint32_t, uint32_t>> expected;
        if (c.step) {
            // Three equal events, each for altimeter 3. The whole list is compared, so a fourth
            // step or any other event fails the case too.
            expected.assign(3, {*c.step, 3});
        }
        EXPECT_EQ(takeKeyEvents(), expected);
    }
}

TEST_F(XpdrTest, TheAltitudeWindowHoldsItsTextWhileTheAltimeterIsDriven) {
    build(Xpdr::Alt);
    frame();
    ASSERT_EQ(alt(), "055");
    host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, 1010.0);
    host.setSimVar("INDICATED ALTITUDE", "feet", 3, 5600.0);
    // The host steps the setting by about a third of a millibar per event, as a real one does.
    int frames = 0;
    // The bound of 100 frames ends the loop if the drive never reaches the setting.
    while (host.simVar("KOHLSMAN SETTING MB", "Millibars", 3) < 1013.0 && frames < 100) {
        frame();
        for (const auto& [id, value] : takeKeyEvents()) {
            ASSERT_EQ(id, BARO_UP);
            ASSERT_EQ(value, 3u);
            host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3,
                           host.simVar("KOHLSMAN SETTING MB", "Millibars", 3) + 0.3386);
        }
        EXPECT_EQ(alt(), "055") << "frame " << frames;
        ++frames;
    }
    // Each frame adds 3 * 0.3386 = 1.0158 mb, so the setting reads 1011.02, 1012.03 and then
    // 1013.05. The text is still held in the third frame, which sent the last steps; the next one
    // shows 5600 ft as 056.
    EXPECT_EQ(frames, 3); // 9 steps of 0.3386 mb from 1010
    frame();
    EXPECT_EQ(alt(), "056");
    EXPECT_TRUE(takeKeyEvents().empty());
}

// The number loses its fraction, is filled with zeros to four characters and is cut after seven: 7
// gives 0007, -5 gives -005 and 123456789 gives 1234567.
TEST_F(XpdrTest, TheCodeWindowShowsTheHostsCodeAndCutsGarbageToItsCells) {
    struct Case {
        double number;
        const char* shown;
    } cases[] = {{1200.0, "1200"}, {7.0, "0007"},  {7777.9, "7777"},        {NaN, "-214748"},
                 {INF, "-214748"}, {-5.0, "-005"}, {123456789.0, "1234567"}};
    build(Xpdr::On);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        host.setSimVar("TRANSPONDER CODE", "number", 1, c.number);
        frame();
        EXPECT_EQ(code(), c.shown);
    }
}

TEST_F(XpdrTest, ButtonsReadingNoNumberActAsTheMonitorSeesThem) {
    // A value that is not a number never equals the last one: the monitor reports it at every poll.
    // A digit or CLR counts it as a press (and resets it to 0); IDENT and VFR see no rise.
    build(Xpdr::On);
    host.set("xpdr_digit3", NaN);
    poll();
    frame();
    EXPECT_EQ(code(), "3---");
    EXPECT_EQ(host.get("xpdr_digit3"), 0.0);
    // One digit is in the window, so a single counted CLR takes it back and ends the entry.
    host.set("xpdr_clr", INF);
    poll();
    frame();
    EXPECT_FALSE(xpdr->entering());
    host.set("xpdr_ident_button", NaN);
    host.set("xpdr_vfr_button", NaN);
    run(500);
    EXPECT_FALSE(xpdr->replyLit());
    EXPECT_TRUE(squawks().empty());
    EXPECT_EQ(code(), "1200");
}

// ---- the VFR button and its file ----

TEST_F(XpdrTest, VfrSetsTheVfrCodeAndAHoldOfTwoSecondsReturnsToThePreviousCode) {
    struct Case {
        const char* name;
        int32_t holdMs;
        std::vector<uint32_t> sent;
    } cases[] = {
        {"ShortPressStays", 500, {0x1200}},
        {"JustUnderTwoSeconds", 1980, {0x1200}},
        {"HoldReturns", 2100, {0x1200, 0x4521}},
        {"LongHoldReturnsOnce", 6000, {0x1200, 0x4521}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(Xpdr::On);
        // Comes after build, which sets the host to 1200; the press must find another code to
        // remember.
        setCode(0x4521);
        hold("xpdr_vfr_button", c.holdMs);
        run(3000);
        EXPECT_EQ(squawks(), c.sent);
        EXPECT_EQ(xpdr->previousCode(), 0x4521);
    }
}

TEST_F(XpdrTest, VfrWhenAlreadyOnTheVfrCodeKeepsThePreviousCode) {
    build(Xpdr::Alt);
    setCode(0x4521);
    shortPress("xpdr_vfr_button");
    setCode(0x1200); // the host took the VFR code
    hold("xpdr_vfr_button", 2100);
    // The first press sends 1200 and remembers 4521. The second finds the host on 1200 already and
    // sends it again, but must not remember it, or the hold would return to 1200.
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x1200, 0x1200, 0x4521}));
}

TEST_F(XpdrTest, VfrDropsAnEntryWithoutSettingIt) {
    build(Xpdr::On);
    type("7700");
    shortPress("xpdr_vfr_button");
    EXPECT_FALSE(xpdr->entering());
    // Even a complete entry is dropped by VFR. Waiting past 3.5 s shows that 7700 does not follow
    // later.
    run(4000);
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x1200}));
}

TEST_F(XpdrTest, IdentHeldInStandbyWithVfrStoresTheCurrentCode) {
    build(Xpdr::Standby);
    setCode(0x4521);
    press("xpdr_ident_button");
    shortPress("xpdr_vfr_button");
    EXPECT_EQ(TestHome::read(vfrFile()), bytesOf(0x4521));
    EXPECT_EQ(host.get("xpdr_ident_button"), 0.0) << "IDENT is let go";
    EXPECT_TRUE(squawks().empty());
    // The stored code is the one a later VFR press sets.
    knobTo(Xpdr::On);
    // The host is moved to a third code, so the 4521 sent below can only be the stored one.
    setCode(0x0100);
    shortPress("xpdr_vfr_button");
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x4521}));
}

TEST_F(XpdrTest, ProgrammingTheVfrCodeSetsAFullEntryFirst) {
    build(Xpdr::Standby);
    type("3456");
    press("xpdr_ident_button");
    // The host has taken the squawk by the time the file is written.
    host.setSimVar("TRANSPONDER CODE", "BCD16", 1, 0x3456);
    shortPress("xpdr_vfr_button");
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x3456}));
    EXPECT_EQ(TestHome::read(vfrFile()), bytesOf(0x3456));
}

// Each row lacks one of the two conditions. The button then works as a plain VFR press, sending
// 1200 and leaving no file.
TEST_F(XpdrTest, VfrProgrammingNeedsStandbyAndIdentHeld) {
    struct Case {
        double knob;
        bool identHeld;
    } cases[] = {{Xpdr::On, true}, {Xpdr::Alt, true}, {Xpdr::Standby, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        // A file left by an earlier row would both change the code sent and spoil the check that
        // none was written.
        std::filesystem::remove(vfrFile());
        build(c.knob);
        setCode(0x4521);
        host.set("xpdr_ident_button", c.identHeld ? 1.0 : 0.0);
        poll();
        shortPress("xpdr_vfr_button");
        EXPECT_FALSE(std::filesystem::exists(vfrFile()));
        EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x1200}));
    }
}

TEST_F(XpdrTest, EveryInputButTheKnobIsIgnoredWithTheKnobOff) {
    build(Xpdr::Off);
    setCode(0x4521);
    press("xpdr_ident_button");
    shortPress("xpdr_vfr_button");
    release("xpdr_ident_button");
    // Longer than the 2 s hold, so both the press and the return to the previous code are covered.
    hold("xpdr_vfr_button", 2500);
    type("1234C");
    run(4000);
    EXPECT_TRUE(squawks().empty());
    EXPECT_FALSE(std::filesystem::exists(vfrFile()));
    EXPECT_FALSE(xpdr->replyLit());
    EXPECT_EQ(code(), "");
    EXPECT_EQ(alt(), "");
}

struct VfrFileCase {
    const char* name;
    std::optional<std::string> bytes; // nothing: no file
    uint32_t code;
};

class XpdrVfrFile : public XpdrTest, public ::testing::WithParamInterface<VfrFileCase> {};

TEST_P(XpdrVfrFile, GivesTheVfrCodeOr1200) {
    const VfrFileCase& c = GetParam();
    if (c.bytes) {
        TestHome::write(vfrFile(), *c.bytes);
    }
    build(Xpdr::On);
    setCode(0x4521);
    shortPress("xpdr_vfr_button");
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{c.code}));
    int32_t loaded = -1;
    // The code alone cannot tell a stored 1200 from the fallback, so the return value is checked
    // as well: true only for a usable record, including one that really holds 1200.
    EXPECT_EQ(xpdr->loadVfrCode(loaded), c.code != 0x1200 || (c.bytes && *c.bytes == bytesOf(0x1200)));
    if (c.bytes) {
        EXPECT_EQ(TestHome::read(vfrFile()), *c.bytes) << "a VFR press never rewrites the file";
    }
}

// Records are read lowest byte first, so 77 07 00 00 is 0x0777. Each must be a squawk of four
// digits from 0 to 7, so 0x0888 and 0x10000 are refused, and the text "1200" is refused because
// its character codes make a far larger number. The explicit lengths are needed because a string
// literal would otherwise end at its first zero byte.
INSTANTIATE_TEST_SUITE_P(
    Files, XpdrVfrFile,
    ::testing::Values(VfrFileCase{"Missing", std::nullopt, 0x1200},
                      VfrFileCase{"Empty", std::string(), 0x1200},
                      VfrFileCase{"ThreeBytes", std::string("\x77\x07\x00", 3), 0x1200},
                      VfrFileCase{"Exact", std::string("\x77\x07\x00\x00", 4), 0x0777},
                      VfrFileCase{"Stored1200", std::string("\x00\x12\x00\x00", 4), 0x1200},
                      VfrFileCase{"LongerReadsItsFirstFour", std::string("\x00\x70\x00\x00garbage", 11),
                                  0x7000},
                      // Mended: a record that is no squawk would set garbage; it counts as no file.
                      VfrFileCase{"AllOnes", std::string("\xFF\xFF\xFF\xFF", 4), 0x1200},
                      VfrFileCase{"DigitEight", std::string("\x88\x08\x00\x00", 4), 0x1200},
                      VfrFileCase{"AboveFourDigits", std::string("\x00\x00\x01\x00", 4), 0x1200},
                      VfrFileCase{"Text", std::string("1200"), 0x1200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XpdrTest, AFolderInPlaceOfTheFileGives1200AndCannotBeOverwritten) {
    // The inner folder keeps the directory from being empty, so a plain remove or rename cannot
    // put a file in its place.
    std::filesystem::create_directories(vfrFile() / "inside");
    build(Xpdr::Standby);
    setCode(0x4521);
    knobTo(Xpdr::On);
    shortPress("xpdr_vfr_button");
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x1200}));
    knobTo(Xpdr::Standby);
    press("xpdr_ident_button");
    shortPress("xpdr_vfr_button");
    EXPECT_TRUE(std::filesystem::is_directory(vfrFile()));
}

TEST_F(XpdrTest, AFailedSaveLeavesTheOldFile) {
    TestHome::write(vfrFile(), bytesOf(0x0777));
    build(Xpdr::Standby);
    setCode(0x4521);
    press("xpdr_ident_button");
    bool saved = true;
    {
        // Writes fail only while this object lives, so the checks after the block read the disk
        // normally. The button reports no result, hence the direct call to saveVfrCode.
        const FailingWrites failingWrites; // the new code cannot be written
        shortPress("xpdr_vfr_button");
        saved = xpdr->saveVfrCode(0x4521);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(TestHome::read(vfrFile()), bytesOf(0x0777));
    // A failed save has to clean up after itself as well as keep the old record.
    EXPECT_TRUE(home->temporaries().empty());
}

// A squawk has only digits 0 to 7, so 0x8000 and 0x1280 fail on their 8. The others are no number,
// negative or too large. The file starts as 0777, so an unwanted save would show as a change.
TEST_F(XpdrTest, ACodeThatIsNoSquawkIsNeitherStoredNorReturnedTo) {
    struct Case {
        double bcd;
    } cases[] = {{NaN}, {INF}, {-1.0}, {0x8000}, {0x1280}, {1e10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bcd);
        TestHome::write(vfrFile(), bytesOf(0x0777));
        build(Xpdr::Standby);
        host.setSimVar("TRANSPONDER CODE", "BCD16", 1, c.bcd);
        press("xpdr_ident_button");
        shortPress("xpdr_vfr_button");
        release("xpdr_ident_button");
        EXPECT_EQ(TestHome::read(vfrFile()), bytesOf(0x0777));
        knobTo(Xpdr::On);
        hold("xpdr_vfr_button", 2100);
        // The VFR code goes out; the hold would return to the last real code, but there is none yet,
        // so it sends nothing (never 0000, a code nobody chose).
        EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x0777}));
    }
}

TEST_F(XpdrTest, WithoutTheVariantFolderTheVfrCodeIs1200AndNothingIsWritten) {
    home.reset();
    home.emplace(false);
    build(Xpdr::Standby);
    setCode(0x4521);
    press("xpdr_ident_button");
    shortPress("xpdr_vfr_button");
    release("xpdr_ident_button");
    knobTo(Xpdr::On);
    shortPress("xpdr_vfr_button");
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x1200}));
    // A failed save must not create the folder on its way.
    EXPECT_FALSE(std::filesystem::exists(home->folder()));
}

// ---- texts shown again after something else filled their window ----

TEST_F(XpdrTest, TheUnchangedCodeAndAltitudeComeBackAfterTheTestAndADroppedEntry) {
    build(Xpdr::Alt);
    frame();
    ASSERT_EQ(code(), "1200");
    ASSERT_EQ(alt(), "055");
    knobTo(Xpdr::Test);
    run(5000);
    EXPECT_EQ(code(), "8888");
    EXPECT_EQ(alt(), "-888");
    knobTo(Xpdr::Alt);
    frame();
    EXPECT_EQ(code(), "1200");
    EXPECT_EQ(alt(), "055");

    type("12"); // two digits, then the entry times out and is dropped
    EXPECT_EQ(code(), "12--");
    // 5 s is past the 3.5 s entry timer, so the two digits are gone without a squawk.
    run(5000);
    EXPECT_TRUE(squawks().empty());
    EXPECT_EQ(code(), "1200");

    knobTo(Xpdr::Off);
    frame();
    EXPECT_EQ(code(), "");
    EXPECT_EQ(alt(), "");
    knobTo(Xpdr::Alt);
    frame();
    EXPECT_EQ(code(), "1200");
    EXPECT_EQ(alt(), "055");
}

} // namespace
