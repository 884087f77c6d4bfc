// The transponder as a second host sees it: digit, CLR, IDENT and VFR buttons and the function knob
// are named variables; the squawk and altimeter key events, the VFR code file and the drawn windows
// and labels are checked, with the entry's 3.5 s commit, the 4 s segment test, the 18 s IDENT, the
// 2 s VFR hold and the reply-light flashes timed to the frame.
#include "tests/review/LoadedStack.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using review::Region;

constexpr uint32_t SQUAWK = 65715;
constexpr uint32_t KOHLSMAN_UP = 65883;
constexpr uint32_t KOHLSMAN_DOWN = 65884;

// Unscoped so that a position converts to the double that host.set takes. Test bodies write
// Knob::Test because plain Test there finds the base class ::testing::Test first.
enum Knob { Off = 0, Standby = 1, Test = 2, On = 3, Alt = 4 };

// The transponder sits at (0, 273).
constexpr Region ALT_WINDOW{0, 276, 160, 340};
constexpr Region CODE_WINDOW{282, 276, 430, 335};
// Doubles as the reply light: the reply, IDENT and power-on tests all watch these pixels for the
// lit colour.
constexpr Region R_LABEL{258, 291, 281, 312};
constexpr Region ALT_LABEL{163, 291, 198, 312};
constexpr Region ON_LABEL{212, 291, 242, 312};
constexpr Region SBY_LABEL{203, 311, 244, 332};

class XpdrReview : public review::LoadedStack {
protected:
    // Overrides the base version, so it must call it first for the private HOME, the clock and the
    // power. At 1013.0 mb altimeter three needs no correction, which keeps Kohlsman events out of
    // the key log and the altitude window live. 5450 ft is the lowest altitude that rounds to 55
    // hundreds.
    void SetUp() override {
        LoadedStack::SetUp();
        setCode(0x1200);
        host.setSimVar("INDICATED ALTITUDE", "feet", 3, 5450.0);
        host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, 1013.0);
    }
    void tap(const char* button) {
        press(button);
        release(button);
    }
    // The knob is placed before the module loads, so the first frame already finds it there and no
    // turn of the knob is part of the test. That frame costs 10 ms.
    void loadAt(Knob knob) {
        host.set("xpdr_onoff_knob_pos", knob);
        load();
        frame();
    }
    // The host's squawk in both units the transponder reads it in.
    void setCode(uint32_t bcd) {
        // Unpacks one decimal digit per nibble: 0x4521 gives 4000 + 500 + 20 + 1 = 4521. The top
        // nibble is not masked, so bcd must fit in four digits. No frame runs here; the module can
        // see the new code from the next frame on.
        const int decimal = static_cast<int>((bcd >> 12) * 1000 + ((bcd >> 8) & 15) * 100 +
                                             ((bcd >> 4) & 15) * 10 + (bcd & 15));
        host.setSimVar("TRANSPONDER CODE", "number", 1, decimal);
        host.setSimVar("TRANSPONDER CODE", "BCD16", 1, bcd);
    }
    // Presses a sequence: '0'..'9' digit buttons, 'C' CLR, 'I' IDENT press and release.
    void type(const std::string& keys) {
        // Each digit or CLR costs one 10 ms frame and IDENT two, so "1234" takes 40 ms and the
        // clock then reads the tick of the last key. Digits and CLR are set to 1 and not released
        // here, since the module itself puts them back to 0.
        for (char k : keys) {
            if (k == 'C') {
                set("xpdr_clr", 1.0);
            } else if (k == 'I') {
                press("xpdr_ident_button");
                release("xpdr_ident_button");
            } else {
                set(("xpdr_digit" + std::string(1, k)).c_str(), 1.0);
            }
        }
    }
    // Moves the clock on by the 3 ms of repaint(), which tests that time an entry have to allow
    // for.
    std::vector<uint32_t> codeWindow() {
        repaint();
        return copyOf(CODE_WINDOW);
    }
    std::vector<uint32_t> altWindow() {
        repaint();
        return copyOf(ALT_WINDOW);
    }
};

// The second 7 writes 1 to a variable that already held 1 after the first press. Unless the module
// had set it back to 0 there would be no change to notice, and the code sent would not be 7700.
TEST_F(XpdrReview, DigitButtonsAreResetByTheModuleSoARepeatedDigitCounts) {
    loadAt(On);
    type("77");
    EXPECT_EQ(host.get("xpdr_digit7"), 0.0);
    EXPECT_EQ(host.get("xpdr_clr"), 0.0);
    type("00");
    runFor(4000);
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x7700});
}

TEST_F(XpdrReview, FourDigitsAreSentExactlyThreeAndAHalfSecondsAfterTheLastOne) {
    loadAt(On);
    std::vector<std::vector<uint32_t>> steps;
    for (char d : std::string("7700")) {
        type(std::string(1, d));
        steps.push_back(codeWindow());
    }
    const int32_t last = host.clockMs - 3; // the tick of the last digit (three repaint frames since)
    // Each step repeats or changes a digit, yet every entry length must look different, so the two
    // 7s and the two 0s may not draw alike.
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_NE(steps[i], steps[i - 1]) << "entry step " << i << " drew the same window";
    }
    // The limit is exclusive. The four digits fall at 50020, 50033, 50046 and 50059, so nothing
    // may be sent at 53559, exactly 3500 ms after the last one, and the code must be out one frame
    // later at 53560. The 1 ms steps make that edge visible.
    runUntil(last + 3500, 1);
    EXPECT_TRUE(keyValues(SQUAWK).empty()) << "sent before 3.5 s had passed";
    frame(1);
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x7700});
    // The entry is over: the window shows the host's code, which the squawk has made 7700.
    setCode(0x7700);
    EXPECT_EQ(codeWindow(), steps.back());
}

// The name becomes part of the test's name, so it must be unique and hold letters, digits or
// underscores. An empty sent list means that no squawk event may appear at all.
struct EntryCase {
    const char* name;
    std::string keys;
    std::vector<uint32_t> sent;
};

class XpdrEntry : public XpdrReview, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(XpdrEntry, SendsWhatTheEntryRulesGive) {
    loadAt(On);
    type(GetParam().keys);
    // Longer than the 3.5 s limit, so an entry that was going to be sent by time has been sent,
    // and one that was too short has been dropped.
    runFor(4000);
    EXPECT_EQ(keyValues(SQUAWK), GetParam().sent);
}

// Traced example: in "123CC674" the two CLRs shorten 123 to 12 and then to 1, and 674 completes
// 1674. In "1234C5" CLR reopens the fourth place, giving 1235, whereas the 5 in "12345" finds no
// free place and is ignored.
INSTANTIATE_TEST_SUITE_P(Sequences, XpdrEntry,
                         ::testing::Values(EntryCase{"TwoDigitsAreDropped", "12", {}},
                                           EntryCase{"ThreeDigitsAreDropped", "123", {}},
                                           EntryCase{"ClrTakesBackTheLastDigit", "123C45", {0x1245}},
                                           EntryCase{"ClrTwiceTakesBackTwo", "123CC674", {0x1674}},
                                           EntryCase{"ClrAfterOneDigitEndsTheEntry", "1C2345", {0x2345}},
                                           EntryCase{"ClrWithoutAnEntryDoesNothing", "C", {}},
                                           EntryCase{"AFifthDigitIsIgnored", "12345", {0x1234}},
                                           EntryCase{"ClrAfterFourDigitsReopensTheLast", "1234C5", {0x1235}},
                                           EntryCase{"IdentSendsFourDigitsAtOnce", "4321I", {0x4321}},
                                           EntryCase{"IdentWithThreeDigitsSendsNothing", "432I", {}},
                                           EntryCase{"EveryOctalDigit", "0707", {0x0707}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XpdrReview, ClrShowsTheShorterEntryAndRestartsItsTime) {
    loadAt(On);
    type("12");
    const auto twoDigits = codeWindow();
    type("3");
    runFor(3000);
    type("C");
    EXPECT_EQ(codeWindow(), twoDigits);
    runFor(3000); // 6 s after the third digit, 3 s after CLR: still entering
    // The 4 arrives 6023 ms after the 3 but 3013 ms after CLR. Had CLR not restarted the time, the
    // entry 12 would have lapsed, and 45 would be a new two-digit entry that sends nothing.
    type("45");
    runFor(3600);
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x1245});
}

TEST_F(XpdrReview, AKnobChangeCommitsAFullEntryAtOnceAndDropsAShortOne) {
    loadAt(On);
    // The knob turns one 10 ms frame after the last digit, so the code seen next cannot come from
    // the 3.5 s limit.
    type("1234");
    set("xpdr_onoff_knob_pos", Alt);
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x1234});
    type("567");
    set("xpdr_onoff_knob_pos", On);
    // Long enough for a surviving 567 to lapse; the log is never cleared, so the single 1234
    // proves that nothing was added.
    runFor(4000);
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x1234});
}

TEST_F(XpdrReview, OffIgnoresEveryButtonAndShowsNothing) {
    loadAt(Off);
    type("1234I");
    set("xpdr_vfr_button", 1.0);
    runFor(4000);
    // Looks at the whole log, not just squawks. This relies on the 1013.0 mb from SetUp, because
    // altimeter three is corrected in Off as well.
    EXPECT_TRUE(host.keyEvents.empty());
    repaint();
    EXPECT_FALSE(lit(CODE_WINDOW));
    EXPECT_FALSE(lit(ALT_WINDOW));
    EXPECT_FALSE(lit(R_LABEL));
    EXPECT_EQ(host.get("XpdrFailFlag"), 1.0);
}

TEST_F(XpdrReview, IdentHoldsTheReplyLightEighteenSecondsInOnAndIsIgnoredInStandby) {
    loadAt(Standby);
    type("I");
    runFor(500);
    EXPECT_FALSE(lit(R_LABEL));
    set("xpdr_onoff_knob_pos", On);
    runFor(100);
    // Pressed well within the first 10 s after loading, when no ordinary reply is due, so the
    // light can be put down to IDENT.
    press("xpdr_ident_button");
    const int32_t pressed = host.clockMs;
    release("xpdr_ident_button");
    // Release leaves the clock 10 ms after the press and each pass adds 5 + 3 = 8 ms. The last
    // pass starts at 17,994 ms and looks at 18,002 ms, when the painted light is still expected.
    // The check after the loop looks at 18,013 ms.
    while (host.clockMs < pressed + 18000) {
        frame(5);
        repaint();
        ASSERT_TRUE(lit(R_LABEL)) << "reply light out " << host.clockMs - pressed << " ms after IDENT";
    }
    runUntil(pressed + 18010, 1);
    repaint();
    EXPECT_FALSE(lit(R_LABEL)) << "reply light still on after 18 s";
    EXPECT_TRUE(keyValues(SQUAWK).empty()) << "IDENT sends no host event";
}

TEST_F(XpdrReview, ReplyLightFlashesForThreeHundredMillisecondsAfterPausesOfWholeSeconds) {
    const int32_t built = host.clockMs;
    loadAt(On);
    // off stays 0 until the light goes out, so the last entry may describe a flash still in
    // progress.
    struct Flash {
        int32_t on, off;
    };
    std::vector<Flash> flashes;
    bool wasLit = false;
    // Samples every millisecond without repaint(), which would skip ticks; the 3 ms margins below
    // take up the delay in painting. With the first flash at about 10 s and at most 7.3 s from one
    // start to the next, the eighth starts by about 61.1 s, so 70 s is enough whatever pauses are
    // drawn.
    while (host.clockMs < built + 70000) {
        frame(1);
        const bool isLit = lit(R_LABEL);
        if (isLit && !wasLit) {
            flashes.push_back({host.clockMs, 0});
        } else if (!isLit && wasLit) {
            flashes.back().off = host.clockMs;
        }
        wasLit = isLit;
    }
    ASSERT_GE(flashes.size(), 8u);
    EXPECT_GE(flashes[0].on, built + 10001);
    EXPECT_LE(flashes[0].on, built + 10004);
    // Stops one short of the end: the last flash supplies the end of a pause, but its own length
    // may be unfinished.
    for (size_t i = 0; i + 1 < flashes.size(); ++i) {
        const int32_t length = flashes[i].off - flashes[i].on;
        EXPECT_NEAR(length, 301, 3) << "flash " << i;
        const int32_t pause = flashes[i + 1].on - flashes[i].off;
        EXPECT_GE(pause, 1000 - 3) << "pause " << i;
        EXPECT_LE(pause, 7000 + 3) << "pause " << i;
        const int32_t remainder = pause % 1000;
        // Painting delay can shift a pause either way, so 2998 ms (remainder 998) and 3002 ms
        // (remainder 2) both count as whole seconds.
        EXPECT_TRUE(remainder <= 3 || remainder >= 997) << "pause " << i << " of " << pause << " ms";
    }
}

TEST_F(XpdrReview, StandbyNeverReplies) {
    loadAt(Standby);
    bool everLit = false;
    // 2000 frames of 10 ms cover 20 s, twice the wait before a first reply, and a 300 ms flash
    // cannot fall between two of them.
    for (int i = 0; i < 2000; ++i) {
        frame(10);
        everLit = everLit || lit(R_LABEL);
    }
    EXPECT_FALSE(everLit);
}

TEST_F(XpdrReview, FailFlagFollowsTheKnobAndTheSegmentTest) {
    const struct {
        Knob knob;
        double flag;
    } cases[] = {{Off, 1.0}, {Standby, 1.0}, {Knob::Test, 1.0}, {On, 0.0}, {Alt, 0.0}};
    loadAt(Standby);
    for (const auto& c : cases) {
        set("xpdr_onoff_knob_pos", c.knob);
        // Outlasts the 4 s segment test, so the step from Test to On is judged after the test is
        // over, while the Test case shows that the flag stays up for as long as the knob is there.
        runFor(5000);
        EXPECT_EQ(host.get("XpdrFailFlag"), c.flag) << "knob " << c.knob;
    }
}

TEST_F(XpdrReview, ATestShorterThanFourSecondsKeepsTheSegmentsLitUntilTheyHavePassed) {
    loadAt(Standby);
    set("xpdr_onoff_knob_pos", Knob::Test);
    const int32_t started = host.clockMs;
    repaint();
    EXPECT_TRUE(lit(ALT_LABEL) && lit(ON_LABEL) && lit(SBY_LABEL) && lit(R_LABEL) && lit(CODE_WINDOW) &&
                lit(ALT_WINDOW));
    // These digits would be due about 3.54 s into the test, and the later turn to On would commit
    // them as a full entry. The empty squawk log at the end therefore shows that they were never
    // taken.
    type("1234");
    runUntil(started + 1000);
    set("xpdr_onoff_knob_pos", On);
    runUntil(started + 3997, 1);
    repaint(); // started + 4000: not yet over
    // With the knob already at On, the SBY label can be lit just because the segment test is still
    // running.
    EXPECT_TRUE(lit(SBY_LABEL)) << "test ended before 4 s";
    EXPECT_EQ(host.get("XpdrFailFlag"), 1.0);
    runUntil(started + 4020, 1);
    repaint();
    EXPECT_FALSE(lit(SBY_LABEL)) << "test still lit after 4 s";
    EXPECT_TRUE(lit(ON_LABEL));
    frame();
    EXPECT_EQ(host.get("XpdrFailFlag"), 0.0);
    EXPECT_TRUE(keyValues(SQUAWK).empty()) << "digits during the test were taken";
}

TEST_F(XpdrReview, SwitchingOffDuringTheTestEndsItAtOnce) {
    loadAt(Standby);
    set("xpdr_onoff_knob_pos", Knob::Test);
    runFor(1000);
    repaint();
    ASSERT_TRUE(lit(CODE_WINDOW));
    set("xpdr_onoff_knob_pos", Off);
    // Only about one second of the four has passed, so the dark window comes from the knob and not
    // from the test running out.
    repaint();
    EXPECT_FALSE(lit(CODE_WINDOW));
    EXPECT_FALSE(lit(SBY_LABEL));
}

struct PressureCase {
    double millibars;
    uint32_t eventId; // 0: none
};

class XpdrPressure : public XpdrReview, public ::testing::WithParamInterface<PressureCase> {};

TEST_P(XpdrPressure, DrivesAltimeterThreeToStandardThreeStepsAFrame) {
    host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, GetParam().millibars);
    loadAt(Alt);
    // Discards what the first frame sent, so that exactly five frames are counted. The test never
    // changes the setting again, so even 1012.9 mb, a tenth away, gives 5 x 3 = 15 events. The
    // value 3 in each event is the altimeter's number.
    host.keyEvents.clear();
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    const size_t expected = GetParam().eventId == 0 ? 0 : 15;
    EXPECT_EQ(host.keyEvents.size(), expected);
    for (const auto& e : host.keyEvents) {
        EXPECT_EQ(e.eventId, GetParam().eventId);
        EXPECT_EQ(e.value, 3u);
    }
}

// The cases bracket both edges of the quiet band: 1012.9 is driven up and 1013.0 left alone,
// 1013.9 left alone and 1014.0 driven down.
INSTANTIATE_TEST_SUITE_P(Settings, XpdrPressure,
                         ::testing::Values(PressureCase{1010.0, KOHLSMAN_UP},
                                           PressureCase{1012.9, KOHLSMAN_UP}, PressureCase{1013.0, 0},
                                           PressureCase{1013.9, 0}, PressureCase{1014.0, KOHLSMAN_DOWN},
                                           PressureCase{1050.0, KOHLSMAN_DOWN}));

TEST_F(XpdrReview, AltitudeWindowFreezesWhileTheAltimeterIsDriven) {
    loadAt(Alt);
    const auto at5450 = altWindow();
    host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, 1010.0);
    host.setSimVar("INDICATED ALTITUDE", "feet", 3, 9100.0);
    runFor(200);
    // 9100 ft would draw differently, but at 1010 mb the reading is not yet a pressure altitude,
    // so the old picture has to stay until the setting is back at 1013.
    EXPECT_EQ(altWindow(), at5450);
    host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, 1013.0);
    runFor(50);
    EXPECT_NE(altWindow(), at5450);
}

struct RoundingCase {
    double feet, otherFeet;
    bool same;
};

class XpdrAltitude : public XpdrReview, public ::testing::WithParamInterface<RoundingCase> {};

TEST_P(XpdrAltitude, RoundsToHundredsTowardZeroAfterAddingFifty) {
    loadAt(Alt);
    host.setSimVar("INDICATED ALTITUDE", "feet", 3, GetParam().feet);
    const auto first = altWindow();
    EXPECT_TRUE(lit(ALT_WINDOW));
    host.setSimVar("INDICATED ALTITUDE", "feet", 3, GetParam().otherFeet);
    EXPECT_EQ(altWindow() == first, GetParam().same)
        << GetParam().feet << " ft against " << GetParam().otherFeet;
}

// The rule is (feet + 50) / 100 with the fraction cut off. 5549 gives 55 and 5550 gives 56; -160
// and -200 both give -1. Cutting toward zero makes the zero step wider: everything from -149 to 49
// shows 0, while -151 shows -1 and -250 shows -2.
INSTANTIATE_TEST_SUITE_P(Feet, XpdrAltitude,
                         ::testing::Values(RoundingCase{5450, 5549, true}, RoundingCase{5450, 5550, false},
                                           RoundingCase{5449, 5350, true}, RoundingCase{-160, -200, true},
                                           RoundingCase{-160, -120, false}, RoundingCase{-120, 0, true},
                                           RoundingCase{-149, 49, true}, RoundingCase{-151, -249, true},
                                           RoundingCase{-250, -249, false}, RoundingCase{49, 50, false}));

TEST_F(XpdrReview, OnlyAltShowsTheAltitude) {
    for (Knob knob : {Standby, On}) {
        loadAt(knob);
        repaint();
        EXPECT_FALSE(lit(ALT_WINDOW)) << "knob " << knob;
        EXPECT_TRUE(lit(CODE_WINDOW)) << "knob " << knob;
        // load() builds the new module before the old pointer lets go, so without this the next
        // pass would load a second copy and skip the kill and deinit steps.
        unload();
    }
}

TEST_F(XpdrReview, VfrPressSquawksTheStoredCodeAndATwoSecondHoldReturns) {
    setCode(0x4521);
    loadAt(On);
    press("xpdr_vfr_button");
    const int32_t pressed = host.clockMs;
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x1200});
    // The hold limit is exclusive too: at exactly 2000 ms there is still one event, and the 1 ms
    // frame after it brings the return to 4521.
    runUntil(pressed + 2000, 1);
    EXPECT_EQ(keyValues(SQUAWK).size(), 1u) << "returned before 2 s";
    frame(1);
    EXPECT_EQ(keyValues(SQUAWK), (std::vector<uint32_t>{0x1200, 0x4521}));
    release("xpdr_vfr_button");
    runFor(3000);
    EXPECT_EQ(keyValues(SQUAWK).size(), 2u);
}

TEST_F(XpdrReview, VfrReleasedEarlyStaysOnTheVfrCode) {
    setCode(0x4521);
    loadAt(On);
    press("xpdr_vfr_button");
    runFor(1900);
    release("xpdr_vfr_button");
    runFor(3000);
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x1200});
}

// Unlike a knob change or IDENT, VFR throws away even a complete four-digit entry.
TEST_F(XpdrReview, VfrPressDropsAnEntryWithoutSendingIt) {
    setCode(0x4521);
    loadAt(On);
    type("3333");
    press("xpdr_vfr_button");
    release("xpdr_vfr_button");
    runFor(4000);
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x1200});
}

struct VfrFileCase {
    const char* name;
    std::string bytes;
    bool present;
    uint32_t squawked;
};

class XpdrVfrFile : public XpdrReview, public ::testing::WithParamInterface<VfrFileCase> {};

TEST_P(XpdrVfrFile, VfrPressReadsTheFile) {
    if (GetParam().present) {
        // Written before the module loads, into the folder that SetUp created under the private
        // HOME.
        writeFile("xpdr", GetParam().bytes);
    }
    setCode(0x4521);
    loadAt(On);
    press("xpdr_vfr_button");
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{GetParam().squawked});
}

// The file is one little-endian 32-bit BCD code: bytes 00 70 00 00 mean 0x7000. Anything shorter
// than four bytes falls back to 1200, even when its bytes begin like 7000. The explicit lengths
// matter, because a string built from the bare literal would end at its first zero byte.
INSTANTIATE_TEST_SUITE_P(
    Files, XpdrVfrFile,
    ::testing::Values(VfrFileCase{"Missing", "", false, 0x1200}, VfrFileCase{"Empty", "", true, 0x1200},
                      VfrFileCase{"ThreeBytes", std::string("\x00\x70\x00", 3), true, 0x1200},
                      VfrFileCase{"Stored7000", std::string("\x00\x70\x00\x00", 4), true, 0x7000},
                      VfrFileCase{"Stored0466", std::string("\x66\x04\x00\x00", 4), true, 0x0466}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XpdrReview, IdentHeldInStandbyWithVfrStoresTheCurrentCode) {
    setCode(0x4521);
    loadAt(Standby);
    type("3");
    press("xpdr_ident_button");
    press("xpdr_vfr_button");
    // The host's code 0x4521 is stored low byte first. The lone 3 typed before is neither stored
    // nor sent.
    EXPECT_EQ(fileBytes("xpdr"), std::string("\x21\x45\x00\x00", 4));
    EXPECT_EQ(host.get("xpdr_ident_button"), 0.0);
    release("xpdr_vfr_button");
    runFor(4000);
    EXPECT_TRUE(keyValues(SQUAWK).empty()) << "programming squawked, or sent the short entry";
    // The stored code is what a later press squawks.
    setCode(0x1200);
    set("xpdr_onoff_knob_pos", On);
    // The host is on 1200 by now, so 4521 can come from nowhere but the stored code.
    press("xpdr_vfr_button");
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x4521});
}

TEST_F(XpdrReview, ProgrammingCommitsAFourDigitEntryFirst) {
    setCode(0x4521);
    loadAt(Standby);
    type("6543");
    press("xpdr_ident_button");
    press("xpdr_vfr_button");
    // The complete entry goes out once over the two presses, long before its 3.5 s are up.
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x6543});
}

} // namespace

namespace {

// Already on the VFR code, no code has been replaced: a hold has nothing to return to and must not
// squawk 0000. Once a code has been replaced, a later hold returns to it.
TEST_F(XpdrReview, VfrHeldWithNothingReplacedSendsOnlyTheVfrCode) {
    setCode(0x1200);
    loadAt(On);
    press("xpdr_vfr_button");
    runFor(2500);
    release("xpdr_vfr_button");
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x1200});
    setCode(0x4521);
    tap("xpdr_vfr_button");
    setCode(0x1200);
    // The host reads 1200 at this press, so the 4521 that ends the list must have been remembered
    // from the tap. The log runs through both halves: 1200 for the first hold, 1200 for the tap,
    // then 1200 and 4521 for the last hold.
    press("xpdr_vfr_button");
    runFor(2500);
    EXPECT_EQ(keyValues(SQUAWK), (std::vector<uint32_t>{0x1200, 0x1200, 0x1200, 0x4521}));
}

TEST_F(XpdrReview, PowerOnDropsAPendingEntryAndRestartsTheFirstReplyPause) {
    loadAt(On);
    type("1234");
    set("AvionicsElecPower", 0.0);
    runFor(500);
    set("AvionicsElecPower", 1.0);
    const int32_t on = host.clockMs;
    runFor(4000);
    EXPECT_TRUE(keyValues(SQUAWK).empty()) << "the entry survived the power-on";
    runUntil(on + 9990);
    bool litBefore = false;
    while (host.clockMs < on + 9997) {
        frame(1);
        litBefore = litBefore || lit(R_LABEL);
    }
    EXPECT_FALSE(litBefore) << "a reply within 10 s of power-on";
    // Power returns at 50570, so this looks at 60670, inside the 300 ms flash that starts just
    // over 10 s later. Counted from loading at 50000, the first flash would have ended near 60302
    // and the next could not start before about 61302, leaving the light dark here.
    runUntil(on + 10100, 1);
    EXPECT_TRUE(lit(R_LABEL)) << "no reply 10 s after power-on";
}

TEST_F(XpdrReview, FailFlagKeepsItsValueWhileTheBusIsOff) {
    loadAt(On);
    frame();
    ASSERT_EQ(host.get("XpdrFailFlag"), 0.0);
    set("AvionicsElecPower", 0.0);
    set("xpdr_onoff_knob_pos", Off);
    // The knob is already at Off, which would raise the flag under power; it has to wait until the
    // bus is back.
    runFor(500);
    EXPECT_EQ(host.get("XpdrFailFlag"), 0.0);
    set("AvionicsElecPower", 1.0);
    frame();
    EXPECT_EQ(host.get("XpdrFailFlag"), 1.0);
}

TEST_F(XpdrReview, StandbyTakesAnEntryAndAltTakesIdent) {
    loadAt(Standby);
    type("2345");
    runFor(3600);
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x2345});
    set("xpdr_onoff_knob_pos", Alt);
    type("6701I");
    EXPECT_EQ(keyValues(SQUAWK), (std::vector<uint32_t>{0x2345, 0x6701}));
    // Ends 17,010 ms after the IDENT press, still inside the 18 s hold.
    runFor(17000);
    EXPECT_TRUE(lit(R_LABEL)) << "IDENT in ALT did not hold the reply light";
}

} // namespace

namespace {

TEST_F(XpdrReview, TheSegmentTestShowsMinus888And8888) {
    // Set directly and not through setCode, to give the window a picture of four 8s to compare
    // with.
    host.setSimVar("TRANSPONDER CODE", "number", 1, 8888.0);
    host.setSimVar("INDICATED ALTITUDE", "feet", 3, -88850.0); // (-88850 + 50) / 100 = -888
    loadAt(Alt);
    const auto altitude = altWindow();
    const auto code = codeWindow();
    // Ordinary host values return before the test starts, so matching pictures can come from
    // nothing but the segment test.
    setCode(0x1200);
    host.setSimVar("INDICATED ALTITUDE", "feet", 3, 5450.0);
    set("xpdr_onoff_knob_pos", Knob::Test);
    EXPECT_EQ(altWindow(), altitude);
    EXPECT_EQ(codeWindow(), code);
}

TEST_F(XpdrReview, HostValuesOutOfRangeDrawNothingOutsideTheHead) {
    loadAt(Alt);
    // Whatever the rules make of them, the texts stay in the transponder's head, left of the DME.
    const Region outside{500, 273, 1024, 360};
    repaint();
    const auto before = copyOf(outside);
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             1e12,
                             -1e12,
                             2147483647.0};
    for (double v : values) {
        host.setSimVar("INDICATED ALTITUDE", "feet", 3, v);
        host.setSimVar("TRANSPONDER CODE", "number", 1, v);
        // Keeps the altimeter at standard, since off standard the altitude window would freeze and
        // the value under trial would not reach it.
        host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, 1013.0);
        runFor(50);
        repaint();
        EXPECT_EQ(copyOf(outside), before) << v;
        EXPECT_TRUE(lit(ALT_WINDOW)) << v;
    }
}

} // namespace

namespace {

TEST_F(XpdrReview, SwitchingOffCommitsAFullEntryAndThenIgnoresTheButtons) {
    loadAt(On);
    type("1234");
    set("xpdr_onoff_knob_pos", Off);
    EXPECT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x1234});
    repaint();
    EXPECT_FALSE(lit(CODE_WINDOW));
    // Typed after the switch to Off, so the count of one covers both the commit and the ignored
    // button.
    type("5");
    runFor(4000);
    EXPECT_EQ(keyValues(SQUAWK).size(), 1u);
}

} // namespace

namespace {

// A code sent by IDENT ends the entry: the next digit starts a new one, shown as that digit alone.
TEST_F(XpdrReview, ADigitAfterIdentSentTheCodeStartsAFreshEntry) {
    loadAt(On);
    type("5");
    const auto fiveAlone = codeWindow();
    // Lets the lone 5 lapse, so that 4321 begins an entry of its own.
    runFor(4000);
    type("4321I");
    ASSERT_EQ(keyValues(SQUAWK), std::vector<uint32_t>{0x4321});
    type("5");
    // Were 4321 still open, this 5 would be an ignored fifth digit and the window would not match.
    EXPECT_EQ(codeWindow(), fiveAlone);
    type("670");
    runFor(3600);
    EXPECT_EQ(keyValues(SQUAWK), (std::vector<uint32_t>{0x4321, 0x5670}));
}

} // namespace

namespace {

// The altimeter is kept at standard in every knob position, so ALT has a pressure altitude at once.
TEST_F(XpdrReview, AltimeterThreeIsDrivenWhateverTheKnob) {
    host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, 1000.0);
    for (Knob knob : {Off, Standby, Knob::Test, On}) {
        loadAt(knob);
        // Drops the events of the loading frame, so the list below is the work of one frame: three
        // steps up, each carrying altimeter number 3.
        host.keyEvents.clear();
        frame();
        EXPECT_EQ(keyValues(KOHLSMAN_UP), (std::vector<uint32_t>{3, 3, 3})) << "knob " << knob;
        unload();
    }
}

} // namespace
