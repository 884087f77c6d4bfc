#pragma once
// The cockpit controls the live page offers: every control of the two modules and the host events
// a scenario knows, each with its kind, its place on the avionics surface and its keys. A request
// from the page names a control and what to do with it; it becomes a scenario action only when the
// control exists and the operation and value suit its kind.
#include "tools/gaugehost/scenario/Scenario.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gaugehost {

struct LiveControl {
    enum class Kind {
        Button,   // press and hold: 1 while held, 0 when let go
        Knob,     // turned detent by detent: +1 or -1
        Switch,   // on (1) or off (0): power switches, pulled knobs
        Selector, // positions 0..maximum
        Level,    // a light knob: any value 0..maximum
        Event,    // a host event, as the keyboard raises it
    };
    const char* name; // the named variable, or the host event's name
    const char* label;
    const char* device;
    const char* keys; // a button: one key; a knob or selector: "down up"; empty: none
    Kind kind;
    int x, y, w, h; // on the avionics surface (1024 x 447); devices off it have w = 0
    int maximum = 1;
};

// What a request asks of a control: "press", "release", "turn" (value +1 or -1), "set" (a switch,
// selector or level to a value) or "raise" (an event).
struct LiveRequest {
    std::string control;
    std::string operation;
    std::string value; // as the client sent it
};

class LiveControls {
public:
    static std::span<const LiveControl> table() noexcept;
    static const LiveControl* find(std::string_view name) noexcept;
    // The action a request asks for, or an empty result and why it is refused.
    static std::optional<Action> actionFor(const LiveRequest& request, std::string& error);
    // The table as JSON for the page.
    static std::string json();
    static const char* kindName(LiveControl::Kind kind) noexcept;
};

} // namespace gaugehost
