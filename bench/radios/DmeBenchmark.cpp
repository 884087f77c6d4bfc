// The DME's costs: one station search over the stations sharing the tuned frequency in a table the
// size of a continent's VOR list, and the per-frame update in GS/T, which formats three short texts.
#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
#include "avionics/radios/Dme.h"
#include "avionics/radios/DmeComputer.h"
#include "host/Panels.h"
#include "tests/frame/QuietPanels.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeHost.h"
#include "tests/support/VorListMessage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using avionics::DmeComputer;
using avionics::SimEventBridge;
using avionics::VorRecord;

constexpr double DEG = DmeComputer::RADIANS_PER_DEGREE;
constexpr uint32_t TUNED = 113850000;

VorRecord recordOf(const testing_host::VorEntry& entry) {
    const std::vector<uint8_t> message = testing_host::vorListMessage({entry});
    VorRecord record;
    std::memcpy(record.entry.data(), message.data() + 28, VorRecord::ENTRY_SIZE);
    record.frequency = record.entryFrequency();
    return record;
}

struct Bench {
    Bench() {
        panels.attach(table);
        host::bindImportTable(&table);
        panels.setSimVar("PLANE LATITUDE", "radians", 0, 47.0 * DEG);
        panels.setSimVar("PLANE LONGITUDE", "radians", 0, 11.0 * DEG);
        panels.setSimVar("PLANE ALT ABOVE GROUND", "nmile", 0, 1.0);
        panels.setSimVar("PLANE ALTITUDE", "nmile", 0, 1.0);
    }
    ~Bench() { host::bindImportTable(nullptr); }

    // 4000 stations spread over the 200 channels of the band (20 on each, the tuned one too), and
    // `sharing` more on the tuned one, a third of them ILS DMEs.
    void fill(int64_t sharing) {
        stations.clear();
        for (int i = 0; i < 4000; ++i) {
            const auto frequency = static_cast<uint32_t>(108000000 + (i % 200) * 50000);
            stations.emplace(frequency, recordOf({"STN", frequency, 40.0 + (i % 37) * 0.5,
                                                  5.0 + (i % 41) * 0.4, 300.0, 1 | 8}));
        }
        for (int64_t i = 0; i < sharing; ++i) {
            stations.emplace(TUNED, recordOf({"OWN", TUNED, 46.0 + static_cast<double>(i) * 0.1, 11.0, 300.0,
                                              (i % 3 == 0 ? 2u : 1u) | 8u}));
        }
    }

    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    testing_host::FakeHost host;
    frame_tests::QuietPanels panels;
    SimEventBridge::StationTable stations;
};

// One search: every tick is more than 2 s after the one before.
void BM_DmeStationSearch(benchmark::State& state) {
    Bench b;
    b.fill(state.range(0));
    DmeComputer computer;
    computer.bind(b.stations);
    computer.retune(static_cast<int32_t>(TUNED));
    int32_t now = b.host.clockMs;
    const uint64_t before = testing_support::allocationCount();
    for (auto _ : state) {
        now += DmeComputer::SEARCH_INTERVAL_MS + 1;
        computer.tick(now);
        computer.tick(now); // restarts the search timer, as the next frame does
        benchmark::DoNotOptimize(computer.slantDistance());
    }
    state.counters["allocations"] = static_cast<double>(testing_support::allocationCount() - before);
}
BENCHMARK(BM_DmeStationSearch)->Arg(1)->Arg(4)->Arg(32);

// The update of a frame without a search: power, the computer's timer, three texts into their fields.
void BM_DmeUpdateInGsT(benchmark::State& state) {
    Bench b;
    b.fill(2);
    b.panels.set("kn62OnOff", 1.0);
    b.panels.set("kn62Function", 2.0);
    avionics::InputMonitor::instance().clear();
    // A HOME without a documents folder: the DME neither reads nor, when it goes, writes a real file.
    ::setenv("HOME", "/nonexistent/dme-bench", 1);
    gfx::FontFamily noFamily;
    avionics::Dme dme;
    dme.build(500.0f, 189.0f, noFamily, 46.0f);
    const int32_t now = b.host.clockMs + 1000;
    dme.update(now);
    const uint64_t before = testing_support::allocationCount();
    for (auto _ : state) {
        dme.update(now);
        benchmark::DoNotOptimize(dme.distanceText().data());
    }
    state.counters["allocations"] = static_cast<double>(testing_support::allocationCount() - before);
    avionics::InputMonitor::instance().clear();
}
BENCHMARK(BM_DmeUpdateInGsT);

} // namespace

BENCHMARK_MAIN();
