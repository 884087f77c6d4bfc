#pragma once
// The host simulator's world: the aircraft with its flight model and flight controls, the
// navaids and receivers, the electrical system and the air, stepped once a frame in the host's
// state, with the flight trace and the report of the run.
//
// Use: construct it on the Host before the scenario is read (it adds its variables to the host's
// state, so that scenarios may name them), configure it with the scenario, attach it to the run's
// options (it gives the host its VOR facility list before the modules load and writes the report
// after the run), then run the scenario.
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/scenario/Scenario.h"
#include "tools/gaugehost/scenario/ScenarioRunner.h"
#include "tools/gaugehost/world/AircraftLink.h"
#include "tools/gaugehost/world/ElectricalSystem.h"
#include "tools/gaugehost/world/Environment.h"
#include "tools/gaugehost/world/NavaidTable.h"
#include "tools/gaugehost/world/RealNavaids.h"
#include "tools/gaugehost/world/ReceiverLink.h"
#include "tools/gaugehost/world/TraceRecorder.h"
#include "tools/gaugehost/world/WorldSettings.h"

#include <string>
#include <vector>

namespace gaugehost::world {

class World {
public:
    explicit World(Host& host);
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Reads the world's sections from the scenario's text, takes its navaids ([[navaid]] and the
    // host's [[stations]]) and prepares the trace. The trace and the report go into `outDir` (made
    // absolute here: the run changes the current folder). A ScenarioError names a mistake.
    void configure(const Scenario& scenario, const std::string& outDir, double frameRate, double duration);
    void configure(const WorldSettings& settings, const Scenario& scenario, const std::string& outDir,
                   double frameRate, double duration);
    // Sets the run's hooks: the facility list before the modules load, the report after the run.
    void attach(RunOptions& options);

    // Stations of a navaid data set join the world as they come within this many seconds' check of
    // the aircraft; the facility list the modules were sent grows with them.
    static constexpr double navaidSelectionSeconds = 10.0;

    // The host's VOR facility list: every VHF navaid, the [[stations]] entries as written.
    const std::vector<VorStation>& facilities() const noexcept { return facilities_; }

    // One frame of simulated time (from the host's state, through the world component).
    void step(double dt);

    // Closes the trace and writes the report; false with `error` set when a file cannot be written.
    bool finish(const RunResult& result, std::string& error);

    const NavaidTable& navaids() const noexcept { return navaids_; }
    const AircraftLink& aircraft() const noexcept { return aircraft_; }
    const ReceiverLink& receivers() const noexcept { return receivers_; }
    const TraceRecorder& recorder() const noexcept { return recorder_; }
    const std::string& tracePath() const noexcept { return tracePath_; }
    const std::string& reportPath() const noexcept { return reportPath_; }

    // The stations of the scenario's navaid data set (empty without one), whether in the world yet
    // or not.
    const std::vector<Navaid>& dataSetNavaids() const noexcept { return dataSet_.navaids; }

private:
    void addNavaid(const Navaid& navaid, const std::string& file);
    void loadNavaidDataSet(const WorldSettings& settings, const Scenario& scenario);
    void reportDataSet();
    // Adds the data set's stations within the radius of `position` not yet in the world, nearest
    // first; true when any joined.
    bool takeDataSetNavaidsNear(const GeoPoint& position);

    Host& host_;
    Scenario scenario_; // as configured: its actions and screenshots go into the report
    NavaidTable navaids_;
    std::vector<VorStation> facilities_;
    RealNavaidFile dataSet_;
    std::string dataSetFile_;
    std::vector<bool> dataSetTaken_;   // per data set station: in the world already
    NavaidPositions dataSetPositions_; // the data set's, sorted for the searches
    std::vector<NearbyNavaid> nearby_; // the last search's stations
    double navaidRadiusNm_ = 0.0;
    double sinceNavaidSelection_ = 0.0;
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
