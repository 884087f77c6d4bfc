// The DME as a second host sees it: function switch, knobs, pull and power switch are named
// variables, the stations come in a SimConnect VOR list, and the checks are the frequency file's
// bytes written as the module unloads, the 900 ms power-up and the 2 s search to the frame, and the
// windows as drawn, judged against what the same DME draws in RMT for the host's own readings.
#include "tests/review/LoadedStack.h"
#include "tests/support/VorListMessage.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using review::int32Bytes;
using review::Region;
using testing_host::VorEntry;

// One degree of arc is 3440.07 * 0.0174533, about 60.04 nm, on the sphere that north() uses. The
// host position in SetUp takes the same factor, so aircraft and stations share one scale.
constexpr double RADIANS_PER_DEGREE = 0.017453292519444445;
constexpr double EARTH_RADIUS_NM = 3440.07;
constexpr double LATITUDE = 47.0;
constexpr double LONGITUDE = 11.0;

// Left unscoped so that the values convert to the doubles the host variables hold; the numbers are
// the positions the module reads from kn62Function, so they must not be renumbered.
enum Function { Rmt = 0, Freq = 1, GsT = 2 };

// The DME sits at (500, 189): its three windows and the whole head.
constexpr Region DISTANCE{535, 191, 630, 242};
constexpr Region SECOND{640, 191, 749, 242};
constexpr Region THIRD{749, 191, 815, 242};
constexpr Region WHOLE{500, 189, 830, 273};

// Latitude in degrees of a point nm due north of the aircraft's start: north(60.04) is about 48.0,
// and a negative distance lies to the south. With the longitude unchanged, the ground distance is
// the argument itself.
double north(double nm) { return LATITUDE + nm / EARTH_RADIUS_NM / RADIANS_PER_DEGREE; }

// Puts the host in a known state before the module loads: switch on, FREQ, knob pulled. Tests that
// need another starting state overwrite it with host.set before they call loadLit.
class DmeReview : public review::LoadedStack {
protected:
    void SetUp() override {
        LoadedStack::SetUp();
        host.set("kn62OnOff", 1.0);
        host.set("kn62Function", Freq);
        host.set("Kn62InnerKnobPull", 1.0);
        host.setSimVar("PLANE LATITUDE", "radians", 0, LATITUDE * RADIANS_PER_DEGREE);
        host.setSimVar("PLANE LONGITUDE", "radians", 0, LONGITUDE * RADIANS_PER_DEGREE);
        // Height above ground limits how far the DME receives, while altitude less the station's
        // own gives the slant. Altitude 0 therefore keeps slant out of the distances, and 1 nm
        // above ground still leaves the range for a station 40 nm away.
        host.setSimVar("PLANE ALT ABOVE GROUND", "nmile", 0, 1.0);
        host.setSimVar("PLANE ALTITUDE", "nmile", 0, 0.0);
        // 110.50 MHz is deliberately not the 113.85 that the search tests save, so a station found
        // there comes from the DME's own frequency.
        host.setSimVar("NAV ACTIVE FREQUENCY", "Hz", 1, 110500000.0);
    }
    // Loads, sends the stations, and cycles the power switch so the head is lit whatever the build does.
    void loadLit(const std::vector<VorEntry>& stations = {}) {
        // The stations go out only after the module has loaded and run a frame. An empty list
        // sends no message at all.
        load();
        frame();
        if (!stations.empty()) {
            host.deliverMessage(testing_host::vorListMessage(stations));
        }
        set("kn62OnOff", 0.0);
        set("kn62OnOff", 1.0);
        // Longer than the 900 ms power-up, so the head is lit on return and the knobs work.
        runFor(1000);
    }
    // Moves the knob variable one detent per step instead of in one jump: -2 from 0 sets -1, then
    // -2.
    void turn(const char* knob, int detents) {
        for (int i = 0; i < (detents < 0 ? -detents : detents); ++i) {
            set(knob, host.get(knob) + (detents < 0 ? -1.0 : 1.0));
        }
    }
    // The frequency is written as the module unloads, so this has to be the last thing a test does
    // with the DME.
    std::string savedFile() {
        unload();
        return fileBytes("dme");
    }
    // Pixel copies of the three windows, compared pixel for pixel. Tests judge one drawing against
    // another from the same head, so no digit patterns are stored here.
    struct Windows {
        std::vector<uint32_t> distance, second, third;
        bool operator==(const Windows&) const = default;
    };
    // Repaints before copying, so the pixels show the state at the time of the call and not an
    // earlier drawing.
    Windows windows() {
        repaint();
        return {copyOf(DISTANCE), copyOf(SECOND), copyOf(THIRD)};
    }
    // What the head draws in RMT when the host's NAV 1 DME reads `nm` and `knots`.
    Windows rmtShowing(double nm, double knots) {
        // The function is put back at the end, but the NAV 1 readings stay as set here. From GsT
        // or FREQ this call passes through RMT and back, so references are drawn before a timed
        // wait starts.
        const double old = host.get("kn62Function");
        host.setSimVar("NAV DME", "nmiles", 1, nm);
        host.setSimVar("NAV DMESPEED", "knots", 1, knots);
        set("kn62Function", Rmt);
        // Copied before the function goes back, since the windows change with it.
        const Windows shown = windows();
        set("kn62Function", old);
        return shown;
    }
};

// One round trip of the frequency file: bytes before load, knob moves, bytes after unload.
struct FileCase {
    const char* name;
    bool present;
    std::string bytes;
    double pull; // Kn62InnerKnobPull at load
    // Turns after load: 'O'/'o' outer up/down, 'I'/'i' inner up/down, 'P'/'p' pull out/push in.
    std::string turns;
    // Whole MHz and hundredths as two int32, eight bytes in all: 113.85 is saved as 113 and 85.
    int32_t mhz, hundredths; // the file written at unload
};

class DmeFrequencyFile : public DmeReview, public ::testing::WithParamInterface<FileCase> {};

TEST_P(DmeFrequencyFile, IsWrittenAtUnloadWithTheTunedFrequency) {
    const FileCase& c = GetParam();
    if (c.present) {
        // Has to be on disk before loadLit, as the module takes its starting frequency from it.
        writeFile("dme", c.bytes);
    }
    host.set("Kn62InnerKnobPull", c.pull);
    loadLit();
    for (char t : c.turns) {
        switch (t) {
        case 'O':
            turn("Kn62OuterKnob", 1);
            break;
        case 'o':
            turn("Kn62OuterKnob", -1);
            break;
        case 'I':
            turn("Kn62InnerKnob", 1);
            break;
        case 'i':
            turn("Kn62InnerKnob", -1);
            break;
        case 'P':
            set("Kn62InnerKnobPull", 1.0);
            break;
        case 'p':
            set("Kn62InnerKnobPull", 0.0);
            break;
        default:
            // FAIL returns from the test body, so a mistyped letter in the table stops the case
            // before any file is compared.
            FAIL() << "unknown turn " << t;
        }
    }
    EXPECT_EQ(savedFile(), int32Bytes({c.mhz, c.hundredths}));
}

// The outer knob wraps within 108 to 117 and leaves the hundredths alone; twelve detents from 113
// pass 117 to 108 and end at 115. The inner knob steps by 10 without carrying into the MHz: 95 +
// 10 = 105 becomes 5. Pushing in adds 5 and pulling out removes it, but loading with the knob
// pulled keeps a saved 85. A file that is short, outside the band or off the 5 step gives 108.00,
// to which a pushed-in knob adds 5.
INSTANTIATE_TEST_SUITE_P(
    Turns, DmeFrequencyFile,
    ::testing::Values(
        FileCase{"OuterUpFrom117Gives108", true, int32Bytes({117, 30}), 1.0, "O", 108, 30},
        FileCase{"OuterDownFrom108Gives117", true, int32Bytes({108, 30}), 1.0, "o", 117, 30},
        FileCase{"InnerUpFromNinetyFiveGivesFive", true, int32Bytes({110, 95}), 0.0, "I", 110, 5},
        FileCase{"InnerDownFromFiveGivesNinetyFive", true, int32Bytes({110, 5}), 0.0, "i", 110, 95},
        FileCase{"InnerUpFromNinetyWrapsWithinTheMhz", true, int32Bytes({110, 90}), 1.0, "I", 110, 0},
        FileCase{"InnerDownFromZeroWrapsWithinTheMhz", true, int32Bytes({110, 0}), 1.0, "i", 110, 90},
        FileCase{"PullingTurnsFortyFiveIntoForty", true, int32Bytes({112, 45}), 0.0, "P", 112, 40},
        FileCase{"PushingBackGivesFortyFive", true, int32Bytes({112, 45}), 0.0, "Pp", 112, 45},
        FileCase{"PushedInAtLoadAddsFive", true, int32Bytes({112, 40}), 0.0, "", 112, 45},
        FileCase{"PulledAtLoadKeepsTheZero", true, int32Bytes({112, 40}), 1.0, "", 112, 40},
        FileCase{"MissingPushedIn", false, "", 0.0, "", 108, 5},
        FileCase{"MissingPulled", false, "", 1.0, "", 108, 0},
        FileCase{"SevenBytes", true, int32Bytes({113, 85}).substr(0, 7), 1.0, "", 108, 0},
        FileCase{"TenBytesTakesTheFirstEight", true, int32Bytes({113, 85}) + "xy", 1.0, "", 113, 85},
        FileCase{"TwelveDetentsRoundTheBand", true, int32Bytes({113, 50}), 1.0, "OOOOOOOOOOOO", 115, 50},
        FileCase{"MhzBeyondTheBandGivesTheDefault", true, int32Bytes({200, 50}), 1.0, "", 108, 0},
        FileCase{"NegativeMhzGivesTheDefault", true, int32Bytes({-5, 50}), 1.0, "", 108, 0},
        FileCase{"HundredthsOffTheStepGiveTheDefault", true, int32Bytes({113, 7}), 1.0, "", 108, 0},
        FileCase{"HundredthsOfAHundredGiveTheDefault", true, int32Bytes({113, 100}), 1.0, "", 108, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// All turns go the same way so that they cannot cancel out: 2, 4 or 6 outer detents fall short of
// the ten that lead back to 113, and 2 or 4 inner ones turn 50 into 70 or 90.
TEST_F(DmeReview, KnobsWorkOnlyInFreqAndWhileLit) {
    writeFile("dme", int32Bytes({113, 50}));
    host.set("kn62Function", Rmt);
    loadLit();
    turn("Kn62OuterKnob", 2);
    turn("Kn62InnerKnob", 2);
    set("kn62Function", GsT);
    turn("Kn62OuterKnob", 2);
    set("kn62Function", Freq);
    set("kn62OnOff", 0.0);
    turn("Kn62OuterKnob", 2);
    turn("Kn62InnerKnob", 2);
    EXPECT_EQ(savedFile(), int32Bytes({113, 50}));
}

TEST_F(DmeReview, PowerSwitchBlanksAtOnceAndLightsNineHundredMillisecondsAfterItRises) {
    loadLit();
    repaint();
    // Without this the dark checks below would also pass on a head that never lights.
    ASSERT_TRUE(lit(WHOLE));
    set("kn62OnOff", 0.0);
    repaint();
    EXPECT_FALSE(lit(WHOLE));
    set("kn62OnOff", 1.0);
    const int32_t on = host.clockMs;
    // Steps of 1 ms, stopping three short because the repaint itself brings the clock to 900. The
    // delay has run out only when more than 900 ms have passed, so one more frame lights the head.
    runUntil(on + 897, 1);
    repaint(); // on + 900: not yet expired
    EXPECT_FALSE(lit(WHOLE)) << "lit before 900 ms";
    frame(1);
    repaint();
    EXPECT_TRUE(lit(WHOLE)) << "dark after 900 ms";
}

// The power switch stays on throughout, so the bus edge alone must restart the delay. The checks
// at 890 and 905 bracket it loosely; the switch test above pins the frame.
TEST_F(DmeReview, AvionicsBusComingOnDarkensAndRelightsAfterNineHundredMilliseconds) {
    loadLit();
    set("AvionicsElecPower", 0.0);
    runFor(100);
    set("AvionicsElecPower", 1.0);
    const int32_t on = host.clockMs;
    runUntil(on + 890, 1);
    repaint();
    EXPECT_FALSE(lit(WHOLE));
    runUntil(on + 905, 1);
    repaint();
    EXPECT_TRUE(lit(WHOLE));
}

// The switch goes off while the bus is down, so the bus edge finds it off. 2000 ms is well past
// the 900 ms after which a wrongly started delay would have lit the head.
TEST_F(DmeReview, BusOnWithTheSwitchOffStaysDark) {
    loadLit();
    set("AvionicsElecPower", 0.0);
    host.set("kn62OnOff", 0.0);
    set("AvionicsElecPower", 1.0);
    runFor(2000);
    EXPECT_FALSE(lit(WHOLE));
}

// 30.05 nm north on 113.85 MHz, the frequency that saved bytes 113 and 85 tune. It lies midway
// between two tenths, so a small rounding difference still truncates to 30.0.
const std::vector<VorEntry> OWN_STATION = {
    {"OWN", 113850000, north(30.05), LONGITUDE, 0.0, 1 | 8},
};

TEST_F(DmeReview, RetuneShowsNoDistanceForTwoSecondsThenTheDistanceThenTheSpeed) {
    writeFile("dme", int32Bytes({113, 85}));
    host.set("kn62Function", Rmt);
    loadLit(OWN_STATION);
    // The three references are drawn while still in RMT, before the switch to GsT starts the
    // search being timed. Speed 0 stands for no speed, which is what a single reading must give.
    const Windows nothing = rmtShowing(0.0, 0.0);
    const Windows at30 = rmtShowing(30.05, 0.0);
    const Windows closing = rmtShowing(30.05 - 0.1, 179.9);
    // If no distance and 30.0 nm drew alike, the timing checks below would prove nothing.
    ASSERT_NE(nothing, at30);

    set("kn62Function", GsT);
    const int32_t retuned = host.clockMs;
    runUntil(retuned + 1997, 1);
    EXPECT_EQ(windows(), nothing) << "a distance before the first search";
    runUntil(retuned + 2001, 1);
    const int32_t firstSearch = retuned + 2001; // the first frame more than 2000 ms after the retune
    EXPECT_EQ(windows(), at30) << "no distance 2 s after the retune, or a speed from one reading";
    // The aircraft closes 0.1 nm by the next search, 2001 ms later: 179.9 kt.
    host.setSimVar("PLANE LATITUDE", "radians", 0, north(0.1) * RADIANS_PER_DEGREE);
    // The aircraft has already moved, yet the old distance must stay: a new position counts only
    // at the next search.
    runUntil(firstSearch + 1997, 1);
    EXPECT_EQ(windows(), at30) << "searched again before 2 s";
    runUntil(firstSearch + 2003, 1);
    // 0.1 nm in 2.001 s is 179.9 kt, drawn as 179. Dividing by a flat 2 s would give 180, so the
    // speed must come from the time that really passed.
    EXPECT_EQ(windows(), closing);
}

// One sky and the distance the DME should pick out of it. The expected picture comes from RMT,
// which draws shownNm as a plain host reading.
struct StationCase {
    const char* name;
    std::vector<VorEntry> stations;
    double aboveGroundNm, altitudeNm;
    double shownNm; // as the host's NAV DME would read it; below 0.1 shows "---". Each distance sits
                    // clear of a tenth, so the computed one truncates to the same digits.
};

class DmeSearch : public DmeReview, public ::testing::WithParamInterface<StationCase> {};

TEST_P(DmeSearch, ReceivesTheNearestStationWithinItsLimits) {
    const StationCase& c = GetParam();
    writeFile("dme", int32Bytes({113, 85}));
    host.setSimVar("PLANE ALT ABOVE GROUND", "nmile", 0, c.aboveGroundNm);
    host.setSimVar("PLANE ALTITUDE", "nmile", 0, c.altitudeNm);
    host.set("kn62Function", Rmt);
    loadLit(c.stations);
    const Windows expected = rmtShowing(c.shownNm, 0.0);
    set("kn62Function", GsT);
    // Time for the first search but not a second, so no speed is shown and the expected picture
    // has 0 kt.
    runFor(2100);
    EXPECT_EQ(windows(), expected);
}

// 113.85 MHz in Hz, matching the saved 113 and 85. OtherFrequency is just 0.05 MHz away and must
// not be received.
constexpr uint32_t F = 113850000;
INSTANTIATE_TEST_SUITE_P(
    Stations, DmeSearch,
    ::testing::Values(
        StationCase{"VorDme", {{"A", F, north(12.34), LONGITUDE, 0.0, 1 | 8}}, 1.0, 0.0, 12.34},
        StationCase{"VorWithoutDme", {{"A", F, north(12.34), LONGITUDE, 0.0, 1}}, 1.0, 0.0, 0.0},
        StationCase{"OtherFrequency", {{"A", 113800000, north(12.34), LONGITUDE, 0.0, 1 | 8}}, 1.0, 0.0, 0.0},
        StationCase{
            "NearerOfTwoWins",
            {{"A", F, north(40.04), LONGITUDE, 0.0, 1 | 8}, {"B", F, north(-12.34), LONGITUDE, 0.0, 1 | 8}},
            1.0,
            0.0,
            12.34},
        StationCase{
            "NearerWithoutDmeIsPassedOver",
            {{"A", F, north(40.04), LONGITUDE, 0.0, 1 | 8}, {"B", F, north(-12.34), LONGITUDE, 0.0, 1}},
            1.0,
            0.0,
            40.04},
        StationCase{
            "NearerIlsBeyondItsLimitIsPassedOver",
            {{"A", F, north(40.04), LONGITUDE, 0.0, 1 | 8}, {"B", F, north(-26.0), LONGITUDE, 0.0, 2 | 8}},
            1.0,
            0.0,
            40.04},
        StationCase{"IlsDmeAt24", {{"A", F, north(24.04), LONGITUDE, 0.0, 2 | 8}}, 1.0, 0.0, 24.04},
        StationCase{"IlsDmeAt26", {{"A", F, north(26.0), LONGITUDE, 0.0, 2 | 8}}, 1.0, 0.0, 0.0},
        StationCase{"GlideSlopeDmeMeasuresFromTheGlideSlope",
                    {{"A", F, north(60.0), LONGITUDE, 0.0, 4 | 8, north(20.04), LONGITUDE}},
                    1.0,
                    0.0,
                    20.04},
        StationCase{"GlideSlopeDmeBeyond25",
                    {{"A", F, north(5.0), LONGITUDE, 0.0, 4 | 8, north(30.0), LONGITUDE}},
                    1.0,
                    0.0,
                    0.0},
        StationCase{"WithinTheHorizon", {{"A", F, north(150.5), LONGITUDE, 0.0, 1 | 8}}, 0.7, 0.7, 150.5},
        StationCase{"BelowTheHorizon", {{"A", F, north(150.5), LONGITUDE, 0.0, 1 | 8}}, 0.5, 0.5, 0.0},
        StationCase{
            "CloserThanTenOnTheGround", {{"A", F, north(9.94), LONGITUDE, 0.0, 1 | 8}}, 0.0, 0.0, 9.94},
        StationCase{"TenAwayOnTheGround", {{"A", F, north(10.5), LONGITUDE, 0.0, 1 | 8}}, 0.0, 0.0, 0.0},
        StationCase{"VorDmeAt199", {{"A", F, north(199.5), LONGITUDE, 0.0, 1 | 8}}, 5.0, 0.0, 199.5},
        StationCase{"VorDmeAt201", {{"A", F, north(201.0), LONGITUDE, 0.0, 1 | 8}}, 5.0, 0.0, 0.0},
        // Slant: 3 nm above a station 4.05 nm away on the ground reads 5.04 nm.
        StationCase{"SlantDistance", {{"A", F, north(4.05), LONGITUDE, 0.0, 1 | 8}}, 3.0, 3.0, 5.04},
        // A station 1852 m up is 1 nm closer in height: 4 nm above the sea, 3 above it.
        StationCase{"StationAltitude", {{"A", F, north(4.05), LONGITUDE, 1852.0, 1 | 8}}, 3.0, 4.0, 5.04}),
    [](const auto& info) { return std::string(info.param.name); });

// The outer knob goes from 113.85 to 114.85 and may change only the second window; the inner one
// goes on to 114.95 and may change only the third. Turning both back must restore every pixel.
TEST_F(DmeReview, FreqShowsTheOwnFrequencyInTheSecondAndThirdWindows) {
    writeFile("dme", int32Bytes({113, 85}));
    loadLit();
    const Windows at11385 = windows();
    turn("Kn62OuterKnob", 1);
    const Windows at11485 = windows();
    EXPECT_EQ(at11385.third, at11485.third);
    EXPECT_NE(at11385.second, at11485.second);
    turn("Kn62InnerKnob", 1);
    const Windows at11495 = windows();
    EXPECT_EQ(at11485.second, at11495.second);
    EXPECT_NE(at11485.third, at11495.third);
    turn("Kn62OuterKnob", -1);
    turn("Kn62InnerKnob", -1);
    EXPECT_EQ(windows(), at11385);
}

} // namespace

namespace {

TEST_F(DmeReview, EachOwnFrequencyChangeRestartsTheTwoSecondSearch) {
    writeFile("dme", int32Bytes({113, 85}));
    loadLit(OWN_STATION);
    runFor(2100);
    const Windows found = windows();
    // Up and down again returns to 113.85, so the frequency windows match the earlier picture and
    // any difference lies in the distance.
    turn("Kn62InnerKnob", 1);
    turn("Kn62InnerKnob", -1);
    // Taken after the second turn: the 2 s count from the latest change, not the first.
    const int32_t retuned = host.clockMs;
    repaint();
    EXPECT_NE(copyOf(DISTANCE), found.distance) << "the old distance stayed after a retune";
    runUntil(retuned + 1997, 1);
    EXPECT_NE(windows(), found);
    runUntil(retuned + 2001, 1);
    EXPECT_EQ(windows(), found);
}

// Pushing the knob in adds its 5 only on entering FREQ, turning 112.40 into 112.45, even though
// GsT comes in between.
TEST_F(DmeReview, SwitchingToFreqAppliesThePullTheKnobHasMeanwhile) {
    writeFile("dme", int32Bytes({112, 40}));
    host.set("kn62Function", Rmt);
    loadLit();
    set("Kn62InnerKnobPull", 0.0); // pushed in while in RMT: no change yet
    set("kn62Function", GsT);
    set("kn62Function", Freq);
    EXPECT_EQ(savedFile(), int32Bytes({112, 45}));
}

// Two host readings and whether they must draw alike. The pairs that must differ are needed as
// well, because a head that ignored its readings would pass all the equal ones.
struct RmtCase {
    const char* name;
    double nm, knots, otherNm, otherKnots;
    // Set where distance or speed differs on purpose and only the minutes are being judged.
    bool minutesOnly; // compare only the third window
    bool same;
};

class DmeRmt : public DmeReview, public ::testing::WithParamInterface<RmtCase> {};

TEST_P(DmeRmt, WindowsShowTheHostsReadingsByTheFormatRules) {
    const RmtCase& c = GetParam();
    loadLit();
    const Windows first = rmtShowing(c.nm, c.knots);
    const Windows other = rmtShowing(c.otherNm, c.otherKnots);
    EXPECT_EQ(c.minutesOnly ? first.third == other.third : first == other, c.same);
}

// Digits are cut off, not rounded: 5.49 reads 5.4, and 99.99 stays 99.9 instead of becoming 100.
// Minutes are distance over speed times 60, so 98.5 nm at 60 kt gives 98, just under the cap.
INSTANTIATE_TEST_SUITE_P(
    Readings, DmeRmt,
    ::testing::Values(RmtCase{"SpeedAboveNineNineNineShows999", 1.0, 1200.0, 1.0, 999.5, false, true},
                      RmtCase{"SpeedIsTruncated", 50.0, 45.9, 50.0, 45.0, false, true},
                      RmtCase{"SpeedsDiffer", 50.0, 45.0, 50.0, 46.0, false, false},
                      RmtCase{"NegativeSpeedShowsNone", 50.0, -20.0, 50.0, 0.0, false, true},
                      RmtCase{"UnderATenthShowsNone", 0.05, 0.0, 0.0, 0.0, false, true},
                      RmtCase{"ATenthShows", 0.1, 0.0, 0.0, 0.0, false, false},
                      RmtCase{"TenthsAreTruncated", 5.49, 0.0, 5.4, 0.0, false, true},
                      RmtCase{"HundredDropsTheTenths", 123.4, 0.0, 123.0, 0.0, false, true},
                      RmtCase{"JustBelowAHundredKeepsThem", 99.99, 0.0, 99.9, 0.0, false, true},
                      // 30 nm at 120 kt is 15 minutes, as 45 nm at 180 kt; 16 minutes differ.
                      RmtCase{"MinutesFromDistanceAndSpeed", 30.0, 120.0, 45.0, 180.0, true, true},
                      RmtCase{"MinutesDiffer", 30.0, 120.0, 32.0, 120.0, true, false},
                      // 300 nm at 60 kt is capped at 99, as 150 nm at 60; 98 minutes is not.
                      RmtCase{"MinutesAreCappedAt99", 300.0, 60.0, 150.0, 60.0, true, true},
                      RmtCase{"NinetyEightMinutes", 300.0, 60.0, 98.5, 60.0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The knob ends up pulled, which in FREQ would have turned 45 into 40. FREQ is never selected
// here, so the file must come back unchanged.
TEST_F(DmeReview, ThePullActsOnlyInFreq) {
    writeFile("dme", int32Bytes({112, 45}));
    host.set("Kn62InnerKnobPull", 0.0);
    host.set("kn62Function", GsT);
    loadLit();
    set("Kn62InnerKnobPull", 1.0);
    set("kn62Function", Rmt);
    set("Kn62InnerKnobPull", 0.0);
    set("Kn62InnerKnobPull", 1.0);
    EXPECT_EQ(savedFile(), int32Bytes({112, 45}));
}

// With the avionics bus already on at install there is no bus edge; the head lights 900 ms after the
// build all the same when its switch is on.
TEST_F(DmeReview, SwitchedOnAtInstallLightsAfterNineHundredMilliseconds) {
    // Uses load alone, because loadLit cycles the switch and that edge would start the delay by
    // itself.
    load();
    const int32_t built = host.clockMs;
    runUntil(built + 890, 1);
    repaint();
    EXPECT_FALSE(lit(WHOLE));
    runUntil(built + 910, 1);
    repaint();
    EXPECT_TRUE(lit(WHOLE));
}

} // namespace
