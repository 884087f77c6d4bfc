// The DME's own station search and its distance and speed arithmetic, against a station table of the
// test's own and the aircraft position in the fake host's simulation variables.
#include "avionics/radios/DmeComputer.h"
#include "tests/support/FakeHost.h"
#include "tests/support/VorListMessage.h"

#include "host/Panels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using avionics::DmeComputer;
using avionics::SimEventBridge;
using avionics::VorRecord;
using testing_host::VorEntry;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// Factor from degrees to radians. The tests give positions in degrees, and the simulation
// variables take radians.
constexpr double DEG = DmeComputer::RADIANS_PER_DEGREE;
// In hertz, as in the station table: 113.850 MHz.
constexpr uint32_t FREQUENCY = 113850000;
constexpr uint32_t VOR_DME = DmeComputer::HAS_DME;
constexpr uint32_t LOC_DME = DmeComputer::HAS_LOCALIZER | DmeComputer::HAS_DME;
// A glide slope is an extra flag on top of the localizer one, and a VOR-DME is told apart by
// having no localizer flag.
constexpr uint32_t ILS_DME = DmeComputer::HAS_LOCALIZER | DmeComputer::HAS_GLIDE_SLOPE | DmeComputer::HAS_DME;
constexpr double AIRCRAFT_LATITUDE = 47.0;
constexpr double AIRCRAFT_LONGITUDE = 11.0;

// The latitude, in degrees, of a point `nm` due north of the aircraft.
double northOfAircraft(double nm) { return AIRCRAFT_LATITUDE + nm / DmeComputer::EARTH_RADIUS_NM / DEG; }

// Builds a real list message with one entry and copies the entry's raw bytes from offset 28, so
// the computer decodes the same layout as from the host. The frequency is read back from those
// bytes, which keeps the record's field and its entry in agreement.
VorRecord recordOf(const VorEntry& entry) {
    const std::vector<uint8_t> message = testing_host::vorListMessage({entry});
    VorRecord record;
    std::memcpy(record.entry.data(), message.data() + 28, VorRecord::ENTRY_SIZE);
    record.frequency = record.entryFrequency();
    return record;
}

class DmeComputerTest : public ::testing::Test {
protected:
    // The import table must be attached and bound before the computer is bound. The clock and the
    // counter start at the same moment: 50000 ms is 50,000,000 counts at 1,000,000 counts per
    // second.
    void SetUp() override {
        host.attach(table);
        host::bindImportTable(&table);
        host.clockMs = 50000;
        host.counter = 50000000;
        placeAircraft(AIRCRAFT_LATITUDE, AIRCRAFT_LONGITUDE);
        setHeight(1.0, 0.0);
        computer.bind(stations);
    }
    // The table is a member of this fixture, so the global binding has to be dropped before the
    // fixture is destroyed.
    void TearDown() override { host::bindImportTable(nullptr); }

    void placeAircraft(double latitudeDegrees, double longitudeDegrees) {
        host.setSimVar("Plane Latitude", "radians", 0, latitudeDegrees * DEG);
        host.setSimVar("Plane Longitude", "radians", 0, longitudeDegrees * DEG);
    }
    // The two heights serve different purposes: the height above ground sets the radio horizon,
    // and the altitude enters the slant distance. Tests change one while holding the other.
    void setHeight(double aboveGroundNm, double altitudeNm) {
        host.setSimVar("PLANE ALT ABOVE GROUND", "nmile", 0, aboveGroundNm);
        host.setSimVar("Plane Altitude", "nmile", 0, altitudeNm);
    }
    // A station `nm` north of the aircraft on FREQUENCY unless told otherwise.
    void addStation(const char* icao, double nm, uint32_t flags = VOR_DME, uint32_t frequency = FREQUENCY,
                    double altitudeMetres = 0.0) {
        // One frequency can hold several stations, so a second station on it is added and does not
        // replace the first.
        stations.emplace(frequency, recordOf({icao, frequency, northOfAircraft(nm), AIRCRAFT_LONGITUDE,
                                              altitudeMetres, flags}));
    }
    // 10 ms frames for `ms`, as the frame ticks the computer.
    void run(int32_t ms) {
        // Time goes forward before each tick, and a duration that is not a multiple of 10 is
        // rounded up to a whole frame.
        for (int32_t t = 0; t < ms; t += 10) {
            host.advanceMs(10);
            computer.tick(host.clockMs);
        }
    }
    // Retunes to FREQUENCY and runs past the first search.
    void firstSearch(uint32_t frequency = FREQUENCY) {
        computer.retune(static_cast<int32_t>(frequency));
        // A search is not yet due at exactly 2000 ms, so one more 10 ms frame is needed. Searches
        // that follow one another are therefore 2.01 s apart in these tests.
        run(2010);
    }

    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    testing_host::FakeHost host;
    // Declared before the computer, so it outlives it. The computer works on this table itself:
    // stations added after bind() are found, and clear() takes them away between cases.
    SimEventBridge::StationTable stations;
    DmeComputer computer;
};

TEST_F(DmeComputerTest, NothingIsFoundUntilTheFirstSearchTwoSecondsAfterARetune) {
    addStation("ONE", 12.3);
    computer.retune(FREQUENCY);
    // The last frame at which nothing may be found. The distance reads 0 until then, so found() is
    // what tells "no station" from a distance of zero.
    run(2000);
    EXPECT_FALSE(computer.found());
    EXPECT_EQ(computer.slantDistance(), 0.0);
    run(10);
    EXPECT_TRUE(computer.found());
    EXPECT_NEAR(computer.slantDistance(), 12.3, 1e-6);
    EXPECT_EQ(computer.closureSpeed(), 0.0); // a first distance gives no speed
}

TEST_F(DmeComputerTest, ReceptionFollowsTheStationKindItsRangeAndTheRadioHorizon) {
    // The horizon: 3.2 x sqrt(height above ground x 3440.07) nm, so 0.3 nm gives 102.8 nm and 1 nm
    // 187.7 nm.
    EXPECT_NEAR(DmeComputer::radioHorizon(1.0), 187.68, 0.01);
    EXPECT_NEAR(DmeComputer::radioHorizon(0.3), 102.80, 0.01);
    struct Case {
        const char* what;
        uint32_t flags;
        double nm;
        double aboveGroundNm;
        bool received;
    };
    // Three limits are at work: 200 nm for a VOR-DME, 25 nm for a localizer or ILS DME, and the
    // horizon for both. A station within about 10 nm is received even without a horizon, so 9.9 nm
    // passes on the ground and 10.5 nm does not. A height below ground or NaN gives no usable
    // horizon, which leaves that short range. An infinite height leaves just the station's own
    // limit.
    const Case cases[] = {
        {"VOR-DME 150 nm, horizon 188 nm", VOR_DME, 150.0, 1.0, true},
        {"VOR-DME 150 nm, horizon 103 nm", VOR_DME, 150.0, 0.3, false},
        {"VOR-DME 199 nm, horizon 1000 nm", VOR_DME, 199.0, 30.0, true},
        {"VOR-DME 201 nm, beyond its 200 nm", VOR_DME, 201.0, 30.0, false},
        {"localizer DME 30 nm", LOC_DME, 30.0, 30.0, false},
        {"ILS DME 30 nm", ILS_DME, 30.0, 30.0, false},
        {"localizer DME 24 nm", LOC_DME, 24.0, 1.0, true},
        {"VOR-DME 9.9 nm on the ground", VOR_DME, 9.9, 0.0, true},
        {"localizer DME 9.9 nm on the ground", LOC_DME, 9.9, 0.0, true},
        {"VOR-DME 10.5 nm on the ground", VOR_DME, 10.5, 0.0, false},
        {"VOR-DME 9.9 nm below ground (no horizon)", VOR_DME, 9.9, -0.5, true},
        {"VOR-DME 20 nm below ground (no horizon)", VOR_DME, 20.0, -0.5, false},
        {"VOR-DME 9.9 nm, height not a number", VOR_DME, 9.9, NaN, true},
        {"VOR-DME 20 nm, height not a number", VOR_DME, 20.0, NaN, false},
        {"VOR-DME 150 nm, infinite height", VOR_DME, 150.0, INF, true},
        {"VOR without DME 5 nm", 0, 5.0, 1.0, false},
        {"localizer without DME 5 nm", DmeComputer::HAS_LOCALIZER, 5.0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stations.clear();
        addStation("STN", c.nm, c.flags);
        setHeight(c.aboveGroundNm, 0.0);
        // The retune inside clears the previous case's result, so a distance left over from it
        // cannot make this case pass.
        firstSearch();
        EXPECT_EQ(computer.found(), c.received);
        EXPECT_NEAR(computer.slantDistance(), c.received ? c.nm : 0.0, 1e-6);
    }
}

TEST_F(DmeComputerTest, AnIlsDmeWithAGlideSlopeIsMeasuredFromTheGlideSlope) {
    // The localizer 40 nm away, its glide slope 8 nm: received (ILS range 25 nm) at 8 nm.
    stations.emplace(FREQUENCY, recordOf({"ILS", FREQUENCY, northOfAircraft(40.0), AIRCRAFT_LONGITUDE, 0.0,
                                          ILS_DME, northOfAircraft(8.0), AIRCRAFT_LONGITUDE}));
    // At 40 nm the localizer would be out of range, so being found at 8 nm shows that the
    // glide-slope position is used for the range check as well as for the distance.
    firstSearch();
    ASSERT_TRUE(computer.found());
    EXPECT_NEAR(computer.slantDistance(), 8.0, 1e-6);

    // Without the glide-slope flag the station's own position counts, out of the localizer's range.
    stations.clear();
    stations.emplace(FREQUENCY, recordOf({"LOC", FREQUENCY, northOfAircraft(40.0), AIRCRAFT_LONGITUDE, 0.0,
                                          LOC_DME, northOfAircraft(8.0), AIRCRAFT_LONGITUDE}));
    firstSearch();
    EXPECT_FALSE(computer.found());
}

TEST_F(DmeComputerTest, TheNearerReceivableStationOnTheFrequencyWins) {
    struct Station {
        const char* icao;
        double nm;
        uint32_t flags;
        uint32_t frequency;
    };
    struct Case {
        const char* what;
        std::vector<Station> stations;
        double wantNm; // 0: none received
    };
    // Distance decides only among stations that can be received. A nearer one without DME, on
    // another frequency or out of its range must not hide a farther one that works. With the
    // height of 1 nm from the setup the horizon is 187.7 nm, so 190 and 195 nm both fail although
    // they are within 200. Each order of insertion is tried, as the table must not decide the
    // winner.
    const Case cases[] = {
        {"farther first", {{"FAR", 50.0, VOR_DME, FREQUENCY}, {"NEAR", 20.0, VOR_DME, FREQUENCY}}, 20.0},
        {"nearer first", {{"NEAR", 20.0, VOR_DME, FREQUENCY}, {"FAR", 50.0, VOR_DME, FREQUENCY}}, 20.0},
        {"nearer has no DME", {{"NODME", 5.0, 0, FREQUENCY}, {"FAR", 50.0, VOR_DME, FREQUENCY}}, 50.0},
        {"nearer ILS out of its range",
         {{"ILS", 30.0, LOC_DME, FREQUENCY}, {"VOR", 40.0, VOR_DME, FREQUENCY}},
         40.0},
        {"nearer beyond the horizon too",
         {{"A", 190.0, VOR_DME, FREQUENCY}, {"B", 195.0, VOR_DME, FREQUENCY}},
         0.0},
        {"nearest on another frequency",
         {{"OTHER", 3.0, VOR_DME, 113800000}, {"OWN", 60.0, VOR_DME, FREQUENCY}},
         60.0},
        {"only other frequencies",
         {{"LOW", 3.0, VOR_DME, 113800000}, {"HIGH", 4.0, VOR_DME, 113900000}},
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stations.clear();
        for (const Station& s : c.stations) {
            addStation(s.icao, s.nm, s.flags, s.frequency);
        }
        firstSearch();
        EXPECT_EQ(computer.found(), c.wantNm > 0.0);
        EXPECT_NEAR(computer.slantDistance(), c.wantNm, 1e-6);
    }
}

TEST_F(DmeComputerTest, SlantDistanceCountsTheHeightAboveTheStation) {
    struct Case {
        double groundNm;
        double altitudeNm;
        double stationMetres;
        double want;
    };
    // The result is the hypotenuse of the ground distance and the height above the station. In the
    // third case 1852 m is one nautical mile, so an aircraft about 4 nm up is 3 nm above the
    // station and the answer is again 5.
    const Case cases[] = {
        {4.0, 3.0, 0.0, 5.0},                           // 3-4-5
        {0.0, 2.0, 0.0, 2.0},                           // overhead
        {4.0, 3.0 + 1852.0 * 0.000539957, 1852.0, 5.0}, // the station 1852 m up
        {4.0, 0.0, 0.0, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.groundNm) + " nm, " + std::to_string(c.altitudeNm) + " nm up");
        stations.clear();
        addStation("STN", c.groundNm, VOR_DME, FREQUENCY, c.stationMetres);
        // The height above ground stays at 1 nm, so reception does not change with the altitude
        // under test.
        setHeight(1.0, c.altitudeNm);
        firstSearch();
        ASSERT_TRUE(computer.found());
        EXPECT_NEAR(computer.slantDistance(), c.want, 1e-6);
    }
}

TEST_F(DmeComputerTest, AStationRightBelowIsFoundWhereTheCosineRoundsAboveOne) {
    // At 47.4 degrees the cosine of a zero angle computes as 1 + 2e-16, whose arc cosine is NaN.
    const double latitude = 47.4;
    // Checks the premise first: with a math library that rounds this sum to 1 or less, the test
    // would pass without meeting the case it is for.
    ASSERT_GT(std::sin(latitude * DEG) * std::sin(latitude * DEG) +
                  std::cos(latitude * DEG) * std::cos(latitude * DEG),
              1.0);
    placeAircraft(latitude, AIRCRAFT_LONGITUDE);
    setHeight(0.5, 0.5);
    stations.emplace(FREQUENCY, recordOf({"OVR", FREQUENCY, latitude, AIRCRAFT_LONGITUDE, 0.0, VOR_DME}));
    firstSearch();
    ASSERT_TRUE(computer.found());
    // With no ground distance the slant distance is the altitude itself. A NaN from the arc cosine
    // would have spread into this value.
    EXPECT_DOUBLE_EQ(computer.slantDistance(), 0.5);
}

TEST_F(DmeComputerTest, ClosureSpeedComesFromTwoSearchesInARow) {
    addStation("STN", 30.0);
    firstSearch();
    ASSERT_NEAR(computer.slantDistance(), 30.0, 1e-6);
    EXPECT_EQ(computer.closureSpeed(), 0.0);

    // 0.067 nm nearer after 2.01 s: 120 kt closing, negative as the distance shrinks.
    placeAircraft(northOfAircraft(0.067), AIRCRAFT_LONGITUDE);
    run(2000);
    EXPECT_EQ(computer.closureSpeed(), 0.0); // the second search is not due yet
    run(10);
    EXPECT_NEAR(computer.slantDistance(), 29.933, 1e-6);
    EXPECT_NEAR(computer.closureSpeed(), -0.067 / 2.01 * 3600.0, 1e-6);

    // Moving away again: positive.
    placeAircraft(AIRCRAFT_LATITUDE, AIRCRAFT_LONGITUDE);
    run(2010);
    EXPECT_NEAR(computer.closureSpeed(), 0.067 / 2.01 * 3600.0, 1e-6);
}

TEST_F(DmeComputerTest, LosingTheStationOrRetuningClearsEverything) {
    addStation("STN", 30.0);
    firstSearch();
    placeAircraft(northOfAircraft(0.1), AIRCRAFT_LONGITUDE);
    run(2010);
    ASSERT_NE(computer.closureSpeed(), 0.0);

    // Out of range: no distance and no speed; back in range, the first distance has no speed again.
    placeAircraft(northOfAircraft(-250.0), AIRCRAFT_LONGITUDE);
    run(2010);
    EXPECT_FALSE(computer.found());
    EXPECT_EQ(computer.slantDistance(), 0.0);
    EXPECT_EQ(computer.closureSpeed(), 0.0);
    placeAircraft(AIRCRAFT_LATITUDE, AIRCRAFT_LONGITUDE);
    run(2010);
    EXPECT_NEAR(computer.slantDistance(), 30.0, 1e-6);
    EXPECT_EQ(computer.closureSpeed(), 0.0);

    placeAircraft(northOfAircraft(0.1), AIRCRAFT_LONGITUDE);
    run(2010);
    ASSERT_NE(computer.closureSpeed(), 0.0);
    // The results are checked with no tick in between, so the retune itself must clear them. This
    // holds even when the frequency is the same as before.
    computer.retune(FREQUENCY);
    EXPECT_FALSE(computer.found());
    EXPECT_EQ(computer.slantDistance(), 0.0);
    EXPECT_EQ(computer.closureSpeed(), 0.0);
    EXPECT_EQ(computer.frequencyHz(), static_cast<int32_t>(FREQUENCY));
}

TEST_F(DmeComputerTest, AZeroOrEndlessIntervalOrANonFiniteDistanceGivesNoSpeed) {
    struct Case {
        const char* what;
        int64_t frequencyAtBind; // performance-counter counts per second when bound
        int64_t frequencyAfter;  // and from the first search on (0: the counter stands still)
        double secondAltitudeNm; // the aircraft's altitude at the second search
    };
    // In the first two cases the time between the searches is zero or cannot be computed, so a
    // division would give infinity or NaN. In the others the distance is not finite: even the
    // finite -1e308 overflows to infinity when it is squared.
    const Case cases[] = {
        {"the counter stands still", 1000000, 0, 0.0},          {"no counter frequency", 0, 0, 0.0},
        {"altitude not a number", 1000000, 1000000, NaN},       {"altitude infinite", 1000000, 1000000, INF},
        {"altitude hugely negative", 1000000, 1000000, -1e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stations.clear();
        addStation("STN", 30.0);
        placeAircraft(AIRCRAFT_LATITUDE, AIRCRAFT_LONGITUDE);
        setHeight(1.0, 0.0);
        host.frequency = c.frequencyAtBind;
        // The counter frequency is taken when the computer is bound, so each case binds again
        // after setting it.
        computer.bind(stations);
        firstSearch();
        host.frequency = c.frequencyAfter;
        placeAircraft(northOfAircraft(0.1), AIRCRAFT_LONGITUDE);
        setHeight(1.0, c.secondAltitudeNm);
        run(2010);
        EXPECT_EQ(computer.closureSpeed(), 0.0);
        // Back to a real distance: the one before it was no distance, so still no speed; the next
        // one gives a speed again when the counter runs.
        placeAircraft(AIRCRAFT_LATITUDE, AIRCRAFT_LONGITUDE);
        setHeight(1.0, 0.0);
        run(2010);
        // Picks out the two counter cases, whose altitude is an ordinary number. Their counter is
        // still stopped, so the recovery checks below apply to the altitude cases only.
        if (std::isfinite(c.secondAltitudeNm) && c.secondAltitudeNm > -1e300) {
            continue;
        }
        EXPECT_EQ(computer.closureSpeed(), 0.0);
        placeAircraft(northOfAircraft(0.1), AIRCRAFT_LONGITUDE);
        run(2010);
        // Two finite distances in a row give a speed again: -0.1 nm / 2.01 s x 3600 is about
        // -179.1 kt.
        EXPECT_NEAR(computer.closureSpeed(), -0.1 / 2.01 * 3600.0, 1e-6);
    }
    host.frequency = 1000000;
}

// The sine of an infinite angle is NaN, so both stations end up with a distance that is not a
// number. Comparisons with NaN are false, and neither station may be kept as the nearest so far.
// The second search therefore adds a good station beside them and expects its 42 nm.
TEST_F(DmeComputerTest, StationPositionsThatAreNotNumbersAreNeverReceived) {
    stations.emplace(FREQUENCY, recordOf({"NAN", FREQUENCY, NaN, AIRCRAFT_LONGITUDE, 0.0, VOR_DME}));
    stations.emplace(FREQUENCY, recordOf({"INF", FREQUENCY, AIRCRAFT_LATITUDE, INF, 0.0, VOR_DME}));
    firstSearch();
    EXPECT_FALSE(computer.found());
    addStation("OK", 42.0);
    firstSearch();
    EXPECT_NEAR(computer.slantDistance(), 42.0, 1e-6);
}

} // namespace
