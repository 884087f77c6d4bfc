#pragma once
// The host simulator's world: the aircraft with its flight model and flight controls, the
// navaids and receivers, the electrical system and the air, stepped once a frame in the host's
// state, with the flight trace and the report of the run.
//
// Use: construct it on the Host before the scenario is read (it adds its variables to the host's
// state, so that scenarios may name them), configure it with the scenario, run the scenario, then
// finish it to write the report.
#include "tools/gaugehost/Host.h"
#include "tools/gaugehost/Scenario.h"
#include "tools/gaugehost/ScenarioRunner.h"
#include "tools/gaugehost/world/AircraftLink.h"
#include "tools/gaugehost/world/ElectricalSystem.h"
#include "tools/gaugehost/world/Environment.h"
#include "tools/gaugehost/world/NavaidTable.h"
#include "tools/gaugehost/world/ReceiverLink.h"
#include "tools/gaugehost/world/TraceRecorder.h"
#include "tools/gaugehost/world/WorldSettings.h"

#include <string>

namespace gaugehost::world {

class World {
public:
    explicit World(Host& host);
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Takes the scenario's navaids ([[navaid]] and the host's [[stations]]), wind, flight model and
    // trace settings, and gives the host its VOR facility list from the same stations. The trace
    // and the report go into `outDir` (made absolute here: the run changes the current folder).
    void configure(const WorldSettings& settings, Scenario& scenario, const std::string& outDir,
                   double frameRate, double duration);

    // One frame of simulated time (from the host's state, through the world component).
    void step(double dt);

    // Closes the trace and writes the report; false with `error` set when a file cannot be written.
    bool finish(const Scenario& scenario, const RunResult& result, std::string& error);

    const NavaidTable& navaids() const noexcept { return navaids_; }
    const AircraftLink& aircraft() const noexcept { return aircraft_; }
    const ReceiverLink& receivers() const noexcept { return receivers_; }
    const TraceRecorder& recorder() const noexcept { return recorder_; }
    const std::string& tracePath() const noexcept { return tracePath_; }
    const std::string& reportPath() const noexcept { return reportPath_; }

private:
    Host& host_;
    NavaidTable navaids_;
    AircraftLink aircraft_;
    Environment environment_;
    ElectricalSystem electrical_;
    ReceiverLink receivers_;
    TraceRecorder recorder_;
    std::string outDir_;
    std::string tracePath_;
    std::string reportPath_;
    double frameRate_ = 30.0;
    bool csvWanted_ = true;
    bool csvTried_ = false;
    bool reportWanted_ = true;
    std::string csvError_;
};

} // namespace gaugehost::world
