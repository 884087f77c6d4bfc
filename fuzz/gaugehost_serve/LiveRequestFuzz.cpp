// Any bytes as a live cockpit request (name, operation and value on three lines): refused with a
// reason, or an action on that very control within its kind's values, which a saved scenario
// writes as TOML that reads back.
#include "tools/gaugehost/serve/LiveControls.h"
#include "tools/gaugehost/serve/LiveSession.h"

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string nextLine(std::string& rest) {
    const size_t end = rest.find('\n');
    std::string line = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gaugehost;
    std::string rest(reinterpret_cast<const char*>(data), size);
    LiveRequest request;
    request.control = nextLine(rest);
    request.operation = nextLine(rest);
    request.value = rest;
    std::string error;
    const std::optional<Action> action = LiveControls::actionFor(request, error);
    if (!action) {
        if (error.empty()) {
            std::abort(); // a refusal always says why
        }
        return 0;
    }
    const LiveControl* control = LiveControls::find(request.control);
    if (control == nullptr) {
        std::abort(); // only a control of the table is ever acted on
    }
    LiveEntry entry{LiveEntry::Kind::Set, 1.0, request.control, action->value};
    if (action->type == Action::Type::Set) {
        if (action->target.name != control->name || action->value < 0.0 || action->value > control->maximum) {
            std::abort();
        }
    } else if (action->type == Action::Type::Step) {
        if (action->by != 1.0 && action->by != -1.0) {
            std::abort();
        }
        entry.kind = LiveEntry::Kind::Turn;
    } else {
        entry.kind = LiveEntry::Kind::Event;
    }
    try {
        (void)toml::parse(LiveSession::scenarioText("[run]\nduration = 0.5\n", "fuzz", {entry}));
    } catch (const toml::parse_error&) {
        std::abort();
    }
    return 0;
}
