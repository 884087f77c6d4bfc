#pragma once
// A scenario: the initial state of the aircraft and the cockpit, a timeline of cockpit actions,
// screenshots and expectations. Read from TOML by ScenarioParser; the format is in SCENARIOS.md.
#include "tools/gaugehost/host/SimConnectServer.h"

#include <toml++/toml.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gaugehost {

struct SourceLocation {
    std::string file;
    int line = 0;
};

// A cockpit variable: a named variable, or a simulation variable with index and unit.
struct VariableRef {
    bool simVar = false;
    std::string name;
    int index = 0;
    std::string unit; // simulation variables; empty: the variable's own default unit
    std::string describe() const;
};

struct Action {
    enum class Type {
        Set,   // variable := value
        Step,  // variable += by, `count` times, `interval` apart
        Press, // variable := value, then := released after `hold` seconds
        Event, // a host event raised as the keyboard would
        Pause, // the simulation pauses ("Paused" = 1, the world stands still) or resumes
    };
    Type type = Type::Set;
    double at = 0.0;
    SourceLocation where;
    VariableRef target;
    double value = 1.0;
    double by = 1.0;
    int count = 1;
    double interval = 0.1;
    double hold = 0.2;
    double released = 0.0;
    uint32_t eventId = 0;
    uint32_t data = 0;
    bool pause = true;

    // When the action's last change is made: the last step, or the release of a press.
    double end() const {
        if (type == Type::Step) {
            return at + interval * (count - 1);
        }
        return type == Type::Press ? at + hold : at;
    }
};

struct Screenshot {
    double at = 0.0;
    std::string name;                // file prefix; empty: from the time
    std::vector<std::string> gauges; // empty: every gauge
    SourceLocation where;
};

struct Expectation {
    enum class Type {
        Value,      // a variable's value at a time
        Event,      // an event the modules sent within a time window
        Sound,      // a sound started (or stopped) within a time window
        MessageBox, // a message box shown within a time window
        Pixels,     // pixels of a gauge's surface near a colour, counted in a region at a time
        File,       // a state file's bytes after the modules have unloaded
        Screenshot, // a gauge's surface at a screenshot's moment against a reference picture
    };
    enum class Sender { Any, SimConnect, KeyEvent };
    // A value expectation is checked at one moment, or over a window of frames: the value stays in
    // its band at every frame of [from, to], or reaches it at some frame.
    enum class Window { None, Stays, Reaches };
    Type type = Type::Value;
    Window window = Window::None;
    SourceLocation where;
    double at = 0.0;   // Value: when to check
    double from = 0.0; // windows: [from, to]
    double to = 0.0;
    VariableRef target;
    std::optional<double> equals;
    double tolerance = 1e-6;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<VariableRef> relativeTo; // the band applies to value - this variable's value
    bool angular = false;                  // differences on the circle, wrapped to -180..180
    std::optional<double> spanMax;         // windows: max - min over the window at most this
    uint32_t eventId = 0;
    std::string eventName;
    std::optional<uint32_t> data;
    Sender sender = Sender::Any;
    int32_t soundId = 0;
    bool soundStopped = false;       // Sound: count the stops (S_Stop) instead of the starts
    std::optional<bool> soundLooped; // Sound: only sounds created looping (true) or not (false)
    std::string text;                // message box: a part of "caption: text"
    std::optional<int64_t> count;    // exact number; without it at least `atLeast`
    int64_t atLeast = 1;
    // Pixels: the gauge, the region [x0, x1) x [y0, y1), the colour 0xRRGGBB and how far each channel
    // may differ from it; `minimum` / `maximum` bound the number of such pixels.
    std::string gauge;
    int32_t region[4] = {0, 0, 0, 0};
    uint32_t colour = 0;
    int32_t within = 40;
    // File: the state file's name in the avionics variant's folder and its whole expected content.
    std::string fileName;
    std::vector<uint8_t> bytes;
    // Screenshot: the [[screenshot]] entry's name, the gauge (also in `gauge`), the reference PNG (as
    // written, relative to the scenario's folder), the per-channel tolerance and how many pixels may
    // differ beyond it.
    std::string screenshot;
    std::string reference;
    int32_t pixelTolerance = 0;
    int64_t maxDiffering = 0;

    bool overWindow() const noexcept {
        return type == Type::Event || type == Type::Sound || type == Type::MessageBox ||
               window != Window::None;
    }
    bool afterUnload() const noexcept { return type == Type::File; }
    double checkTime() const noexcept { return overWindow() ? to : at; }
};

struct InitialValue {
    VariableRef target;
    double value = 0.0;
    SourceLocation where;
};

// NOLINTNEXTLINE(bugprone-reserved-identifier): names the compiler's own copy loop over the array member.
struct Scenario {
    std::string file;   // where it was read from ("<built-in default>" for the built-in one)
    std::string folder; // relative names in it (reference pictures) are taken from here; empty: the
                        // current directory when the run starts
    std::string text;   // the scenario as read
    // The parsed document, shared with the readers of the other sections (the world's), so that the
    // file is read and parsed once. Null for a scenario made in code.
    std::shared_ptr<const toml::table> document;

    // [run]
    double frameRate = 30.0;
    double duration = 0.0; // 0: one second after the last timed entry
    bool extraServices = false;
    bool logEveryNamedWrite = false;
    bool screenshots = true; // off: screenshot entries are skipped (benchmarks)

    // [modules]
    std::string avionics = "Zarn"; // "Zarn", "Tovi" or "none"
    bool illumination = true;

    // [host]
    bool simConnectAvailable = true;
    std::optional<double> kohlsmanStepMb;
    bool rxpInstalled = false;
    bool sandboxHome = true;
    int32_t clockStartMs = 0;
    uint32_t vorEntriesPerMessage = 32;

    // [aircraft]
    std::string title = "Zarnwing";
    std::string aircraftFolder = "synthetic"; // a folder, "synthetic" or "none"

    // [time]
    std::optional<double> zuluSeconds;
    std::optional<double> localSeconds;
    double localOffsetHours = 0.0;

    // Initial values in the order given: power, radios, aircraft, [named], [simvars].
    std::vector<InitialValue> initial;

    // [documents]
    std::optional<std::vector<std::string>> comChannels[2];
    std::optional<std::pair<int32_t, int32_t>> dmeFrequency;
    std::optional<int32_t> vfrCode;

    std::vector<VorStation> stations;
    std::vector<Action> actions;
    std::vector<Screenshot> screenshotsAt;
    std::vector<Expectation> expectations;

    // A timed entry: the last moment it needs (the end of a press or a step series) and its place.
    struct TimedEntry {
        double seconds = 0.0;
        SourceLocation where;
    };
    void forEachTimedEntry(const std::function<void(const TimedEntry&)>& visit) const;
    // The last time any timed entry needs.
    double lastTimedEntry() const;
    // The first entry in the file that needs a moment after `seconds`.
    std::optional<TimedEntry> firstEntryAfter(double seconds) const;
    double effectiveDuration() const;
};

} // namespace gaugehost
