// One frame of the world in the host simulator, as a run steps it: the electrical system, the flight
// controls and flight model, four receivers with their station search, the trace row (streamed to
// CSV or kept in memory only) and the watch of state changes. The built-in scenario's navaids, the
// autopilot's servos in charge, NAV 1 on a VOR-DME and the ADF on an NDB.
#include "bench/support/TemporaryFolder.h"
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/scenario/DefaultScenario.h"
#include "tools/gaugehost/scenario/ScenarioParser.h"
#include "tools/gaugehost/world/World.h"
#include "tools/gaugehost/world/WorldScenarioReader.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace gaugehost;

void worldFrames(benchmark::State& state, bool csv, double interval) {
    Host host;
    world::World world(host);
    Scenario scenario = ScenarioParser(&host.state()).parseText(defaultScenarioText(), defaultScenarioName);
    world::WorldSettings settings =
        world::WorldScenarioReader::readText(defaultScenarioText(), defaultScenarioName);
    settings.traceCsv = csv;
    settings.report = false;
    settings.traceInterval = interval;
    const bench_support::TemporaryFolder folder("gaugehost-world-bench");
    if (folder.path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string out = folder.path().string();
    // Room for every frame the benchmark may run, as a run reserves its duration.
    world.configure(settings, scenario, out, 30.0, 3600.0 * 4);
    host.state().nav[0].activeKHz = 113700;
    host.state().nav[0].obsDegrees = 90.0;
    host.state().adf[0].activeTenths = 3500;
    NamedVariables& named = host.namedVariables();
    named.set(named.registerName("ApDisableAileron"), 1.0);
    named.set(named.registerName("ApDisableElevator"), 1.0);
    named.set(named.registerName("AileronPosition"), -3.0);
    named.set(named.registerName("ElevatorPosition"), -1.0);
    int64_t frame = 0;
    for (auto _ : state) {
        host.clock().setFrame(++frame, 30.0);
        host.state().step(1.0 / 30.0);
        // A run of four hours at most: then start over from the same place.
        if (frame == 30 * 3600 * 4) {
            state.SkipWithError("ran past the reserved trace");
            break;
        }
    }
    benchmark::DoNotOptimize(world.recorder().trace().rowCount());
    state.SetItemsProcessed(state.iterations());
}

void BM_WorldFrameTraceCsvEveryFrame(benchmark::State& state) { worldFrames(state, true, 0.0); }
void BM_WorldFrameTraceInMemory(benchmark::State& state) { worldFrames(state, false, 0.0); }
void BM_WorldFrameTraceEveryTenthSecond(benchmark::State& state) { worldFrames(state, true, 0.1); }
BENCHMARK(BM_WorldFrameTraceCsvEveryFrame)->Iterations(100000);
BENCHMARK(BM_WorldFrameTraceInMemory)->Iterations(100000);
BENCHMARK(BM_WorldFrameTraceEveryTenthSecond)->Iterations(100000);

} // namespace

BENCHMARK_MAIN();
