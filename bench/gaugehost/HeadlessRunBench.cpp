// gaugehost without screenshots: both modules loaded and the world running (when it is part of
// the build), the built-in scenario at 30 frames per second, timed over the frames only (loading,
// installing, unloading and the flight report are left out). Each iteration is one run in a
// child process. Three ways of telling the host's time from the modules':
//   BM_HeadlessDefaultScenario          nothing timed but the stretches of a frame: the modules'
//                                       calls into the host count as module time (host_us too low)
//   BM_HeadlessDefaultScenarioSampled   one call from a module into the host in 16 timed, chosen by
//                                       chance and counted 16 times: the host's service of the
//                                       modules' calls, estimated at a cost of well under a
//                                       microsecond a frame. The figure to read.
//   BM_HeadlessDefaultScenarioProfiled  every such call timed: exact counts, but the timing adds
//                                       several microseconds a frame, most of it to host_us
// Counters:
//   frame_us      wall time of one frame
//   x_real_time   virtual seconds per wall second
//   module_us     time inside the modules' callbacks, their calls into the host left out (as far as
//                 they are timed)
//   host_us       the rest: the host's own work and its service of the modules' calls
//   service_us    of host_us, the service of the modules' calls (PANELS reads, named variables,
//                 SimConnect, logging); 0 where the calls are not timed
//   step_us       of host_us, the simulation's state and the world stepped
//   checks_us     of host_us, the expectations followed and judged
//   host_pct      host_us as a share of the frame
//   calls_per_frame  calls from the modules into the host (0 where not timed)
// scripts/host-share gives the same split from perf without timing anything: it records the bench with
// call graphs and counts the samples under the runner's frame whose innermost gaugehost or module
// frame is gaugehost's.
#include "bench/support/TemporaryFolder.h"
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/scenario/DefaultScenario.h"
#include "tools/gaugehost/scenario/ScenarioParser.h"
#include "tools/gaugehost/scenario/ScenarioRunner.h"

#if defined(GAUGEHOST_BENCH_WORLD)
#include "tools/gaugehost/world/World.h"
#include "tools/gaugehost/world/WorldScenarioReader.h"
#endif

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace gaugehost;

#if defined(GAUGEHOST_ZARN_PATH) && defined(GAUGEHOST_ILLUMINATION_PATH)
constexpr const char* zarnPath = GAUGEHOST_ZARN_PATH;
constexpr const char* illuminationPath = GAUGEHOST_ILLUMINATION_PATH;
#else
constexpr const char* zarnPath = "";
constexpr const char* illuminationPath = "";
#endif

// The numbers of one run, as the child process reports them.
struct RunFigures {
    int64_t frames = 0;
    double virtualSeconds = 0.0;
    int64_t frameNanos = 0;
    int64_t moduleNanos = 0; // module calls without their calls into the host
    int64_t hostCallNanos = 0;
    int64_t hostCalls = 0;
    int64_t stepNanos = 0;
    int64_t checkNanos = 0;
    int exitCode = -1;
    char error[512] = {};
};

// One run in a child process: the modules are loaded, run and unloaded once per process, as in
// gaugehost itself (a module's graphics library may keep state across a reload), and a crash of a
// module cannot take the benchmark down with it.
enum class Timing { Stretches, SampledCalls, EveryCall };
constexpr uint32_t sampledOneIn = 16;

bool runOnce(Timing timing, bool withWorld, RunFigures& figures, std::string& error) {
    int channel[2];
    if (pipe(channel) != 0) {
        error = "pipe failed";
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        error = "fork failed";
        return false;
    }
    if (child == 0) {
        close(channel[0]);
        RunFigures mine;
        {
            bench_support::TemporaryFolder folder("gaugehost-bench"); // removed before the child exits
            if (folder.path().empty()) {
                std::snprintf(mine.error, sizeof mine.error, "cannot make a temporary folder");
            } else {
                Host host;
#if defined(GAUGEHOST_BENCH_WORLD)
                // The world as gaugehost runs it: flight model, receivers and trace (the report is
                // written after the frames).
                std::optional<world::World> world;
                if (withWorld) {
                    world.emplace(host);
                }
#else
                (void)withWorld;
#endif
                Scenario scenario =
                    ScenarioParser(&host.state()).parseText(defaultScenarioText(), defaultScenarioName);
                RunOptions options;
                options.outDir = folder.path().string();
                options.zarnPath = zarnPath;
                options.illuminationPath = illuminationPath;
                options.screenshots = false;
                options.profiling = timing == Timing::EveryCall;
                options.callSampling = timing == Timing::SampledCalls ? sampledOneIn : 0;
                if (!withWorld) {
                    // The built-in scenario's expectations describe the flight the world computes (the
                    // station's bearing, say); without the world only the time is measured.
                    scenario.expectations.clear();
                }
#if defined(GAUGEHOST_BENCH_WORLD)
                if (world) {
                    world->configure(
                        world::WorldScenarioReader::readText(defaultScenarioText(), defaultScenarioName),
                        scenario, options.outDir, scenario.frameRate, scenario.effectiveDuration());
                }
#endif
                ScenarioRunner runner(host, std::move(scenario), options);
                if (runner.start()) {
                    runner.runFrames();
                }
                runner.finish();
                const RunResult& result = runner.result();
                mine.frames = result.frames;
                mine.virtualSeconds = result.virtualSeconds;
                mine.frameNanos = result.frameNanos;
                mine.moduleNanos = result.moduleCallNanos - result.hostCallNanos;
                mine.hostCallNanos = result.hostCallNanos;
                mine.hostCalls = result.hostCalls;
                mine.stepNanos = result.stepNanos;
                mine.checkNanos = result.checkNanos;
                mine.exitCode = result.exitCode;
                std::snprintf(mine.error, sizeof mine.error, "%s",
                              !result.error.empty()     ? result.error.c_str()
                              : result.failures.empty() ? ""
                                                        : result.failures.front().c_str());
            }
        }
        const ssize_t written = write(channel[1], &mine, sizeof mine);
        _exit(written == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
    }
    close(channel[1]);
    const ssize_t got = read(channel[0], &figures, sizeof figures);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof figures)) {
        error = WIFSIGNALED(status) ? "the run crashed with signal " + std::to_string(WTERMSIG(status))
                                    : "the run reported nothing";
        return false;
    }
    if (figures.exitCode != RunResult::Passed) {
        error = std::string("the run failed: ") + figures.error;
        return false;
    }
    return true;
}

void headlessRun(benchmark::State& state, Timing timing, bool withWorld) {
    if (zarnPath[0] == '\0') {
        state.SkipWithError("the Zarn and Tovi_Illumination targets are not part of this build");
        return;
    }
    RunFigures total;
    for (auto _ : state) {
        RunFigures run;
        std::string error;
        if (!runOnce(timing, withWorld, run, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Only the frames count: loading, installing and unloading are left out.
        state.SetIterationTime(static_cast<double>(run.frameNanos) * 1e-9);
        total.frames += run.frames;
        total.virtualSeconds += run.virtualSeconds;
        total.frameNanos += run.frameNanos;
        total.moduleNanos += run.moduleNanos;
        total.hostCallNanos += run.hostCallNanos;
        total.hostCalls += run.hostCalls;
        total.stepNanos += run.stepNanos;
        total.checkNanos += run.checkNanos;
    }
    const auto frames = static_cast<double>(total.frames);
    const auto frameNanos = static_cast<double>(total.frameNanos);
    const auto hostNanos = frameNanos - static_cast<double>(total.moduleNanos);
    state.counters["frame_us"] = frameNanos / frames / 1000.0;
    state.counters["x_real_time"] = total.virtualSeconds / (frameNanos * 1e-9);
    state.counters["module_us"] = static_cast<double>(total.moduleNanos) / frames / 1000.0;
    state.counters["host_us"] = hostNanos / frames / 1000.0;
    state.counters["service_us"] = static_cast<double>(total.hostCallNanos) / frames / 1000.0;
    state.counters["step_us"] = static_cast<double>(total.stepNanos) / frames / 1000.0;
    state.counters["checks_us"] = static_cast<double>(total.checkNanos) / frames / 1000.0;
    state.counters["host_pct"] = 100.0 * hostNanos / frameNanos;
    state.counters["calls_per_frame"] = static_cast<double>(total.hostCalls) / frames;
    state.SetItemsProcessed(total.frames);
}

void BM_HeadlessDefaultScenario(benchmark::State& state) { headlessRun(state, Timing::Stretches, true); }
void BM_HeadlessDefaultScenarioSampled(benchmark::State& state) {
    headlessRun(state, Timing::SampledCalls, true);
}
void BM_HeadlessDefaultScenarioProfiled(benchmark::State& state) {
    headlessRun(state, Timing::EveryCall, true);
}
// The modules and the host's services alone, without the world's flight model, receivers and trace.
void BM_HeadlessWithoutWorldProfiled(benchmark::State& state) {
    headlessRun(state, Timing::EveryCall, false);
}
BENCHMARK(BM_HeadlessDefaultScenario)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_HeadlessDefaultScenarioSampled)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_HeadlessDefaultScenarioProfiled)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_HeadlessWithoutWorldProfiled)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The host's hottest calls, as the modules make them every frame.
void BM_AircraftVarget(benchmark::State& state) {
    Host host;
    const int32_t variable = host.getAircraftVarEnum("COM STANDBY FREQUENCY");
    const int32_t unit = host.getUnitsEnum("Frequency BCD16");
    for (auto _ : state) {
        benchmark::DoNotOptimize(host.aircraftVarget(variable, unit, 1));
    }
}
BENCHMARK(BM_AircraftVarget);

void BM_NamedVariableReadWrite(benchmark::State& state) {
    Host host;
    const int32_t id = host.registerNamedVariable("AileronPosition");
    double value = 0.0;
    for (auto _ : state) {
        value = host.getNamedVariableValue(id) + 0.25;
        host.setNamedVariableValue(id, value); // changes every time: logged (to a closed log)
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_NamedVariableReadWrite);

} // namespace

BENCHMARK_MAIN();
