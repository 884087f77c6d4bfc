// The start-up cost of flying over real navaids: reading the world data set that comes with
// gaugehost, and choosing the stations within the usual radius of a point. Neither runs per frame.
#include "tools/gaugehost/world/RealNavaids.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK(BM_ReadWorldNavaidDataSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StationsWithin200NmOfInnsbruck)->Unit(benchmark::kMillisecond);
