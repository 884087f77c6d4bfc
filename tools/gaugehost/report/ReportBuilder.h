#pragma once
// Gathers a run's report from what the run left: the trace and its changes of state, the scenario's
// actions and screenshots, what the modules sent (events, sounds, message boxes) and the result.
// Repeated events close together (the trim set every frame, a run of bug steps) are shown once
// with their count, so the time axis stays readable.
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/report/FlightReport.h"
#include "tools/gaugehost/scenario/Scenario.h"
#include "tools/gaugehost/scenario/ScenarioRunner.h"

#include <string>
#include <vector>

namespace gaugehost::world {

class ReportBuilder {
public:
    // Events of one kind and key closer than this to the previous one are merged.
    static constexpr double mergeSeconds = 1.0;

    struct Inputs {
        const Scenario* scenario = nullptr;
        const RunResult* result = nullptr;
        const std::vector<Observation>* observations = nullptr;
        const std::vector<ReportEvent>* stateChanges = nullptr;
        std::string outDir; // where the screenshots are
        double frameRate = 0.0;
    };

    static void build(FlightReport& report, const Inputs& inputs);

    // The events of a run, merged and in time order.
    static std::vector<ReportEvent> events(const Inputs& inputs);
    static std::vector<ReportScreenshot> screenshots(const Scenario& scenario, const RunResult& result,
                                                     const std::string& outDir);
};

} // namespace gaugehost::world
