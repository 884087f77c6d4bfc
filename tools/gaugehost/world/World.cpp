/*
 * Runs the simulated world around the host: stations are gathered from the scenario, a frame step
 * moves everything on, and the trace and report are written at the end. The constructor hooks
 * step() into the host's state; configure() then fills the navaid table and the facility list, and
 * attach() sets the hooks before and after the run. Data set stations are loaded whole but join
 * the table and the list only once the aircraft is near them. A failure to write the CSV is kept
 * in csvError_ through the run and surfaces in finish().
 */
#include "tools/gaugehost/world/World.h"

#include "tools/gaugehost/report/ReportBuilder.h"
#include "tools/gaugehost/scenario/ScenarioError.h"
#include "tools/gaugehost/world/WorldScenarioReader.h"

#include <cmath>
#include <filesystem>
#include <memory>

namespace gaugehost::world {

World::World(Host& host)
    : host_(host), aircraft_(host.state(), host.namedVariables()), environment_(host.state()),
      electrical_(host.state(), host.namedVariables()), receivers_(host.state(), navaids_),
      recorder_(host.state(), host.namedVariables(), aircraft_, receivers_) {
    // The step captures this, so the World must stay alive as long as the host's state may still
    // call it.
    host_.state().addStep([this](double dt) { step(dt); });
}

void World::configure(const Scenario& scenario, const std::string& outDir, double frameRate,
                      double duration) {
    // The host's reader parsed the file; its document is read here, not the text again.
    configure(scenario.document ? WorldScenarioReader::read(*scenario.document, scenario.file)
                                : WorldScenarioReader::readText(scenario.text, scenario.file),
              scenario, outDir, frameRate, duration);
}

void World::configure(const WorldSettings& settings, const Scenario& scenario, const std::string& outDir,
                      double frameRate, double duration) {
    scenario_ = scenario;
    // The host's [[stations]] first, then [[navaid]]: one list for the receivers and SimConnect.
    facilities_ = scenario.stations;
    for (const VorStation& station : scenario.stations) {
        addNavaid(WorldScenarioReader::fromStation(station), scenario.file);
    }
    for (const Navaid& navaid : settings.navaids) {
        addNavaid(navaid, scenario.file);
        // Stations that are not VHF, such as NDBs, reach the receivers through the navaid table
        // but never enter the facility list.
        if (navaid.isVhf()) {
            facilities_.push_back(WorldScenarioReader::toStation(navaid));
        }
    }

    loadNavaidDataSet(settings, scenario);

    aircraft_.configure(settings.flightModel, settings.wind);
    frameRate_ = frameRate > 0.0 ? frameRate : 30.0;
    FlightTrace& trace = recorder_.trace();
    trace.setInterval(settings.traceInterval);
    // The trace takes at most one row a frame, so the slower of the two rates counts. At 30 frames
    // a second, an interval of 0.5 s and a 60 s run, that is 2 rows a second and 120 + 16 = 136
    // rows reserved.
    const double rowsPerSecond =
        settings.traceInterval > 0.0 ? std::fmin(frameRate_, 1.0 / settings.traceInterval) : frameRate_;
    const double rows = std::ceil(std::fmax(duration, 0.0) * rowsPerSecond) + 16.0;
    // The bound is tested before the cast: a huge or infinite estimate reserves ten million rows
    // instead of overflowing size_t.
    trace.reserveRows(rows < 1e7 ? static_cast<size_t>(rows) : size_t{10'000'000});

    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(outDir, ec);
    outDir_ = (ec ? std::filesystem::path(outDir) : folder).lexically_normal().string();
    tracePath_ = outDir_ + "/trace.csv";
    reportPath_ = outDir_ + "/report.html";
    csvWanted_ = settings.traceCsv;
    reportWanted_ = settings.report;
}

void World::addNavaid(const Navaid& navaid, const std::string& file) {
    try {
        navaids_.add(navaid);
    } catch (const NavaidError& error) {
        throw ScenarioError(file, 0, error.what());
    }
}

void World::loadNavaidDataSet(const WorldSettings& settings, const Scenario& scenario) {
    dataSet_ = RealNavaidFile{};
    dataSetTaken_.clear();
    dataSetPositions_ = NavaidPositions{};
    navaidRadiusNm_ = settings.navaidRadiusNm;
    if (settings.navaidFile.empty()) {
        return;
    }
    try {
        dataSet_ = RealNavaids::readFile(settings.navaidFile);
    } catch (const std::exception& error) {
        throw ScenarioError(scenario.file, 0, std::string("[world] navaids: ") + error.what());
    }
    dataSetFile_ = settings.navaidFile;
    dataSetTaken_.assign(dataSet_.navaids.size(), false);
    dataSetPositions_ = RealNavaids::positionsOf(dataSet_.navaids);
    nearby_.reserve(dataSet_.navaids.size()); // the searches as the aircraft flies allocate nothing
}

// Searches by position and adds only what dataSetTaken_ has not marked yet, so a station stays in
// the world after the aircraft leaves it behind.
bool World::takeDataSetNavaidsNear(const GeoPoint& position) {
    if (dataSet_.navaids.empty()) {
        return false;
    }
    bool joined = false;
    RealNavaids::near(dataSet_.navaids, dataSetPositions_, position, navaidRadiusNm_, nearby_);
    for (const NearbyNavaid& nearby : nearby_) {
        // The search returns pointers into dataSet_.navaids, and the distance from its start is
        // the index into dataSetTaken_. That vector must therefore not be changed after loading.
        const auto index = static_cast<size_t>(nearby.navaid - dataSet_.navaids.data());
        if (dataSetTaken_[index]) {
            continue;
        }
        dataSetTaken_[index] = true;
        navaids_.add(*nearby.navaid);
        if (nearby.navaid->isVhf()) {
            facilities_.push_back(WorldScenarioReader::toStation(*nearby.navaid));
        }
        joined = true;
    }
    return joined;
}

// Told once the run's log is open. The rows the data set that comes with gaugehost cannot stand for
// are known and nothing a user can mend: they go into the log as a fact. Those of a user's own file
// are warnings, each with its line.
void World::reportDataSet() {
    if (dataSetFile_.empty()) {
        return;
    }
    const bool builtIn = dataSetFile_ == RealNavaids::builtInPath();
    auto record = host_.log().record("navaid_data_set");
    record.field("file", dataSetFile_)
        .field("rows", static_cast<int64_t>(dataSet_.rows))
        .field("stations", static_cast<int64_t>(dataSet_.navaids.size()))
        .field("tacans_left_out", static_cast<int64_t>(dataSet_.tacansLeftOut))
        .field("rows_skipped", static_cast<int64_t>(dataSet_.problems.size()));
    if (!dataSet_.problems.empty()) {
        record.field("first_skipped", dataSet_.problems.front());
    }
    if (builtIn) {
        return;
    }
    for (const std::string& problem : dataSet_.problems) {
        host_.warnOnce(problem, "navaid row skipped: " + problem);
    }
}

// Both hooks capture this, so the World must outlive the run that uses these options.
void World::attach(RunOptions& options) {
    options.beforeModules = [this](Host& host, const Scenario&) {
        reportDataSet();
        const SimState& state = host.state();
        // No step has run yet, so the start position comes from the host's state. The search
        // precedes setStations() so that the first list the modules get already holds the stations
        // around the start.
        takeDataSetNavaidsNear(GeoPoint{state.latitudeDegrees, state.longitudeDegrees});
        sinceNavaidSelection_ = 0.0;
        host.simConnect().setStations(facilities_);
    };
    options.afterRun = [this](Host&, const RunResult& result) {
        std::string error;
        if (!finish(result, error)) {
            throw ScenarioError(scenario_.file, 0, error);
        }
    };
}

// The order matters: the aircraft moves first, newly near stations join next, and the receivers
// then work from the new fix and the grown table. The sample comes last, so that a row shows the
// finished frame.
void World::step(double dt) {
    electrical_.step();
    aircraft_.step(dt);
    sinceNavaidSelection_ += dt;
    if (sinceNavaidSelection_ >= navaidSelectionSeconds) {
        // Restarts from zero and drops the excess: with steps of 0.3 s a search falls every 10.2
        // s, not every 10.
        sinceNavaidSelection_ = 0.0;
        if (takeDataSetNavaidsNear(aircraft_.position().position)) {
            host_.simConnect().setStations(facilities_);
        }
    }
    receivers_.step(aircraft_.fix(), dt);
    // The output folder exists once the run has started, so the trace file opens at the first step.
    if (csvWanted_ && !csvTried_) {
        csvTried_ = true;
        if (!recorder_.trace().openCsv(tracePath_, csvError_)) {
            host_.warnOnce("trace csv", csvError_);
        }
    }
    recorder_.sample(host_.clock().seconds());
}

bool World::finish(const RunResult& result, std::string& error) {
    // closeCsv() stands first so that it runs even when an error is already known; the earlier
    // error is the one kept.
    if (!recorder_.trace().closeCsv() && csvError_.empty()) {
        csvError_ = "cannot write " + tracePath_ + " whole (is the disk full?)";
    }
    if (!csvError_.empty()) {
        error = csvError_;
    }
    if (!reportWanted_) {
        return csvError_.empty();
    }
    // The report is still built when the CSV failed, since it reads the trace held by the
    // recorder.
    FlightReport report(recorder_.trace());
    ReportBuilder::Inputs inputs;
    inputs.scenario = &scenario_;
    inputs.result = &result;
    inputs.observations = &host_.observations();
    inputs.stateChanges = &recorder_.events();
    inputs.outDir = outDir_;
    inputs.frameRate = frameRate_;
    ReportBuilder::build(report, inputs);
    std::string reportError;
    if (!report.write(reportPath_, reportError)) {
        // Both failures are told in one message, the CSV's first.
        error = error.empty() ? reportError : error + "; " + reportError;
        return false;
    }
    return csvError_.empty();
}

} // namespace gaugehost::world
