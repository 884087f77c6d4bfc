// How long the built-in scenario's report takes to load and paint in headless Chromium, in the
// page's own time (from the navigation's start to two frames painted after the load event), so
// that Chromium's start-up is left out. The report is made once by gaugehost; each iteration opens
// it in a fresh Chromium. Manual time: the benchmark's time is the page's, not the process's.
#include "bench/support/TemporaryFolder.h"
#include "tests/support/ReportInChromium.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void BM_ReportLoadAndPaint(benchmark::State& state) {
    if (access(testing_host::CHROMIUM, X_OK) != 0) {
        state.SkipWithError("headless Chromium is needed: install Debian's chromium (scripts/install-deps)");
        return;
    }
    const bench_support::TemporaryFolder folder("report-bench");
    if (folder.path().empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const fs::path& scratch = folder.path();
    const fs::path out = scratch / "out";
    const std::string run = "'" + std::string(GAUGEHOST_EXECUTABLE) + "' -q --no-progress -o '" +
                            out.string() + "' >/dev/null 2>&1";
    fs::path timed;
    if (std::system(run.c_str()) != 0 || !testing_host::writeTimedCopy(out / "report.html", timed)) {
        state.SkipWithError("gaugehost made no report");
        return;
    }
    for (auto _ : state) {
        fs::remove_all(scratch / "profile");
        const testing_host::ChromiumVisit visit =
            testing_host::visitInChromium(timed, scratch, scratch / "first-screen.png", 1280, 800);
        const auto painted = visit.paintedMs();
        if (visit.status != 0 || !painted) {
            state.SkipWithError("Chromium reported no timing");
            break;
        }
        state.SetIterationTime(*painted / 1000.0);
    }
    state.counters["report_bytes"] = static_cast<double>(fs::file_size(out / "report.html"));
}
BENCHMARK(BM_ReportLoadAndPaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
