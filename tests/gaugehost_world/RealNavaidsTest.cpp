/*
 * Exercises the reading of a navaid CSV into stations and the search for stations around a point.
 * Small hand-written tables go through readText, so each test shows the exact row behind each
 * expected value; the later tests load the built-in data set, whose totals are fixed here and must
 * change with it. The search is compared with a plain measurement of every station, and its
 * longitude test with std::remainder. The tests share only the header line and two helpers, so
 * they can run in any order.
 */
#include "tools/gaugehost/world/RealNavaids.h"

#include "tools/gaugehost/world/Angles.h"
#include "tools/gaugehost/world/GreatCircle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>

namespace gaugehost::world {
namespace {

// Sixteen columns. A hand-written row below must keep this order and leave an unknown value as an
// empty field, so a row with nothing after its longitude still ends in nine commas.
const std::string header =
    "\"id\",\"ident\",\"name\",\"type\",\"frequency_khz\",\"latitude_deg\",\"longitude_deg\","
    "\"elevation_ft\",\"dme_frequency_khz\",\"dme_latitude_deg\",\"dme_longitude_deg\",\"dme_elevation_ft\","
    "\"slaved_variation_deg\",\"magnetic_variation_deg\",\"usageType\",\"power\"\n";

// The name "test.csv" stands in for a path; problems are reported with it as their prefix, which
// the test of unusable rows relies on.
RealNavaidFile readText(const std::string& text) {
    std::istringstream in(text);
    return RealNavaids::read(in, "test.csv");
}

// Returns a pointer into file.navaids, valid only while that file lives and its list is not
// changed. The kind is part of the key because one NDB-DME row gives two stations with the same
// ident.
const Navaid* find(const RealNavaidFile& file, const std::string& ident, NavaidKind kind) {
    const auto it = std::find_if(file.navaids.begin(), file.navaids.end(),
                                 [&](const Navaid& n) { return n.ident == ident && n.kind == kind; });
    return it == file.navaids.end() ? nullptr : &*it;
}

TEST(RealNavaids, EachTypeBecomesTheStationsItStandsFor) {
    const RealNavaidFile file = readText(
        header +
        "1,\"EUR\",\"Eurach\",\"VOR-DME\",115200,47.735,11.2494,2279,115200,,,,1.007,1.335,\"RNAV\","
        "\"HIGH\"\n"
        "2,\"ABB\",\"Nabb\",\"VORTAC\",112400,38.5888,-85.636,710,112400,38.59,-85.64,720,,-4.045,\"LO\","
        "\"MEDIUM\"\n"
        "3,\"PLN\",\"Plain\",\"VOR\",113850,47.0,11.0,,,,,,,2.5,\"TERMINAL\",\"LOW\"\n"
        "4,\"1CD\",\"Nanaimo\",\"DME\",111450,49.0572,-123.872,83,111450,,,,,18.282,\"LO\",\"LOW\"\n"
        "5,\"INN\",\"Innsbruck\",\"NDB\",420,47.23,11.4019,2969,,,,,,1.358,\"BOTH\",\"LOW\"\n"
        "6,\"2S\",\"High Prairie\",\"NDB-DME\",406,55.3956,-116.484,2005,110200,55.3958,-116.482,2005,,18.5,"
        "\"BOTH\",\"LOW\"\n"
        "7,\"TAC\",\"Tacan\",\"TACAN\",1176000,50.0,8.0,,,,,,,,\"HI\",\"HIGH\"\n");
    EXPECT_TRUE(file.problems.empty()) << file.problems.front();
    // rows counts what was read, not what was kept: the TACAN is among the seven.
    EXPECT_EQ(file.rows, 7U);
    EXPECT_EQ(file.tacansLeftOut, 1U);
    ASSERT_EQ(file.navaids.size(), 7U); // the NDB-DME gives two, the TACAN none

    const Navaid* eur = find(file, "EUR", NavaidKind::Vor);
    ASSERT_NE(eur, nullptr);
    EXPECT_TRUE(eur->dme);
    // The file holds kHz and the station Hz: 115200 becomes 115,200,000.
    EXPECT_EQ(eur->frequencyHz, 115'200'000U);
    EXPECT_DOUBLE_EQ(eur->magneticVariationDegrees, 1.007); // aligned to its slaved variation
    EXPECT_DOUBLE_EQ(eur->elevationFeet, 2279.0);
    // Usage RNAV leaves the range to the power, and HIGH gives 130 nm.
    EXPECT_DOUBLE_EQ(eur->rangeNm, 130.0);
    // The row gives a DME frequency but no DME position, so no separate antenna is recorded
    // although dme is true.
    EXPECT_FALSE(eur->dmeAntenna.has_value());
    EXPECT_EQ(eur->name, "Eurach");
    EXPECT_EQ(eur->dataType, "VOR-DME");

    const Navaid* abb = find(file, "ABB", NavaidKind::Vor);
    ASSERT_NE(abb, nullptr);
    ASSERT_TRUE(abb->dmeAntenna.has_value());
    EXPECT_DOUBLE_EQ(abb->dmePosition().latitudeDegrees, 38.59);
    EXPECT_DOUBLE_EQ(abb->dmeElevationFeet(), 720.0);
    EXPECT_DOUBLE_EQ(abb->magneticVariationDegrees, -4.045); // no slaved variation: the local one
    // Usage LO settles the range at 40 nm; the MEDIUM power, which would give 70 under BOTH, does
    // not count.
    EXPECT_DOUBLE_EQ(abb->rangeNm, 40.0);

    const Navaid* plain = find(file, "PLN", NavaidKind::Vor);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->dme);
    EXPECT_DOUBLE_EQ(plain->elevationFeet, 0.0); // unknown
    EXPECT_DOUBLE_EQ(plain->rangeNm, 25.0);

    const Navaid* dmeAlone = find(file, "1CD", NavaidKind::Dme);
    ASSERT_NE(dmeAlone, nullptr);
    EXPECT_TRUE(dmeAlone->dme);
    EXPECT_TRUE(dmeAlone->isVhf());

    const Navaid* inn = find(file, "INN", NavaidKind::Ndb);
    ASSERT_NE(inn, nullptr);
    EXPECT_EQ(inn->frequencyHz, 420'000U);
    // An NDB takes its range from the power alone: LOW gives 25 nm, where a VOR with the same BOTH
    // and LOW gets 40.
    EXPECT_DOUBLE_EQ(inn->rangeNm, 25.0);

    const Navaid* ndbPart = find(file, "2S", NavaidKind::Ndb);
    const Navaid* dmePart = find(file, "2S", NavaidKind::Dme);
    ASSERT_NE(ndbPart, nullptr);
    ASSERT_NE(dmePart, nullptr);
    // The two halves of the row take different columns: the NDB frequency_khz (406), the DME
    // dme_frequency_khz (110200).
    EXPECT_EQ(ndbPart->frequencyHz, 406'000U);
    EXPECT_EQ(dmePart->frequencyHz, 110'200'000U);
    ASSERT_TRUE(dmePart->dmeAntenna.has_value());
    EXPECT_DOUBLE_EQ(dmePart->dmePosition().longitudeDegrees, -116.482);
}

TEST(RealNavaids, UnusableRowsAreReportedWithTheirLineAndSkipped) {
    const RealNavaidFile file = readText(
        header + "1,\"BAD\",\"Bad number\",\"VOR\",11x200,47.0,11.0,,,,,,,,\"LO\",\"LOW\"\n"    // line 2
                 "2,\"SHORT\",\"Too few\",\"VOR\",112000\n"                                     // line 3
                 "3,\"UNK\",\"Unknown\",\"LOCATOR\",300,47.0,11.0,,,,,,,,\"LO\",\"LOW\"\n"      // line 4
                 "4,\"OOB\",\"Out of band\",\"VOR\",121500,47.0,11.0,,,,,,,,\"LO\",\"LOW\"\n"   // line 5
                 "5,\"NOPOS\",\"No position\",\"NDB\",300,,11.0,,,,,,,,\"LO\",\"LOW\"\n"        // line 6
                 "6,\"QU\"OTE\",\"Broken quote\",\"NDB\",300,47.0,11.0,,,,,,,,\"LO\",\"LOW\"\n" // line 7
                 "7,\"\",\"No ident\",\"NDB\",300,47.0,11.0,,,,,,,,\"LO\",\"LOW\"\n"            // line 8
                 "8,\"FAR\",\"Latitude\",\"NDB\",300,97.0,11.0,,,,,,,,\"LO\",\"LOW\"\n"         // line 9
                 "9,\"OK\",\"Fine\",\"NDB\",300,47.0,11.0,,,,,,,,\"LO\",\"LOW\"\n");            // line 10
    ASSERT_EQ(file.navaids.size(), 1U);
    EXPECT_EQ(file.navaids[0].ident, "OK");
    // One problem for each bad row, in file order; a bad row does not stop the reading, since the
    // good row after them is still taken.
    ASSERT_EQ(file.problems.size(), 8U);
    for (size_t i = 0; i < file.problems.size(); ++i) {
        EXPECT_EQ(file.problems[i].rfind("test.csv:" + std::to_string(i + 2) + ": ", 0), 0U)
            << file.problems[i];
    }
    // The message names the column at fault, or for an unknown type the type itself, so that the
    // row can be corrected from the message alone.
    EXPECT_NE(file.problems[0].find("frequency_khz"), std::string::npos);
    EXPECT_NE(file.problems[2].find("LOCATOR"), std::string::npos);
}

TEST(RealNavaids, AHeaderWithoutAColumnTheStationsNeedIsRefused) {
    // longitude_deg is among the columns left out here; without it no station can be placed.
    EXPECT_THROW(readText("\"ident\",\"type\",\"frequency_khz\",\"latitude_deg\"\n"), std::runtime_error);
    EXPECT_THROW(readText(""), std::runtime_error);
    EXPECT_THROW(RealNavaids::readFile("/nonexistent/navaids.csv"), std::runtime_error);
}

// A data set is read whole: a folder or a device named in its place is refused, not read for ever.
TEST(RealNavaids, WhatIsNotARegularFileIsRefused) {
    for (const char* path : {"/dev/zero", "/"}) {
        try {
            RealNavaids::readFile(path);
            // Reached only if readFile returns without throwing; the loop then still tries the
            // other path.
            ADD_FAILURE() << "read " << path;
        } catch (const std::runtime_error& error) {
            // The message must say what the path is, so a mere failure to open it would not pass.
            EXPECT_EQ(std::string(error.what()).rfind(std::string(path) + ": is ", 0), 0u) << error.what();
        }
    }
}

TEST(RealNavaids, RangeFollowsUsageClassThenPower) {
    struct Row {
        const char* usage;
        const char* power;
        double vhf;
    };
    // TERMINAL, LO and HI fix the range whatever the power says. BOTH and RNAV go by power: HIGH
    // 130, MEDIUM 70, LOW 40. An empty or unknown class or power falls back to 40.
    for (const Row& r : {Row{"TERMINAL", "HIGH", 25.0}, Row{"LO", "HIGH", 40.0}, Row{"HI", "LOW", 130.0},
                         Row{"BOTH", "HIGH", 130.0}, Row{"BOTH", "MEDIUM", 70.0}, Row{"BOTH", "LOW", 40.0},
                         Row{"RNAV", "HIGH", 130.0}, Row{"", "", 40.0}, Row{"BOTH", "UNKNOWN", 40.0}}) {
        EXPECT_DOUBLE_EQ(RealNavaids::vhfRangeNm(r.usage, r.power), r.vhf) << r.usage << " " << r.power;
    }
    EXPECT_DOUBLE_EQ(RealNavaids::ndbRangeNm("HIGH"), 75.0);
    EXPECT_DOUBLE_EQ(RealNavaids::ndbRangeNm("MEDIUM"), 50.0);
    EXPECT_DOUBLE_EQ(RealNavaids::ndbRangeNm("LOW"), 25.0);
    EXPECT_DOUBLE_EQ(RealNavaids::ndbRangeNm(""), 25.0);
}

TEST(RealNavaids, StationsNearAPointComeNearestFirstWithinTheRadius) {
    const RealNavaidFile file = readText(header + "1,\"FAR\",\"\",\"NDB\",300,48.0,11.0,,,,,,,,,\n"
                                                  "2,\"MID\",\"\",\"NDB\",310,47.5,11.0,,,,,,,,,\n"
                                                  "3,\"NEAR\",\"\",\"NDB\",320,47.1,11.0,,,,,,,,,\n");
    // The stations lie due north on one meridian, where a degree of latitude is about 60 nm: NEAR
    // at 6, MID at 30 and FAR at 60. They stand in the file farthest first, so the order of the
    // result comes from the search.
    const std::vector<NearbyNavaid> near = RealNavaids::near(file.navaids, GeoPoint{47.0, 11.0}, 40.0);
    ASSERT_EQ(near.size(), 2U); // FAR lies 60 nm north
    EXPECT_EQ(near[0].navaid->ident, "NEAR");
    EXPECT_NEAR(near[0].distanceNm, 6.0, 0.01);
    EXPECT_NEAR(near[0].bearingDegrees, 0.0, 1e-6);
    EXPECT_EQ(near[1].navaid->ident, "MID");
    const std::string line = RealNavaids::describe(near[0]);
    EXPECT_NE(line.find("NEAR"), std::string::npos);
    EXPECT_NE(line.find("320.0 kHz"), std::string::npos);
    EXPECT_NE(line.find("6.0 nm"), std::string::npos);
}

// The data set that comes with the tree: every row of a type the receivers use is taken.
TEST(RealNavaids, TheWorldDataSetLoadsWithTheStationsAroundInnsbruck) {
    const RealNavaidFile file = RealNavaids::readFile(RealNavaids::builtInPath());
    // The total includes the 442 TACANs and the five problem rows: 10,566 rows of the other types
    // plus 442 make 11,008.
    EXPECT_EQ(file.rows, 11008U);
    EXPECT_EQ(file.tacansLeftOut, 442U);
    // The rows the data set itself gets wrong: closed stations with frequency -1 and one VOR-DME
    // whose frequency lost a digit (11495 for 114950).
    ASSERT_EQ(file.problems.size(), 5U);
    EXPECT_NE(file.problems[0].find(":884: navaid BEG: a VOR or ILS frequency"), std::string::npos)
        << file.problems[0];
    for (size_t i = 1; i < file.problems.size(); ++i) {
        EXPECT_NE(file.problems[i].find("frequency_khz out of range"), std::string::npos) << file.problems[i];
    }
    // 6,609 NDB + 2,601 VOR-DME + 744 VORTAC + 308 VOR + 167 DME + 137 NDB-DME twice.
    EXPECT_EQ(file.navaids.size(), 6609U + 2601U + 744U + 308U + 167U + 2U * 137U - file.problems.size());

    const std::vector<NearbyNavaid> near = RealNavaids::near(file.navaids, GeoPoint{47.26, 11.34}, 40.0);
    // Ident and frequency are matched together, because idents are reused around the world.
    const auto has = [&](const char* ident, uint32_t hz) {
        return std::any_of(near.begin(), near.end(), [&](const NearbyNavaid& n) {
            return n.navaid->ident == ident && n.navaid->frequencyHz == hz;
        });
    };
    EXPECT_TRUE(has("INN", 420'000));
    EXPECT_TRUE(has("EUR", 115'200'000));
    size_t on11230 = 0;
    for (const Navaid& n : file.navaids) {
        on11230 += n.frequencyHz == 112'300'000 && n.kind == NavaidKind::Vor && n.dme ? 1 : 0;
    }
    EXPECT_GE(on11230, 75U); // a frequency shared around the world
}

// The search passes over stations by latitude and longitude before measuring: it finds exactly what
// measuring every station finds, across the date line and near a pole too, and a station on the
// radius itself; through the positions sorted by latitude, the same in the same order (at the
// pole too, and nothing for a point that is not a number).
TEST(RealNavaids, TheStationsNearAPointAreEveryStationWithinTheRadius) {
    RealNavaidFile file = RealNavaids::readFile(RealNavaids::builtInPath());
    // Sixty nautical miles along the meridian, as an angle: distance over radius gives radians,
    // turned into degrees. Seen from 47N 11E the station lies on the 60 nm radius up to rounding,
    // where the search and the measurement must still decide alike.
    const GeoPoint onRadius{47.0 + Angles::degrees(60.0 / GreatCircle::earthRadiusNm), 11.0};
    Navaid edge = file.navaids.front();
    edge.ident = "EDGE";
    edge.position = onRadius;
    file.navaids.push_back(edge);
    // Built after EDGE is added, since the positions must match the list they are passed with.
    const NavaidPositions positions = RealNavaids::positionsOf(file.navaids);
    struct Case {
        GeoPoint point;
        double radiusNm;
    };
    // The radius of 20,000 nm exceeds half the earth's circumference, so every station must be
    // found. The last case stands 1e-7 degrees, about 6e-6 nm, north of EDGE with a radius of 1e-5
    // nm, so a tiny rounding error would lose it.
    for (const Case& c :
         {Case{{47.26, 11.34}, 60.0}, Case{{47.0, 11.0}, 60.0}, Case{{52.0, 179.9}, 300.0},
          Case{{78.2, 15.5}, 400.0}, Case{{-33.9, 151.2}, 130.0}, Case{{0.0, 0.0}, 20000.0},
          Case{{64.0, -179.0}, 1000.0}, Case{{-55.0, -68.0}, 1000.0}, Case{{60.0, 25.0}, 10.0},
          Case{{90.0, 0.0}, 800.0}, Case{{onRadius.latitudeDegrees + 1e-7, 11.0}, 1e-5}}) {
        std::vector<std::string> measured;
        for (const Navaid& navaid : file.navaids) {
            if (GreatCircle::distanceNm(c.point, navaid.position) <= c.radiusNm) {
                // The frequency joins the ident because idents repeat; stations that still share a
                // name stay in both lists as often as they occur.
                measured.push_back(navaid.ident + "@" + std::to_string(navaid.frequencyHz));
            }
        }
        std::vector<std::string> found;
        for (const NearbyNavaid& nearby : RealNavaids::near(file.navaids, c.point, c.radiusNm)) {
            found.push_back(nearby.navaid->ident + "@" + std::to_string(nearby.navaid->frequencyHz));
        }
        const std::vector<NearbyNavaid> plain = RealNavaids::near(file.navaids, c.point, c.radiusNm);
        std::vector<NearbyNavaid> packed;
        RealNavaids::near(file.navaids, positions, c.point, c.radiusNm, packed);
        ASSERT_EQ(packed.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            // Both searches must point at the very same elements, and the distances and bearings
            // are compared exactly, without a tolerance.
            EXPECT_EQ(packed[i].navaid, plain[i].navaid) << i;
            EXPECT_EQ(packed[i].distanceNm, plain[i].distanceNm) << i;
            EXPECT_EQ(packed[i].bearingDegrees, plain[i].bearingDegrees) << i;
        }
        // The measured list is in file order and the found one nearest first, so both are sorted
        // before they are compared.
        std::sort(measured.begin(), measured.end());
        std::sort(found.begin(), found.end());
        // Two empty lists would be equal and prove nothing, so each case must have a station in
        // reach.
        EXPECT_FALSE(measured.empty()) << c.point.latitudeDegrees << ", " << c.point.longitudeDegrees;
        EXPECT_EQ(found, measured) << c.point.latitudeDegrees << ", " << c.point.longitudeDegrees;
    }
    // The list starts with an old entry, so the search must clear what it is given even when it
    // finds nothing.
    std::vector<NearbyNavaid> nowhere{{&file.navaids.front(), 1.0, 2.0}};
    RealNavaids::near(file.navaids, positions, GeoPoint{std::nan(""), 11.0}, 1000.0, nowhere);
    EXPECT_TRUE(nowhere.empty());
}

// The search's test of longitudes gives what the remainder gives, to the bit, wherever the two
// longitudes lie: the same stations pass it.
TEST(RealNavaids, TheGapBetweenTwoLongitudesIsTheRemaindersToTheBit) {
    const double infinity = std::numeric_limits<double>::infinity();
    // The edge cases sit where the nearest multiple of 360 changes: 180 stays 180, while the next
    // value above it wraps to just under 180. For 540 the tie goes to the even multiple, 720,
    // which leaves 180; -720.5 leaves 0.5.
    std::vector<double> differences = {0.0,
                                       -0.0,
                                       180.0,
                                       -180.0,
                                       std::nextafter(180.0, 0.0),
                                       std::nextafter(180.0, 360.0),
                                       360.0,
                                       -360.0,
                                       359.9999999,
                                       1e-300,
                                       540.0,
                                       -720.5,
                                       1e300,
                                       infinity,
                                       -infinity,
                                       std::numeric_limits<double>::quiet_NaN()};
    // A fixed seed repeats the same differences on each run, so a failure can be reproduced.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> longitude(-180.0, 180.0);
    for (int i = 0; i < 20000; ++i) {
        // Two longitudes within 180 degrees of zero differ by at most 360 either way, the span
        // real stations produce.
        differences.push_back(longitude(random) - longitude(random));
    }
    for (double difference : differences) {
        const double expected = std::fabs(std::remainder(difference, 360.0));
        // Comparing bits tells 0.0 from -0.0, which == would not, and lets a NaN match a NaN,
        // which == never does.
        EXPECT_EQ(std::bit_cast<uint64_t>(RealNavaids::longitudeGapDegrees(difference)),
                  std::bit_cast<uint64_t>(expected))
            << difference;
    }
}

} // namespace
} // namespace gaugehost::world
