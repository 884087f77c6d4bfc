// The start-up cost of flying over real navaids: reading the world data set that comes with
// gaugehost, and choosing the stations within the usual radius of a point. The first does not run
// per frame; the world repeats the search every few seconds as the aircraft flies, through the
// positions sorted by latitude (the last benchmark).
#include "tools/gaugehost/world/RealNavaids.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using gaugehost::world::GeoPoint;
using gaugehost::world::RealNavaids;

void BM_ReadWorldNavaidDataSet(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(RealNavaids::readFile(RealNavaids::builtInPath()));
    }
}

void BM_StationsWithin200NmOfInnsbruck(benchmark::State& state) {
    const auto file = RealNavaids::readFile(RealNavaids::builtInPath());
    for (auto _ : state) {
        benchmark::DoNotOptimize(RealNavaids::near(file.navaids, GeoPoint{47.26, 11.34}, 200.0));
    }
}

void BM_StationsWithin200NmOfInnsbruckByLatitude(benchmark::State& state) {
    const auto file = RealNavaids::readFile(RealNavaids::builtInPath());
    const auto positions = RealNavaids::positionsOf(file.navaids);
    std::vector<gaugehost::world::NearbyNavaid> nearby;
    nearby.reserve(file.navaids.size());
    for (auto _ : state) {
        RealNavaids::near(file.navaids, positions, GeoPoint{47.26, 11.34}, 200.0, nearby);
        benchmark::DoNotOptimize(nearby.data());
    }
}

} // namespace

BENCHMARK(BM_ReadWorldNavaidDataSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StationsWithin200NmOfInnsbruck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StationsWithin200NmOfInnsbruckByLatitude)->Unit(benchmark::kMicrosecond);
