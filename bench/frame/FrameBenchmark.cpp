// One avionics frame as the host runs it (update, the input monitor's poll, the draw callback) with
// nothing changing, and one full repaint of the surface, against the in-process fake host.
#include "avionics/core/Avionics.h"
#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
#include "host/HostServices.h"
#include "host/Panels.h"
#include "platform/GaugeHostDC.h"
#include "tests/frame/QuietPanels.h"
#include "tests/resources/ProgramHandle.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeHost.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using avionics::Avionics;

struct InstalledFrame {
    InstalledFrame() {
        panels.attach(table);
        host::bindImportTable(&table);
        panels.set("AvionicsElecPower", 1.0);
        panels.set("FSXBusVoltage", 13.8);
        for (const char* radioSwitch : {"Com1OnOff", "Com2OnOff", "Nav1OnOff", "Nav2OnOff"}) {
            panels.set(radioSwitch, 1.0);
        }
        panels.setSimVar("ADF SIGNAL", "number", 1, 400.0);
        panels.setSimVar("ADF RADIAL", "degrees", 1, 90.0);
        avionics::InputMonitor::instance().clear();
        frame.install();
        frame.createSurface(avionics::GaugeSurface::Avionics, &dc);
        frame.createSurface(avionics::GaugeSurface::Lightmap, &lightDc);
        Avionics::requestRedraw();
        frame.drawAvionics(); // the cached background exists from here on
        frame.drawLightmap(); // and the clock's lit face
    }
    ~InstalledFrame() {
        avionics::InputMonitor::instance().clear();
        avionics::SimEventBridge::instance().close();
        host::bindImportTable(nullptr);
    }

    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    testing_host::FakeHost host; // the services found by name: time, SimConnect, sound
    frame_tests::QuietPanels panels;
    Avionics frame{programHandle()};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(1024 * 447, 0);
    platform::GaugeHostDC dc{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels.data()};
    std::vector<uint32_t> lightPixels = std::vector<uint32_t>(1024 * 447, 0);
    platform::GaugeHostDC lightDc{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, lightPixels.data()};
};

InstalledFrame& installed() {
    static InstalledFrame instance;
    return instance;
}

// Update and poll with nothing changing; the draw that follows repaints on every third frame only,
// as in flight, so this is the host's average per-frame cost.
void BM_FrameNothingChanging(benchmark::State& state) {
    InstalledFrame& f = installed();
    const uint64_t before = testing_support::allocationCount();
    for (auto _ : state) {
        f.host.advanceMs(55);
        f.frame.update();
        avionics::InputMonitor::instance().poll();
        f.frame.drawAvionics();
    }
    state.counters["allocations"] = static_cast<double>(testing_support::allocationCount() - before);
}
BENCHMARK(BM_FrameNothingChanging);

// Update and poll only, without the draw.
void BM_UpdateAndPoll(benchmark::State& state) {
    InstalledFrame& f = installed();
    const uint64_t before = testing_support::allocationCount();
    for (auto _ : state) {
        f.host.advanceMs(55);
        f.frame.update();
        avionics::InputMonitor::instance().poll();
    }
    state.counters["allocations"] = static_cast<double>(testing_support::allocationCount() - before);
}
BENCHMARK(BM_UpdateAndPoll);

// One full repaint: clear, the cached background, the clock and the powered devices.
void BM_Repaint(benchmark::State& state) {
    InstalledFrame& f = installed();
    const uint64_t before = testing_support::allocationCount();
    for (auto _ : state) {
        Avionics::redrawCount = 1;
        f.frame.drawAvionics();
        benchmark::DoNotOptimize(f.pixels.data());
    }
    state.counters["allocations"] = static_cast<double>(testing_support::allocationCount() - before);
}
BENCHMARK(BM_Repaint);

// One repaint of the lightmap: the clock's flood-lit face and its live texts in the glareshield grey.
void BM_LightmapRepaint(benchmark::State& state) {
    InstalledFrame& f = installed();
    const uint64_t before = frame_tests::allocationCount();
    for (auto _ : state) {
        Avionics::lightmapRepaint = true;
        f.frame.drawLightmap();
        benchmark::DoNotOptimize(f.lightPixels.data());
    }
    state.counters["allocations"] = static_cast<double>(frame_tests::allocationCount() - before);
}
BENCHMARK(BM_LightmapRepaint);

} // namespace

BENCHMARK_MAIN();
