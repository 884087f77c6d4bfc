// The DME through the fake host: its function switch, own frequency knobs and pull, power-up, the
// window texts in each position, the station search through the event bridge's table, and its
// frequency file.
#include "avionics/radios/Dme.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/VorListMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using avionics::Dme;
using avionics::DmeComputer;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double DEG = DmeComputer::RADIANS_PER_DEGREE;
constexpr double AIRCRAFT_LATITUDE = 47.0;
constexpr double AIRCRAFT_LONGITUDE = 11.0;

// Latitude in degrees of a point `nm` due north, or south when negative. Arc length over earth
// radius gives radians, and dividing by DEG turns them into degrees. With the aircraft's longitude
// kept, the ground distance is exactly `nm`.
double northOfAircraft(double nm) { return AIRCRAFT_LATITUDE + nm / DmeComputer::EARTH_RADIUS_NM / DEG; }

// The stations every test of this program sees (the bridge's table lives as long as the process):
// 113.85 a VOR-DME 30.05 nm north; 108.20 two VOR-DMEs, 40 and 25.05 nm; 110.30 an ILS DME 30 nm away
// (beyond its range); 117.95 a VOR without DME 5 nm away.
const std::vector<testing_host::VorEntry> WORLD = {
    {"OWN", 113850000, northOfAircraft(30.05), AIRCRAFT_LONGITUDE, 0.0, 8},
    {"FAR", 108200000, northOfAircraft(40.0), AIRCRAFT_LONGITUDE, 0.0, 8},
    {"NEAR", 108200000, northOfAircraft(-25.05), AIRCRAFT_LONGITUDE, 0.0, 8},
    {"ILS", 110300000, northOfAircraft(30.0), AIRCRAFT_LONGITUDE, 0.0, 2 | 8},
    {"VOR", 117950000, northOfAircraft(5.0), AIRCRAFT_LONGITUDE, 0.0, 0},
};

// Runs one DME against the fake host, with a lit radio and a frequency file in the test home as
// the usual starting point. Tests change host variables, let poll(), frame() or run() carry the
// change to the device, and read the window texts back.
class DmeTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        // Delivered once per process: the table outlives each test, and a second delivery could
        // add the stations again, which the count of exactly one below would catch.
        if (avionics::SimEventBridge::instance().stations().count(113850000) == 0) {
            host.deliverMessage(testing_host::vorListMessage(WORLD));
        }
        ASSERT_EQ(avionics::SimEventBridge::instance().stations().count(113850000), 1u);
        host.setSimVar("Plane Latitude", "radians", 0, AIRCRAFT_LATITUDE * DEG);
        host.setSimVar("Plane Longitude", "radians", 0, AIRCRAFT_LONGITUDE * DEG);
        // Altitude and station elevations are both zero, so the slant distance equals the ground
        // distance and the expected texts follow directly from WORLD. The mile above ground keeps
        // the stations within the radio horizon.
        host.setSimVar("PLANE ALT ABOVE GROUND", "nmile", 0, 1.0);
        host.setSimVar("Plane Altitude", "nmile", 0, 0.0);
        // No station in WORLD is on 110.50, so a computer tuned to NAV 1 cannot find one by
        // accident, and the frequency is easily told from the DME's own.
        host.setSimVar("NAV ACTIVE FREQUENCY", "Hz", 1, 110500000.0);
        host.set(POWER, 1.0);
    }
    void TearDown() override {
        // The DME goes first because its destructor still writes the frequency file into the test
        // home, which belongs to the base fixture.
        dme.reset();
        DeviceFixture::TearDown();
    }

    static constexpr const char* POWER = "kn62OnOff";
    static constexpr const char* FUNCTION = "kn62Function";
    static constexpr const char* INNER = "Kn62InnerKnob";
    static constexpr const char* OUTER = "Kn62OuterKnob";
    static constexpr const char* PULL = "Kn62InnerKnobPull";

    std::filesystem::path file() const { return home->file("dme"); }
    // Writes the file's layout by hand, MHz and then hundredths as two 32-bit integers, so that
    // the reading code is not checked against its own writer.
    void storeFrequency(int32_t mhz, int32_t hundredths) {
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &mhz, 4);
        std::memcpy(bytes.data() + 4, &hundredths, 4);
        TestHome::write(file(), bytes);
    }
    void build(Dme::Mode mode = Dme::Freq) {
        // Set before the build, because the build tunes the computer for the switch position it
        // finds.
        host.set(FUNCTION, static_cast<double>(mode));
        // The old DME must be gone before the new one exists: assigning directly would construct
        // the new one first, and only then let the old one write its file.
        dme.reset();
        dme = std::make_unique<Dme>();
        dme->build(500.0f, 189.0f, noFamily, 46.0f);
        drive(*dme);
    }
    // Built from a file holding `mhz`.`hundredths` with the knob pulled (so the file is taken as it
    // is), and past the power-up.
    void buildLit(Dme::Mode mode, int32_t mhz = 113, int32_t hundredths = 85) {
        dme.reset(); // an earlier DME writes its file as it goes
        storeFrequency(mhz, hundredths);
        // The knob position follows the last digit: 80 gets a pulled knob, 85 a pushed one. With
        // the knob pushed, a stored 113.80 would already read 113.85 after the build.
        host.set(PULL, hundredths % 10 == 0 ? 1.0 : 0.0);
        build(mode);
        run(*dme, 1000);
        ASSERT_TRUE(dme->lit());
    }
    void setFunction(Dme::Mode mode) {
        host.set(FUNCTION, static_cast<double>(mode));
        // The poll makes the DME see the new position at once, so callers can check the tuning
        // without running any time.
        poll();
    }
    std::string distance() const { return narrow(dme->distanceText()); }
    std::string second() const { return narrow(dme->speedText()); }
    std::string third() const { return narrow(dme->minutesText()); }
    // Joins the two numbers without padding, so 113.05 reads "113.5" and 108.00 reads "108.0".
    // Expected values in the tests below use this form, while 113.50 reads "113.50".
    std::string own() const {
        return std::to_string(dme->ownFrequency().mhz) + "." + std::to_string(dme->ownFrequency().hundredths);
    }
    // Sets the host's own NAV 1 distance and speed, which the windows show in RMT only. In the
    // other positions the DME's own computer supplies the distance.
    void setNavDme(double nm, double knots) {
        host.setSimVar("NAV DME", "nmiles", 1, nm);
        host.setSimVar("NAV DMESPEED", "knots", 1, knots);
    }

    gfx::FontFamily noFamily;
    std::unique_ptr<Dme> dme;
};

TEST_F(DmeTest, WatchesItsControlsInOrderWithTheirListenerIds) {
    build();
    // Each entry pairs a variable with the id its listener receives. The ids do not follow the
    // order of registration: the inner knob comes before the outer one but has id 2.
    EXPECT_EQ(watchesOf(dme.get()), (std::vector<WatchEntry>{{"kn62Function", 0},
                                                             {"Kn62InnerKnob", 2},
                                                             {"Kn62OuterKnob", 1},
                                                             {"Kn62InnerKnobPull", 3},
                                                             {"kn62OnOff", 4}}));
}

// ---- power ----

TEST_F(DmeTest, LightsUp900MsAfterBuildThePowerSwitchOrTheBusAndGoesDarkAtOnce) {
    build();
    // At exactly 900 ms the display is still dark; it lights within the next 20 ms. The delay has
    // to pass completely.
    run(*dme, 900);
    EXPECT_FALSE(dme->lit());
    run(*dme, 20);
    EXPECT_TRUE(dme->lit());

    host.set(POWER, 0.0);
    poll();
    EXPECT_FALSE(dme->lit());
    run(*dme, 2000);
    EXPECT_FALSE(dme->lit());

    host.set(POWER, 1.0);
    poll();
    run(*dme, 890);
    EXPECT_FALSE(dme->lit());
    run(*dme, 20);
    EXPECT_TRUE(dme->lit());

    // The switch has stayed on, yet the display goes dark and the whole 900 ms starts again.
    dme->powerOn(); // the avionics bus came on again
    EXPECT_FALSE(dme->lit());
    run(*dme, 890);
    EXPECT_FALSE(dme->lit());
    run(*dme, 20);
    EXPECT_TRUE(dme->lit());
}

TEST_F(DmeTest, StaysDarkWhenTheSwitchIsOffAsThePowerUpEnds) {
    // The switch is read when the delay ends, not only when it moves. With the switch off from the
    // start no change is ever reported, and the display must still stay dark.
    host.set(POWER, 0.0);
    build();
    run(*dme, 2000);
    EXPECT_FALSE(dme->lit());

    // Switched on and off again within the delay: dark.
    host.set(POWER, 1.0);
    poll();
    run(*dme, 400);
    host.set(POWER, 0.0);
    poll();
    run(*dme, 1000);
    EXPECT_FALSE(dme->lit());
}

// ---- own frequency ----

TEST_F(DmeTest, KnobsTuneTheOwnFrequencyOnlyWhileLitInFreq) {
    struct Case {
        int32_t mhz, hundredths;
        const char* knob;
        int steps;
        const char* want;
    };
    // The MHz wrap at both ends of the band and the tenths wrap without touching them: 116.00 one
    // step down is 116.90. Three steps from 113.45 give 113.75.
    const Case cases[] = {
        {117, 50, OUTER, 1, "108.50"}, {108, 50, OUTER, -1, "117.50"}, {113, 95, INNER, 1, "113.5"},
        {113, 5, INNER, -1, "113.95"}, {113, 45, INNER, 3, "113.75"},  {116, 0, INNER, -1, "116.90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mhz) + "." + std::to_string(c.hundredths) + " " + c.knob);
        buildLit(Dme::Freq, c.mhz, c.hundredths);
        turn(c.knob, c.steps);
        EXPECT_EQ(own(), c.want);
        // The computer must follow every knob step, or the windows would name one frequency while
        // the search ran on another.
        EXPECT_EQ(dme->computer().frequencyHz(), dme->ownFrequency().hertz());
        // The input monitor is a single shared instance, so it is emptied before the next case
        // builds another DME.
        avionics::InputMonitor::instance().clear();
    }
}

TEST_F(DmeTest, KnobsDoNothingOutsideFreqOrWhileDark) {
    buildLit(Dme::GsT);
    turn(OUTER, 1);
    turn(INNER, 1);
    setFunction(Dme::Rmt);
    turn(OUTER, 1);
    EXPECT_EQ(own(), "113.85");

    // Entering FREQ applies the knob pull. The knob is pushed in and 85 is already a five step, so
    // this leaves 113.85 alone and a change seen below could come only from the turned knobs.
    setFunction(Dme::Freq);
    host.set(POWER, 0.0);
    poll();
    turn(OUTER, 1);
    turn(INNER, -1);
    EXPECT_EQ(own(), "113.85");
}

TEST_F(DmeTest, ThePullSelectsTheZeroStepAndPushingInTheFiveStep) {
    // buildLit() leaves the knob pushed in for 45, so the pull that follows is a real change and
    // reaches the listener.
    buildLit(Dme::Freq, 113, 45);
    host.set(PULL, 1.0);
    poll();
    EXPECT_EQ(own(), "113.40");
    EXPECT_EQ(dme->computer().frequencyHz(), 113400000);
    host.set(PULL, 0.0);
    poll();
    EXPECT_EQ(own(), "113.45");

    // Outside Freq the pull changes nothing, and the switch into Freq applies it.
    setFunction(Dme::GsT);
    host.set(PULL, 1.0);
    poll();
    EXPECT_EQ(own(), "113.45");
    setFunction(Dme::Freq);
    EXPECT_EQ(own(), "113.40");
}

TEST_F(DmeTest, TheFrequencyFileAndTheKnobPositionAtBuild) {
    struct Case {
        const char* what;
        std::string bytes; // "" with missing: no file
        bool missing;
        double pull;
        const char* want;
    };
    auto record = [](int32_t mhz, int32_t hundredths, const std::string& tail = "") {
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &mhz, 4);
        std::memcpy(bytes.data() + 4, &hundredths, 4);
        return bytes + tail;
    };
    // A file counts only if it has at least 8 bytes and its first 8 hold a valid frequency;
    // otherwise 108.00 is used. A pushed knob then moves a zero step to the five step, which gives
    // "108.5" for 108.05. A pulled knob leaves a stored five step as it is during the build. The
    // text "113.85\r\n" is exactly 8 bytes long, so its values, not its length, rule it out.
    const Case cases[] = {
        {"no file, knob pushed", "", true, 0.0, "108.5"},
        {"no file, knob pulled", "", true, 1.0, "108.0"},
        {"8 bytes, pulled", record(113, 80), false, 1.0, "113.80"},
        {"8 bytes, pushed", record(113, 80), false, 0.0, "113.85"},
        {"8 bytes on a five step, pulled: as stored", record(113, 85), false, 1.0, "113.85"},
        {"12 bytes: the first 8", record(112, 30, "\x01\x02\x03\x04"), false, 1.0, "112.30"},
        {"5 bytes", record(113, 80).substr(0, 5), false, 1.0, "108.0"},
        {"empty", "", false, 1.0, "108.0"},
        {"MHz out of the band", record(118, 0), false, 1.0, "108.0"},
        {"MHz far out", record(-2000000000, 0), false, 1.0, "108.0"},
        {"hundredths off the steps", record(113, 83), false, 1.0, "108.0"},
        {"hundredths out of range", record(113, 100), false, 1.0, "108.0"},
        {"negative hundredths", record(113, -5), false, 0.0, "108.5"},
        {"text", "113.85\r\n", false, 1.0, "108.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away what the previous case's DME wrote, so that the cases without a file really
        // start without one.
        std::filesystem::remove(file());
        if (!c.missing) {
            TestHome::write(file(), c.bytes);
        }
        host.set(PULL, c.pull);
        build(Dme::Freq);
        EXPECT_EQ(own(), c.want);
        EXPECT_EQ(dme->computer().frequencyHz(), dme->ownFrequency().hertz());
        // Runs past the 900 ms power-up, so that the windows are filled before they are read.
        run(*dme, 1000);
        // The windows show the frequency the rules give, never garbage.
        EXPECT_EQ(second(), std::to_string(dme->ownFrequency().mhz) + ".");
        EXPECT_EQ(third().size(), 2u);
        // Must happen inside the loop: if the DME lived on, build() would destroy it after the
        // next case's file was stored, and its own frequency would replace that file.
        dme.reset(); // writes the file back
        avionics::InputMonitor::instance().clear();
    }
}

TEST_F(DmeTest, UnloadWritesTheOwnFrequencyAsEightLittleEndianBytes) {
    buildLit(Dme::Freq, 113, 85);
    turn(OUTER, 2);
    turn(INNER, -1);
    dme.reset();
    const std::string bytes = TestHome::read(file());
    // Two steps up from 113 give 115 (0x73), and one tenth down from 85 gives 75 (0x4b). The
    // length is passed because the literal contains zero bytes, at which the string would
    // otherwise end.
    EXPECT_EQ(bytes, std::string("\x73\x00\x00\x00\x4b\x00\x00\x00", 8)); // 115, 75
    EXPECT_TRUE(home->temporaries().empty());
}

TEST_F(DmeTest, ADmeThatWasNeverBuiltLeavesTheFileAlone) {
    storeFrequency(113, 85);
    // Constructed but not built, it has read no frequency. Writing one on destruction would
    // replace the stored 113.85 (0x71, 0x55), so the file must come out unchanged.
    dme = std::make_unique<Dme>();
    dme.reset();
    EXPECT_EQ(TestHome::read(file()), std::string("\x71\x00\x00\x00\x55\x00\x00\x00", 8));
}

TEST_F(DmeTest, AFailedSaveLeavesTheOldFileAndAMissingFolderCreatesNone) {
    buildLit(Dme::Freq, 113, 85);
    // Moves the frequency in memory to 114.85, so that a save that went through would differ from
    // the stored 113.85.
    turn(OUTER, 1);
    {
        // The guard lives only in this block, so the destructor's save fails while the reads that
        // follow work normally.
        const FailingWrites failingWrites; // the new record cannot be written
        dme.reset();
    }
    EXPECT_TRUE(home->temporaries().empty());
    EXPECT_EQ(TestHome::read(file()), std::string("\x71\x00\x00\x00\x55\x00\x00\x00", 8));

    std::filesystem::remove_all(home->folder().parent_path().parent_path()); // Documents/Brelk
    build(Dme::Freq);
    // With the folder gone there is no file to read, so the default 108.00 applies and the pushed
    // knob makes it 108.05. The save on destruction must not bring the folder back.
    EXPECT_EQ(own(), "108.5");
    dme.reset();
    EXPECT_FALSE(std::filesystem::exists(home->folder()));
}

// ---- windows ----

TEST_F(DmeTest, RmtShowsTheHostsNav1Dme) {
    struct Case {
        double nm, knots;
        const char* distance;
        bool point;
        const char* speed;
        const char* minutes;
    };
    // Minutes use the speed cut to a whole number but before the limit of 999. At 120.9 kt, 30 /
    // 120 * 60 gives 15, where the uncut speed would give 14. At 1200 kt, 123.4 / 1200 * 60 = 6.2
    // gives " 6", where 999 would give 7. Infinite or not-a-number speeds turn into the negative
    // integer minimum and so show dashes.
    const Case cases[] = {
        {0.05, 120.0, "---", false, "120", " 0"},  {5.4, 45.0, " 54", true, " 45", " 7"},
        {12.3, 0.0, "123", true, "---", "--"},     {123.4, 1200.0, "123", false, "999", " 6"},
        {30.0, 120.0, "300", true, "120", "15"},   {300.0, 60.0, "300", false, " 60", "99"},
        {30.0, 120.9, "300", true, "120", "15"},   {30.0, -120.0, "300", true, "---", "--"},
        {NaN, NaN, " -214", true, "---", "--"},    {INF, INF, "-2147", false, "---", "--"},
        {1e15, 1e15, "-2147", false, "---", "--"}, {-INF, 150.0, "---", false, "150", "-2147"},
    };
    buildLit(Dme::Rmt);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nm) + " nm " + std::to_string(c.knots) + " kt");
        setNavDme(c.nm, c.knots);
        // One frame is enough, since RMT shows the host's readings directly and waits for no
        // search.
        frame(*dme);
        EXPECT_EQ(distance(), c.distance);
        EXPECT_EQ(dme->pointOn(), c.point);
        EXPECT_EQ(second(), c.speed);
        EXPECT_EQ(third(), c.minutes);
    }
}

TEST_F(DmeTest, FreqShowsTheOwnDistanceAndTheOwnFrequency) {
    buildLit(Dme::Freq, 113, 85); // the 30 nm station
    // With the 1000 ms of buildLit() this makes 2200 ms since the tuning, just past the first
    // search at two seconds. The station's 30.05 nm is cut to 30.0.
    run(*dme, 1200);
    EXPECT_EQ(distance(), "300");
    EXPECT_TRUE(dme->pointOn());
    EXPECT_EQ(second(), "113.");
    EXPECT_EQ(third(), "85");

    // 108.20: two stations, the nearer (25 nm) wins.
    host.set(PULL, 1.0);
    poll();
    // The pull has already turned 85 into 80. Five MHz down gives 108, and six tenths down from 80
    // gives 20.
    turn(OUTER, -5);
    turn(INNER, -6);
    ASSERT_EQ(own(), "108.20");
    frame(*dme);
    EXPECT_EQ(distance(), "---"); // retuned: nothing until the next search
    run(*dme, 2010);
    EXPECT_EQ(distance(), "250");
    EXPECT_EQ(second(), "108.");
    EXPECT_EQ(third(), "20");
}

TEST_F(DmeTest, NoReceivableStationShowsDashes) {
    struct Case {
        int32_t mhz, hundredths;
        const char* what;
    };
    const Case cases[] = {
        {110, 30, "an ILS DME 30 nm away"}, {117, 95, "a VOR without DME"}, {112, 0, "no station at all"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In GsT the second and third windows show speed and minutes, so all three can be checked
        // for dashes; in FREQ they would show the frequency.
        buildLit(Dme::GsT, c.mhz, c.hundredths);
        // Time for two searches, which a speed needs, so the dashes cannot be put down to a search
        // still to come.
        run(*dme, 4100);
        EXPECT_EQ(distance(), "---");
        EXPECT_FALSE(dme->pointOn());
        EXPECT_EQ(second(), "---");
        EXPECT_EQ(third(), "--");
        dme.reset();
        avionics::InputMonitor::instance().clear();
    }
}

TEST_F(DmeTest, FromRmtToGsTTheDistanceComesAfterTwoSecondsAndTheSpeedAfterFour) {
    buildLit(Dme::Rmt);
    setNavDme(12.3, 100.0);
    frame(*dme);
    ASSERT_EQ(distance(), "123");

    setFunction(Dme::GsT);
    // The retuning happens with the switch change itself; only the distance has to wait for the
    // search.
    EXPECT_EQ(dme->computer().frequencyHz(), 113850000);
    run(*dme, 2000);
    EXPECT_EQ(distance(), "---");
    EXPECT_EQ(second(), "---");
    EXPECT_EQ(third(), "--");
    run(*dme, 10);
    EXPECT_EQ(distance(), "300");
    // A speed comes from the difference between two distances, so the first search alone gives
    // none.
    EXPECT_EQ(second(), "---");

    // 0.0675 nm nearer in the next 2.01 s: 120.9 kt, 29.98 nm in 14.99 minutes.
    host.setSimVar("Plane Latitude", "radians", 0, northOfAircraft(0.0675) * DEG);
    // The second search, 2.01 s after the first: 0.0675 / 2.01 * 3600 = 120.9 kt, shown as 120.
    // The distance is 30.05 - 0.0675 = 29.98 nm, cut to 29.9.
    run(*dme, 2010);
    EXPECT_EQ(distance(), "299");
    EXPECT_EQ(second(), "120");
    EXPECT_EQ(third(), "14");

    // Back to RMT: the host's readings at once, the computer on the NAV 1 frequency.
    setFunction(Dme::Rmt);
    EXPECT_EQ(dme->computer().frequencyHz(), 110500000);
    frame(*dme);
    EXPECT_EQ(distance(), "123");
    EXPECT_EQ(second(), "100");
}

TEST_F(DmeTest, TheComputerIsTunedForTheSwitchPositionAtBuildAndOnEveryChange) {
    struct Step {
        double function;
        int32_t wantHz;
    };
    // The pulled knob matches the stored 113.80, so passing through FREQ in the steps below does
    // not alter the frequency they expect.
    host.set(PULL, 1.0);
    storeFrequency(113, 80);
    build(Dme::Rmt);
    EXPECT_EQ(dme->computer().frequencyHz(), 110500000);
    const Step steps[] = {
        {1.0, 113800000}, {2.0, 113800000}, {0.0, 110500000}, {0.7, 113800000}, // RMT to RMT: the own
        {2.9, 113800000}, {NaN, 113800000}, {0.0, 110500000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.function);
        host.set(FUNCTION, s.function);
        poll();
        EXPECT_EQ(dme->computer().frequencyHz(), s.wantHz);
    }
}

TEST_F(DmeTest, ASwitchValueOfNoPositionReadsLikeGsT) {
    buildLit(Dme::GsT);
    // Each value differs from the one before, so each is a change that retunes and drops the
    // distance. The 2010 ms allow one new search, which brings a distance but not yet a speed.
    for (double value : {3.0, -1.0, INF, 1e12}) {
        SCOPED_TRACE(value);
        host.set(FUNCTION, value);
        poll();
        run(*dme, 2010);
        EXPECT_EQ(distance(), "300");
        EXPECT_EQ(second(), "---");
        EXPECT_EQ(third(), "--");
    }
    // A switch that reads as not a number changes at every poll, and every change retunes: the
    // search never comes round.
    host.set(FUNCTION, NaN);
    run(*dme, 6000);
    EXPECT_EQ(distance(), "---");
    EXPECT_EQ(second(), "---");
    EXPECT_EQ(third(), "--");
}

TEST_F(DmeTest, HostNavFrequencyThatIsNotANumberTunesNothing) {
    // Set before the build, which already tunes to it in RMT. The conversion gives the 32-bit
    // minimum, a frequency no station in the table has, so the searches find nothing.
    host.setSimVar("NAV ACTIVE FREQUENCY", "Hz", 1, NaN);
    buildLit(Dme::Rmt);
    EXPECT_EQ(dme->computer().frequencyHz(), std::numeric_limits<int32_t>::min());
    run(*dme, 4100);
    EXPECT_FALSE(dme->computer().found());
}

TEST_F(DmeTest, AnAircraftPositionThatIsNotANumberLosesTheStation) {
    buildLit(Dme::GsT);
    run(*dme, 2010);
    ASSERT_EQ(distance(), "300");
    for (double value : {NaN, INF, -INF}) {
        SCOPED_TRACE(value);
        host.setSimVar("Plane Latitude", "radians", 0, value);
        // One search interval for each value: the first must lose the station that was found, and
        // the infinities must not bring it back.
        run(*dme, 2010);
        EXPECT_EQ(distance(), "---");
        EXPECT_EQ(second(), "---");
    }
}

// ---- texts shown again after something else filled their window ----

TEST_F(DmeTest, TheSameNumberReadsAsSpeedInRmtAndAsTheOwnFrequencyInFreq) {
    // FREQ shows the own 108.05 as "108." and "05"; RMT at 108 kt and 5.4 nm shows "108" and " 3" in
    // the same windows, and FREQ brings its own texts back.
    buildLit(Dme::Freq, 108, 5);
    setNavDme(5.4, 108.0);
    frame(*dme);
    // The second round checks the way back from RMT. The number is 108 in both positions and only
    // the text differs, so a window refreshed on a change of number alone would keep "108" without
    // its point. The third window holds 5.4 / 108 * 60 = 3 minutes in RMT.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(second(), "108.");
        EXPECT_EQ(third(), "05");
        setFunction(Dme::Rmt);
        frame(*dme);
        EXPECT_EQ(distance(), " 54");
        EXPECT_TRUE(dme->pointOn());
        EXPECT_EQ(second(), "108");
        EXPECT_EQ(third(), " 3");
        setFunction(Dme::Freq);
        frame(*dme);
    }
}

TEST_F(DmeTest, TheDecimalPointStaysWithTheDistanceItBelongsTo) {
    buildLit(Dme::Rmt);
    // Each state is repeated once before it changes, so the point must hold over an unchanged
    // reading as well as switch with a new one. Negative zero compares equal to zero, so it counts
    // as no distance and leaves the point dark.
    const std::pair<double, bool> steps[] = {{12.3, true},   {12.3, true}, {150.0, false},
                                             {150.0, false}, {12.3, true}, {-0.0, false}};
    for (const auto& [nm, point] : steps) {
        setNavDme(nm, 100.0);
        frame(*dme);
        EXPECT_EQ(dme->pointOn(), point) << nm;
    }
}

} // namespace
