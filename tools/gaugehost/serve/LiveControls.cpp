/*
 * Holds a fixed, read-only table of controls and checks page requests against it. The table goes
 * out as JSON to describe the controls; a request that comes back is looked up by name, its
 * operation and value are tested against the control's kind, and an action is built from the
 * table's entry. Nothing is carried out here: the caller receives the action or a refusal text. No
 * state is kept between requests, so a button's release is accepted whether or not a press came
 * before.
 */
#include "tools/gaugehost/serve/LiveControls.h"

#include "tools/gaugehost/host/HostEvents.h"
#include "tools/gaugehost/outputs/EventLog.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

namespace gaugehost {
namespace {

// Each device's controls in a row along its lower edge; the lights and the host events have no
// place on the surface and sit beside it on the page.
const LiveControl controls[] = {
    {"Com1OnOff", "PWR", "COM 1", "y", LiveControl::Kind::Switch, 4, 62, 44, 22, 1},
    {"Com1FreqOuterKnob", "MHz", "COM 1", "Q W", LiveControl::Kind::Knob, 51, 62, 44, 22, 1},
    {"Com1FreqInnerKnob", "kHz", "COM 1", "q w", LiveControl::Kind::Knob, 98, 62, 44, 22, 1},
    {"Com1InnerKnobPull", "PULL", "COM 1", "e", LiveControl::Kind::Switch, 145, 62, 44, 22, 1},
    {"Com1ChanSwitch", "CHAN", "COM 1", "r", LiveControl::Kind::Button, 192, 62, 44, 22, 1},
    {"Com1StbySwitch", "FLIP", "COM 1", "t", LiveControl::Kind::Button, 239, 62, 44, 22, 1},
    {"MicrophoneSwitch", "MIC", "COM 1", "m", LiveControl::Kind::Button, 286, 62, 44, 22, 1},
    {"Com2OnOff", "PWR", "COM 2", "h", LiveControl::Kind::Switch, 4, 156, 44, 22, 1},
    {"Com2FreqOuterKnob", "MHz", "COM 2", "A S", LiveControl::Kind::Knob, 51, 156, 44, 22, 1},
    {"Com2FreqInnerKnob", "kHz", "COM 2", "a s", LiveControl::Kind::Knob, 98, 156, 44, 22, 1},
    {"Com2InnerKnobPull", "PULL", "COM 2", "d", LiveControl::Kind::Switch, 145, 156, 44, 22, 1},
    {"Com2ChanSwitch", "CHAN", "COM 2", "f", LiveControl::Kind::Button, 192, 156, 44, 22, 1},
    {"Com2StbySwitch", "FLIP", "COM 2", "g", LiveControl::Kind::Button, 239, 156, 44, 22, 1},
    {"Nav1FreqOuterKnob", "MHz", "NAV 1", "U I", LiveControl::Kind::Knob, 366, 62, 44, 22, 1},
    {"Nav1FreqInnerKnob", "kHz", "NAV 1", "u i", LiveControl::Kind::Knob, 413, 62, 44, 22, 1},
    {"Nav1InnerKnobPull", "PULL", "NAV 1", "o", LiveControl::Kind::Switch, 460, 62, 44, 22, 1},
    {"Com1NavSwitch", "MODE", "NAV 1", "p", LiveControl::Kind::Button, 507, 62, 44, 22, 1},
    {"Nav1StbySwitch", "FLIP", "NAV 1", "[", LiveControl::Kind::Button, 554, 62, 44, 22, 1},
    {"Nav2FreqOuterKnob", "MHz", "NAV 2", "J K", LiveControl::Kind::Knob, 366, 156, 44, 22, 1},
    {"Nav2FreqInnerKnob", "kHz", "NAV 2", "j k", LiveControl::Kind::Knob, 413, 156, 44, 22, 1},
    {"Nav2InnerKnobPull", "PULL", "NAV 2", "l", LiveControl::Kind::Switch, 460, 156, 44, 22, 1},
    {"Com2NavSwitch", "MODE", "NAV 2", ";", LiveControl::Kind::Button, 507, 156, 44, 22, 1},
    {"Nav2StbySwitch", "FLIP", "NAV 2", "'", LiveControl::Kind::Button, 554, 156, 44, 22, 1},
    {"AdfOnOffKnob", "PWR", "ADF", "z", LiveControl::Kind::Switch, 4, 251, 44, 22, 1},
    {"AdfFreqOuterKnob", "OUT", "ADF", "X C", LiveControl::Kind::Knob, 51, 251, 44, 22, 1},
    {"AdfFreqInnerKnob", "IN", "ADF", "x c", LiveControl::Kind::Knob, 98, 251, 44, 22, 1},
    {"AdfFreqInnerKnobPull", "PULL", "ADF", "v", LiveControl::Kind::Switch, 145, 251, 44, 22, 1},
    {"AdfFrqButton", "FRQ", "ADF", "b", LiveControl::Kind::Button, 192, 251, 44, 22, 1},
    {"AdfBfoButton", "BFO", "ADF", "n", LiveControl::Kind::Button, 239, 251, 44, 22, 1},
    {"AdfFrqEtButton", "FLT/ET", "ADF", ",", LiveControl::Kind::Button, 286, 251, 44, 22, 1},
    {"AdfFrqRstButton", "SET/RST", "ADF", ".", LiveControl::Kind::Button, 333, 251, 44, 22, 1},
    {"xpdr_onoff_knob_pos", "MODE", "Transponder", "B N", LiveControl::Kind::Selector, 4, 383, 44, 22, 4},
    {"xpdr_ident_button", "IDT", "Transponder", "-", LiveControl::Kind::Button, 51, 383, 44, 22, 1},
    {"xpdr_digit0", "0", "Transponder", "0", LiveControl::Kind::Button, 98, 383, 44, 22, 1},
    {"xpdr_digit1", "1", "Transponder", "1", LiveControl::Kind::Button, 145, 383, 44, 22, 1},
    {"xpdr_digit2", "2", "Transponder", "2", LiveControl::Kind::Button, 192, 383, 44, 22, 1},
    {"xpdr_digit3", "3", "Transponder", "3", LiveControl::Kind::Button, 239, 383, 44, 22, 1},
    {"xpdr_digit4", "4", "Transponder", "4", LiveControl::Kind::Button, 286, 383, 44, 22, 1},
    {"xpdr_digit5", "5", "Transponder", "5", LiveControl::Kind::Button, 333, 383, 44, 22, 1},
    {"xpdr_digit6", "6", "Transponder", "6", LiveControl::Kind::Button, 4, 408, 44, 22, 1},
    {"xpdr_digit7", "7", "Transponder", "7", LiveControl::Kind::Button, 51, 408, 44, 22, 1},
    {"xpdr_clr", "CLR", "Transponder", "8", LiveControl::Kind::Button, 98, 408, 44, 22, 1},
    {"xpdr_vfr_button", "VFR", "Transponder", "9", LiveControl::Kind::Button, 145, 408, 44, 22, 1},
    {"kn62OnOff", "PWR", "DME", "=", LiveControl::Kind::Switch, 504, 225, 44, 22, 1},
    {"kn62Function", "FUNC", "DME", "D F", LiveControl::Kind::Selector, 551, 225, 44, 22, 2},
    {"Kn62OuterKnob", "OUT", "DME", "T Y", LiveControl::Kind::Knob, 598, 225, 44, 22, 1},
    {"Kn62InnerKnob", "IN", "DME", "E R", LiveControl::Kind::Knob, 645, 225, 44, 22, 1},
    {"Kn62InnerKnobPull", "PULL", "DME", "G", LiveControl::Kind::Switch, 692, 225, 44, 22, 1},
    {"kap140_ap_button", "AP", "Autopilot", "F1", LiveControl::Kind::Button, 431, 372, 44, 22, 1},
    {"kap140_hdg", "HDG", "Autopilot", "F2", LiveControl::Kind::Button, 478, 372, 44, 22, 1},
    {"kap140_nav", "NAV", "Autopilot", "F3", LiveControl::Kind::Button, 525, 372, 44, 22, 1},
    {"kap140_apr", "APR", "Autopilot", "F4", LiveControl::Kind::Button, 572, 372, 44, 22, 1},
    {"kap140_rev", "REV", "Autopilot", "F5", LiveControl::Kind::Button, 619, 372, 44, 22, 1},
    {"kap140_alt", "ALT", "Autopilot", "F6", LiveControl::Kind::Button, 666, 372, 44, 22, 1},
    {"kap140_up_button", "UP", "Autopilot", "F7", LiveControl::Kind::Button, 713, 372, 44, 22, 1},
    {"kap140_dn_button", "DN", "Autopilot", "F8", LiveControl::Kind::Button, 760, 372, 44, 22, 1},
    {"kap140_arm", "ARM", "Autopilot", "F9", LiveControl::Kind::Button, 807, 372, 44, 22, 1},
    {"kap140_baro_button", "BARO", "Autopilot", "F10", LiveControl::Kind::Button, 854, 372, 44, 22, 1},
    {"kap140_OuterKnob", "OUT", "Autopilot", "PageDown PageUp", LiveControl::Kind::Knob, 901, 372, 44, 22, 1},
    {"kap140_InnerKnob", "IN", "Autopilot", "End Home", LiveControl::Kind::Knob, 948, 372, 44, 22, 1},
    {"ClockSelect", "SEL", "Clock", "Insert", LiveControl::Kind::Button, 746, 141, 44, 22, 1},
    {"ClockControl", "CTL", "Clock", "Delete", LiveControl::Kind::Button, 793, 141, 44, 22, 1},
    {"ClockVolts", "VOLTS", "Clock", "Backspace", LiveControl::Kind::Button, 840, 141, 44, 22, 1},
    {"GlareshieldLightKnob", "GLARE", "Lights", "( )", LiveControl::Kind::Level, 0, 0, 0, 0, 127},
    {"PanelLightKnob", "PANEL", "Lights", "< >", LiveControl::Kind::Level, 0, 0, 0, 0, 127},
    {"PedestalLightKnob", "PEDESTAL", "Lights", "_ +", LiveControl::Kind::Level, 0, 0, 0, 0, 127},
    {"RadioLightKnob", "RADIO", "Lights", "? /", LiveControl::Kind::Level, 0, 0, 0, 0, 127},
    {"AP_MASTER", "AP MASTER", "Host events", "\\", LiveControl::Kind::Event, 0, 0, 0, 0, 1},
    {"HEADING_BUG_DEC", "HDG BUG -", "Host events", "ArrowLeft", LiveControl::Kind::Event, 0, 0, 0, 0, 1},
    {"HEADING_BUG_INC", "HDG BUG +", "Host events", "ArrowRight", LiveControl::Kind::Event, 0, 0, 0, 0, 1},
    {"AP_VS_VAR_DEC", "VS -", "Host events", "ArrowDown", LiveControl::Kind::Event, 0, 0, 0, 0, 1},
    {"AP_VS_VAR_INC", "VS +", "Host events", "ArrowUp", LiveControl::Kind::Event, 0, 0, 0, 0, 1},
    {"AP_ALT_VAR_DEC", "ALT SEL -", "Host events", "{", LiveControl::Kind::Event, 0, 0, 0, 0, 1},
    {"AP_ALT_VAR_INC", "ALT SEL +", "Host events", "}", LiveControl::Kind::Event, 0, 0, 0, 0, 1},
};

// Counted in characters, sign included. The longest number the table calls for is "127", so the
// limit leaves ample room and merely stops long text before it is parsed.
constexpr size_t longestValue = 16;

// A whole number in [low, high], written plainly ("-1", "3"); nothing else.
bool wholeNumber(const std::string& text, long low, long high, long& out) {
    if (text.empty() || text.size() > longestValue) {
        return false;
    }
    // strtol reports overflow through errno but does not clear it on success, so a value left by
    // an earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The end pointer must have reached the terminator: "3x" stops at the x and is refused, and a
    // lone "-" converts nothing, leaving the pointer at the start. Both bounds are inclusive, so
    // with 0 to 4 the text "4" passes and "5" does not.
    if (errno != 0 || end == nullptr || *end != '\0' || value < low || value > high) {
        return false;
    }
    // Written only on success; after a refusal the caller's variable keeps what it had.
    out = value;
    return true;
}

// For the kinds whose name is a variable. An event's name is not one, so that kind goes by its id
// instead and leaves the target unset.
VariableRef namedTarget(const LiveControl& control) {
    VariableRef target;
    target.name = control.name;
    return target;
}

} // namespace

// The span views the static array itself, so it stays valid for the whole run and keeps the
// table's order.
std::span<const LiveControl> LiveControls::table() noexcept { return controls; }

// A linear scan for an exact, case-sensitive match. The first match wins, so a second entry with
// the same name could never be reached. The pointer leads into the static table and needs no
// release; null means the name is unknown.
const LiveControl* LiveControls::find(std::string_view name) noexcept {
    for (const LiveControl& control : controls) {
        if (name == control.name) {
            return &control;
        }
    }
    return nullptr;
}

// These words leave the program as the "kind" field written by json(), so renaming one changes
// what the page receives.
const char* LiveControls::kindName(LiveControl::Kind kind) noexcept {
    switch (kind) {
    case LiveControl::Kind::Button:
        return "button";
    case LiveControl::Kind::Knob:
        return "knob";
    case LiveControl::Kind::Switch:
        return "switch";
    case LiveControl::Kind::Selector:
        return "selector";
    case LiveControl::Kind::Level:
        return "level";
    case LiveControl::Kind::Event:
        return "event";
    }
    // Reached only by a value outside the enumeration. With no default label above, a compiler can
    // warn when a new kind is added without a word here.
    return "?";
}

// The error text is set only on refusal and is not cleared on success, so the returned optional,
// not the text, tells whether the request was accepted.
std::optional<Action> LiveControls::actionFor(const LiveRequest& request, std::string& error) {
    const LiveControl* control = find(request.control);
    if (control == nullptr) {
        error = "no such control";
        return std::nullopt;
    }
    Action action;
    // A live request has no scenario file behind it, so this word stands where a file name would.
    action.where.file = "live";
    const std::string& op = request.operation;
    long value = 0;
    switch (control->kind) {
    case LiveControl::Kind::Button:
        // A value is refused even where it would agree with the operation: "press" with "1" fails,
        // because the operation alone decides between 1 and 0.
        if ((op != "press" && op != "release") || !request.value.empty()) {
            error = "a button is pressed or released, with no value";
            return std::nullopt;
        }
        action.type = Action::Type::Set;
        action.target = namedTarget(*control);
        action.value = op == "press" ? 1.0 : 0.0;
        return action;
    case LiveControl::Kind::Knob:
        // The range test lets 0 through, as it lies between -1 and 1, so a turn by nothing is
        // excluded separately. The order matters: the value is looked at only once parsing has
        // succeeded.
        if (op != "turn" || !wholeNumber(request.value, -1, 1, value) || value == 0) {
            error = "a knob is turned by 1 or -1";
            return std::nullopt;
        }
        // A knob's action is relative: the signed detent goes into the step field, where the other
        // variable kinds store an absolute value.
        action.type = Action::Type::Step;
        action.target = namedTarget(*control);
        action.by = static_cast<double>(value);
        return action;
    case LiveControl::Kind::Switch:
    case LiveControl::Kind::Selector:
    case LiveControl::Kind::Level:
        // The three kinds differ only in their maximum, which comes from the table: a switch takes
        // 0 or 1, the transponder's selector 0 to 4, a light 0 to 127.
        if (op != "set" || !wholeNumber(request.value, 0, control->maximum, value)) {
            error = "this control is set to a whole number from 0 to " + std::to_string(control->maximum);
            return std::nullopt;
        }
        action.type = Action::Type::Set;
        action.target = namedTarget(*control);
        action.value = static_cast<double>(value);
        return action;
    case LiveControl::Kind::Event: {
        // An event in the table must also have an id among the host events; one without it is
        // refused with the same text as a wrong operation, and the id is read only after that
        // test.
        const std::optional<uint32_t> id = HostEvents::idOf(control->name);
        if (op != "raise" || !request.value.empty() || !id) {
            error = "a host event is raised, with no value";
            return std::nullopt;
        }
        action.type = Action::Type::Event;
        action.eventId = *id;
        return action;
    }
    }
    // Every case above returns, so only a kind outside the enumeration gets here; it is refused
    // like an unknown name.
    error = "no such control";
    return std::nullopt;
}

std::string LiveControls::json() {
    std::string out = "[";
    for (const LiveControl& control : controls) {
        // The opening bracket alone makes the length 1, so the first entry gets just a line break
        // and each later one a comma before it. This avoids a trailing comma, which JSON does not
        // permit.
        out += out.size() > 1 ? ",\n" : "\n";
        out += "{\"name\":";
        // Text goes through the helper instead of being pasted in, because some entries hold
        // characters JSON must escape: the key of AP_MASTER is a single backslash. No quotes are
        // added here around the values.
        EventLog::appendJsonString(out, control.name);
        out += ",\"label\":";
        EventLog::appendJsonString(out, control.label);
        out += ",\"device\":";
        EventLog::appendJsonString(out, control.device);
        out += ",\"kind\":";
        EventLog::appendJsonString(out, kindName(control.kind));
        out += ",\"keys\":";
        EventLog::appendJsonString(out, control.keys);
        // Plain integers need no escaping. Controls without a place on the surface are sent too,
        // with a width and height of 0, which is how the page can tell them apart.
        out += ",\"x\":" + std::to_string(control.x) + ",\"y\":" + std::to_string(control.y) +
               ",\"w\":" + std::to_string(control.w) + ",\"h\":" + std::to_string(control.h) +
               ",\"max\":" + std::to_string(control.maximum) + "}";
    }
    return out + "\n]";
}

} // namespace gaugehost
