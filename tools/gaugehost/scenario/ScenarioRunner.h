#pragma once
// Runs one scenario on one Host: prepares the output folder and the modules' sandbox, sets the
// initial state, loads and installs the modules, runs the frames (actions, world step, pre-update,
// SimConnect delivery, pre-draw, screenshots, expectations) and closes and unloads the modules.
#include "tools/gaugehost/host/GaugeModule.h"
#include "tools/gaugehost/host/SimState.h"
#include "tools/gaugehost/host/Units.h"
#include "tools/gaugehost/outputs/OutputManifest.h"
#include "tools/gaugehost/outputs/ScreenshotWriter.h"
#include "tools/gaugehost/scenario/DueList.h"
#include "tools/gaugehost/scenario/Scenario.h"
#include "tools/gaugehost/scenario/ScreenshotComparison.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gaugehost {

class Host;
class ProgressBar;

// What became of one expectation, for the summary and the report.
struct ExpectationOutcome {
    SourceLocation where;
    bool ok = false;
    double checkedAt = 0.0; // the virtual time it was judged
    std::string what;
    std::optional<double> reachedAt; // `reaches`: the first frame inside the band
    bool skipped = false;            // not judged (--skip-references); neither passed nor failed
};

// A gauge's surface compared with its reference picture.
struct ReferenceOutcome {
    SourceLocation where;
    std::string screenshot;
    std::string gauge;
    std::string reference;  // the reference picture's path
    std::string actual;     // the surface as a PNG in the output folder (file name)
    std::string difference; // where they differ, in the output folder (file name); empty when same
    bool ok = false;
    bool accepted = false; // the surface became the new reference
    bool replaced = false; // ... over an earlier reference (false: a new file)
    bool skipped = false;  // written, not judged (--skip-references)
};

struct RunResult {
    enum ExitCode { Passed = 0, ExpectationsFailed = 1, SetupFailed = 2 };
    int exitCode = Passed;
    std::string error; // set up or runtime error (exit code 2)
    std::vector<std::string> failures;
    std::vector<std::string> warnings;        // the scenario's likely mistakes (file:line: what)
    std::vector<ExpectationOutcome> outcomes; // every expectation, in the order judged
    std::vector<ReferenceOutcome> references;
    int expectationsPassed = 0;
    int expectationsSkipped = 0;
    int64_t frames = 0;
    double virtualSeconds = 0.0;
    double wallSeconds = 0.0;
    double setupSeconds = 0.0;       // output folder, sandbox, initial state, module load and install
    int64_t frameNanos = 0;          // wall time of the frames, screenshots left out
    int64_t screenshotNanos = 0;     // the frames' share of the screenshots (copying the surfaces)
    int64_t screenshotWaitNanos = 0; // waiting at the end for the files still being written
    int64_t reportNanos = 0;         // after the run: the world's trace and report
    int64_t moduleCallNanos = 0;     // of that, time inside module calls (their calls into the host included)
    int64_t hostCallNanos = 0;       // of that, time in the host's own code (profiling or sampling only)
    int64_t hostCalls = 0;           // calls from the modules into the host (profiling or sampling only)
    int64_t stepNanos = 0;           // of the frames, stepping the simulation's state and the world
    int64_t checkNanos = 0;          // of the frames, following and judging the expectations
    int64_t setupModuleNanos = 0;    // module calls while loading and installing
    std::vector<std::string> screenshots;
    std::vector<std::string> modules; // file names loaded
    bool allUnloaded = true;
};

struct RunOptions {
    std::string outDir = "out";
    std::string zarnPath;         // the avionics module (Zarn.so)
    std::string illuminationPath; // Tovi_Illumination.so
    bool screenshots = true;
    bool writeLog = true;
    bool progress = false; // a progress bar on standard error
    bool profiling = false;
    // Without profiling: one call from a module into the host in this many is timed, and the host's
    // service of the modules' calls estimated from them (0: none).
    uint32_t callSampling = 0;
    bool strict = false; // the scenario's likely mistakes (warnings) fail the run as scenario errors
    bool acceptReferences = false; // the surfaces become the screenshot expectations' new references
    // The screenshot expectations' pictures are written but not judged: for a run on a system that
    // draws text apart from the references (the Windows build under Wine), whose pictures are
    // compared with another run's instead.
    bool skipReferences = false;
    std::optional<double> frameRate;
    std::optional<double> duration;
    // Hooks for the parts of a run that live outside the host (the world): after the initial
    // state is set and before the modules load (add world components, stations), and after the
    // modules are unloaded (reports). A ScenarioError thrown from either fails the run.
    std::function<void(Host&, const Scenario&)> beforeModules;
    std::function<void(Host&, const RunResult&)> afterRun;
};

class ScenarioRunner {
public:
    ScenarioRunner(Host& host, Scenario scenario, RunOptions options);
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // The whole run, from start() to finish().
    RunResult run();

    // The run in pieces (benchmarks): start() prepares and installs (false with result().error on
    // failure), frame() runs one frame, runFrames() the frames left back to back, done() tells when
    // the scenario has ended, finish() closes and unloads and checks what is left to check.
    bool start();
    void frame();
    // Back to back, a frame's timing starts where the one before it ended: a clock reading fewer a
    // frame, and none at the end of a frame with nothing to check.
    void runFrames();
    bool done() const noexcept;
    void finish();
    const RunResult& result() const noexcept { return result_; }
    std::vector<std::unique_ptr<GaugeModule>>& modules() noexcept { return modules_; }

    double frameRate() const noexcept { return frameRate_; }
    // The virtual time of the next frame.
    double nextFrameSeconds() const noexcept { return static_cast<double>(frame_) / frameRate_; }

    // An action from outside the timeline (a live cockpit): expanded as the scenario's own actions
    // are and applied from the next frame on, after what is due then. The modules see one change of
    // a variable a frame, so an action on a target follows its previous one by a frame at least.
    // Returns the time the action was given (its `at`).
    double addAction(Action action);

private:
    struct Op {
        enum class Kind { Set, Add, Event, Pause };
        Kind kind = Kind::Set;
        double at = 0.0;
        VariableRef target;
        double value = 0.0;
        uint32_t eventId = 0;
        uint32_t data = 0;
        bool pause = false;
        SourceLocation where;
    };

    // One frame timed from `frameStart`; returns its end. `followed`: the next frame starts at once,
    // so a frame with nothing to check may end with its last reading.
    int64_t runFrame(int64_t frameStart, bool followed);
    void expandActions();
    void expandAction(const Action& action, std::vector<Op>& ops) const;
    void validateTiming() const;
    void scheduleEntries();
    void applyInitialState();
    void seedDocuments();
    void loadModules();
    void loadModule(const std::string& path);
    void checkScreenshotGauges() const;
    // A variable's ids, looked up by name once: a window reads its variables every frame.
    struct VariableIds {
        int32_t named = 0;
        SimVarId simVar = 0;
        UnitId unit = 0;
        bool simVarResolved = false;
        bool knownChecked = false; // requireKnown found the name known, which it stays
    };
    struct BandIds {
        VariableIds target;
        VariableIds reference;
    };
    void requireKnown(const VariableRef& target, VariableIds& ids, const Expectation& expectation) const;
    int32_t namedId(const VariableRef& target, VariableIds& ids) const;
    BandIds& bandIds(const Expectation& expectation);
    void warnUnreadCockpitNames();
    void apply(const Op& op);
    void setVariable(const VariableRef& target, double value, bool add, const SourceLocation& where);
    double readVariable(const VariableRef& target, const std::string& unit, VariableIds& ids,
                        bool& known) const;
    void resolveSimVar(const VariableRef& target, const std::string& unit, VariableIds& ids) const;
    // The value expectations' variables, looked up before the frames.
    void resolveVariables();
    // The unit a relative expectation's reference is read in.
    static const std::string& referenceUnit(const Expectation& expectation);
    void takeScreenshot(const Screenshot& shot);
    void writeNightPicture(GaugeModule& module, const Screenshot& shot, const std::string& prefix);
    void check(const Expectation& expectation);
    void checkValue(const Expectation& expectation);
    void checkCount(const Expectation& expectation);
    void checkPixels(const Expectation& expectation);
    void checkFile(const Expectation& expectation);
    void checkReference(const Expectation& expectation);
    std::string referencePath(const Expectation& expectation) const;
    void readReferences();
    void refuseReferencesInMissingFolders() const;
    // Whether the named variable is written by the scenario's [named] values and none of its actions.
    bool onlyInitialNamed(const std::string& name) const;
    void warnIfNeverPossible(const Expectation& e);
    void warnOfSoundsNeverCreated();
    void warnNeverPossible(const Expectation& e, const std::string& why);
    ScreenshotWriter& writer();
    // The writer's threads and the buffers of the pictures the frames will hand it, made before the
    // frames: neither is a frame's cost.
    void prepareWriter();
    // The surface of the last installed gauge of that name, or null.
    const Surface* surfaceOf(const std::string& gaugeName) const;
    void checkWindow(size_t index);
    void sampleWindows(double now);
    double bandValue(const Expectation& expectation, bool& known);
    void pass(const Expectation& expectation, const std::string& what,
              std::optional<double> reachedAt = std::nullopt);
    void failExpectation(const Expectation& expectation, const std::string& what);
    void writeSummary();

    Host& host_;
    Scenario scenario_;
    RunOptions options_;
    RunResult result_;
    std::vector<std::unique_ptr<GaugeModule>> modules_;
    std::vector<Op> ops_;
    size_t nextOp_ = 0;
    std::vector<std::pair<std::string, double>> lastAddedAt_; // target, the time of its last added action
    std::vector<bool> expectationChecked_;
    // Sound expectations that held with nothing heard, to be said at the end if their sound never
    // existed.
    std::vector<const Expectation*> heldWithoutSounds_;
    // The reference pictures, read before the frames: one per expectation, empty but for pictures.
    std::vector<ScreenshotComparison::Reference> references_;
    std::vector<std::string> referencePaths_; // one per expectation, empty but for pictures
    // A value expected over a window, followed frame by frame.
    struct WindowTrack {
        int64_t samples = 0;
        double lastSample = 0.0;
        bool known = true;
        std::optional<std::pair<double, double>> firstOutside; // time, value
        std::optional<std::pair<double, double>> reached;      // time, value
        double worstExcess = 0.0, worstValue = 0.0, worstTime = 0.0;
        double bestExcess = 0.0, bestValue = 0.0, bestTime = 0.0;
        double origin = 0.0, low = 0.0, high = 0.0; // the span, angles unwrapped about the first sample
    };
    std::vector<WindowTrack> windows_; // one per expectation, used by the value windows
    std::vector<BandIds> bandIds_;     // one per expectation, used by the values
    // What falls due as the frames run, so that a frame looks only at what is due or open.
    DueList screenshotsDue_;
    DueList expectationsDue_; // those judged in the frames (not after the modules unload)
    DueList windowsOpening_;
    std::vector<size_t> openWindows_; // expectation indices, in order
    std::vector<size_t> due_;         // this frame's, kept to spare the allocation
    double frameRate_ = 30.0;
    double duration_ = 0.0;
    int64_t frame_ = 0;
    int64_t lastFrame_ = 0;
    bool paused_ = false;
    bool started_ = false;
    bool finished_ = false;
    std::unique_ptr<ProgressBar> progress_;
    OutputManifest manifest_;
    std::unique_ptr<ScreenshotWriter> writer_; // while the run takes screenshots
    int64_t wallStart_ = 0;
};

} // namespace gaugehost
