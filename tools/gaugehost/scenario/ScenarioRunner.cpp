/*
 * Plays a scenario against the host frame by frame and judges its expectations. start() prepares
 * the output folder, turns the actions into a time-ordered list of ops, sets the initial state and
 * loads the modules; runFrame() applies due ops, steps the simulation, lets the modules work, then
 * takes screenshots and judges. finish() judges what is left, unloads the modules and writes the
 * log's end and the summary; it has to run after a failed start() too. Per-expectation data sits
 * in vectors parallel to scenario_.expectations, so that vector must keep its order and size once
 * started. A ScenarioError at any stage ends as RunResult::SetupFailed.
 */
#include "tools/gaugehost/scenario/ScenarioRunner.h"

#include "tools/gaugehost/host/CrashReporter.h"
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/host/NightComposite.h"
#include "tools/gaugehost/outputs/ProgressBar.h"
#include "tools/gaugehost/outputs/Sandbox.h"
#include "tools/gaugehost/scenario/NearestNames.h"
#include "tools/gaugehost/scenario/ScenarioError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace gaugehost {
namespace {

// Slack for comparing times that were rounded separately: 3 * 0.1 comes to 0.30000000000000004 in
// a double, and an entry at 0.3 s should still meet its frame.
constexpr double epsilon = 1e-9;

// Read from the steady clock, so a change of the system time cannot make a stretch negative.
// Differences between two readings are meaningful, a single reading is not.
int64_t wallNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ten significant digits hide rounding noise: 0.1 + 0.2 prints as 0.3 and 5000.0 as 5000. From
// 1e10 on the text turns to exponent form, 12345678901 giving 1.23456789e+10.
std::string formatNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::string formatTime(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f s", seconds);
    return buffer;
}

std::string location(const SourceLocation& where) {
    return where.file + (where.line > 0 ? ":" + std::to_string(where.line) : std::string());
}

// An angle's difference on the circle, -180 to 180 degrees.
double onCircle(double degrees) { return std::remainder(degrees, 360.0); }

// How far a value lies outside an expectation's band: 0 or less inside it.
double excessOf(const Expectation& e, double value) {
    // Starting from minus infinity, an expectation without any band counts as met by every number;
    // a window that limits only its span relies on this. With several limits the worst excess
    // counts.
    double excess = -std::numeric_limits<double>::infinity();
    if (e.equals) {
        // On the circle a value of 1 against an expected 359 is off by 2, not by 358; with a
        // tolerance of 5 the excess is then -3, which is inside.
        const double off = e.angular ? onCircle(value - *e.equals) : value - *e.equals;
        excess = std::max(excess, std::fabs(off) - e.tolerance);
    }
    if (e.minimum) {
        excess = std::max(excess, *e.minimum - value);
    }
    if (e.maximum) {
        excess = std::max(excess, value - *e.maximum);
    }
    // A comparison with NaN is false, so std::max above would drop it and leave the value looking
    // inside the band. Infinity makes it fail whatever the limits are.
    return std::isnan(value) ? std::numeric_limits<double>::infinity() : excess;
}

// The band in words: "5000 ± 20", "at least 3, at most 5".
std::string bandText(const Expectation& e) {
    std::string wanted;
    if (e.equals) {
        wanted =
            formatNumber(*e.equals) + (e.tolerance > 0.0 ? " ± " + formatNumber(e.tolerance) : std::string());
    }
    if (e.minimum) {
        wanted += (wanted.empty() ? "at least " : ", at least ") + formatNumber(*e.minimum);
    }
    if (e.maximum) {
        wanted += (wanted.empty() ? "at most " : ", at most ") + formatNumber(*e.maximum);
    }
    // Text stays empty for an expectation without a band, and callers may test for that, so the
    // note is added only to words already there.
    if (e.angular && !wanted.empty()) {
        wanted += " (on the circle)";
    }
    return wanted;
}

std::string subjectOf(const Expectation& e) {
    std::string subject = e.target.describe();
    if (e.relativeTo) {
        subject += " - " + e.relativeTo->describe();
    }
    return subject;
}

// Adds the wall time of a stretch of the run (module calls, the step, the checks) to a total.
class TimedStretch {
public:
    // The destructor does the adding, so the stretch is counted also when the scope is left by an
    // exception, as when a module fails to load. The total must outlive this object.
    explicit TimedStretch(int64_t& total) : total_(total), start_(wallNanos()) {}
    ~TimedStretch() { total_ += wallNanos() - start_; }
    // A copy would add the same stretch to the total a second time.
    TimedStretch(const TimedStretch&) = delete;
    TimedStretch& operator=(const TimedStretch&) = delete;

private:
    int64_t& total_;
    int64_t start_;
};

} // namespace

// A frame rate or duration in the options wins over the scenario's own. The screenshots option can
// only switch pictures off: when it is true, the scenario's own setting stands.
ScenarioRunner::ScenarioRunner(Host& host, Scenario scenario, RunOptions options)
    : host_(host), scenario_(std::move(scenario)), options_(std::move(options)) {
    frameRate_ = options_.frameRate.value_or(scenario_.frameRate);
    duration_ = options_.duration.value_or(scenario_.effectiveDuration());
    if (!options_.screenshots) {
        scenario_.screenshots = false;
    }
    // Relative names in the scenario are taken from its folder, fixed now: the modules' run moves
    // the current directory into the sandbox.
    std::error_code ec;
    // An empty folder means the current directory. The overloads with an error code are used here,
    // so a file system error is not thrown from the constructor.
    const std::filesystem::path folder =
        std::filesystem::absolute(scenario_.folder.empty() ? std::filesystem::current_path(ec)
                                                           : std::filesystem::path(scenario_.folder),
                                  ec);
    scenario_.folder = folder.lexically_normal().string();
}

// Covers a caller that steps the run itself with start() and frame() and leaves early: the modules
// are still unloaded and the log closed. After run() there is nothing left to do here.
ScenarioRunner::~ScenarioRunner() {
    if (started_ && !finished_) {
        finish();
    }
}

// finish() is called on both paths, since a start() that failed halfway may have loaded modules
// and opened the log. An error thrown inside a frame, such as an expectation on an unknown name,
// stops the frames and is reported like a setup error, not as a failed expectation.
RunResult ScenarioRunner::run() {
    if (start()) {
        try {
            runFrames();
        } catch (const ScenarioError& error) {
            result_.error = error.what();
            result_.exitCode = RunResult::SetupFailed;
        }
    }
    finish();
    return result_;
}

// --- setting up -------------------------------------------------------------------------------

void ScenarioRunner::expandActions() {
    for (const Action& action : scenario_.actions) {
        expandAction(action, ops_);
    }
    // Stable, so ops due at the same time are applied in the order the scenario lists their
    // actions. runFrame() walks this list once from the front and depends on it being sorted.
    std::stable_sort(ops_.begin(), ops_.end(), [](const Op& a, const Op& b) { return a.at < b.at; });
}

void ScenarioRunner::expandAction(const Action& action, std::vector<Op>& ops) const {
    Op op;
    op.at = action.at;
    op.target = action.target;
    op.where = action.where;
    switch (action.type) {
    case Action::Type::Set:
        op.value = action.value;
        ops.push_back(op);
        break;
    case Action::Type::Step:
        op.kind = Op::Kind::Add;
        op.value = action.by;
        for (int i = 0; i < action.count; ++i) {
            // Worked out from the action's start each time, so rounding does not pile up over a
            // long row of steps.
            op.at = action.at + i * action.interval;
            ops.push_back(op);
        }
        break;
    case Action::Type::Press:
        op.value = action.value;
        ops.push_back(op);
        // The second op of a press is the release, which writes action.released; it does not bring
        // back the value the variable had before the press.
        op.at = action.at + action.hold;
        op.value = action.released;
        ops.push_back(op);
        break;
    case Action::Type::Event:
        op.kind = Op::Kind::Event;
        op.eventId = action.eventId;
        op.data = action.data;
        ops.push_back(op);
        break;
    case Action::Type::Pause:
        op.kind = Op::Kind::Pause;
        op.pause = action.pause;
        ops.push_back(op);
        break;
    }
}

// Takes in an action while the run is going and returns the time it was given, replacing the one
// it came with. It starts at the next frame at the earliest, and at least one frame after the last
// op added for the same target, so the modules see the two apart. At 20 frames per second, a press
// that is released at 2.10 s holds back the next action on that variable until 2.15 s.
double ScenarioRunner::addAction(Action action) {
    const double frameSeconds = 1.0 / frameRate_;
    // Events share one key and pauses another, so two events added in the same frame go out in
    // successive frames, while actions on different variables may share a frame.
    const std::string key = action.type == Action::Type::Event   ? "event"
                            : action.type == Action::Type::Pause ? "pause"
                                                                 : action.target.describe();
    auto last = std::find_if(lastAddedAt_.begin(), lastAddedAt_.end(),
                             [&](const auto& entry) { return entry.first == key; });
    action.at = nextFrameSeconds();
    if (last != lastAddedAt_.end()) {
        action.at = std::max(action.at, last->second + frameSeconds);
    }
    std::vector<Op> added;
    expandAction(action, added);
    double end = action.at;
    for (const Op& op : added) {
        // After every op due by then, so the order of arrival holds.
        auto place = std::upper_bound(ops_.begin() + static_cast<std::ptrdiff_t>(nextOp_), ops_.end(), op,
                                      [](const Op& a, const Op& b) { return a.at < b.at; });
        // The search began at nextOp_, so what was already applied keeps its place and nextOp_
        // remains a valid index. The place is looked up anew for each op, because an insertion can
        // move the vector's storage.
        ops_.insert(place, op);
        // For a press or a row of steps this ends as the time of the last op, which is what the
        // next action on the same target has to wait for.
        end = std::max(end, op.at);
    }
    if (last != lastAddedAt_.end()) {
        last->second = end;
    } else {
        lastAddedAt_.emplace_back(key, end);
    }
    return action.at;
}

void ScenarioRunner::validateTiming() const {
    // The cockpit changes a variable at most once a frame as far as the modules can tell: two
    // steps or a press and its release within one frame would merge into one change or none.
    const double frameSeconds = 1.0 / frameRate_;
    for (const Action& action : scenario_.actions) {
        if (action.type == Action::Type::Step && action.count > 1 &&
            action.interval < frameSeconds - epsilon) {
            throw ScenarioError(action.where.file, action.where.line,
                                "\"interval\" " + formatNumber(action.interval) +
                                    " s is shorter than a frame (" + formatNumber(frameSeconds) +
                                    " s); the modules would see the steps merged");
        }
        if (action.type == Action::Type::Press && action.hold < frameSeconds - epsilon) {
            throw ScenarioError(action.where.file, action.where.line,
                                "\"hold\" " + formatNumber(action.hold) + " s is shorter than a frame (" +
                                    formatNumber(frameSeconds) + " s); the modules would not see the press");
        }
    }
}

// Called before loadModules(), so the modules already find these values when their init code runs.
// The throw from setVariable() for an unknown name or a refused value ends the setup.
void ScenarioRunner::applyInitialState() {
    SimState& state = host_.state();
    state.title = scenario_.title;
    state.localOffsetSeconds = scenario_.localOffsetHours * 3600.0;
    // A zulu time given outright wins over a local one; with neither, the state's own time stays.
    if (scenario_.zuluSeconds) {
        state.zuluSeconds = *scenario_.zuluSeconds;
    } else if (scenario_.localSeconds) {
        // std::fmod keeps the sign of its argument, so two days are added first. Local 01:00 at an
        // offset of +2 hours is 3600 - 7200 = -3600; plus 172800 that is 169200, and modulo a day
        // 82800, which is 23:00 of the day before.
        state.zuluSeconds =
            std::fmod(*scenario_.localSeconds - state.localOffsetSeconds + 86400.0 * 2, 86400.0);
    }
    for (const InitialValue& initial : scenario_.initial) {
        setVariable(initial.target, initial.value, false, initial.where);
    }
    if (scenario_.kohlsmanStepMb) {
        host_.hostEvents().kohlsmanStepMb = *scenario_.kohlsmanStepMb;
    }
    host_.simConnect().setAvailable(scenario_.simConnectAvailable);
    host_.simConnect().setVorEntriesPerMessage(scenario_.vorEntriesPerMessage);
    host_.simConnect().setStations(scenario_.stations);
    host_.setLogEveryNamedWrite(scenario_.logEveryNamedWrite);
    host_.clock().setStartMs(scenario_.clockStartMs);
}

// start() calls this only for a scenario with a sandboxed home, after that home has been prepared
// and before the modules are loaded, so they find the documents in place.
void ScenarioRunner::seedDocuments() {
    std::string error;
    bool ok = true;
    for (int radio = 0; radio < 2 && ok; ++radio) {
        if (scenario_.comChannels[radio]) {
            // The array counts the radios from 0, the document writer from 1. Once a write fails,
            // ok keeps the later ones from running, so error still describes the one that failed.
            ok = Sandbox::writeComChannels(radio + 1, *scenario_.comChannels[radio], error);
        }
    }
    if (ok && scenario_.dmeFrequency) {
        ok = Sandbox::writeDmeFrequency(*scenario_.dmeFrequency, error);
    }
    if (ok && scenario_.vfrCode) {
        ok = Sandbox::writeVfrCode(*scenario_.vfrCode, error);
    }
    if (!ok) {
        throw ScenarioError(scenario_.file, 0, error);
    }
}

// The extra services are chosen before the module's init code runs, and its gauges are installed
// after it. The module joins modules_ last; finish() unloads what is in there.
void ScenarioRunner::loadModule(const std::string& path) {
    std::string error;
    auto module = GaugeModule::load(path, host_, error);
    if (!module) {
        throw ScenarioError(scenario_.file, 0, error);
    }
    module->setExtraServices(scenario_.extraServices);
    result_.modules.push_back(module->fileName());
    module->callModuleInit();
    module->installGauges();
    modules_.push_back(std::move(module));
}

// takeScreenshot() passes over gauges that are not in its list, so a misspelt name would quietly
// yield no picture. This check makes it a setup error; it needs all modules loaded, since the
// gauges of every one of them count as installed.
void ScenarioRunner::checkScreenshotGauges() const {
    std::vector<std::string> installed;
    for (const auto& module : modules_) {
        for (const GaugeModule::Gauge& gauge : module->gauges()) {
            installed.push_back(gauge.name);
        }
    }
    for (const Screenshot& shot : scenario_.screenshotsAt) {
        for (const std::string& name : shot.gauges) {
            if (std::find(installed.begin(), installed.end(), name) == installed.end()) {
                std::string known;
                for (const std::string& gauge : installed) {
                    known += (known.empty() ? "" : ", ") + gauge;
                }
                throw ScenarioError(shot.where.file, shot.where.line,
                                    "no gauge \"" + shortened(name) +
                                        "\" is installed (the modules installed: " +
                                        (known.empty() ? std::string("none") : known) + ")");
            }
        }
    }
}

// Throws instead of failing the expectation: a name nobody knows says nothing about the modules'
// behaviour. The result is cached in ids once it is good, while an unknown name is looked at again
// on the next call.
void ScenarioRunner::requireKnown(const VariableRef& target, VariableIds& ids, const Expectation& e) const {
    if (target.simVar || ids.knownChecked) {
        return; // the parser checked a simulation variable's name against the host's state
    }
    const NamedVariables& named = host_.namedVariables();
    const int32_t id = namedId(target, ids);
    // A name only the scenario's [named] values give is known by that alone; unless a module uses it
    // too, the expectation reads back what the scenario wrote, and passes as a misspelt name would.
    const NamedVariables::Use& use = named.use(id);
    const bool usedByModule = use.registeredByModule || use.readByModule || use.writtenByModule;
    if (!named.known(id) || (!usedByModule && onlyInitialNamed(target.name))) {
        std::vector<std::string> known = named.knownNames();
        // A name that only the scenario's initial values made known would otherwise be in the list
        // itself and be offered as its own correction.
        std::erase_if(known, [&](const std::string& name) { return name == named.name(id); });
        throw ScenarioError(e.where.file, e.where.line,
                            "the named variable " + target.describe() +
                                " was never registered by a module nor written by anything but this "
                                "scenario" +
                                didYouMean(target.name, known));
    }
    // A name once known stays known, and a module's use of it stays noted: a window asks every frame.
    ids.knownChecked = true;
}

// True when an initial value writes the variable and no action does. Names are compared through
// their ids and not as text, so two spellings that find() takes for the same variable count as
// one.
bool ScenarioRunner::onlyInitialNamed(const std::string& name) const {
    const NamedVariables& named = host_.namedVariables();
    const int32_t id = named.find(name);
    auto writes = [&](const VariableRef& target) { return !target.simVar && named.find(target.name) == id; };
    // An action's write is the cockpit at work, which an expectation may well follow.
    for (const Action& action : scenario_.actions) {
        if (action.type != Action::Type::Event && action.type != Action::Type::Pause &&
            writes(action.target)) {
            return false;
        }
    }
    return std::any_of(scenario_.initial.begin(), scenario_.initial.end(),
                       [&](const InitialValue& initial) { return writes(initial.target); });
}

// Looks for named variables the scenario writes and no module read, which often means a typing
// error. Called once the frames are over, since a module may read a name late in the run. Each
// variable is reported once, at the first line that writes it.
void ScenarioRunner::warnUnreadCockpitNames() {
    if (modules_.empty()) {
        return; // nothing reads anything; a scenario without modules tests the host itself
    }
    std::vector<std::pair<VariableRef, SourceLocation>> written;
    for (const InitialValue& initial : scenario_.initial) {
        written.emplace_back(initial.target, initial.where);
    }
    for (const Action& action : scenario_.actions) {
        if (action.type != Action::Type::Event && action.type != Action::Type::Pause) {
            written.emplace_back(action.target, action.where);
        }
    }
    // Initial values were collected before actions, whatever their place in the file. Sorting by
    // line makes the report, and the error under --strict, point to the earliest line.
    std::stable_sort(written.begin(), written.end(),
                     [](const auto& a, const auto& b) { return a.second.line < b.second.line; });
    NamedVariables& named = host_.namedVariables();
    // A misspelt name is near one a module uses (registers, reads or writes); a name a module uses
    // itself is spelt right and only went unread in this run, so nothing else is offered for it.
    auto usedByModule = [&](int32_t id) {
        const NamedVariables::Use& u = named.use(id);
        return u.registeredByModule || u.readByModule || u.writtenByModule;
    };
    std::vector<std::string> moduleNames;
    // Ids run from 1 up to and including count(); 0 is what a lookup gives for a name that is not
    // there.
    for (size_t id = 1; id <= named.count(); ++id) {
        if (usedByModule(static_cast<int32_t>(id))) {
            moduleNames.push_back(named.name(static_cast<int32_t>(id)));
        }
    }
    std::vector<int32_t> reported;
    std::optional<std::pair<SourceLocation, std::string>> firstUnread;
    for (const auto& [target, where] : written) {
        const int32_t id = named.find(target.name);
        // Simulation variables are left out, as their names are checked elsewhere. A variable that
        // three actions write is met three times here and reported at the first only.
        if (target.simVar || named.use(id).readByModule ||
            std::find(reported.begin(), reported.end(), id) != reported.end()) {
            continue;
        }
        reported.push_back(id);
        const std::string what = "no module read the named variable " + target.describe() +
                                 " that the scenario sets here during this run" +
                                 (usedByModule(id) ? std::string() : didYouMean(target.name, moduleNames));
        const std::string text = location(where) + ": " + what;
        result_.warnings.push_back(text);
        host_.warnOnce("unread " + target.name, text);
        if (!firstUnread) {
            firstUnread.emplace(where, what);
        }
    }
    // The throw comes after the loop, so every unread name is already among the warnings even
    // though the error spells out just the first.
    if (options_.strict && firstUnread) {
        const size_t more = result_.warnings.size() - 1;
        throw ScenarioError(firstUnread->first.file, firstUnread->first.line,
                            firstUnread->second + (more > 0
                                                       ? " (and " + std::to_string(more) + " more; --strict)"
                                                       : std::string(" (--strict)")));
    }
}

// Checks and stages the files first, then enters the simulator's folder, and loads only after
// that, so a wrong path ends the setup before any module code has run. A scenario with avionics
// "none" and no illumination loads nothing and is valid.
void ScenarioRunner::loadModules() {
    std::string error;
    std::vector<std::string> paths;
    auto require = [&](const std::string& path, const char* what, const char* option) {
        if (path.empty()) {
            throw ScenarioError(scenario_.file, 0,
                                std::string("no ") + what + " module path; pass " + option + " PATH");
        }
        // Opened just to see that it can be read: the message can then name the option to pass,
        // which a failure from the loader could not.
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            throw ScenarioError(scenario_.file, 0,
                                std::string(what) + " module not found: " + path + " (build it or pass " +
                                    option + " PATH)");
        }
        std::fclose(file);
    };
    if (scenario_.avionics != "none") {
        require(options_.zarnPath, "avionics", "--zarn");
        std::string path = options_.zarnPath;
        // This variant is loaded from the staged file, so path is replaced by what the staging
        // returns; the other avionics are loaded from the path given.
        if (scenario_.avionics == "Tovi") {
            auto staged = Sandbox::stageTovi(options_.outDir, path, error);
            if (!staged) {
                throw ScenarioError(scenario_.file, 0, error);
            }
            path = *staged;
        }
        paths.push_back(path);
    }
    if (scenario_.illumination) {
        require(options_.illuminationPath, "illumination", "--illumination");
        auto staged = Sandbox::stageIllumination(options_.outDir, options_.illuminationPath,
                                                 scenario_.aircraftFolder, scenario_.title, error);
        if (!staged) {
            throw ScenarioError(scenario_.file, 0, error);
        }
        paths.push_back(*staged);
    }
    // The modules see the simulator's folder as their current directory.
    if (!Sandbox::enterSimFolder(options_.outDir, scenario_.rxpInstalled, error)) {
        throw ScenarioError(scenario_.file, 0, error);
    }
    // Counts loading, init code and gauge installation as setup time, up to the point of failure
    // if loadModule() throws. Staging lies outside it.
    TimedStretch time(result_.setupModuleNanos);
    for (const std::string& path : paths) {
        loadModule(path);
    }
}

// Makes queues of time and index, so a frame takes out what is due without going through all
// entries. The index leads back to the entry in the scenario's vectors.
void ScenarioRunner::scheduleEntries() {
    std::vector<std::pair<double, size_t>> shots;
    for (size_t i = 0; i < scenario_.screenshotsAt.size(); ++i) {
        shots.emplace_back(scenario_.screenshotsAt[i].at, i);
    }
    screenshotsDue_.assign(std::move(shots));
    std::vector<std::pair<double, size_t>> checks;
    std::vector<std::pair<double, size_t>> windows;
    for (size_t i = 0; i < scenario_.expectations.size(); ++i) {
        const Expectation& e = scenario_.expectations[i];
        // Expectations on what is left after the unload are not queued; finish() finds them still
        // unchecked and judges them then.
        if (!e.afterUnload()) {
            checks.emplace_back(e.checkTime(), i);
        }
        // A window is queued twice: here by its start, to begin sampling, and above by its check
        // time, to be judged.
        if (e.window != Expectation::Window::None) {
            windows.emplace_back(e.from, i);
        }
    }
    expectationsDue_.assign(std::move(checks));
    windowsOpening_.assign(std::move(windows));
    // Reserved for the largest number that can be open or due at once, so these vectors do not
    // grow on the heap during a frame.
    openWindows_.reserve(scenario_.expectations.size());
    due_.reserve(std::max(scenario_.expectations.size(), scenario_.screenshotsAt.size()));
}

// Returns false with the error in result_ when any step fails; the modules loaded until then stay
// for finish() to unload. started_ is set first, so the destructor cleans up after a failed start
// as well.
bool ScenarioRunner::start() {
    started_ = true;
    wallStart_ = wallNanos();
    try {
        std::string error;
        if (!Sandbox::createOutput(options_.outDir, error)) {
            throw ScenarioError(scenario_.file, 0, error);
        }
        // What an earlier run wrote here goes first; nothing of it may pass for this run's.
        if (!manifest_.begin(options_.outDir, error)) {
            throw ScenarioError(scenario_.file, 0, error);
        }
        if (options_.writeLog && !host_.log().open(options_.outDir + "/events.jsonl")) {
            throw ScenarioError(scenario_.file, 0, "cannot write " + options_.outDir + "/events.jsonl");
        }
        if (scenario_.sandboxHome && !Sandbox::prepareHome(options_.outDir, error)) {
            throw ScenarioError(scenario_.file, 0, error);
        }
        validateTiming();
        expandActions();
        // These three run parallel to scenario_.expectations, and bandIds() and check() find an
        // index from an expectation's address. The expectations must not be added to, removed or
        // reordered from here on.
        expectationChecked_.assign(scenario_.expectations.size(), false);
        windows_.assign(scenario_.expectations.size(), WindowTrack{});
        bandIds_.assign(scenario_.expectations.size(), BandIds{});
        scheduleEntries();
        // The last frame is part of the run: 2 s at 20 frames per second gives frames 0 to 40, so
        // 41 of them. Epsilon mends products that fall just short: 0.29 * 100 is
        // 28.999999999999996 in a double and would be cut to 28.
        lastFrame_ = static_cast<int64_t>(std::floor(duration_ * frameRate_ + epsilon));
        host_.setProfiling(options_.profiling);
        if (!options_.profiling && options_.callSampling > 0) {
            host_.setCallSampling(options_.callSampling);
        }
        host_.log().setClock(0.0, 0);
        host_.log()
            .record("run_start")
            .field("scenario", scenario_.file)
            .field("frame_rate", frameRate_)
            .field("duration", duration_);
        // From here the order matters: documents and initial state come before the modules that
        // read them, and the caller's hook runs after the initial state, so it can still change
        // what the modules will find.
        if (scenario_.sandboxHome) {
            seedDocuments();
        }
        applyInitialState();
        if (options_.beforeModules) {
            options_.beforeModules(host_, scenario_);
        }
        loadModules();
        // These four need the modules loaded: they look at installed gauges, registered names and
        // surface sizes. They also move name lookups, file reading and buffer allocation out of
        // the frames.
        checkScreenshotGauges();
        resolveVariables();
        readReferences();
        prepareWriter();
        if (options_.progress) {
            progress_ = std::make_unique<ProgressBar>(duration_);
        }
        result_.setupSeconds = static_cast<double>(wallNanos() - wallStart_) * 1e-9;
        // The profile covers the frames only.
        host_.resetHostCallTime();
        return true;
    } catch (const ScenarioError& error) {
        result_.error = error.what();
        result_.exitCode = RunResult::SetupFailed;
        return false;
    }
}

// --- frames -----------------------------------------------------------------------------------

bool ScenarioRunner::done() const noexcept {
    // Failed expectations do not end the run: the remaining frames and checks still take place. A
    // setup error does, also one raised in the middle of the run.
    return !started_ || result_.exitCode == RunResult::SetupFailed || frame_ > lastFrame_;
}

// For a caller with a loop of its own. The time between two calls is not the run's, so the start
// is read afresh, and the frame always closes with a reading of its own.
void ScenarioRunner::frame() { runFrame(wallNanos(), false); }

void ScenarioRunner::runFrames() {
    // Each frame hands its closing clock reading to the next as its start, so no time falls
    // between them and one reading is saved.
    int64_t at = wallNanos();
    while (!done()) {
        at = runFrame(at, true);
    }
}

// Runs one frame in a fixed order: cockpit ops, simulation step, module services, SimConnect
// messages, drawing, screenshots, window samples, expectations. A change due in this frame is thus
// seen by the modules and can be judged in the same frame. Returns the clock reading at which the
// frame ended.
int64_t ScenarioRunner::runFrame(int64_t frameStart, bool followed) {
    // The stretches of the frame are timed end to end, one clock reading between two of them: a
    // reading costs some tens of nanoseconds here.
    VirtualClock& clock = host_.clock();
    // The clock, the log and the crash reporter learn the frame first, so whatever the ops and
    // modules do next is recorded under the right frame.
    clock.setFrame(frame_, frameRate_);
    const double now = clock.seconds();
    host_.log().setClock(now, frame_);
    CrashReporter::setFrame(frame_);

    const size_t firstOp = nextOp_;
    while (nextOp_ < ops_.size() && ops_[nextOp_].at <= now + epsilon) {
        apply(ops_[nextOp_++]);
    }
    // Without any op a new reading is saved, and the few comparisons count towards the next
    // stretch. With ops, their time is in the frame's total but in neither the step nor the module
    // figure.
    int64_t mark = nextOp_ != firstOp ? wallNanos() : frameStart;
    // Frame 0 shows the initial state as it was set, with no step before it. While paused the
    // simulation stands still, but the modules are serviced and drawn as usual and virtual time
    // goes on.
    if (frame_ > 0 && !paused_) {
        host_.state().step(1.0 / frameRate_);
        const int64_t stepped = wallNanos();
        result_.stepNanos += stepped - mark;
        mark = stepped;
    }
    for (auto& module : modules_) {
        module->serviceAll(host::PANEL_SERVICE_PRE_UPDATE);
        if (scenario_.extraServices) {
            module->serviceAll(host::PANEL_SERVICE_POST_UPDATE);
        }
    }
    // Between the update services and the drawing, so what is delivered now can show in this
    // frame's picture.
    host_.simConnect().deliverPending();
    for (auto& module : modules_) {
        module->preDrawAll();
    }
    const int64_t drawn = wallNanos();
    result_.moduleCallNanos += drawn - mark;
    mark = drawn;
    due_.clear();
    // Taken from the queue even when screenshots are off, so entries do not gather there. The due_
    // buffer is shared with the expectations below and must be cleared before each use.
    screenshotsDue_.takeDue(now, epsilon, due_);
    int64_t screenshotTime = 0;
    for (const size_t i : due_) {
        if (scenario_.screenshots) {
            takeScreenshot(scenario_.screenshotsAt[i]);
            const int64_t taken = wallNanos();
            screenshotTime += taken - mark;
            mark = taken;
        }
    }
    // Sampled before anything is judged: a window from 1 to 2 s with a frame at exactly 2 s gets
    // that frame's sample before checkWindow() looks at it.
    sampleWindows(now);
    due_.clear();
    expectationsDue_.takeDue(now, epsilon, due_);
    for (const size_t i : due_) {
        // Marks it as judged, so finish() does not judge it a second time.
        expectationChecked_[i] = true;
        check(scenario_.expectations[i]);
    }
    // A frame that follows no window and judges nothing ends at its last reading: the few
    // comparisons that told so go to the next frame's first stretch, which starts where this one ends.
    const bool checked = !openWindows_.empty() || !due_.empty();
    int64_t frameEnd = followed && !checked ? mark : wallNanos();
    result_.checkNanos += frameEnd - mark;
    result_.frames = frame_ + 1;
    result_.virtualSeconds = now;
    if (progress_) {
        progress_->update(now, static_cast<double>(frameEnd - wallStart_) * 1e-9);
        // Read again, so the cost of drawing the bar counts in this frame's total but not in the
        // time for checks.
        frameEnd = wallNanos();
    }
    result_.screenshotNanos += screenshotTime;
    // Taking pictures is the test's work and not the gauges', so it is kept out of the frame time:
    // a frame of 9 ms with 6 ms spent on screenshots counts as 3 ms.
    result_.frameNanos += frameEnd - frameStart - screenshotTime;
    ++frame_;
    return frameEnd;
}

void ScenarioRunner::apply(const Op& op) {
    switch (op.kind) {
    case Op::Kind::Set:
        setVariable(op.target, op.value, false, op.where);
        break;
    case Op::Kind::Add:
        setVariable(op.target, op.value, true, op.where);
        break;
    case Op::Kind::Event:
        host_.raiseHostEvent(op.eventId, op.data, "scenario");
        break;
    case Op::Kind::Pause:
        // Ops are applied before the step, so a pause already stops the step of the frame it falls
        // in, and a resume lets that frame's step run. The named variable tells the modules of it.
        paused_ = op.pause;
        host_.setNamedFromCockpit("Paused", paused_ ? 1.0 : 0.0);
        host_.log().record(paused_ ? "pause" : "resume");
        break;
    }
}

// Writes the value, or with add the present value plus it. Named variables are plain numbers
// without unit conversion; simulation variables are read and written in the canonical unit and
// converted here. Throws a ScenarioError at the given place when the name, the unit or the value
// is refused.
void ScenarioRunner::setVariable(const VariableRef& target, double value, bool add,
                                 const SourceLocation& where) {
    if (!target.simVar) {
        double wanted = value;
        if (add) {
            NamedVariables& named = host_.namedVariables();
            wanted += named.get(named.find(target.name));
        }
        host_.setNamedFromCockpit(target.name, wanted);
        return;
    }
    SimState& state = host_.state();
    const SimVarId id = state.find(target.name);
    const SimState::Variable* variable = state.variable(id);
    if (variable == nullptr) {
        throw ScenarioError(where.file, where.line, "unknown simulation variable \"" + target.name + "\"");
    }
    const UnitTable& units = host_.units();
    // Without a unit in the scenario the value is taken in the variable's default unit.
    const UnitDefinition* unit =
        units.definition(target.unit.empty() ? variable->defaultUnit : units.find(target.unit));
    if (unit == nullptr) {
        throw ScenarioError(where.file, where.line, "unknown unit \"" + target.unit + "\"");
    }
    double wanted = value;
    if (add) {
        // The sum is made in the scenario's unit and converted as a whole. For a unit with an
        // offset, converting the step alone would be wrong: 5 degrees Celsius on top of 15 is 20,
        // whereas 5 by itself is 278.15 kelvin.
        wanted += UnitTable::fromCanonical(*unit, state.read(id, target.index));
    }
    const double canonical = UnitTable::toCanonical(*unit, wanted);
    // The state refuses values out of range and variables without a setter; variable->set tells
    // which of the two reasons goes into the message.
    if (!state.write(id, target.index, canonical)) {
        throw ScenarioError(where.file, where.line,
                            "cannot set " + target.describe() + " to " + formatNumber(wanted) +
                                (variable->set ? " (out of range for it)" : " (it is computed by the host)"));
    }
    host_.log()
        .record("simvar_write")
        .field("name", target.name)
        .field("index", target.index)
        .field("value", wanted)
        .field("unit", unit->name);
}

// Gives 0 while the name is not there. Only an id that was found is kept, so a failed lookup is
// repeated at the next call.
int32_t ScenarioRunner::namedId(const VariableRef& target, VariableIds& ids) const {
    // A module may register the name later in the run: it is looked up until it is there.
    if (ids.named == 0) {
        ids.named = host_.namedVariables().find(target.name);
    }
    return ids.named;
}

void ScenarioRunner::resolveSimVar(const VariableRef& target, const std::string& unit,
                                   VariableIds& ids) const {
    // Unlike a named variable this is looked up once, and a failure is kept as well: simVar then
    // stays 0, which readVariable() reports as not known.
    if (!ids.simVarResolved) {
        // The host's simulation variables and units are all there from the start.
        ids.simVar = host_.state().find(target.name);
        ids.unit = unit.empty() ? 0 : host_.units().find(unit);
        ids.simVarResolved = true;
    }
}

void ScenarioRunner::resolveVariables() {
    // Looked up before the frames (the modules have registered their names by now): a lookup by
    // name makes its key on the heap.
    for (const Expectation& e : scenario_.expectations) {
        // Only expectations on values read variables; the others leave their entry in bandIds_
        // unused.
        if (e.type != Expectation::Type::Value) {
            continue;
        }
        BandIds& ids = bandIds(e);
        const auto resolve = [&](const VariableRef& target, const std::string& unit, VariableIds& into) {
            if (target.simVar) {
                resolveSimVar(target, unit, into);
            } else {
                namedId(target, into);
            }
        };
        resolve(e.target, e.target.unit, ids.target);
        if (e.relativeTo) {
            resolve(*e.relativeTo, referenceUnit(e), ids.reference);
        }
    }
}

// Reads by cached id and sets known to false when the name is not there. For a simulation variable
// that gives 0.0, so a caller that cares must look at known and not at the value. The unit applies
// to simulation variables only.
double ScenarioRunner::readVariable(const VariableRef& target, const std::string& unit, VariableIds& ids,
                                    bool& known) const {
    if (!target.simVar) {
        const int32_t id = namedId(target, ids);
        known = id != 0;
        return host_.namedVariables().get(id);
    }
    resolveSimVar(target, unit, ids);
    known = ids.simVar != 0;
    return known ? host_.readVariable(ids.simVar, ids.unit, target.index) : 0.0;
}

// --- screenshots and expectations -------------------------------------------------------------

void ScenarioRunner::takeScreenshot(const Screenshot& shot) {
    char stamp[32];
    // Pads the time to seven characters, so 12.5 s becomes t012.500 and the file names sort by
    // time up to 999.999 s.
    std::snprintf(stamp, sizeof stamp, "t%07.3f", shot.at);
    const std::string prefix = shot.name.empty() ? stamp : shot.name;
    for (auto& module : modules_) {
        for (GaugeModule::Gauge& gauge : module->gauges()) {
            // An empty list of gauges means all of them.
            if (!shot.gauges.empty() &&
                std::find(shot.gauges.begin(), shot.gauges.end(), gauge.name) == shot.gauges.end()) {
                continue;
            }
            if (!gauge.surface) {
                continue;
            }
            const std::string file = prefix + "_" + gauge.name + ".png";
            manifest_.add(file); // listed first: a run killed while writing still leaves it listed
            const Surface& surface = *gauge.surface;
            writer().write(options_.outDir + "/" + file, surface.pixels(), surface.width(), surface.height(),
                           surface.stride(), location(shot.where) + ": cannot write screenshot " + file);
            // Noted here so that checkReference() does not write the same picture again. The file
            // itself may still be in the writer's hands until finish() waits for it.
            result_.screenshots.push_back(file);
            host_.log().record("screenshot").field("file", file).field("gauge", gauge.name);
        }
        writeNightPicture(*module, shot, prefix);
    }
}

ScreenshotWriter& ScenarioRunner::writer() {
    // Made on first use, so a run without pictures has no writer; finish() tests for that.
    if (!writer_) {
        writer_ = std::make_unique<ScreenshotWriter>();
    }
    return *writer_;
}

void ScenarioRunner::writeNightPicture(GaugeModule& module, const Screenshot& shot,
                                       const std::string& prefix) {
    // With both the avionics and its lit layer in the shot, and light in the lit layer, the panel as
    // the host shows it at night goes with them.
    const Surface* panel = nullptr;
    const Surface* litLayer = nullptr;
    for (GaugeModule::Gauge& gauge : module.gauges()) {
        const bool inShot = shot.gauges.empty() || std::find(shot.gauges.begin(), shot.gauges.end(),
                                                             gauge.name) != shot.gauges.end();
        if (inShot && gauge.surface && gauge.name == "avionics") {
            panel = gauge.surface.get();
        } else if (inShot && gauge.surface && gauge.name == "lightmap") {
            litLayer = gauge.surface.get();
        }
    }
    // Many shots end here without a picture: one of the two gauges may belong to another module,
    // have no surface or be left out of the shot, or the lit layer may be dark.
    if (panel == nullptr || litLayer == nullptr || !NightComposite::addsLight(*litLayer)) {
        return;
    }
    const std::unique_ptr<Surface> night = NightComposite::compose(*panel, *litLayer);
    if (!night) {
        return;
    }
    const std::string file = prefix + "_panel-at-night.png";
    manifest_.add(file);
    // The composed surface is gone when this method returns, so it goes through write() and not
    // writeUnchanging(), whose pixels have to stay until the end of the run.
    writer().write(options_.outDir + "/" + file, night->pixels(), night->width(), night->height(),
                   night->stride(), location(shot.where) + ": cannot write screenshot " + file);
    result_.screenshots.push_back(file);
    host_.log().record("screenshot").field("file", file).field("gauge", "avionics+lightmap");
}

// Counts, keeps and logs an expectation that was met. A time in reachedAt comes only from windows
// that wait for a value to be reached.
void ScenarioRunner::pass(const Expectation& expectation, const std::string& what,
                          std::optional<double> reachedAt) {
    ++result_.expectationsPassed;
    result_.outcomes.push_back({expectation.where, true, host_.clock().seconds(), what, reachedAt});
    EventLog::Record record = host_.log().record("expectation");
    record.field("ok", true).field("where", location(expectation.where)).field("what", what);
    if (reachedAt) {
        record.field("reached_at", *reachedAt);
    }
}

void ScenarioRunner::failExpectation(const Expectation& expectation, const std::string& what) {
    char at[48];
    std::snprintf(at, sizeof at, "%.3f s", host_.clock().seconds());
    const std::string message = location(expectation.where) + ": expectation failed at " + at + ": " + what;
    result_.failures.push_back(message);
    result_.outcomes.push_back({expectation.where, false, host_.clock().seconds(), what, std::nullopt});
    // Raises the exit code only from Passed, so a failed expectation does not cover up a setup
    // error.
    if (result_.exitCode == RunResult::Passed) {
        result_.exitCode = RunResult::ExpectationsFailed;
    }
    host_.log()
        .record("expectation")
        .field("ok", false)
        .field("where", location(expectation.where))
        .field("what", what);
}

// Windows come first, whatever their type, as they are judged from the samples gathered over the
// frames. Types not named here are those judged by counting what the host observed. The argument
// must be the element in scenario_.expectations itself: the index is found from its address, which
// a copy would break.
void ScenarioRunner::check(const Expectation& expectation) {
    if (expectation.window != Expectation::Window::None) {
        checkWindow(static_cast<size_t>(&expectation - scenario_.expectations.data()));
    } else if (expectation.type == Expectation::Type::Value) {
        checkValue(expectation);
    } else if (expectation.type == Expectation::Type::Pixels) {
        checkPixels(expectation);
    } else if (expectation.type == Expectation::Type::File) {
        checkFile(expectation);
    } else if (expectation.type == Expectation::Type::Screenshot) {
        checkReference(expectation);
    } else {
        checkCount(expectation);
    }
}

ScenarioRunner::BandIds& ScenarioRunner::bandIds(const Expectation& e) {
    // Index by address, so e must be an element of scenario_.expectations.
    return bandIds_[static_cast<size_t>(&e - scenario_.expectations.data())];
}

const std::string& ScenarioRunner::referenceUnit(const Expectation& e) {
    // Without a unit of its own the reference is read in the target's.
    const VariableRef& reference = *e.relativeTo;
    // With a target in feet and a simulation variable without unit as reference, both are read in
    // feet and can be subtracted. A named variable has no unit to convert to, so its own entry is
    // passed on as it is.
    return reference.simVar && reference.unit.empty() ? e.target.unit : reference.unit;
}

double ScenarioRunner::bandValue(const Expectation& e, bool& known) {
    BandIds& ids = bandIds(e);
    double value = readVariable(e.target, e.target.unit, ids.target, known);
    if (e.relativeTo) {
        bool referenceKnown = false;
        value -= readVariable(*e.relativeTo, referenceUnit(e), ids.reference, referenceKnown);
        known = known && referenceKnown;
        // A heading of 2 minus a reference of 358 is -356, which becomes 4 on the circle. Without
        // a reference the value is left as read, and excessOf() wraps its distance from the
        // expected one.
        if (e.angular) {
            value = onCircle(value);
        }
    }
    return value;
}

void ScenarioRunner::checkValue(const Expectation& e) {
    // Checked before reading, as an unknown name must stop the run instead of being judged by
    // whatever value is read for it.
    requireKnown(e.target, bandIds(e).target, e);
    if (e.relativeTo) {
        requireKnown(*e.relativeTo, bandIds(e).reference, e);
    }
    bool known = false;
    const double value = bandValue(e, known);
    const bool ok = excessOf(e, value) <= 0.0;
    const std::string what = subjectOf(e) + " is " + formatNumber(value) +
                             (known ? std::string() : " (never registered)") + ", expected " + bandText(e);
    if (ok) {
        pass(e, what);
    } else {
        failExpectation(e, what);
    }
}

void ScenarioRunner::checkPixels(const Expectation& e) {
    const Surface* surface = surfaceOf(e.gauge);
    char region[96];
    std::snprintf(region, sizeof region, "[%d, %d, %d, %d]", static_cast<int>(e.region[0]),
                  static_cast<int>(e.region[1]), static_cast<int>(e.region[2]),
                  static_cast<int>(e.region[3]));
    char colour[16];
    std::snprintf(colour, sizeof colour, "0x%06X", static_cast<unsigned>(e.colour));
    const std::string subject = "pixels within " + std::to_string(e.within) + " of " + colour + " in " +
                                region + " of \"" + e.gauge + "\"";
    if (surface == nullptr) {
        failExpectation(e, subject + ": no gauge of that name has a surface");
        return;
    }
    // The region is left, top, right, bottom, with right and bottom not included: [0, 0, 10, 5]
    // holds 50 pixels, and a right edge equal to the width is allowed. This test keeps the loop
    // below inside the surface.
    if (e.region[0] < 0 || e.region[1] < 0 || e.region[2] > surface->width() ||
        e.region[3] > surface->height()) {
        failExpectation(e, subject + ": the region reaches past the " + std::to_string(surface->width()) +
                               " x " + std::to_string(surface->height()) + " surface");
        return;
    }
    int64_t count = 0;
    // The region lies on the surface (from 0 on, as read, and checked against its size above).
    const uint32_t* pixels = surface->pixels();
    // The stride is in bytes, four to a pixel, and is used instead of the width because a row may
    // be longer than what is shown.
    const auto rowPixels = static_cast<size_t>(surface->stride() / 4);
    const int red = static_cast<int>((e.colour >> 16) & 0xFFu);
    const int green = static_cast<int>((e.colour >> 8) & 0xFFu);
    const int blue = static_cast<int>(e.colour & 0xFFu);
    for (int y = e.region[1]; y < e.region[3]; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * rowPixels;
        for (int x = e.region[0]; x < e.region[2]; ++x) {
            // Without a branch a channel, so that the loop runs wide.
            const uint32_t p = row[x];
            // The largest difference of the three colour channels decides, and the top byte is
            // ignored. For 0xFF8000 a pixel of 0xFA8203 is off by 5, 2 and 3, so it counts from a
            // tolerance of 5 on.
            const int off = std::max({std::abs(static_cast<int>((p >> 16) & 0xFFu) - red),
                                      std::abs(static_cast<int>((p >> 8) & 0xFFu) - green),
                                      std::abs(static_cast<int>(p & 0xFFu) - blue)});
            count += off <= e.within ? 1 : 0;
        }
    }
    const std::string what = subject + ": " + std::to_string(count) + ", expected " + bandText(e);
    if (excessOf(e, static_cast<double>(count)) <= 0.0) {
        pass(e, what);
    } else {
        failExpectation(e, what);
    }
}

std::string ScenarioRunner::referencePath(const Expectation& e) const {
    // Relative paths start at the scenario's folder, made absolute in the constructor, and so do
    // not depend on the current directory, which has changed by the time this is called.
    const std::filesystem::path reference(e.reference);
    return (reference.is_absolute() ? reference : std::filesystem::path(scenario_.folder) / reference)
        .lexically_normal()
        .string();
}

// A new reference goes only into a folder that is there already: a misspelt folder would otherwise
// be made and filled while the real reference stays as it was, and every later run stays green.
void ScenarioRunner::refuseReferencesInMissingFolders() const {
    for (const Expectation& e : scenario_.expectations) {
        if (e.type != Expectation::Type::Screenshot) {
            continue;
        }
        const std::filesystem::path reference(referencePath(e));
        std::error_code ec;
        // A reference that exists is simply replaced, so the folder is looked at only for new
        // ones. Called from the setup, this stops the run before its first frame.
        if (!std::filesystem::exists(reference, ec) &&
            !std::filesystem::is_directory(reference.parent_path(), ec)) {
            throw ScenarioError(e.where.file, e.where.line,
                                "the folder " + reference.parent_path().string() + " of the new reference " +
                                    reference.filename().string() +
                                    " does not exist; make it first, or correct the path");
        }
    }
}

// Paths are worked out in every mode, as checkReference() names them also when it accepts or
// skips. Both vectors are parallel to the expectations and hold empty entries for other types.
void ScenarioRunner::readReferences() {
    references_.assign(scenario_.expectations.size(), {});
    referencePaths_.assign(scenario_.expectations.size(), {});
    for (size_t i = 0; i < scenario_.expectations.size(); ++i) {
        if (scenario_.expectations[i].type == Expectation::Type::Screenshot) {
            referencePaths_[i] = referencePath(scenario_.expectations[i]);
        }
    }
    if (options_.acceptReferences) {
        refuseReferencesInMissingFolders();
        return; // the surfaces become the references: nothing to read
    }
    if (options_.skipReferences) {
        return; // not judged: nothing to read
    }
    for (size_t i = 0; i < scenario_.expectations.size(); ++i) {
        const Expectation& e = scenario_.expectations[i];
        if (e.type == Expectation::Type::Screenshot) {
            // A picture that cannot be read does not stop the setup: its expectation fails when it
            // is compared. The pixels stay here until the run ends, which the writing without a
            // copy in checkReference() needs.
            references_[i] = ScreenshotComparison::read(referencePaths_[i]);
        }
    }
}

// Gives null when no gauge of that name has a surface. If several modules have one, the module
// loaded last wins. The surface belongs to its module and must not be used after the unload.
const Surface* ScenarioRunner::surfaceOf(const std::string& gaugeName) const {
    const Surface* surface = nullptr;
    for (const auto& module : modules_) {
        for (const GaugeModule::Gauge& gauge : module->gauges()) {
            if (gauge.name == gaugeName && gauge.surface) {
                surface = gauge.surface.get();
            }
        }
    }
    return surface;
}

void ScenarioRunner::prepareWriter() {
    // A picture like its reference is written from the reference, without a copy: a buffer for
    // each gauge compared is enough for those that differ.
    std::vector<size_t> pictures;
    std::vector<std::string> compared;
    // Accepting references writes the surfaces straight to their files, without the writer.
    // Otherwise two expectations on the same gauge need one buffer between them.
    if (!options_.acceptReferences) {
        for (const Expectation& e : scenario_.expectations) {
            if (e.type != Expectation::Type::Screenshot ||
                std::find(compared.begin(), compared.end(), e.gauge) != compared.end()) {
                continue;
            }
            compared.push_back(e.gauge);
            if (const Surface* surface = surfaceOf(e.gauge)) {
                pictures.push_back(static_cast<size_t>(surface->width()) *
                                   static_cast<size_t>(surface->height()));
            }
        }
    }
    // Buffers for screenshots come on top: a gauge that is both compared and photographed gets
    // two, since both pictures can be waiting at the same time.
    if (scenario_.screenshots && !scenario_.screenshotsAt.empty()) {
        for (const auto& module : modules_) {
            for (const GaugeModule::Gauge& gauge : module->gauges()) {
                if (gauge.surface) {
                    pictures.push_back(static_cast<size_t>(gauge.surface->width()) *
                                       static_cast<size_t>(gauge.surface->height()));
                }
            }
        }
    }
    // With no pictures to expect the loop does not run, and writer() is not called, so none is
    // made.
    for (const size_t pixels : pictures) {
        writer().reserve(pixels);
    }
}

// Ends in one of three ways: the surface becomes the new reference, the comparison is skipped, or
// the two are compared. In the last two the picture itself is written out, unless a screenshot
// already did so.
void ScenarioRunner::checkReference(const Expectation& e) {
    const size_t index = static_cast<size_t>(&e - scenario_.expectations.data());
    const Surface* surface = surfaceOf(e.gauge);
    // The picture's name is built like takeScreenshot() builds its own, so a screenshot of the
    // same name and gauge is recognised below.
    ReferenceOutcome outcome{
        e.where, e.screenshot, e.gauge, referencePaths_[index], e.screenshot + "_" + e.gauge + ".png", {}};
    const std::string subject =
        "\"" + e.gauge + "\" at \"" + e.screenshot + "\" against " + outcome.reference;
    if (surface == nullptr) {
        failExpectation(e, subject + ": no gauge of that name has a surface");
        return;
    }
    std::string error;
    if (options_.acceptReferences) {
        std::error_code ec;
        // Asked before writing, since afterwards the file is there in either case.
        outcome.replaced = std::filesystem::exists(outcome.reference, ec);
        // Written at once and not by the writer's threads, so a failure is known here and stops
        // the run.
        if (!surface->writePng(outcome.reference, error)) {
            throw ScenarioError(e.where.file, e.where.line,
                                "cannot write the reference " + outcome.reference + ": " + error);
        }
        outcome.ok = outcome.accepted = true;
        result_.references.push_back(outcome);
        pass(e, subject + ": accepted as the new reference");
        return;
    }
    // The picture the comparison is about is always in the output folder, screenshots on or off.
    // Files are written by the screenshot writer's threads, off the frame.
    const std::string context = location(e.where) + ": cannot write ";
    const bool writeActual = std::find(result_.screenshots.begin(), result_.screenshots.end(),
                                       outcome.actual) == result_.screenshots.end();
    const auto copyActual = [&] {
        writer().write(options_.outDir + "/" + outcome.actual, surface->pixels(), surface->width(),
                       surface->height(), surface->stride(), context + outcome.actual);
    };
    if (writeActual) {
        manifest_.add(outcome.actual);
    }
    if (options_.skipReferences) {
        if (writeActual) {
            copyActual();
        }
        outcome.ok = outcome.skipped = true;
        result_.references.push_back(outcome);
        // Counted apart from the passed ones. The outcome says ok so that it is not taken for a
        // failure, with its last field marking it as skipped.
        ++result_.expectationsSkipped;
        const std::string what = subject + ": not judged (--skip-references)";
        result_.outcomes.push_back({e.where, true, host_.clock().seconds(), what, std::nullopt, true});
        host_.log()
            .record("expectation")
            .field("skipped", true)
            .field("where", location(e.where))
            .field("what", what);
        return;
    }
    const std::string difference = e.screenshot + "_" + e.gauge + ".diff.png";
    manifest_.add(difference);
    const ScreenshotComparison::Reference& reference = references_[index];
    const ScreenshotComparison::Outcome compared =
        ScreenshotComparison::compare(*surface, reference, e.pixelTolerance);
    // The copy is saved only when the surface equals the reference exactly. Few differing pixels,
    // even if the tolerance forgives them, still need the surface's own pixels.
    if (writeActual && compared.identical) {
        // The reference's pixels are the surface's, and stay until the end of the run: no copy.
        writer().writeUnchanging(options_.outDir + "/" + outcome.actual, reference.picture()->pixels.data(),
                                 compared.width, compared.height, context + outcome.actual);
    } else if (writeActual) {
        copyActual();
    }
    if (!compared.difference.empty()) {
        writer().write(options_.outDir + "/" + difference, compared.difference.data(), compared.width,
                       compared.height, compared.width * 4, context + difference);
    }
    if (!compared.compared) {
        result_.references.push_back(outcome);
        failExpectation(e, subject + ": " + compared.problem + " (gaugehost --accept-references makes it)");
        return;
    }
    // The expectation may pass with some pixels off: with 3 differing and 10 allowed it is ok, but
    // the difference picture is still named in the outcome and the message.
    outcome.ok = compared.differing <= e.maxDiffering;
    outcome.difference = compared.differing > 0 ? difference : std::string();
    result_.references.push_back(outcome);
    const std::string what = subject + ": " + std::to_string(compared.differing) +
                             " pixel(s) differ by more than " + std::to_string(e.pixelTolerance) +
                             ", at most " + std::to_string(e.maxDiffering) + " may" +
                             (outcome.difference.empty() ? "" : " (" + difference + ")");
    if (outcome.ok) {
        pass(e, what);
    } else {
        failExpectation(e, what);
    }
}

// Judged from finish() after the unload, when the modules have written their state. The file must
// match byte for byte, and a missing file is a failure and not an error of the run.
void ScenarioRunner::checkFile(const Expectation& e) {
    const std::string variant = scenario_.avionics == "Tovi" ? "Toviwing" : "Zarnwing";
    const std::string path = Sandbox::stateFolder(variant.c_str()) + "/" + e.fileName;
    const std::string subject = "state file " + variant + "/" + e.fileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        failExpectation(e, subject + " is missing after the modules unloaded");
        return;
    }
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto listed = [](const std::vector<uint8_t>& list) {
        std::string text = "[";
        // Lists 64 bytes at most, to keep messages short; the comparison below still covers the
        // whole file.
        for (size_t i = 0; i < list.size() && i < 64; ++i) {
            text += (i == 0 ? "" : ", ") + std::to_string(list[i]);
        }
        return text + (list.size() > 64 ? ", ...]" : "]");
    };
    const std::string what = subject + " holds " + std::to_string(bytes.size()) + " bytes " + listed(bytes) +
                             ", expected " + listed(e.bytes);
    if (bytes == e.bytes) {
        pass(e, what);
    } else {
        failExpectation(e, what);
    }
}

void ScenarioRunner::sampleWindows(double now) {
    // Windows open in the order of their expectations and close once past their end.
    const size_t open = openWindows_.size();
    // Newly due windows are appended behind those already open, in the order of their start and
    // not of their index.
    windowsOpening_.takeDue(now, epsilon, openWindows_);
    // Each newly opened window moves into its place; std::inplace_merge would take a buffer from the
    // heap in the frame.
    for (auto added = openWindows_.begin() + static_cast<std::ptrdiff_t>(open); added != openWindows_.end();
         ++added) {
        // With windows 2 and 5 open and 3 added, the list 2, 5, 3 becomes 2, 3, 5. The part before
        // added is sorted at every turn, which std::upper_bound needs.
        std::rotate(std::upper_bound(openWindows_.begin(), added, *added), added, added + 1);
    }
    // Closing comes after opening: a window from 1.01 to 1.04 s at 20 frames per second is opened
    // and dropped in the frame at 1.05 s. It gets no sample, and checkWindow() reports that.
    std::erase_if(openWindows_, [&](size_t i) { return now > scenario_.expectations[i].to + epsilon; });
    for (const size_t i : openWindows_) {
        const Expectation& e = scenario_.expectations[i];
        WindowTrack& w = windows_[i];
        requireKnown(e.target, bandIds(e).target, e);
        if (e.relativeTo) {
            requireKnown(*e.relativeTo, bandIds(e).reference, e);
        }
        bool known = false;
        const double value = bandValue(e, known);
        const double excess = excessOf(e, value);
        // One sample with an unknown name is enough to mark the whole window.
        w.known = w.known && known;
        // The first sample sets all extremes, so they start from a real value and not from zero.
        if (w.samples == 0) {
            w.origin = value;
            w.low = w.high = value;
            w.worstExcess = w.bestExcess = excess;
            w.worstValue = w.bestValue = value;
            w.worstTime = w.bestTime = now;
        }
        ++w.samples;
        w.lastSample = now;
        // The strict comparisons here and below keep the earliest moment when several samples are
        // equally far off.
        if (excess > w.worstExcess) {
            w.worstExcess = excess;
            w.worstValue = value;
            w.worstTime = now;
        }
        if (excess < w.bestExcess) {
            w.bestExcess = excess;
            w.bestValue = value;
            w.bestTime = now;
        }
        if (excess > 0.0 && !w.firstOutside) {
            w.firstOutside.emplace(now, value);
        }
        if (excess <= 0.0 && !w.reached) {
            w.reached.emplace(now, value);
        }
        // Angles are unwrapped about the first sample, so a hold across north has a small span.
        const double unwrapped = e.angular ? w.origin + onCircle(value - w.origin) : value;
        // With a first sample of 359, later ones of 1 and 358 become 361 and 358, so the span is 3
        // and not 357.
        w.low = std::min(w.low, unwrapped);
        w.high = std::max(w.high, unwrapped);
    }
}

void ScenarioRunner::checkWindow(size_t index) {
    const Expectation& e = scenario_.expectations[index];
    const WindowTrack& w = windows_[index];
    const std::string window = formatTime(e.from) + " to " + formatTime(e.to);
    const std::string subject = subjectOf(e) + (w.known ? std::string() : " (never registered)");
    // Too narrow a window or a run that ended before it: without samples there is nothing to
    // judge, and the fields below hold no measurements.
    if (w.samples == 0) {
        failExpectation(e, subject + ": no frame fell within " + window);
        return;
    }
    const bool hasBand = e.equals || e.minimum || e.maximum;
    const std::string band = bandText(e);
    std::vector<std::string> faults;
    // A window that must stay fails at the first sample outside the band, one that must reach
    // needs a single sample inside. A limit on the span can be added to either and covers all
    // samples of the window. All faults are gathered, so one message tells everything.
    if (e.window == Expectation::Window::Stays) {
        if (w.firstOutside) {
            faults.push_back("left " + band + " at " + formatTime(w.firstOutside->first) + ": " +
                             formatNumber(w.firstOutside->second) + "; worst " + formatNumber(w.worstValue) +
                             " at " + formatTime(w.worstTime));
        }
        // Judged at the first frame at or after the window's end, or at the end of a run that stopped
        // short of it; the last sample of a window that ends between two frames lies before its end.
        if (host_.clock().seconds() < e.to - epsilon) {
            faults.push_back("the run ended at " + formatTime(w.lastSample) + ", before the window's end");
        }
    } else if (!w.reached) {
        faults.push_back("never reached " + band + " within " + window + "; nearest " +
                         formatNumber(w.bestValue) + " at " + formatTime(w.bestTime));
    }
    const double span = w.high - w.low;
    // Written as a negation so that a NaN span fails too: NaN compares false with any limit, and a
    // plain greater-than would let it pass.
    if (e.spanMax && !(span <= *e.spanMax)) {
        faults.push_back("varied by " + formatNumber(span) + " (" + formatNumber(w.low) + " to " +
                         formatNumber(w.high) + ") within " + window + ", expected at most " +
                         formatNumber(*e.spanMax));
    }
    if (!faults.empty()) {
        std::string what = subject;
        for (size_t i = 0; i < faults.size(); ++i) {
            what += (i == 0 ? " " : "; and ") + faults[i];
        }
        failExpectation(e, what);
        return;
    }
    std::string what = subject;
    // Only windows without a fault come here, so for one that reaches its band w.reached is set
    // and can be read. Without a band the span alone was judged, and the text says held.
    if (e.window == Expectation::Window::Stays) {
        what += hasBand ? " stayed within " + band + " from " + window + " (worst " +
                              formatNumber(w.worstValue) + " at " + formatTime(w.worstTime) + ")"
                        : " held from " + window;
    } else {
        what += " reached " + band + " at " + formatTime(w.reached->first) + " (" +
                formatNumber(w.reached->second) + ")";
    }
    if (e.spanMax) {
        what += ", span " + formatNumber(span);
    }
    pass(e, what,
         e.window == Expectation::Window::Reaches ? std::optional<double>(w.reached->first) : std::nullopt);
}

void ScenarioRunner::checkCount(const Expectation& e) {
    int64_t count = 0;
    std::vector<std::string> seen;
    // The host notes what it observes as it happens, in time order: only the window's are looked at.
    const std::vector<Observation>& observed = host_.observations();
    // A binary search for the first observation in the window; it relies on the observations being
    // in order of time. Both ends of the window are included, with epsilon to spare.
    const auto first = std::partition_point(
        observed.begin(), observed.end(), [&](const Observation& o) { return o.seconds < e.from - epsilon; });
    for (auto it = first; it != observed.end() && it->seconds <= e.to + epsilon; ++it) {
        const Observation& o = *it;
        bool match = false;
        switch (e.type) {
        case Expectation::Type::Event: {
            const bool senderOk =
                e.sender == Expectation::Sender::Any ||
                (e.sender == Expectation::Sender::SimConnect && o.kind == Observation::Kind::Transmit) ||
                (e.sender == Expectation::Sender::KeyEvent && o.kind == Observation::Kind::KeyEvent);
            const bool isEvent =
                o.kind == Observation::Kind::Transmit || o.kind == Observation::Kind::KeyEvent;
            // The data are compared only if the expectation gives any; without them, each event of
            // that number from the right sender counts.
            match = isEvent && senderOk && o.eventId == e.eventId && (!e.data || *e.data == o.data);
            // Keeps up to eight other events of the window for the message, so a failure shows
            // what was sent instead, such as the right event with the wrong data.
            if (isEvent && !match && seen.size() < 8) {
                const char* name = HostEvents::nameOf(o.eventId);
                seen.push_back((name != nullptr ? name : std::to_string(o.eventId)) + "(" +
                               std::to_string(o.data) + ")");
            }
            break;
        }
        case Expectation::Type::Sound:
            match =
                o.kind == (e.soundStopped ? Observation::Kind::SoundStop : Observation::Kind::SoundStart) &&
                o.soundId == e.soundId && (!e.soundLooped || *e.soundLooped == o.loop);
            break;
        case Expectation::Type::MessageBox:
            match = o.kind == Observation::Kind::MessageBox && o.text.find(e.text) != std::string::npos;
            break;
        // These types are judged elsewhere in check() and are listed to cover the whole
        // enumeration.
        case Expectation::Type::Value:
        case Expectation::Type::Pixels:
        case Expectation::Type::Screenshot:
        case Expectation::Type::File:
            break;
        }
        count += match ? 1 : 0;
    }
    std::string subject;
    switch (e.type) {
    case Expectation::Type::Event:
        subject = e.eventName + (e.data ? " with data " + std::to_string(*e.data) : std::string()) + " sent";
        break;
    case Expectation::Type::Sound:
        subject = "sound " + std::to_string(e.soundId) +
                  (e.soundLooped ? (*e.soundLooped ? " (looped)" : " (not looped)") : "") +
                  (e.soundStopped ? " stopped" : " started");
        break;
    case Expectation::Type::MessageBox:
        subject = "message box \"" + e.text + "\" shown";
        break;
    case Expectation::Type::Value:
    case Expectation::Type::Pixels:
    case Expectation::Type::Screenshot:
    case Expectation::Type::File:
        break;
    }
    // An exact count wins over the lower limit. A count of 0 is how a scenario says that something
    // must not happen.
    const bool ok = e.count ? count == *e.count : count >= e.atLeast;
    std::string what =
        subject + " " + std::to_string(count) + " time(s) between " + formatTime(e.from) + " and " +
        formatTime(e.to) + ", expected " +
        (e.count ? "exactly " + std::to_string(*e.count) : "at least " + std::to_string(e.atLeast));
    if (!ok && !seen.empty()) {
        what += "; other events sent then:";
        for (const std::string& s : seen) {
            what += " " + s;
        }
    }
    // Passing with nothing observed is the doubtful case: a wrong number would pass in the same
    // way.
    if (ok && count == 0) {
        warnIfNeverPossible(e);
    }
    if (ok) {
        pass(e, what);
    } else {
        failExpectation(e, what);
    }
}

// An expectation that holds because nothing happened may hold only because nothing could: an event
// number the host does not have, a sound no module created. Those are said, as a misspelling would be.
// Whether a sound was ever created is known only at the end of the run (an expectation that no alarm
// sounds before a moment is judged before the alarm's sound is made), so sounds are noted and said
// then.
void ScenarioRunner::warnIfNeverPossible(const Expectation& e) {
    if (e.type == Expectation::Type::Event && HostEvents::nameOf(e.eventId) == nullptr) {
        warnNeverPossible(e, "event " + std::to_string(e.eventId) +
                                 " is no host event (gaugehost --list-events lists them)");
    } else if (e.type == Expectation::Type::Sound) {
        // Keeps a pointer into scenario_.expectations, which stays valid because that vector is
        // left alone during the run.
        heldWithoutSounds_.push_back(&e);
    }
}

void ScenarioRunner::warnOfSoundsNeverCreated() {
    const auto& sounds = host_.sounds().sounds();
    for (const Expectation* e : heldWithoutSounds_) {
        // Compares with every sound the host has noted by the end. One that was created but not
        // started at the time counts as possible and gives no warning.
        const bool created = std::any_of(sounds.begin(), sounds.end(), [&](const SoundStandIn::Sound& sound) {
            return sound.soundId == e->soundId;
        });
        if (!created) {
            warnNeverPossible(*e,
                              "no module created sound " + std::to_string(e->soundId) + " during this run");
        }
    }
    heldWithoutSounds_.clear();
}

void ScenarioRunner::warnNeverPossible(const Expectation& e, const std::string& why) {
    const std::string text =
        location(e.where) + ": this expectation holds only because " + why + ", so nothing could have met it";
    result_.warnings.push_back(text);
    host_.warnOnce("never possible " + location(e.where), text);
}

// --- the end ----------------------------------------------------------------------------------

void ScenarioRunner::finish() {
    // Both run() and the destructor may come here, and a caller that steps the frames itself as
    // well. The flag is set before the work, so an exception on the way does not make the
    // destructor start over.
    if (finished_) {
        return;
    }
    finished_ = true;
    if (progress_) {
        progress_->finish();
    }
    // After a setup error nothing is judged, but the unloading, the writer and the log below are
    // still brought to an end.
    if (result_.exitCode != RunResult::SetupFailed) {
        try {
            // Window expectations that end after the last frame are judged on what happened.
            for (size_t i = 0; i < scenario_.expectations.size(); ++i) {
                // The list is empty if start() never got as far as filling it. Expectations for
                // after the unload are passed over here and taken in the second loop below.
                if (!expectationChecked_.empty() && !expectationChecked_[i] &&
                    !scenario_.expectations[i].afterUnload()) {
                    expectationChecked_[i] = true;
                    check(scenario_.expectations[i]);
                }
            }
            // Comes before the unload, so a name that a module reads only while it shuts down is
            // reported as unread.
            warnUnreadCockpitNames();
        } catch (const ScenarioError& error) {
            result_.error = error.what();
            result_.exitCode = RunResult::SetupFailed;
        }
    }
    // Taken before the unload, whose host calls are not part of what the frames cost.
    result_.hostCallNanos = host_.hostCallNanoseconds();
    result_.hostCalls = host_.hostCallCount();
    {
        TimedStretch time(result_.setupModuleNanos);
        // The gauges of all modules are closed before the first module goes, and the modules then
        // leave in the reverse of their loading order.
        for (auto& module : modules_) {
            module->killGauges();
        }
        for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
            // The call stands on the left of the && so that it is made in any case: the other way
            // round, one module that failed to unload would keep the rest from being unloaded.
            result_.allUnloaded = (*it)->unload() && result_.allUnloaded;
        }
    }
    if (result_.exitCode != RunResult::SetupFailed) {
        // The modules write some state files as they unload: those are judged now.
        for (size_t i = 0; i < scenario_.expectations.size(); ++i) {
            // What remains unchecked now are the expectations for after the unload, as the loop
            // above judged all others.
            if (!expectationChecked_.empty() && !expectationChecked_[i]) {
                expectationChecked_[i] = true;
                check(scenario_.expectations[i]);
            }
        }
        warnOfSoundsNeverCreated();
    }
    if (writer_) {
        // The report embeds the pictures: they must all be on disk first.
        const int64_t start = wallNanos();
        const std::string error = writer_->finish();
        result_.screenshotWaitNanos = wallNanos() - start;
        // An earlier error stays, being nearer the cause than a picture that could not be written
        // afterwards.
        if (!error.empty() && result_.exitCode != RunResult::SetupFailed) {
            result_.error = error;
            result_.exitCode = RunResult::SetupFailed;
        }
    }
    // Runs with the modules unloaded and the pictures on disk. It gets the result before
    // wallSeconds is set, so the total time is not in it yet.
    if (options_.afterRun && started_ && result_.exitCode != RunResult::SetupFailed) {
        const int64_t start = wallNanos();
        try {
            options_.afterRun(host_, result_);
        } catch (const ScenarioError& error) {
            result_.error = error.what();
            result_.exitCode = RunResult::SetupFailed;
        }
        result_.reportNanos = wallNanos() - start;
    }
    result_.wallSeconds = static_cast<double>(wallNanos() - wallStart_) * 1e-9;
    host_.log()
        .record("run_end")
        .field("frames", result_.frames)
        .field("exit_code", result_.exitCode)
        .field("expectations_passed", result_.expectationsPassed)
        .field("expectations_failed", static_cast<int64_t>(result_.failures.size()))
        .field("error", result_.error);
    // No summary is written after a setup error, also one that came from the writer or the hook;
    // the log then holds the outcome.
    if (started_ && result_.exitCode != RunResult::SetupFailed) {
        writeSummary();
    }
    host_.log().close();
}

// Builds the JSON by hand. Free text goes through EventLog::appendJsonString(), which must stay so
// for the file to remain readable, as paths and messages can hold quotes and backslashes. A comma
// is put before an entry when its list is no longer empty.
void ScenarioRunner::writeSummary() {
    std::ofstream out(options_.outDir + "/summary.json", std::ios::binary | std::ios::trunc);
    std::string modules;
    for (const std::string& m : result_.modules) {
        modules += (modules.empty() ? "" : ",");
        EventLog::appendJsonString(modules, m);
    }
    std::string shots;
    for (const std::string& s : result_.screenshots) {
        shots += (shots.empty() ? "" : ",");
        EventLog::appendJsonString(shots, s);
    }
    std::string failures;
    for (const std::string& f : result_.failures) {
        failures += (failures.empty() ? "" : ",");
        EventLog::appendJsonString(failures, f);
    }
    std::string outcomes;
    for (const ExpectationOutcome& o : result_.outcomes) {
        // Each outcome gets a line of its own. The optional fields are present only when they
        // apply, so a reader must not count on reached_at or skipped.
        outcomes += outcomes.empty() ? "\n    {\"where\": " : ",\n    {\"where\": ";
        EventLog::appendJsonString(outcomes, location(o.where));
        outcomes += ", \"ok\": ";
        outcomes += o.ok ? "true" : "false";
        outcomes += ", \"checked_at\": " + formatNumber(o.checkedAt);
        if (o.reachedAt) {
            outcomes += ", \"reached_at\": " + formatNumber(*o.reachedAt);
        }
        if (o.skipped) {
            outcomes += ", \"skipped\": true";
        }
        outcomes += ", \"what\": ";
        EventLog::appendJsonString(outcomes, o.what);
        outcomes += "}";
    }
    std::string scenario;
    EventLog::appendJsonString(scenario, scenario_.file);
    // Virtual seconds per real second: 60 s played in 2 s gives 30. Real time includes the setup
    // and the report, so a short run looks slower than its frames were.
    const double speed = result_.wallSeconds > 0.0 ? result_.virtualSeconds / result_.wallSeconds : 0.0;
    out << "{\n  \"scenario\": " << scenario << ",\n  \"modules\": [" << modules
        << "],\n  \"frames\": " << result_.frames << ",\n  \"frame_rate\": " << formatNumber(frameRate_)
        << ",\n  \"virtual_seconds\": " << formatNumber(result_.virtualSeconds)
        << ",\n  \"wall_seconds\": " << formatNumber(result_.wallSeconds)
        << ",\n  \"times_real_time\": " << formatNumber(speed)
        << ",\n  \"expectations_passed\": " << result_.expectationsPassed
        << ",\n  \"expectations_failed\": " << result_.failures.size()
        << (result_.expectationsSkipped > 0
                ? ",\n  \"expectations_skipped\": " + std::to_string(result_.expectationsSkipped)
                : std::string())
        << ",\n  \"failures\": [" << failures << "],\n  \"expectations\": [" << outcomes
        << (outcomes.empty() ? "" : "\n  ") << "],\n  \"screenshots\": [" << shots
        << "],\n  \"warnings\": " << host_.warningCount()
        << ",\n  \"modules_unloaded\": " << (result_.allUnloaded ? "true" : "false")
        << ",\n  \"exit_code\": " << result_.exitCode << "\n}\n";
}

} // namespace gaugehost
