// One avionics frame as the host runs it (update, the input monitor's poll, the draw callback) with
// nothing changing and every device powered, the same with the autopilot engaged and coupled, and
// one full repaint of the surface, against the in-process fake host; each beside its floor in the
// same run:
//   update + poll  against the same PANELS reads, in the same order, through the same table
//   repaint        against one memcpy of the surface's bytes
//
// Update + poll is measured over a fixed flight (see FLIGHT_FRAMES) from a frame installed afresh at
// the start of every run, so that each run of it, and of its floor, does the same work whatever the
// filter, the order of the runs or how long each frame took.
#include "avionics/autopilot/Autopilot.h"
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
#include "tests/support/PoweredStack.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

using avionics::Avionics;

// The flight that one run of an update + poll benchmark measures, one frame per iteration: a minute at
// 30 frames a second (steps of 33, 33 and 34 ms), nothing touched in the cockpit. The ADF's timer
// text changes once a second, as in flight, not at every frame; the clock's lines follow the host's
// time of day and temperature, which this host keeps still, and the other texts stay. Every run starts
// from reinstalled() and runs exactly these frames.
constexpr int FLIGHT_FRAMES = 30 * 60;

int32_t flightStepMs(int frame) noexcept { return frame % 3 == 2 ? 34 : 33; }

// From APR pressed to a steady coupled descent at the flight's frame rate.
constexpr int COUPLING_FRAMES = 30 * 10;

struct InstalledFrame {
    InstalledFrame() {
        // As at load: a frame installed again in this process starts from the same module state.
        host::resetHostServicesForTesting();
        Avionics::redrawCount = 0;
        Avionics::lightmapRepaint = false;
        Avionics::frameCount = 0;
        panels.attach(table);
        host::bindImportTable(&table);
        testing_host::powerEveryDevice(panels);
        panels.setSimVar("ADF SIGNAL", "number", 1, 400.0);
        panels.setSimVar("ADF RADIAL", "degrees", 1, 90.0);
        avionics::InputMonitor::instance().clear();
        frame.install();
        frame.createSurface(avionics::GaugeSurface::Avionics, &dc);
        frame.createSurface(avionics::GaugeSurface::Lightmap, &lightDc);
        // Every device through its power-up, as in flight: the slowest is the autopilot's 7.3 s self
        // test, during which its update returns early and its display lights every segment.
        for (int i = 0; i < 140; ++i) {
            host.advanceMs(55);
            frame.update();
            avionics::InputMonitor::instance().poll();
            frame.drawAvionics();
            frame.drawLightmap();
        }
    }
    // Engages the autopilot and couples it: APR on a localizer with the glideslope captured, so every
    // frame runs the panel's mode logic and both control laws in full ("Loc", "Hdg", "L"; "G", "V").
    // The descent on the glideslope is steady, so neither the trim nor a host mode sends anything.
    bool coupleAutopilot() {
        panels.set("HsiConfiguration", 1.0);
        panels.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
        panels.setSimVar("HSI CDI NEEDLE", "number", 0, 2.0);
        panels.setSimVar("NAV OBS", "degrees", 1, 90.0);
        panels.setSimVar("PLANE HEADING DEGREES GYRO", "degrees", 0, 90.0);
        panels.setSimVar("AIRSPEED INDICATED", "knots", 0, 105.0);
        panels.setSimVar("Indicated Altitude", "feet", 2, 1500.0);
        panels.setSimVar("VELOCITY WORLD Y", "Feet per minute", 0, -350.0);
        panels.setSimVar("NAV GS FLAG", "bool", 1, 1.0);
        panels.setSimVar("NAV GLIDE SLOPE ERROR", "degrees", 1, 0.0);
        panels.setSimVar("AUTOPILOT MASTER", "bool", 0, 1.0);
        for (int i = 0; i < 140; ++i) { // through the self test, then engaged
            host.advanceMs(55);
            frame.update();
            avionics::InputMonitor::instance().poll();
        }
        panels.set("kap140_apr", 1.0);
        // Coupled, then settled at the flight's frame rate: the trim's first corrections are made
        // here, so the measured descent sends nothing.
        for (int i = 0; i < COUPLING_FRAMES; ++i) {
            host.advanceMs(flightStepMs(i));
            frame.update();
            avionics::InputMonitor::instance().poll();
        }
        const avionics::Autopilot& ap = frame.autopilot().autopilot();
        return ap.engaged() && ap.roll().lateralState() == avionics::RollChannel::Coupled &&
               ap.roll().navMode() == avionics::RollChannel::Apr &&
               ap.pitch().verticalMode() == avionics::PitchChannel::Gs;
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

// The frame the benchmarks share: the module's singletons (the input monitor, the SimConnect bridge,
// the bound PANELS table) allow one installed frame at a time. Never destroyed: at exit it would go
// after the singletons it uninstalls from, which are made after it.
std::optional<InstalledFrame>& sharedFrame() {
    static auto* frame = new std::optional<InstalledFrame>;
    return *frame;
}

InstalledFrame& installed() {
    std::optional<InstalledFrame>& frame = sharedFrame();
    if (!frame) {
        frame.emplace();
    }
    return *frame;
}

// The shared frame installed afresh: every device just through its power-up, the host's clock at the
// same time, whatever ran before.
InstalledFrame& reinstalled() {
    std::optional<InstalledFrame>& frame = sharedFrame();
    frame.reset(); // the old one uninstalled before the new one binds the table
    frame.emplace();
    return *frame;
}

void flyOneFrame(InstalledFrame& f, int frame) {
    f.host.advanceMs(flightStepMs(frame));
    f.frame.update();
    avionics::InputMonitor::instance().poll();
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

// Update and poll only, without the draw: one frame of the flight per iteration.
void BM_UpdateAndPoll(benchmark::State& state) {
    InstalledFrame& f = reinstalled();
    int frame = 0;
    const uint64_t before = testing_support::allocationCount();
    for (auto _ : state) {
        flyOneFrame(f, frame++);
    }
    state.counters["allocations"] = static_cast<double>(testing_support::allocationCount() - before);
}
BENCHMARK(BM_UpdateAndPoll)->Iterations(FLIGHT_FRAMES);

// Update and poll with the autopilot engaged and coupled (APR, glideslope captured), no repaint: one
// frame of the flight per iteration, in the steady descent that follows the coupling. Registered after
// the others that share the installed frame, which it leaves engaged.
void BM_UpdateAndPollAutopilotCoupled(benchmark::State& state) {
    InstalledFrame& f = reinstalled();
    if (!f.coupleAutopilot()) {
        state.SkipWithError("the autopilot did not engage and couple");
        return;
    }
    f.host.transmissions.reserve(f.host.transmissions.size() + 100000); // the fake host's log, not ours
    int frame = 0;
    const uint64_t before = testing_support::allocationCount();
    for (auto _ : state) {
        flyOneFrame(f, frame++);
    }
    state.counters["allocations"] = static_cast<double>(testing_support::allocationCount() - before);
    const avionics::Autopilot& ap = f.frame.autopilot().autopilot();
    if (ap.roll().lateralState() != avionics::RollChannel::Coupled ||
        ap.pitch().verticalMode() != avionics::PitchChannel::Gs) {
        state.SkipWithError("the autopilot left the coupled modes during the run");
    }
}

// The PANELS reads of every frame of the flight, in order, as BM_UpdateAndPoll's frames make them.
struct FlightReads {
    std::vector<frame_tests::QuietPanels::Read> reads;
    std::vector<size_t> frameEnds; // frame n's reads end at reads[frameEnds[n]]
};

FlightReads recordFlightReads(InstalledFrame& f) {
    FlightReads flight;
    flight.reads.reserve(FLIGHT_FRAMES * size_t{128});
    flight.frameEnds.reserve(FLIGHT_FRAMES);
    for (int frame = 0; frame < FLIGHT_FRAMES; ++frame) {
        f.panels.startRecording();
        flyOneFrame(f, frame);
        f.panels.stopRecording();
        for (size_t n = 0; n < f.panels.recordedCount(); ++n) {
            flight.reads.push_back(f.panels.recorded(n));
        }
        flight.frameEnds.push_back(flight.reads.size());
    }
    return flight;
}

// The floor of update and poll: per iteration, the PANELS reads the same frame of the same flight
// makes, replayed in the same order through the same table, and nothing else.
void BM_UpdateAndPollReadFloor(benchmark::State& state) {
    InstalledFrame& f = reinstalled();
    const FlightReads flight = recordFlightReads(f);
    size_t frame = 0;
    size_t n = 0;
    for (auto _ : state) {
        double sum = 0.0;
        for (const size_t end = flight.frameEnds[frame++]; n < end; ++n) {
            const frame_tests::QuietPanels::Read& read = flight.reads[n];
            sum += read.simVar ? host::panels::aircraft_varget(read.variable, read.unit, read.index)
                               : host::panels::get_named_variable_value(read.variable);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["reads"] = static_cast<double>(flight.reads.size()) / FLIGHT_FRAMES;
}
BENCHMARK(BM_UpdateAndPollReadFloor)->Iterations(FLIGHT_FRAMES);

// One full repaint that draws: the cached background, the clock and the powered devices, recorded and
// drawn. The record of the previous repaint is forgotten at every iteration, as nothing changes
// between them and an unchanged repaint would draw nothing (BM_RepaintUnchanged). The context keeps
// its surface, as in flight: the background copy restores what the previous repaint drew over.
void BM_Repaint(benchmark::State& state) {
    InstalledFrame& f = installed();
    const uint64_t before = testing_support::allocationCount();
    const uint64_t skippedBefore = f.frame.skippedRepaints(avionics::GaugeSurface::Avionics);
    for (auto _ : state) {
        Avionics::redrawCount = 1;
        f.frame.forgetRepaints();
        f.frame.drawAvionics();
        benchmark::DoNotOptimize(f.pixels.data());
    }
    state.counters["allocations"] = static_cast<double>(testing_support::allocationCount() - before);
    state.counters["skipped"] =
        static_cast<double>(f.frame.skippedRepaints(avionics::GaugeSurface::Avionics) - skippedBefore);
}
BENCHMARK(BM_Repaint);

// The same repaint where the context knows nothing of its pixels, as on its first repaint: telling it
// again that its surface is kept (which also forgets the record) makes the background a whole copy.
void BM_RepaintFirst(benchmark::State& state) {
    InstalledFrame& f = installed();
    const uint64_t before = testing_support::allocationCount();
    const uint64_t skippedBefore = f.frame.skippedRepaints(avionics::GaugeSurface::Avionics);
    for (auto _ : state) {
        Avionics::redrawCount = 1;
        f.frame.setRepaintSkipping(true);
        f.frame.drawAvionics();
        benchmark::DoNotOptimize(f.pixels.data());
    }
    state.counters["allocations"] = static_cast<double>(testing_support::allocationCount() - before);
    state.counters["skipped"] =
        static_cast<double>(f.frame.skippedRepaints(avionics::GaugeSurface::Avionics) - skippedBefore);
}
BENCHMARK(BM_RepaintFirst);

// A repaint with nothing changed since the previous one: the draw code recorded, nothing drawn.
void BM_RepaintUnchanged(benchmark::State& state) {
    InstalledFrame& f = installed();
    Avionics::redrawCount = 1;
    f.frame.drawAvionics(); // the picture the next ones find on the surface
    const uint64_t before = testing_support::allocationCount();
    const uint64_t skippedBefore = f.frame.skippedRepaints(avionics::GaugeSurface::Avionics);
    for (auto _ : state) {
        Avionics::redrawCount = 1;
        f.frame.drawAvionics();
        benchmark::DoNotOptimize(f.pixels.data());
    }
    state.counters["allocations"] = static_cast<double>(testing_support::allocationCount() - before);
    state.counters["skipped"] =
        static_cast<double>(f.frame.skippedRepaints(avionics::GaugeSurface::Avionics) - skippedBefore);
}
BENCHMARK(BM_RepaintUnchanged);

// One repaint of the lightmap: the clock's flood-lit face and its live texts in the glareshield grey.
void BM_LightmapRepaint(benchmark::State& state) {
    InstalledFrame& f = installed();
    const uint64_t before = testing_support::allocationCount();
    for (auto _ : state) {
        Avionics::lightmapRepaint = true;
        f.frame.drawLightmap();
        benchmark::DoNotOptimize(f.lightPixels.data());
    }
    state.counters["allocations"] = static_cast<double>(testing_support::allocationCount() - before);
}
BENCHMARK(BM_LightmapRepaint);

// The floor of a repaint: one memcpy of the surface's bytes.
void BM_RepaintMemcpyFloor(benchmark::State& state) {
    InstalledFrame& f = installed();
    std::vector<uint32_t> picture(f.pixels.size(), 0xFF040000);
    for (auto _ : state) {
        std::memcpy(f.pixels.data(), picture.data(), picture.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(f.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RepaintMemcpyFloor);
// Last: it leaves the shared frame engaged.
BENCHMARK(BM_UpdateAndPollAutopilotCoupled)->Iterations(FLIGHT_FRAMES);

} // namespace

BENCHMARK_MAIN();
