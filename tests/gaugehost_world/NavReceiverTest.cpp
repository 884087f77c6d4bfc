// NAV, DME and ADF receivers: radial, CDI, to/from, localizer and glideslope deviation, DME
// distance and speed and ADF bearing, for aircraft placed at known bearings and distances.
#include "tools/gaugehost/world/NavReceiver.h"
#include "tools/gaugehost/world/AdfReceiver.h"
#include "tools/gaugehost/world/Angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace gaugehost::world {
namespace {

constexpr uint32_t vorHz = 113'900'000;
constexpr uint32_t ilsHz = 110'300'000;
constexpr uint32_t ndbHz = 350'000;

Navaid vorDme() {
    Navaid vor;
    vor.ident = "SNA";
    vor.frequencyHz = vorHz;
    vor.position = {40.0, -75.0};
    vor.elevationFeet = 500.0;
    vor.magneticVariationDegrees = 10.0; // 10 degrees east: magnetic = true - 10
    vor.rangeNm = 60.0;
    vor.dme = true;
    return vor;
}

// Runway 36 at 41N 75W: the localizer north of the threshold, the glideslope 1000 ft beyond it.
Navaid ils(bool glideSlope = true) {
    Navaid ils;
    ils.kind = NavaidKind::Ils;
    ils.ident = "IKAP";
    ils.frequencyHz = ilsHz;
    ils.position = {41.0, -75.0};
    ils.elevationFeet = 300.0;
    ils.rangeNm = 25.0;
    ils.localizerCourseDegrees = 360.0;
    ils.localizerWidthDegrees = 5.0;
    ils.glideSlope = glideSlope;
    ils.glideSlopePosition = GreatCircle::destination(ils.position, 180.0, 1.5);
    ils.glideSlopeElevationFeet = 300.0;
    ils.glideSlopeAngleDegrees = 3.0;
    ils.dme = true;
    return ils;
}

Navaid ndb() {
    Navaid ndb;
    ndb.kind = NavaidKind::Ndb;
    ndb.ident = "GL";
    ndb.frequencyHz = ndbHz;
    ndb.position = {40.5, -74.0};
    ndb.rangeNm = 40.0;
    return ndb;
}

AircraftPosition placed(const GeoPoint& from, double trueBearing, double distanceNm,
                        double altitudeFeet = 3000.0, double heading = 0.0) {
    return AircraftPosition{GreatCircle::destination(from, trueBearing, distanceNm), altitudeFeet, heading};
}

class NavReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.add(vorDme());
        table.add(ils());
        table.add(ndb());
    }
    const NavReading& tuneVor(double obs, const AircraftPosition& at) {
        return receiver.update(table, vorHz, obs, at, 0.0);
    }

    NavaidTable table;
    NavReceiver receiver;
};

TEST_F(NavReceiverTest, RadialIsTheMagneticBearingFromTheStation) {
    // True bearing 100 from a station with 10 degrees east variation is the 090 radial.
    const NavReading& r = tuneVor(90.0, placed(vorDme().position, 100.0, 20.0));
    EXPECT_TRUE(r.hasNav);
    EXPECT_FALSE(r.hasLocalizer);
    EXPECT_NEAR(r.radialDegrees, 90.0, 1e-6);
    ASSERT_NE(r.station, nullptr);
    EXPECT_EQ(r.station->ident, "SNA");
}

TEST_F(NavReceiverTest, CdiAndToFromForCoursesAroundTheRadial) {
    // The aircraft sits on the 090 radial. Outbound courses near 090 read FROM; inbound courses
    // near 270 read TO. Positive means the course lies to the right: fly right.
    struct Case {
        double obs;
        double cdi;
        int toFrom;
    };
    const Case cases[] = {
        {90.0, 0.0, NavReading::From},    {95.0, 63.5, NavReading::From}, // left of the 095 radial
        {85.0, -63.5, NavReading::From},  {100.0, 127.0, NavReading::From},
        {130.0, 127.0, NavReading::From},                                  // pegged
        {270.0, 0.0, NavReading::To},     {275.0, -63.5, NavReading::To},  // inbound 275: right of it
        {265.0, 63.5, NavReading::To},    {1.0, -127.0, NavReading::From}, // nearly abeam
    };
    const AircraftPosition onRadial = placed(vorDme().position, 100.0, 20.0);
    for (const Case& c : cases) {
        const NavReading& r = tuneVor(c.obs, onRadial);
        EXPECT_NEAR(r.cdi, c.cdi, 1e-6) << "OBS " << c.obs;
        EXPECT_EQ(r.toFrom, c.toFrom) << "OBS " << c.obs;
    }
}

TEST_F(NavReceiverTest, StationOutOfRangeOrFrequencyOffIsNotReceived) {
    EXPECT_FALSE(tuneVor(0.0, placed(vorDme().position, 10.0, 61.0)).hasNav);
    EXPECT_EQ(receiver.reading().cdi, 0.0);
    EXPECT_EQ(receiver.reading().toFrom, NavReading::Off);
    EXPECT_TRUE(tuneVor(0.0, placed(vorDme().position, 10.0, 59.0)).hasNav);
    EXPECT_FALSE(
        receiver.update(table, vorHz + 50'000, 0.0, placed(vorDme().position, 10.0, 5.0), 0.0).hasNav);
    // An NDB is never heard on the NAV receiver, whatever the frequency.
    EXPECT_FALSE(receiver.update(table, ndbHz, 0.0, placed(ndb().position, 0.0, 1.0), 0.0).hasNav);
}

TEST_F(NavReceiverTest, PositionThatIsNotANumberGivesNoSignal) {
    AircraftPosition lost = placed(vorDme().position, 10.0, 5.0);
    lost.position.latitudeDegrees = NAN;
    EXPECT_FALSE(tuneVor(0.0, lost).hasNav);
    AircraftPosition noAltitude = placed(vorDme().position, 10.0, 5.0);
    noAltitude.altitudeFeet = INFINITY;
    EXPECT_FALSE(tuneVor(0.0, noAltitude).hasNav);
    // An OBS that is not a number centres nothing: the needle stays at 0.
    const NavReading& r = tuneVor(NAN, placed(vorDme().position, 100.0, 20.0));
    EXPECT_TRUE(r.hasNav);
    EXPECT_EQ(r.cdi, 0.0);
}

TEST_F(NavReceiverTest, NearestOfTwoStationsOnOneFrequencyIsReceived) {
    Navaid other = vorDme();
    other.ident = "FAR";
    other.position = {40.0, -74.0};
    table.add(other);
    EXPECT_EQ(tuneVor(0.0, placed(vorDme().position, 90.0, 10.0)).station->ident, "SNA");
    EXPECT_EQ(tuneVor(0.0, placed(other.position, 270.0, 10.0)).station->ident, "FAR");
}

TEST_F(NavReceiverTest, StationSearchRunsOnNewFrequenciesOnceASecondAndWhenOutOfRange) {
    Navaid other = vorDme();
    other.ident = "FAR";
    other.position = {40.0, -74.0}; // 46 nm east of SNA, same frequency
    table.add(other);
    StationSearch search;
    double distance = 0.0;
    const GeoPoint nearSna = GreatCircle::destination(vorDme().position, 90.0, 20.0);
    const GeoPoint nearFar = GreatCircle::destination(other.position, 270.0, 5.0);
    EXPECT_EQ(search.find(table, vorHz, true, nearSna, 0.0, distance)->ident, "SNA");
    // Within the second the station heard stays, while it is in range.
    EXPECT_EQ(search.find(table, vorHz, true, nearFar, 0.5, distance)->ident, "SNA");
    EXPECT_NEAR(distance, GreatCircle::distanceNm(nearFar, vorDme().position), 1e-9);
    EXPECT_EQ(search.find(table, vorHz, true, nearFar, 0.5, distance)->ident, "FAR"); // a second on
    // Out of FAR's range: searched at once, and SNA is too far as well.
    const GeoPoint beyond = GreatCircle::destination(other.position, 90.0, 61.0);
    EXPECT_EQ(search.find(table, vorHz, true, beyond, 0.1, distance), nullptr);
    EXPECT_EQ(distance, 0.0);
    // Nothing heard stays nothing within the second, a new frequency is searched at once.
    EXPECT_EQ(search.find(table, vorHz, true, nearSna, 0.1, distance), nullptr);
    EXPECT_EQ(
        search.find(table, ilsHz, true, GreatCircle::destination(ils().position, 180.0, 5.0), 0.1, distance)
            ->ident,
        "IKAP");
}

// A search that needs no distance skips measuring while the station is certainly in range: it must
// hear the very station the measuring search hears, frame by frame, as aircraft fly in and out of
// range, jump, cross the date line and pass near a pole.
TEST(StationSearchTest, WithoutTheDistanceTheSameStationIsHeardEveryFrame) {
    NavaidTable table;
    const GeoPoint sites[] = {{40.0, -75.0}, {40.0, -74.2}, {10.0, 179.8}, {89.5, 30.0}, {-0.2, 0.1}};
    for (size_t i = 0; i < std::size(sites); ++i) {
        Navaid station = vorDme();
        station.ident = "S" + std::to_string(i);
        station.position = sites[i];
        station.rangeNm = i % 2 == 0 ? 40.0 : 25.0;
        table.add(station);
    }
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double frame = 1.0 / 30.0;
    size_t framesHeard = 0;
    size_t changes = 0;
    for (int flight = 0; flight < 60; ++flight) {
        const GeoPoint& site = sites[static_cast<size_t>(flight) % std::size(sites)];
        // From just inside or just outside the range, toward or away from the station.
        GeoPoint at = GreatCircle::destination(site, 360.0 * unit(random), 38.0 + 5.0 * unit(random));
        const double knots = 100.0 + 500.0 * unit(random);
        double track = 360.0 * unit(random);
        StationSearch measuring;
        StationSearch sparing;
        const Navaid* last = nullptr;
        for (int i = 0; i < 900; ++i) {
            const double dt = i == 0 ? 0.0 : frame;
            if (i % 300 == 299) {
                at = GreatCircle::destination(at, 360.0 * unit(random), 30.0 * unit(random)); // a jump
            }
            if (flight == 7 && i == 450) {
                at.latitudeDegrees = std::numeric_limits<double>::quiet_NaN();
            }
            const TrigPoint where(at);
            double distance = 0.0;
            const Navaid* heard = measuring.find(table, vorHz, true, where, dt, distance);
            ASSERT_EQ(sparing.find(table, vorHz, true, where, dt), heard)
                << "flight " << flight << " frame " << i;
            framesHeard += heard != nullptr ? 1 : 0;
            changes += heard != last ? 1 : 0;
            last = heard;
            if (std::isnan(at.latitudeDegrees)) {
                at = site;
            }
            track += 3.0 * (unit(random) - 0.5);
            at = GreatCircle::destination(at, track, knots * frame / 3600.0);
        }
    }
    EXPECT_GT(framesHeard, 10000u);
    EXPECT_GT(changes, 40u); // in and out of range many times
}

TEST_F(NavReceiverTest, DmeGivesSlantDistanceAndItsRateOfChange) {
    // 12 nm from the station and one nautical mile (6076 ft) above it.
    const double aboveStation = vorDme().elevationFeet + GreatCircle::feetPerNm;
    const NavReading& r = tuneVor(0.0, placed(vorDme().position, 45.0, 12.0, aboveStation));
    EXPECT_TRUE(r.hasDme);
    EXPECT_NEAR(r.dmeNm, std::sqrt(145.0), 1e-6);
    EXPECT_EQ(r.dmeSpeedKnots, 0.0); // no history yet

    // Closing at 120 knots (one nm every 30 s), then opening at 120 knots: the DME speed settles
    // at 120 either way.
    for (int i = 0; i < 10; ++i) {
        receiver.update(table, vorHz, 0.0, placed(vorDme().position, 45.0, 11.0 - i * 0.5, 3000.0), 15.0);
    }
    EXPECT_NEAR(receiver.reading().dmeSpeedKnots, 120.0, 2.0);
    for (int i = 0; i < 10; ++i) {
        receiver.update(table, vorHz, 0.0, placed(vorDme().position, 45.0, 6.0 + i * 0.5, 3000.0), 15.0);
    }
    EXPECT_NEAR(receiver.reading().dmeSpeedKnots, 120.0, 2.0);
}

TEST_F(NavReceiverTest, VorWithoutDmeHasNoDistance) {
    Navaid plain = vorDme();
    plain.ident = "NOD";
    plain.frequencyHz = 115'000'000;
    plain.dme = false;
    table.add(plain);
    const NavReading& r = receiver.update(table, 115'000'000, 0.0, placed(plain.position, 0.0, 5.0), 0.1);
    EXPECT_TRUE(r.hasNav);
    EXPECT_FALSE(r.hasDme);
    EXPECT_EQ(r.dmeNm, 0.0);
}

class IlsReceiverTest : public NavReceiverTest {
protected:
    const NavReading& tuneIls(const AircraftPosition& at) {
        return receiver.update(table, ilsHz, 123.0, at, 0.0);
    }
    // A point on the approach: `offset` degrees off the centreline as seen from the localizer
    // (positive east), `distance` nm from the localizer antenna.
    AircraftPosition approach(double offset, double distance, double altitude = 3000.0) {
        return placed(ils().position, 180.0 - offset, distance, altitude);
    }
};

TEST_F(IlsReceiverTest, LocalizerDeviationIsFlownTowardTheCentreline) {
    struct Case {
        double offsetEast;
        double distance;
        double cdi;
    };
    const Case cases[] = {
        {0.0, 10.0, 0.0},   {1.0, 10.0, -50.8}, // east of the centreline flying north: right of it, fly left
        {-1.0, 10.0, 50.8}, {2.5, 10.0, -127.0}, {6.0, 10.0, -127.0}, // pegged
        {-0.5, 3.0, 25.4},
    };
    for (const Case& c : cases) {
        const NavReading& r = tuneIls(approach(c.offsetEast, c.distance));
        EXPECT_TRUE(r.hasNav);
        EXPECT_TRUE(r.hasLocalizer);
        EXPECT_NEAR(r.cdi, c.cdi, 0.05) << c.offsetEast << " at " << c.distance;
        EXPECT_EQ(r.toFrom, NavReading::To);
    }
}

TEST_F(IlsReceiverTest, BackCourseKeepsTheFrontCourseSense) {
    // North of the antenna, east of the extended centreline: the needle points west (left), as on
    // the front course east of it, so an aircraft flying the back course inbound (south) sees it
    // reversed.
    const NavReading& r = tuneIls(placed(ils().position, 1.0, 8.0));
    EXPECT_NEAR(r.cdi, -50.8, 0.05);
    EXPECT_EQ(r.toFrom, NavReading::From);
    EXPECT_FALSE(r.glideSlopeFlag); // no glideslope on the back course
}

TEST_F(IlsReceiverTest, LocalizerCourseIsMagnetic) {
    Navaid skewed = ils(false);
    skewed.ident = "ISKW";
    skewed.frequencyHz = 109'500'000;
    skewed.magneticVariationDegrees = -12.0; // 12 degrees west: true = magnetic - 12
    skewed.localizerCourseDegrees = 12.0;    // so the course is due north true
    table.add(skewed);
    const NavReading& r = receiver.update(table, 109'500'000, 0.0, placed(skewed.position, 180.0, 8.0), 0.0);
    EXPECT_NEAR(r.cdi, 0.0, 1e-6);
}

TEST_F(IlsReceiverTest, GlideSlopeErrorIsPositiveAboveThePath) {
    const double fromGlideSlope = 5.0; // nm
    const double onPathFeet =
        300.0 + std::tan(Angles::radians(3.0)) * fromGlideSlope * GreatCircle::feetPerNm;
    struct Case {
        double feetAbovePath;
        double error; // degrees
    };
    const double degreesPer100Feet = Angles::degrees(100.0 / (fromGlideSlope * GreatCircle::feetPerNm));
    const Case cases[] = {{0.0, 0.0}, {100.0, degreesPer100Feet}, {-100.0, -degreesPer100Feet}};
    for (const Case& c : cases) {
        const AircraftPosition at =
            placed(ils().glideSlopePosition, 180.0, fromGlideSlope, onPathFeet + c.feetAbovePath);
        const NavReading& r = tuneIls(at);
        EXPECT_TRUE(r.hasGlideSlope);
        EXPECT_TRUE(r.glideSlopeFlag);
        EXPECT_NEAR(r.glideSlopeErrorDegrees, c.error, 0.003) << c.feetAbovePath;
        // The needle points at the path: down when above it.
        EXPECT_NEAR(r.gsi, -c.error / NavReceiver::glideSlopeFullScaleDegrees * 119.0, 0.5);
    }
}

TEST_F(IlsReceiverTest, GlideSlopeFlagOnlyInsideItsCoverage) {
    EXPECT_TRUE(tuneIls(approach(0.0, 9.0)).glideSlopeFlag);
    EXPECT_FALSE(tuneIls(approach(0.0, 12.0)).glideSlopeFlag); // beyond its 10 nm (the localizer still reads)
    EXPECT_TRUE(receiver.reading().hasLocalizer);
    EXPECT_FALSE(tuneIls(approach(15.0, 5.0)).glideSlopeFlag); // far off the centreline
    EXPECT_EQ(receiver.reading().glideSlopeErrorDegrees, 0.0);

    NavaidTable localizerOnly;
    localizerOnly.add(ils(false));
    const NavReading& r = receiver.update(localizerOnly, ilsHz, 0.0, approach(0.0, 5.0), 0.0);
    EXPECT_TRUE(r.hasLocalizer);
    EXPECT_FALSE(r.hasGlideSlope);
    EXPECT_FALSE(r.glideSlopeFlag);
}

TEST_F(IlsReceiverTest, IlsDmeMeasuresFromTheGlideSlopeAntenna) {
    const NavReading& r = tuneIls(placed(ils().glideSlopePosition, 180.0, 6.0, 300.0));
    EXPECT_TRUE(r.hasDme);
    EXPECT_NEAR(r.dmeNm, 6.0, 1e-6);
}

TEST_F(NavReceiverTest, AdfGivesTheRelativeBearingClockwiseFromTheNose) {
    AdfReceiver adf;
    struct Case {
        double bearingToStation; // true, from the aircraft
        double heading;
        double relative;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0}, {0.0, 90.0, 270.0}, {90.0, 0.0, 90.0}, {200.0, 20.0, 180.0}, {10.0, 350.0, 20.0}};
    for (const Case& c : cases) {
        // Place the aircraft so that the station lies on the wanted bearing from it.
        AircraftPosition at = placed(ndb().position, c.bearingToStation + 180.0, 10.0, 3000.0, c.heading);
        const AdfReading& r = adf.update(table, ndbHz, at);
        ASSERT_NE(r.station, nullptr);
        // Within the convergence of the meridians over 10 nm (the reverse bearing is not exactly
        // the reciprocal).
        EXPECT_NEAR(Angles::wrap180(r.relativeBearingDegrees - c.relative), 0.0, 0.2)
            << c.bearingToStation << " heading " << c.heading;
        EXPECT_GE(r.relativeBearingDegrees, 0.0);
        EXPECT_LT(r.relativeBearingDegrees, 360.0);
    }
}

TEST_F(NavReceiverTest, AdfSignalFadesWithDistanceAndStopsAtTheRange) {
    AdfReceiver adf;
    EXPECT_NEAR(adf.update(table, ndbHz, placed(ndb().position, 0.0, 20.0)).signal, 500.0, 1e-6);
    EXPECT_NEAR(adf.update(table, ndbHz, placed(ndb().position, 0.0, 0.0)).signal, 1000.0, 1e-6);
    EXPECT_GE(adf.update(table, ndbHz, placed(ndb().position, 0.0, 39.99)).signal, 1.0);
    const AdfReading& far = adf.update(table, ndbHz, placed(ndb().position, 0.0, 40.5));
    EXPECT_EQ(far.signal, 0.0);
    EXPECT_EQ(far.station, nullptr);
    // Half-kHz channels are distinct; a VOR is never heard on the ADF.
    EXPECT_EQ(adf.update(table, ndbHz + 500, placed(ndb().position, 0.0, 1.0)).signal, 0.0);
    EXPECT_EQ(adf.update(table, vorHz, placed(vorDme().position, 0.0, 1.0)).signal, 0.0);
}

TEST(NavaidTableTest, RejectsStationsThatCannotExist) {
    struct Case {
        const char* what;
        void (*spoil)(Navaid&);
    };
    const Case cases[] = {
        {"VOR below the band", [](Navaid& n) { n.frequencyHz = 100'000'000; }},
        {"latitude", [](Navaid& n) { n.position.latitudeDegrees = 91.0; }},
        {"no ident", [](Navaid& n) { n.ident.clear(); }},
        {"range", [](Navaid& n) { n.rangeNm = 0.0; }},
        {"range not a number", [](Navaid& n) { n.rangeNm = NAN; }},
        {"NDB with DME",
         [](Navaid& n) {
             n.kind = NavaidKind::Ndb;
             n.frequencyHz = 350'000;
         }},
        {"glideslope on a VOR",
         [](Navaid& n) {
             n.dme = false;
             n.glideSlope = true;
         }},
    };
    for (const Case& c : cases) {
        Navaid navaid = vorDme();
        c.spoil(navaid);
        NavaidTable table;
        EXPECT_THROW(table.add(navaid), NavaidError) << c.what;
        EXPECT_TRUE(table.empty());
    }
    Navaid badGlideSlope = ils();
    badGlideSlope.glideSlopeAngleDegrees = 0.0;
    NavaidTable table;
    try {
        table.add(badGlideSlope);
        FAIL() << "accepted a glideslope of 0 degrees";
    } catch (const NavaidError& error) {
        EXPECT_NE(std::string(error.what()).find("IKAP"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace gaugehost::world
