// Great-circle distances, bearings and destinations for positions whose answers are known.
#include "tools/gaugehost/world/Angles.h"
#include "tools/gaugehost/world/GreatCircle.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace gaugehost::world {
namespace {

// Checks distances, bearings, destinations and angle wrapping in two ways. The first tests compare
// against answers worked out by hand or in closed form, within a tolerance. The later ones run two
// computations of the same quantity, a plain one and one that reuses or shortens work, and demand
// identical bits. The point lists and the bit comparison feed those later tests, and the seeds are
// fixed so that a failure can be repeated. The constant below is derived from the library's own
// radius, so the expected distances follow if that radius changes.
constexpr double nmPerDegree = GreatCircle::earthRadiusNm * Angles::pi / 180.0; // 60.04 nm

TEST(GreatCircleTest, DistancesAlongMeridiansAndTheEquatorAreArcsOfTheEarthRadius) {
    EXPECT_NEAR(GreatCircle::distanceNm({0, 0}, {1, 0}), nmPerDegree, 1e-9);
    EXPECT_NEAR(GreatCircle::distanceNm({0, 0}, {0, 60}), 60 * nmPerDegree, 1e-9);
    EXPECT_NEAR(GreatCircle::distanceNm({45, 10}, {46, 10}), nmPerDegree, 1e-9);
    // Half a circle, through the pole and across the date line.
    EXPECT_NEAR(GreatCircle::distanceNm({0, 0}, {0, 180}), Angles::pi * GreatCircle::earthRadiusNm, 1e-6);
    // The raw longitude difference here is -340 degrees, yet the true gap is 20, the same as from
    // -10 to 10 on that parallel.
    EXPECT_NEAR(GreatCircle::distanceNm({80, 170}, {80, -170}), GreatCircle::distanceNm({80, -10}, {80, 10}),
                1e-9);
    // Against zero this leaves no practical tolerance, so rounding must not turn a point's
    // distance to itself into a tiny length or a NaN.
    EXPECT_DOUBLE_EQ(GreatCircle::distanceNm({12.5, -3.25}, {12.5, -3.25}), 0.0);
}

// At 60 degrees the cosine is 0.5, so 0.1 degree of longitude is about 3.002 nm instead of 6.004.
TEST(GreatCircleTest, DegreeOfLongitudeShrinksWithTheCosineOfLatitude) {
    // Short legs: the great circle and the parallel agree to well under a thousandth.
    EXPECT_NEAR(GreatCircle::distanceNm({60, 0}, {60, 0.1}), 0.1 * nmPerDegree * 0.5, 1e-4);
}

TEST(GreatCircleTest, BearingsOfTheCardinalDirections) {
    struct Case {
        GeoPoint from, to;
        double bearing;
    };
    // The last case is not quite 90: on a parallel the course leans poleward by about half the
    // longitude difference times the sine of the latitude, here 0.5 * sin(10 deg) = 0.087.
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
    // The expected course is about 85.67 degrees. The tolerance has to stay far below the 4.33
    // degree bend, or a plain due-east answer of 90 would pass.
    EXPECT_NEAR(GreatCircle::bearingDegrees({60, 0}, {60, 10}), expected, 0.02);
}

// A round trip: the destination is fed back into the distance and bearing forms, so an error in
// one of them that the others do not share shows up.
TEST(GreatCircleTest, DestinationLiesAtTheDistanceAndBearingItWasAskedFor) {
    const GeoPoint origins[] = {{0, 0}, {47.5, 8.5}, {-33.9, 151.2}, {70, -179.9}};
    const double bearings[] = {0.0, 37.0, 90.0, 181.0, 300.0};
    for (const GeoPoint& from : origins) {
        for (double bearing : bearings) {
            const GeoPoint to = GreatCircle::destination(from, bearing, 25.0);
            EXPECT_NEAR(GreatCircle::distanceNm(from, to), 25.0, 1e-6);
            // The difference is wrapped because a bearing asked for as 0 may come back as a hair
            // under 360, which is a tiny error and not a full turn.
            EXPECT_NEAR(Angles::wrap180(GreatCircle::bearingDegrees(from, to) - bearing), 0.0, 1e-6)
                << from.latitudeDegrees << " " << bearing;
            // The origin at -179.9 exercises this: 25 nm on bearing 300 at 70 north moves about 1
            // degree west, to near -181, which must come back as about 179.
            EXPECT_GE(to.longitudeDegrees, -180.0);
            EXPECT_LE(to.longitudeDegrees, 180.0);
        }
    }
}

// The forms that take a point's latitude trigonometry must give the plain forms' results to the
// last bit (the trace shows 17 digits), for ordinary points and for the poles, the date line, the
// same point twice, signed zeros and values that are not numbers.
bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// Many of these are degenerate: at a pole the cosine of the latitude all but vanishes, and the two
// points at 45 north lie only some 4e-6 nm apart. The signed zeros matter because the results are
// compared by bits, where 0.0 and -0.0 differ.
std::vector<GeoPoint> awkwardPoints() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double justBelow180 = std::nextafter(180.0, 0.0);
    return {{0.0, 0.0},           {-0.0, -0.0},          {90.0, 0.0},      {-90.0, 0.0},
            {90.0, 180.0},        {-90.0, -180.0},       {0.0, 180.0},     {0.0, -180.0},
            {10.0, justBelow180}, {10.0, -justBelow180}, {89.9999999, 45}, {-89.9999999, -135},
            {45.0, 7.0},          {45.0, 7.0000001},     {47.4, 8.55},     {nan, 0.0},
            {0.0, nan},           {1e-300, 1e-300}};
}

// Returns twice the count: each random point is followed by its near neighbour. The neighbour's
// latitude is clamped to the poles, but its longitude may run up to half a degree past 180, so
// unnormalised longitudes are tried too.
std::vector<GeoPoint> randomPoints(size_t count) {
    std::mt19937_64 random(20261226);
    std::uniform_real_distribution<double> latitude(-90.0, 90.0);
    std::uniform_real_distribution<double> longitude(-180.0, 180.0);
    std::uniform_real_distribution<double> nearby(-0.5, 0.5);
    std::vector<GeoPoint> points;
    for (size_t i = 0; i < count; ++i) {
        // A braced list is evaluated left to right, which fixes the order of the two draws; the
        // arguments of an ordinary function call have no such order.
        const GeoPoint far{latitude(random), longitude(random)};
        points.push_back(far);
        // Pairs a few miles apart, as a receiver and its station mostly are.
        points.push_back({std::fmax(-90.0, std::fmin(90.0, far.latitudeDegrees + nearby(random))),
                          far.longitudeDegrees + nearby(random)});
    }
    return points;
}

TEST(GreatCircleTest, FormsWithTheLatitudesTrigonometryGiveThePlainFormsResultsToTheBit) {
    std::vector<GeoPoint> points = awkwardPoints();
    const std::vector<GeoPoint> random = randomPoints(400);
    points.insert(points.end(), random.begin(), random.end());
    // 10800 nm is just short of half the circumference (about 10807 nm), so the longest leg ends
    // near the antipode. The bearing of -30 below lies outside 0 to 360 on purpose.
    const double legs[] = {0.0, 1e-9, 0.0033, 1.7, 25.0, 400.0, 10800.0};
    const double bearings[] = {0.0, 45.0, 90.0, 179.99, 180.0, 271.5, 359.9999, -30.0};
    size_t compared = 0;
    for (const GeoPoint& from : points) {
        const TrigPoint trigFrom(from);
        // Every seventh point keeps the pair count down: 818 origins by 117 targets is 95,706
        // pairs. As 7 is odd, the targets alternate between random points and their neighbours,
        // and origins whose index is a multiple of 7 also meet themselves.
        for (size_t j = 0; j < points.size(); j += 7) {
            const GeoPoint& to = points[j];
            const TrigPoint trigTo(to);
            ASSERT_TRUE(
                sameBits(GreatCircle::distanceNm(trigFrom, trigTo), GreatCircle::distanceNm(from, to)))
                << from.latitudeDegrees << "," << from.longitudeDegrees << " to " << to.latitudeDegrees << ","
                << to.longitudeDegrees;
            ASSERT_TRUE(sameBits(GreatCircle::bearingDegrees(trigFrom, trigTo),
                                 GreatCircle::bearingDegrees(from, to)))
                << from.latitudeDegrees << "," << from.longitudeDegrees << " to " << to.latitudeDegrees << ","
                << to.longitudeDegrees;
            ++compared;
        }
        for (double leg : legs) {
            for (double bearing : bearings) {
                const GeoPoint shared = GreatCircle::destination(trigFrom, bearing, leg);
                const GeoPoint plain = GreatCircle::destination(from, bearing, leg);
                ASSERT_TRUE(sameBits(shared.latitudeDegrees, plain.latitudeDegrees) &&
                            sameBits(shared.longitudeDegrees, plain.longitudeDegrees))
                    << from.latitudeDegrees << "," << from.longitudeDegrees << " " << bearing << " " << leg;
            }
        }
    }
    // Guards against the loops passing because the point lists had shrunk to almost nothing.
    EXPECT_GT(compared, 10000u);
}

// One cache serves all the steps, so their order is the test. Going from 0.0 to -0.0 catches a
// cache that compares latitudes with ==, since the sine of -0.0 is -0.0. Steps that change only
// the longitude check that the point is still updated, and the step after NaN that the cache
// recovers.
TEST(GreatCircleTest, TheCachedTrigonometryFollowsTheLatitudeToTheBit) {
    TrigPointCache cache;
    const GeoPoint steps[] = {{0.0, 0.0},
                              {-0.0, 1.0},
                              {-0.0, 2.0},
                              {45.0, 2.0},
                              {45.0, -3.0},
                              {0.0, -3.0},
                              {std::nextafter(45.0, 90.0), 4.0},
                              {std::numeric_limits<double>::quiet_NaN(), 5.0},
                              {90.0, 5.0}};
    for (const GeoPoint& step : steps) {
        const TrigPoint& cached = cache.of(step);
        const TrigPoint fresh(step);
        EXPECT_TRUE(sameBits(cached.point.latitudeDegrees, step.latitudeDegrees));
        EXPECT_TRUE(sameBits(cached.point.longitudeDegrees, step.longitudeDegrees));
        EXPECT_TRUE(sameBits(cached.sinLatitude, fresh.sinLatitude)) << step.latitudeDegrees;
        EXPECT_TRUE(sameBits(cached.cosLatitude, fresh.cosLatitude)) << step.latitudeDegrees;
    }
}

// Angles already in range are given back as they are: what fmod gives them back as.
double wrap360ByFmod(double degrees) {
    // fmod keeps the sign of its argument: -90 stays -90 and becomes 270 below, while -360 gives
    // -0.0, which is not below zero and is returned as it is.
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) {
        wrapped += 360.0;
    }
    // A tiny negative such as -1e-20 plus 360 rounds to exactly 360, outside the half-open range,
    // so it becomes 0. NaN fails both comparisons and passes through.
    return wrapped >= 360.0 ? 0.0 : wrapped;
}

TEST(AnglesTest, WrappingGivesWhatTheRemainderGivesToTheBit) {
    std::vector<double> angles = {0.0,
                                  -0.0,
                                  1e-300,
                                  -1e-300,
                                  std::nextafter(360.0, 0.0),
                                  360.0,
                                  -360.0,
                                  720.0,
                                  359.5,
                                  -359.5,
                                  -1e-20,
                                  1e300,
                                  -1e300,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(7);
    // The range spans more than two turns each way, so angles needing no wrap, one wrap or several
    // all occur.
    std::uniform_real_distribution<double> anyAngle(-1000.0, 1000.0);
    for (int i = 0; i < 10000; ++i) {
        angles.push_back(anyAngle(random));
    }
    for (double angle : angles) {
        EXPECT_TRUE(sameBits(Angles::wrap360(angle), wrap360ByFmod(angle))) << angle;
    }
}

// The ranges are open at opposite ends: wrap360 gives 0 up to but not including 360, while wrap180
// leaves out -180 and keeps 180.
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
