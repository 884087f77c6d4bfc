// Great-circle distances, bearings and destinations for positions whose answers are known.
#include "tools/gaugehost/world/Angles.h"
#include "tools/gaugehost/world/GreatCircle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gaugehost::world {
namespace {

constexpr double nmPerDegree = GreatCircle::earthRadiusNm * Angles::pi / 180.0; // 60.04 nm

TEST(GreatCircleTest, DistancesAlongMeridiansAndTheEquatorAreArcsOfTheEarthRadius) {
    EXPECT_NEAR(GreatCircle::distanceNm({0, 0}, {1, 0}), nmPerDegree, 1e-9);
    EXPECT_NEAR(GreatCircle::distanceNm({0, 0}, {0, 60}), 60 * nmPerDegree, 1e-9);
    EXPECT_NEAR(GreatCircle::distanceNm({45, 10}, {46, 10}), nmPerDegree, 1e-9);
    // Half a circle, through the pole and across the date line.
    EXPECT_NEAR(GreatCircle::distanceNm({0, 0}, {0, 180}), Angles::pi * GreatCircle::earthRadiusNm, 1e-6);
    EXPECT_NEAR(GreatCircle::distanceNm({80, 170}, {80, -170}), GreatCircle::distanceNm({80, -10}, {80, 10}),
                1e-9);
    EXPECT_DOUBLE_EQ(GreatCircle::distanceNm({12.5, -3.25}, {12.5, -3.25}), 0.0);
}

TEST(GreatCircleTest, DegreeOfLongitudeShrinksWithTheCosineOfLatitude) {
    // Short legs: the great circle and the parallel agree to well under a thousandth.
    EXPECT_NEAR(GreatCircle::distanceNm({60, 0}, {60, 0.1}), 0.1 * nmPerDegree * 0.5, 1e-4);
}

TEST(GreatCircleTest, BearingsOfTheCardinalDirections) {
    struct Case {
        GeoPoint from, to;
        double bearing;
    };
    const Case cases[] = {
        {{0, 0}, {1, 0}, 0.0},
        {{0, 0}, {0, 1}, 90.0},
        {{0, 0}, {-1, 0}, 180.0},
        {{0, 0}, {0, -1}, 270.0},
        {{10, 179.5}, {10, -179.5}, 90.0 - 0.087}, // across the date line
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GreatCircle::bearingDegrees(c.from, c.to), c.bearing, 1e-3)
            << c.from.latitudeDegrees << "," << c.from.longitudeDegrees;
    }
}

TEST(GreatCircleTest, EastboundGreatCircleAtHighLatitudeStartsNorthOfEast) {
    // From 60N the great circle to a point due east on the same parallel bends toward the pole:
    // the initial course is 90 - asin(sin(5 deg) sin(60 deg)) for 10 degrees of longitude.
    const double expected =
        90.0 - Angles::degrees(std::asin(std::sin(Angles::radians(5.0)) * std::sin(Angles::radians(60.0))));
    EXPECT_NEAR(GreatCircle::bearingDegrees({60, 0}, {60, 10}), expected, 0.02);
}

TEST(GreatCircleTest, DestinationLiesAtTheDistanceAndBearingItWasAskedFor) {
    const GeoPoint origins[] = {{0, 0}, {47.5, 8.5}, {-33.9, 151.2}, {70, -179.9}};
    const double bearings[] = {0.0, 37.0, 90.0, 181.0, 300.0};
    for (const GeoPoint& from : origins) {
        for (double bearing : bearings) {
            const GeoPoint to = GreatCircle::destination(from, bearing, 25.0);
            EXPECT_NEAR(GreatCircle::distanceNm(from, to), 25.0, 1e-6);
            EXPECT_NEAR(Angles::wrap180(GreatCircle::bearingDegrees(from, to) - bearing), 0.0, 1e-6)
                << from.latitudeDegrees << " " << bearing;
            EXPECT_GE(to.longitudeDegrees, -180.0);
            EXPECT_LE(to.longitudeDegrees, 180.0);
        }
    }
}

TEST(AnglesTest, WrapIntoTheirRanges) {
    EXPECT_DOUBLE_EQ(Angles::wrap360(360.0), 0.0);
    EXPECT_DOUBLE_EQ(Angles::wrap360(-90.0), 270.0);
    EXPECT_DOUBLE_EQ(Angles::wrap360(725.0), 5.0);
    EXPECT_DOUBLE_EQ(Angles::wrap360(-1e-20), 0.0); // -tiny + 360 rounds to 360: still below 360
    EXPECT_DOUBLE_EQ(Angles::wrap180(190.0), -170.0);
    EXPECT_DOUBLE_EQ(Angles::wrap180(-180.0), 180.0);
    EXPECT_DOUBLE_EQ(Angles::wrap180(180.0), 180.0);
    EXPECT_TRUE(std::isnan(Angles::wrap360(NAN)));
}

} // namespace
} // namespace gaugehost::world
