// gaugehost without screenshots: both modules loaded, the built-in scenario's 40 s at 30 frames per
// second, timed over the frames only (loading, installing and unloading are left out). Counters:
//   frame_us      wall time of one frame
//   x_real_time   virtual seconds per wall second
//   host_pct      the host's own share of a frame (world, PANELS, SimConnect, logging); measured
//                 in the "profiled" run, which times every call from a module into the host
#include "tools/gaugehost/DefaultScenario.h"
#include "tools/gaugehost/Host.h"
#include "tools/gaugehost/ScenarioParser.h"
#include "tools/gaugehost/ScenarioRunner.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace gaugehost;

#if defined(GAUGEHOST_ZARN_PATH) && defined(GAUGEHOST_ILLUMINATION_PATH)
constexpr const char* zarnPath = GAUGEHOST_ZARN_PATH;
constexpr const char* illuminationPath = GAUGEHOST_ILLUMINATION_PATH;
#else
constexpr const char* zarnPath = "";
constexpr const char* illuminationPath = "";
#endif

std::string outFolder() { return (std::filesystem::temp_directory_path() / "gaugehost-bench").string(); }

void headlessRun(benchmark::State& state, bool profiled) {
    if (zarnPath[0] == '\0') {
        state.SkipWithError("the Zarn and Tovi_Illumination targets are not part of this build");
        return;
    }
    int64_t frames = 0;
    double virtualSeconds = 0.0;
    int64_t frameNanos = 0;
    int64_t moduleNanos = 0;
    int64_t hostCallNanos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Host host;
        Scenario scenario =
            ScenarioParser(&host.state()).parseText(defaultScenarioText(), defaultScenarioName);
        RunOptions options;
        options.outDir = outFolder();
        options.zarnPath = zarnPath;
        options.illuminationPath = illuminationPath;
        options.screenshots = false;
        options.profiling = profiled;
        ScenarioRunner runner(host, std::move(scenario), options);
        if (!runner.start()) {
            state.SkipWithError(runner.result().error.c_str());
            return;
        }
        state.ResumeTiming();
        while (!runner.done()) {
            runner.frame();
        }
        state.PauseTiming();
        runner.finish();
        const RunResult& result = runner.result();
        frames += result.frames;
        virtualSeconds += result.virtualSeconds;
        frameNanos += result.frameNanos;
        moduleNanos += result.moduleCallNanos - result.hostCallNanos;
        hostCallNanos += result.hostCallNanos;
        state.ResumeTiming();
    }
    const double perFrame = static_cast<double>(frameNanos) / static_cast<double>(frames);
    state.counters["frame_us"] = perFrame / 1000.0;
    state.counters["x_real_time"] = virtualSeconds / (static_cast<double>(frameNanos) * 1e-9);
    state.counters["module_us"] = static_cast<double>(moduleNanos) / static_cast<double>(frames) / 1000.0;
    state.counters["host_us"] =
        static_cast<double>(frameNanos - moduleNanos) / static_cast<double>(frames) / 1000.0;
    state.counters["host_pct"] =
        100.0 * static_cast<double>(frameNanos - moduleNanos) / static_cast<double>(frameNanos);
    state.counters["host_calls_us"] =
        static_cast<double>(hostCallNanos) / static_cast<double>(frames) / 1000.0;
    state.SetItemsProcessed(frames);
}

void BM_HeadlessDefaultScenario(benchmark::State& state) { headlessRun(state, false); }
void BM_HeadlessDefaultScenarioProfiled(benchmark::State& state) { headlessRun(state, true); }
BENCHMARK(BM_HeadlessDefaultScenario)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HeadlessDefaultScenarioProfiled)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
