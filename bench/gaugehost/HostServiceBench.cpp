// The host's service of the modules' every-frame calls, the calls of one frame of the built-in run
// made through the PANELS table as the modules make them: the avionics' input monitor reading every
// watched named variable in the order registered, the illumination's gauges reading theirs, the
// devices' reads of simulation variables and their few writes.
//   BM_FrameOfModuleCalls/0  one frame's calls after another's: the host's data stays in the caches
//   BM_FrameOfModuleCalls/1  before each frame's calls (untimed) 4 MB written, as the modules'
//                            repaints do between frames: the calls find the host's data out of the
//                            caches, as they do in a run
// Counters: ns_per_call, calls (per frame).
#include "tools/gaugehost/host/CrashReporter.h"
#include "tools/gaugehost/host/Host.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace gaugehost;

constexpr const char* zarnFile = "Zarn.so";
constexpr const char* illuminationFile = "Tovi_Illumination.so";

struct VarRead {
    const char* name;
    const char* unit;
    int32_t index;
};

// Simulation variables the devices read each frame, in the order they read them.
constexpr VarRead varReads[] = {
    {"CIRCUIT AVIONICS ON", "bool", 0},
    {"COM ACTIVE FREQUENCY", "MHz", 1},
    {"COM STANDBY FREQUENCY", "MHz", 1},
    {"COM ACTIVE FREQUENCY", "MHz", 2},
    {"COM STANDBY FREQUENCY", "MHz", 2},
    {"NAV ACTIVE FREQUENCY", "MHz", 1},
    {"NAV STANDBY FREQUENCY", "MHz", 1},
    {"NAV CDI", "number", 1},
    {"NAV RADIAL", "degrees", 1},
    {"NAV ACTIVE FREQUENCY", "MHz", 2},
    {"NAV STANDBY FREQUENCY", "MHz", 2},
    {"ADF ACTIVE FREQUENCY", "KHz", 1},
    {"ADF SIGNAL", "number", 1},
    {"ADF RADIAL", "degrees", 1},
    {"TRANSPONDER CODE", "number", 1},
    {"NAV DME", "nmiles", 1},
    {"NAV DMESPEED", "knots", 1},
    {"KOHLSMAN SETTING MB", "Millibars", 3},
    {"INDICATED ALTITUDE", "feet", 2},
    {"INDICATED ALTITUDE", "feet", 3},
    {"INDICATED ALTITUDE", "feet", 2},
    {"AUTOPILOT NAV1 LOCK", "bool", 0},
    {"AUTOPILOT NAV1 LOCK", "bool", 0},
    {"PLANE HEADING DEGREES MAGNETIC", "degrees", 0},
    {"ELEVATOR TRIM INDICATOR", "number", 0},
    {"PLANE ALTITUDE", "feet", 0},
    {"AMBIENT TEMPERATURE", "Celsius", 0},
    {"PLANE LATITUDE", "degrees", 0},
    {"PLANE LONGITUDE", "degrees", 0},
    {"PLANE ALT ABOVE GROUND", "feet", 0},
};

struct Binding {
    int32_t variable;
    int32_t unit;
    int32_t index;
};

class Frame {
public:
    explicit Frame(Host& host)
        : get_(host.panelsSlot<double (*)(int32_t)>(0x198)),
          set_(host.panelsSlot<void (*)(int32_t, double)>(0x1A8)),
          varget_(host.panelsSlot<double (*)(int32_t, int32_t, int32_t)>(0x248)) {
        auto registerName = host.panelsSlot<int32_t (*)(const char*)>(0x190);
        auto varEnum = host.panelsSlot<int32_t (*)(const char*)>(0x240);
        auto unitsEnum = host.panelsSlot<int32_t (*)(const char*)>(0x238);
        const ModuleCall zarn(zarnFile, "avionics", "install");
        busVoltage_ = registerName("FSXBusVoltage");
        paused_ = registerName("Paused");
        for (int i = 0; i < 72; ++i) { // the input monitor's watches
            watched_.push_back(registerName(("Knob" + std::to_string(i)).c_str()));
        }
        for (int i = 0; i < 6; ++i) {
            writes_.push_back(registerName(("Flag" + std::to_string(i)).c_str()));
        }
        for (int i = 0; i < 5; ++i) {
            lights_.push_back(registerName(("LightKnob" + std::to_string(i)).c_str()));
        }
        for (const VarRead& read : varReads) {
            bindings_.push_back(Binding{varEnum(read.name), unitsEnum(read.unit), read.index});
        }
    }

    // One frame's calls; returns their number.
    int run(double frame) {
        double sum = 0.0;
        {
            const ModuleCall zarn(zarnFile, "avionics", "update");
            sum += get_(busVoltage_);
            for (const int32_t id : watched_) {
                sum += get_(id);
            }
            for (size_t i = 0; i < bindings_.size(); ++i) {
                const Binding& b = bindings_[i];
                sum += varget_(b.variable, b.unit, b.index);
                if (i % 8 == 0) {
                    sum += get_(paused_);
                }
            }
            for (size_t i = 0; i < writes_.size(); ++i) {
                set_(writes_[i], i == 0 ? frame : 1.0); // one changes every frame
            }
        }
        for (const int32_t light : lights_) { // the illumination's gauges, one after another
            const ModuleCall illumination(illuminationFile, "c1", "update");
            sum += get_(light);
            sum += get_(busVoltage_);
        }
        benchmark::DoNotOptimize(sum);
        return static_cast<int>(1 + watched_.size() + bindings_.size() + (bindings_.size() + 7) / 8 +
                                writes_.size() + 2 * lights_.size());
    }

private:
    double (*get_)(int32_t);
    void (*set_)(int32_t, double);
    double (*varget_)(int32_t, int32_t, int32_t);
    int32_t busVoltage_ = 0;
    int32_t paused_ = 0;
    std::vector<int32_t> watched_;
    std::vector<int32_t> writes_;
    std::vector<int32_t> lights_;
    std::vector<Binding> bindings_;
};

void BM_FrameOfModuleCalls(benchmark::State& state) {
    const bool evict = state.range(0) != 0;
    Host host;
    Frame frame(host);
    std::vector<unsigned char> repaint(evict ? 4u << 20 : 0);
    int64_t calls = 0;
    double frameNumber = 0.0;
    for (auto _ : state) {
        if (evict) {
            state.PauseTiming();
            std::memset(repaint.data(), static_cast<int>(frameNumber) & 0xFF, repaint.size());
            benchmark::ClobberMemory();
            state.ResumeTiming();
        }
        calls += frame.run(++frameNumber);
    }
    state.counters["calls"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
    state.counters["ns_per_call"] = benchmark::Counter(
        static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The writes between frames take far longer than the calls: a fixed number of frames bounds the run.
BENCHMARK(BM_FrameOfModuleCalls)->Arg(0);
BENCHMARK(BM_FrameOfModuleCalls)->Arg(1)->Iterations(3000);

} // namespace

BENCHMARK_MAIN();
