// gaugehost: loads the gauge modules into a simulated host and runs a scenario over them.
#include "tools/gaugehost/CommandLine.h"
#include "tools/gaugehost/ModulePaths.h"
#include "tools/gaugehost/host/CrashReporter.h"
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/outputs/ProgressBar.h"
#include "tools/gaugehost/scenario/DefaultScenario.h"
#include "tools/gaugehost/scenario/NamedVariableGuide.h"
#include "tools/gaugehost/scenario/ScenarioError.h"
#include "tools/gaugehost/scenario/ScenarioParser.h"
#include "tools/gaugehost/scenario/ScenarioRunner.h"
#include "tools/gaugehost/serve/LiveRun.h"
#include "tools/gaugehost/system/System.h"
#include "tools/gaugehost/world/RealNavaids.h"
#include "tools/gaugehost/world/World.h"
#include "tools/gaugehost/world/WorldScenarioReader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace gaugehost;

#if defined(__SANITIZE_ADDRESS__)
// When true, main() does not call CrashReporter::install(), which leaves fatal signals to
// AddressSanitizer. Some compilers define __SANITIZE_ADDRESS__, others answer through
// __has_feature. That test sits in a nested #if because a compiler without __has_feature could not
// parse the call.
constexpr bool sanitizerOwnsSignals = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitizerOwnsSignals = true;
#else
constexpr bool sanitizerOwnsSignals = false;
#endif
#else
constexpr bool sanitizerOwnsSignals = false;
#endif

// Needs just a Host: main() constructs no World for this listing, so variables that a World would
// add are not in it.
void listVariables(Host& host) {
    for (const SimState::Variable& v : host.state().variables()) {
        // Null for id 0 or an id outside the table; the unit is then printed as "?".
        const UnitDefinition* unit = host.units().definition(v.defaultUnit);
        // The temporary string behind the index text lives until the end of the whole printf
        // statement, so its c_str() stays valid for the call.
        std::printf("%-32s %-12s default unit %-16s %s%s\n", v.name.c_str(), dimensionName(v.dimension),
                    unit != nullptr ? unit->name.c_str() : "?",
                    v.indexCount > 0 ? ("indices 1.." + std::to_string(v.indexCount)).c_str() : "",
                    v.set ? "" : " (read only)");
    }
}

// Precondition: command.navaidsNear holds a value, as main() checks before the call. Skipped rows
// and an empty result are not errors, the status is 0 either way.
int listNavaidsNear(const CommandLine& command) {
    const std::string path =
        command.navaidFile.empty() ? world::RealNavaids::builtInPath() : command.navaidFile;
    const world::RealNavaidFile file = world::RealNavaids::readFile(path);
    // The rows the data set cannot stand for are told once, with the first of them.
    if (!file.problems.empty()) {
        // Goes to stderr, so that stdout carries nothing but the list.
        std::fprintf(stderr, "gaugehost: note: %zu navaid rows skipped, the first: %s\n",
                     file.problems.size(), file.problems.front().c_str());
    }
    const world::GeoPoint point{command.navaidsNear->latitude, command.navaidsNear->longitude};
    for (const world::NearbyNavaid& nearby :
         world::RealNavaids::near(file.navaids, point, command.navaidRadiusNm)) {
        std::printf("%s\n", world::RealNavaids::describe(nearby).c_str());
    }
    return 0;
}

// Reads the static event table and needs no Host.
void listEvents() {
    for (const HostEvents::Definition& e : HostEvents::table()) {
        std::printf("%6u  %s\n", e.id, e.name);
    }
}

// Prints the totals of a finished run and, with profile set, where its wall time went. The profile
// divides by the frame count, so a run without frames gets none.
void printSummary(const RunResult& result, const RunOptions& options, Host& host, bool profile) {
    const double speed = result.wallSeconds > 0.0 ? result.virtualSeconds / result.wallSeconds : 0.0;
    std::printf("gaugehost: %lld frames, %.1f s of virtual time in %.2f s (%.0f times real time)\n",
                static_cast<long long>(result.frames), result.virtualSeconds, result.wallSeconds, speed);
    std::string modules;
    for (const std::string& m : result.modules) {
        modules += (modules.empty() ? "" : ", ") + m;
    }
    std::printf("  modules: %s%s\n", modules.empty() ? "none" : modules.c_str(),
                result.allUnloaded ? "" : " (one stayed loaded after unload)");
    if (options.writeLog) {
        std::printf("  screenshots: %zu, log: %s/events.jsonl (%lld records, %lld warnings)\n",
                    result.screenshots.size(), options.outDir.c_str(),
                    static_cast<long long>(host.log().recordCount()),
                    static_cast<long long>(host.warningCount()));
    } else {
        std::printf("  screenshots: %zu, no log (--no-log), %lld warnings\n", result.screenshots.size(),
                    static_cast<long long>(host.warningCount()));
    }
    std::printf("  expectations: %d passed, %zu failed", result.expectationsPassed, result.failures.size());
    if (result.expectationsSkipped > 0) {
        std::printf(", %d reference picture(s) not judged (--skip-references)", result.expectationsSkipped);
    }
    std::printf("\n");
    if (profile && result.frames > 0) {
        const double frames = static_cast<double>(result.frames);
        const double wall = static_cast<double>(result.frameNanos);
        // Modules call back into the host while they run, so the host's time is taken out of the
        // time spent in module calls. With 100 us of frame time, 80 us in module calls and 30 us
        // of host calls inside those, the modules get 50 us and the host the other 50 us, a share
        // of 50 %.
        const double module = static_cast<double>(result.moduleCallNanos - result.hostCallNanos);
        const double hostShare = wall > 0.0 ? (wall - module) / wall : 0.0;
        const double seconds = 1e-9;
        // Set-up is already in seconds, while the other phases are summed in nanoseconds and
        // scaled once. A phase added to the table must be added here too, or its time also shows
        // up under "the rest".
        const double accounted = result.setupSeconds + (wall + static_cast<double>(result.screenshotNanos) +
                                                        static_cast<double>(result.screenshotWaitNanos) +
                                                        static_cast<double>(result.reportNanos)) *
                                                           seconds;
        // The arguments follow the order of the placeholders in the text; keep both in step.
        // Per-frame figures are nanoseconds / 1000 / frames: 2 s over 1000 frames is 2e9 / 1000 /
        // 1000 = 2000 us each. The last figure is clamped at 0 because the phases are timed apart
        // from the total and may add up to slightly more.
        std::printf(
            "  profile, wall time by phase:\n"
            "    set-up (folder, sandbox, modules loaded and installed)  %7.2f s\n"
            "    frames                                                  %7.2f s  (%.1f us each: modules "
            "%.1f us, host %.1f us = %.1f %%, %.0f host calls)\n"
            "      of the host's: the simulation and the world stepped %.1f us, the expectations %.1f us\n"
            "    screenshots in the frames (copies of the surfaces)      %7.2f s\n"
            "    screenshots still being written after the last frame    %7.2f s\n"
            "    trace and report                                        %7.2f s\n"
            "    the rest (unloading, summary)                           %7.2f s\n",
            result.setupSeconds, wall * seconds, wall / 1000.0 / frames, module / 1000.0 / frames,
            (wall - module) / 1000.0 / frames, hostShare * 100.0,
            static_cast<double>(result.hostCalls) / frames,
            static_cast<double>(result.stepNanos) / 1000.0 / frames,
            static_cast<double>(result.checkNanos) / 1000.0 / frames,
            static_cast<double>(result.screenshotNanos) * seconds,
            static_cast<double>(result.screenshotWaitNanos) * seconds,
            static_cast<double>(result.reportNanos) * seconds, std::max(0.0, result.wallSeconds - accounted));
    }
}

// Finds the named variables by running the scenario for a short time in a temporary folder, then
// prints what the host has collected. Returns 2 when the folder cannot be made, or when the run
// reports an error and has no modules.
int listNamed(const CommandLine& command) {
    const std::string folder = os::makeTemporaryFolder("gaugehost-named-");
    if (folder.empty()) {
        std::fprintf(stderr, "gaugehost: error: cannot create a temporary folder\n");
        return 2;
    }
    Host host;
    // Constructed before the parser, as in run(), so that the scenario can name the world's
    // variables. Neither configure() nor attach() is called here, so the world's own sections are
    // not read for this listing.
    world::World world(host);
    ScenarioParser parser(&host.state(), world::WorldScenarioReader::sectionNames());
    Scenario scenario = command.scenarioPath.empty()
                            ? parser.parseText(defaultScenarioText(), defaultScenarioName)
                            : parser.parseFile(command.scenarioPath);
    RunOptions options;
    options.outDir = folder;
    options.zarnPath = command.zarnPath.empty() ? defaultZarnPath() : command.zarnPath;
    options.illuminationPath =
        command.illuminationPath.empty() ? defaultIlluminationPath() : command.illuminationPath;
    options.screenshots = false;
    options.writeLog = false;
    // A second of frames: every module has polled what it watches by then.
    options.duration = 1.0;
    // Expectations and screenshot times are written for the full scenario and would be out of
    // place in a one-second run. They have to go before the scenario is moved into the runner.
    scenario.expectations.clear();
    scenario.screenshotsAt.clear();
    RunResult result = ScenarioRunner(host, std::move(scenario), options).run();
    // With an error code remove_all reports failure instead of throwing, so a file that cannot be
    // deleted does not cost the user the listing.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // An error alone does not stop the listing: as long as result.modules has an entry, there is
    // something to show.
    if (result.modules.empty() && !result.error.empty()) {
        std::fprintf(stderr, "gaugehost: error: %s\n", result.error.c_str());
        return 2;
    }
    // The host outlives the runner, a temporary that is gone by now, so its named variables can
    // still be read.
    std::fputs(NamedVariableGuide::listing(host.namedVariables(), result.modules).c_str(), stdout);
    return 0;
}

// Runs one scenario from start to finish and returns the runner's exit code. The order of the
// locals matters: the world is built on the host and so must be destroyed before it, which reverse
// destruction takes care of.
int run(const CommandLine& command) {
    Host host;
    // The world adds its variables to the host's state first, so that the scenario may name them.
    world::World world(host);
    ScenarioParser parser(&host.state(), world::WorldScenarioReader::sectionNames());
    Scenario scenario = command.scenarioPath.empty()
                            ? parser.parseText(defaultScenarioText(), defaultScenarioName)
                            : parser.parseFile(command.scenarioPath);

    RunOptions options;
    options.outDir = command.outDir;
    options.zarnPath = command.zarnPath.empty() ? defaultZarnPath() : command.zarnPath;
    options.illuminationPath =
        command.illuminationPath.empty() ? defaultIlluminationPath() : command.illuminationPath;
    options.screenshots = command.screenshots;
    options.writeLog = command.log;
    // An explicit choice on the command line wins over the terminal test, and quiet wins over
    // both.
    options.progress = command.progress.value_or(ProgressBar::stderrIsTerminal()) && !command.quiet;
    options.profiling = command.profile;
    options.strict = command.strict;
    options.acceptReferences = command.acceptReferences;
    options.skipReferences = command.skipReferences;
    options.frameRate = command.frameRate;
    options.duration = command.duration;

    // The world reads its own sections of the scenario, gives the host its stations before the
    // modules load and writes the flight report after the run.
    world.configure(scenario, options.outDir, options.frameRate.value_or(scenario.frameRate),
                    options.duration.value_or(scenario.effectiveDuration()));
    world.attach(options);
    ScenarioRunner runner(host, std::move(scenario), options);
    RunResult result = runner.run();
    // printSummary() builds the log's path from options.outDir, so this makes it the folder as
    // given on the command line.
    options.outDir = command.outDir;
    if (!result.error.empty()) {
        std::fprintf(stderr, "gaugehost: error: %s\n", result.error.c_str());
    }
    // Failed expectations are printed even when quiet, and also when the run ended in an error.
    for (const std::string& failure : result.failures) {
        std::fprintf(stderr, "%s\n", failure.c_str());
    }
    // Files written into the user's tree are named, quiet or not.
    for (const ReferenceOutcome& reference : result.references) {
        if (reference.accepted) {
            std::printf("accepted: %s (%s)\n", reference.reference.c_str(),
                        reference.replaced ? "replaced" : "new");
        }
    }
    // Warnings ignore quiet too, but are left out after an error, as is the summary below.
    if (result.error.empty()) {
        for (const std::string& warning : result.warnings) {
            std::fprintf(stderr, "gaugehost: warning: %s\n", warning.c_str());
        }
    }
    if (!command.quiet && result.error.empty()) {
        printSummary(result, options, host, command.profile);
        std::printf("  flight report: %s, trace: %s\n", world.reportPath().c_str(),
                    world.tracePath().c_str());
    }
    return result.exitCode;
}

// Passes the command line on to the live server. An empty scenario path is handed over as it is,
// unlike in run(), which puts the default scenario's text in its place.
int serve(const CommandLine& command) {
    LiveRunOptions live;
    live.scenarioPath = command.scenarioPath;
    live.outDir = command.outDir;
    live.zarnPath = command.zarnPath.empty() ? defaultZarnPath() : command.zarnPath;
    live.illuminationPath =
        command.illuminationPath.empty() ? defaultIlluminationPath() : command.illuminationPath;
    // Without a port on the command line, the one LiveRunOptions starts with is kept.
    live.port = command.port.value_or(live.port);
    return serveLive(live);
}

} // namespace

// Picks one mode and returns its status; wrong usage and caught exceptions give 2. The modes are
// tested in a fixed order and the first one set wins: with both listNamed and serve set, the
// listing is printed and no server starts.
int main(int argc, char** argv) {
    os::prepareProcess();
    if (!sanitizerOwnsSignals) {
        CrashReporter::install();
    }
    CommandLine command;
    std::string error;
    // Skips argv[0], the program's own name.
    if (!command.parse(std::vector<std::string>(argv + 1, argv + argc), error)) {
        std::fprintf(stderr, "gaugehost: %s\n\n%s", error.c_str(), CommandLine::usage());
        return 2;
    }
    if (command.help) {
        std::fputs(CommandLine::usage(), stdout);
        return 0;
    }
    if (command.printDefaultScenario) {
        std::fputs(printableDefaultScenario().c_str(), stdout);
        return 0;
    }
    try {
        if (command.navaidsNear) {
            return listNavaidsNear(command);
        }
        if (command.listNamed) {
            return listNamed(command);
        }
        // The one pair of modes that combine: with both flags set, the variables come first and
        // then the events.
        if (command.listVariables || command.listEvents) {
            Host host;
            if (command.listVariables) {
                listVariables(host);
            }
            if (command.listEvents) {
                listEvents();
            }
            return 0;
        }
        if (command.serve) {
            return serve(command);
        }
        return run(command);
    } catch (const ScenarioError& e) {
        std::fprintf(stderr, "gaugehost: error: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gaugehost: error: %s\n", e.what());
        return 2;
    }
}
