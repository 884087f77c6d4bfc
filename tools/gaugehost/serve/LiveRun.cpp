/*
 * Runs a scenario at wall-clock speed and lets a browser page act on it. serveLive parses the
 * scenario, starts the modules through the runner, then the HTTP server, and gives the calling
 * thread to the frame loop until a signal, the end of the run or an error. Loop and server meet in
 * the LiveSession: the loop takes waiting actions from it just before a frame, records them with
 * their virtual time, and puts pictures and a JSON status back. The server is stopped before the
 * runner finishes.
 */
#include "tools/gaugehost/serve/LiveRun.h"

#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/host/NightComposite.h"
#include "tools/gaugehost/host/Surface.h"
#include "tools/gaugehost/outputs/EventLog.h"
#include "tools/gaugehost/scenario/ScenarioError.h"
#include "tools/gaugehost/scenario/ScenarioParser.h"
#include "tools/gaugehost/scenario/ScenarioRunner.h"
#include "tools/gaugehost/serve/LiveControls.h"
#include "tools/gaugehost/serve/LiveServer.h"
#include "tools/gaugehost/serve/LiveSession.h"
#include "tools/gaugehost/world/World.h"
#include "tools/gaugehost/world/WorldScenarioReader.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace gaugehost {

const char* liveScenarioText() noexcept; // the built-in live cockpit, embedded at build

namespace {

using Clock = std::chrono::steady_clock;

// Written from a signal handler, so it has a type the language lets a handler store to. The frame
// loop polls it on each pass, and nothing sets it back to 0.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void onStopSignal(int) { stopRequested = 1; }

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) {
        sigaction(signal, &action, nullptr);
    }
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Encodes through a cairo surface laid over the gauge's own pixels, without a copy; the const_cast
// is there because cairo takes a mutable pointer, though writing a PNG only reads. The pixels must
// stay in place until the cairo surface is destroyed. An empty string means the encoding failed.
std::string pngOf(const Surface& surface) {
    auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(surface.pixels()));
    cairo_surface_t* image = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, surface.width(),
                                                                 surface.height(), surface.stride());
    std::string png;
    // Cairo reports a failed create through the surface's status, not by a null pointer, so the
    // destroy below applies on either path.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_write_to_png_stream(image, appendBytes, &png) != CAIRO_STATUS_SUCCESS) {
        png.clear();
    }
    cairo_surface_destroy(image);
    return png;
}

// The last lines of the log, as a JSON array of its records.
std::string logTail(const std::string& path, size_t lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "[]";
    }
    // Only the end of the file is read, so the cost does not grow with the log: a 10,000-byte log
    // is read from byte 4,000, a 500-byte one from 0.
    constexpr std::streamoff window = 6000;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(std::max<std::streamoff>(0, size - window));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> rows;
    size_t start = size > window ? text.find('\n') + 1 : 0; // the first line may be cut
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            break; // a line still being written
        }
        rows.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::string out = "[";
    // With 20 rows and 12 wanted, i starts at 8. The comparison comes first because the unsigned
    // difference would wrap when there are fewer rows than asked for.
    for (size_t i = rows.size() > lines ? rows.size() - lines : 0; i < rows.size(); ++i) {
        out += (out.size() > 1 ? ",\n" : "\n") + rows[i]; // each line is a JSON object already
    }
    return out + "]";
}

// JSON has no NaN nor infinity.
double finite(double value) { return std::isfinite(value) ? value : 0.0; }

class LiveLoop {
public:
    LiveLoop(Host& host, ScenarioRunner& runner, LiveSession& session, std::string logPath)
        : host_(host), runner_(runner), session_(session), logPath_(std::move(logPath)) {}

    // Turns wall time into frames owed. The target is virtualBase plus the wall time since
    // wallBase times the speed: from a base of 10 s, half a second at speed 4 gives 12 s, and
    // frames run until the next one lies beyond that. The two bases must be reset together.
    void run(double longestSeconds) {
        publish(true);
        auto wallBase = Clock::now();
        double virtualBase = runner_.nextFrameSeconds();
        double speed = session_.speed();
        bool paused = session_.paused();
        auto lastPicture = Clock::now();
        while (stopRequested == 0 && !runner_.done() && runner_.nextFrameSeconds() < longestSeconds) {
            const bool nowPaused = session_.paused();
            const double nowSpeed = session_.speed();
            // A new speed or a resume counts from now. With the old bases, going from speed 1 to 2
            // after 100 s would make 100 s of extra frames due at once, and time spent paused
            // would be owed on resume.
            if (nowPaused != paused || nowSpeed != speed) {
                paused = nowPaused;
                speed = nowSpeed;
                wallBase = Clock::now();
                virtualBase = runner_.nextFrameSeconds();
            }
            const double elapsed = std::chrono::duration<double>(Clock::now() - wallBase).count();
            const double target = paused ? virtualBase : virtualBase + elapsed * speed;
            // Frames owed by the wall clock; a host that fell far behind starts again from now
            // rather than racing to catch up.
            int ran = 0;
            while (!paused && runner_.nextFrameSeconds() <= target && ran < 64 && !runner_.done()) {
                applyPending();
                runner_.frame();
                ++ran;
            }
            if (ran == 64) {
                wallBase = Clock::now();
                virtualBase = runner_.nextFrameSeconds();
            }
            // Pictures follow wall time, not frames, so the page stays current during a pause and
            // a high speed does not mean more encoding.
            if (Clock::now() - lastPicture >= std::chrono::milliseconds(200)) {
                lastPicture = Clock::now();
                publish(false);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(paused ? 20 : 4));
        }
        publish(true);
    }

private:
    // Called right before each frame and not while paused, so actions made during a pause wait for
    // the first frame after it. The time addAction returns goes into the record, which is what
    // places the action in a saved scenario.
    void applyPending() {
        for (LiveSession::Pending& pending : session_.takePending()) {
            pending.entry.at = runner_.addAction(pending.action);
            session_.record(pending.entry);
            ++actionsApplied_;
        }
        // Marks are a bare count in the session; here they get their time and a running name:
        // mark-01, mark-02 and so on.
        while (session_.takeMark()) {
            char name[32];
            std::snprintf(name, sizeof name, "mark-%02d", ++marks_);
            session_.record({LiveEntry::Kind::Mark, runner_.nextFrameSeconds(), name, 0.0});
        }
    }

    // The pictures and the status as of the last finished frame.
    void publish(bool everything) {
        const Surface* panel = nullptr;
        const Surface* lit = nullptr;
        for (auto& module : runner_.modules()) {
            for (GaugeModule::Gauge& gauge : module->gauges()) {
                if (!gauge.surface) {
                    continue;
                }
                const bool face = gauge.name == "avionics" || gauge.name == "lightmap";
                // The six textures are larger and change slowly: made once a second, and only
                // while a page shows them.
                if (face || everything || (textureTurn_ % 5 == 0 && session_.wanted(gauge.name))) {
                    session_.publishPicture(gauge.name, pngOf(*gauge.surface));
                }
                panel = gauge.name == "avionics" ? gauge.surface.get() : panel;
                lit = gauge.name == "lightmap" ? gauge.surface.get() : lit;
            }
        }
        ++textureTurn_;
        if (panel != nullptr && lit != nullptr) {
            const std::unique_ptr<Surface> night = NightComposite::compose(*panel, *lit);
            if (night) {
                session_.publishPicture("night", pngOf(*night));
            }
        }
        session_.publishStatus(status());
    }

    // A name the state does not know gives id 0 and reads as 0.0, so the status keeps the same
    // fields either way.
    double read(const char* name, const char* unit, int index = 0) {
        const SimVarId id = host_.state().find(name);
        return finite(id != 0 ? host_.readVariable(id, host_.units().find(unit), index) : 0.0);
    }

    // Joins three pieces into one JSON object: numbers stops right after the log key, the log
    // array supplies that key's value, and values opens an object that the final braces close
    // along with the outer one. Variables go through read() or finite(), since a printed NaN would
    // break the JSON.
    std::string status() {
        char numbers[640];
        std::snprintf(numbers, sizeof numbers,
                      "{\"time\":%.3f,\"frame\":%lld,\"paused\":%s,\"speed\":%g,\"heading\":%.1f,"
                      "\"altitude\":%.0f,\"vs\":%.0f,\"bank\":%.1f,\"cdi\":%.1f,\"glideslope\":%.1f,"
                      "\"actions\":%zu,\"log\":",
                      host_.clock().seconds(), static_cast<long long>(runner_.result().frames),
                      session_.paused() ? "true" : "false", session_.speed(),
                      read("PLANE HEADING DEGREES MAGNETIC", "degrees"), read("PLANE ALTITUDE", "feet"),
                      read("VERTICAL SPEED", "feet per minute"), read("PLANE BANK DEGREES", "degrees"),
                      read("NAV CDI", "number", 1), read("NAV GSI", "number", 1), actionsApplied_);
        std::string values = ",\"values\":{";
        NamedVariables& named = host_.namedVariables();
        for (const LiveControl& control : LiveControls::table()) {
            if (control.kind == LiveControl::Kind::Switch || control.kind == LiveControl::Kind::Selector ||
                control.kind == LiveControl::Kind::Level) {
                char value[96];
                // The text still ends in an opening brace before the first pair, which tells
                // whether a comma is due.
                std::snprintf(value, sizeof value, "%s\"%s\":%g", values.back() == '{' ? "" : ",",
                              control.name, finite(named.get(named.find(control.name))));
                values += value;
            }
        }
        host_.log().flush(); // the lines of the frames so far in the file for the tail
        return numbers + logTail(logPath_, 12) + values + "}}";
    }

    Host& host_;
    ScenarioRunner& runner_;
    LiveSession& session_;
    std::string logPath_;
    int marks_ = 0;
    size_t actionsApplied_ = 0;
    int64_t textureTurn_ = 0;
};

} // namespace

// Returns 2 after an error it reports, else the runner's own exit code. The session is declared
// before the server, so it outlives the server thread that uses it.
int serveLive(const LiveRunOptions& live) {
    Host host;
    world::World world(host);
    ScenarioParser parser(&host.state(), world::WorldScenarioReader::sectionNames());
    Scenario scenario = live.scenarioPath.empty() ? parser.parseText(liveScenarioText(), "<live cockpit>")
                                                  : parser.parseFile(live.scenarioPath);
    LiveSession session;
    // Copied before the scenario is moved into the runner below; a saved scenario is this text
    // with the record appended.
    session.setOrigin(scenario.text, scenario.file);

    RunOptions options;
    options.outDir = live.outDir;
    options.zarnPath = live.zarnPath;
    options.illuminationPath = live.illuminationPath;
    options.duration = live.longestSeconds;
    const double frameRate = scenario.frameRate;
    // The trace's rows are reserved for the first ten minutes; a longer session grows it.
    world.configure(scenario, options.outDir, frameRate, std::min(live.longestSeconds, 600.0));
    world.attach(options);
    const std::string logPath =
        (std::filesystem::absolute(options.outDir) / "events.jsonl").lexically_normal().string();
    ScenarioRunner runner(host, std::move(scenario), options);
    // Caught from here on, so a Ctrl-C while the modules load still ends with them unloaded.
    catchStopSignals();
    if (!runner.start()) {
        std::fprintf(stderr, "gaugehost: error: %s\n", runner.result().error.c_str());
        return 2;
    }
    LiveServer server(session);
    std::string error;
    if (!server.start(live.port, error)) {
        std::fprintf(stderr, "gaugehost: error: %s\n", error.c_str());
        // The runner has started by now, so it has to finish before this early return.
        runner.finish();
        return 2;
    }
    std::printf("gaugehost: serving the live cockpit on http://127.0.0.1:%d/ (Ctrl-C stops)\n",
                server.port());
    // Output to a pipe or file is buffered; without the flush, a program waiting for this line
    // would not learn the port.
    std::fflush(stdout);
    int status = 0;
    try {
        LiveLoop(host, runner, session, logPath).run(live.longestSeconds);
    } catch (const ScenarioError& e) {
        std::fprintf(stderr, "gaugehost: error: %s\n", e.what());
        status = 2;
    }
    server.stop();
    // Finishing comes before the result is read, because the closing message says whether the
    // modules unloaded and an error present by then still turns the status into 2.
    runner.finish();
    const RunResult& result = runner.result();
    std::printf("gaugehost: stopped after %lld frames, %.1f s of virtual time; modules %s\n",
                static_cast<long long>(result.frames), result.virtualSeconds,
                result.allUnloaded ? "unloaded" : "not all unloaded");
    if (status == 0 && !result.error.empty()) {
        std::fprintf(stderr, "gaugehost: error: %s\n", result.error.c_str());
        status = 2;
    }
    return status != 0 ? status : result.exitCode;
}

} // namespace gaugehost
