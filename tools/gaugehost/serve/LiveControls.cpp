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
    {"Com1OnOff", "PWR", "COM 1", LiveControl::Kind::Switch, 4, 62, 44, 22, "y", 1},
    {"Com1FreqOuterKnob", "MHz", "COM 1", LiveControl::Kind::Knob, 51, 62, 44, 22, "Q W", 1},
    {"Com1FreqInnerKnob", "kHz", "COM 1", LiveControl::Kind::Knob, 98, 62, 44, 22, "q w", 1},
    {"Com1InnerKnobPull", "PULL", "COM 1", LiveControl::Kind::Switch, 145, 62, 44, 22, "e", 1},
    {"Com1ChanSwitch", "CHAN", "COM 1", LiveControl::Kind::Button, 192, 62, 44, 22, "r", 1},
    {"Com1StbySwitch", "FLIP", "COM 1", LiveControl::Kind::Button, 239, 62, 44, 22, "t", 1},
    {"MicrophoneSwitch", "MIC", "COM 1", LiveControl::Kind::Button, 286, 62, 44, 22, "m", 1},
    {"Com2OnOff", "PWR", "COM 2", LiveControl::Kind::Switch, 4, 156, 44, 22, "h", 1},
    {"Com2FreqOuterKnob", "MHz", "COM 2", LiveControl::Kind::Knob, 51, 156, 44, 22, "A S", 1},
    {"Com2FreqInnerKnob", "kHz", "COM 2", LiveControl::Kind::Knob, 98, 156, 44, 22, "a s", 1},
    {"Com2InnerKnobPull", "PULL", "COM 2", LiveControl::Kind::Switch, 145, 156, 44, 22, "d", 1},
    {"Com2ChanSwitch", "CHAN", "COM 2", LiveControl::Kind::Button, 192, 156, 44, 22, "f", 1},
    {"Com2StbySwitch", "FLIP", "COM 2", LiveControl::Kind::Button, 239, 156, 44, 22, "g", 1},
    {"Nav1FreqOuterKnob", "MHz", "NAV 1", LiveControl::Kind::Knob, 366, 62, 44, 22, "U I", 1},
    {"Nav1FreqInnerKnob", "kHz", "NAV 1", LiveControl::Kind::Knob, 413, 62, 44, 22, "u i", 1},
    {"Nav1InnerKnobPull", "PULL", "NAV 1", LiveControl::Kind::Switch, 460, 62, 44, 22, "o", 1},
    {"Com1NavSwitch", "MODE", "NAV 1", LiveControl::Kind::Button, 507, 62, 44, 22, "p", 1},
    {"Nav1StbySwitch", "FLIP", "NAV 1", LiveControl::Kind::Button, 554, 62, 44, 22, "[", 1},
    {"Nav2FreqOuterKnob", "MHz", "NAV 2", LiveControl::Kind::Knob, 366, 156, 44, 22, "J K", 1},
    {"Nav2FreqInnerKnob", "kHz", "NAV 2", LiveControl::Kind::Knob, 413, 156, 44, 22, "j k", 1},
    {"Nav2InnerKnobPull", "PULL", "NAV 2", LiveControl::Kind::Switch, 460, 156, 44, 22, "l", 1},
    {"Com2NavSwitch", "MODE", "NAV 2", LiveControl::Kind::Button, 507, 156, 44, 22, ";", 1},
    {"Nav2StbySwitch", "FLIP", "NAV 2", LiveControl::Kind::Button, 554, 156, 44, 22, "'", 1},
    {"AdfOnOffKnob", "PWR", "ADF", LiveControl::Kind::Switch, 4, 251, 44, 22, "z", 1},
    {"AdfFreqOuterKnob", "OUT", "ADF", LiveControl::Kind::Knob, 51, 251, 44, 22, "X C", 1},
    {"AdfFreqInnerKnob", "IN", "ADF", LiveControl::Kind::Knob, 98, 251, 44, 22, "x c", 1},
    {"AdfFreqInnerKnobPull", "PULL", "ADF", LiveControl::Kind::Switch, 145, 251, 44, 22, "v", 1},
    {"AdfFrqButton", "FRQ", "ADF", LiveControl::Kind::Button, 192, 251, 44, 22, "b", 1},
    {"AdfBfoButton", "BFO", "ADF", LiveControl::Kind::Button, 239, 251, 44, 22, "n", 1},
    {"AdfFrqEtButton", "FLT/ET", "ADF", LiveControl::Kind::Button, 286, 251, 44, 22, ",", 1},
    {"AdfFrqRstButton", "SET/RST", "ADF", LiveControl::Kind::Button, 333, 251, 44, 22, ".", 1},
    {"xpdr_onoff_knob_pos", "MODE", "Transponder", LiveControl::Kind::Selector, 4, 383, 44, 22, "B N", 4},
    {"xpdr_ident_button", "IDT", "Transponder", LiveControl::Kind::Button, 51, 383, 44, 22, "-", 1},
    {"xpdr_digit0", "0", "Transponder", LiveControl::Kind::Button, 98, 383, 44, 22, "0", 1},
    {"xpdr_digit1", "1", "Transponder", LiveControl::Kind::Button, 145, 383, 44, 22, "1", 1},
    {"xpdr_digit2", "2", "Transponder", LiveControl::Kind::Button, 192, 383, 44, 22, "2", 1},
    {"xpdr_digit3", "3", "Transponder", LiveControl::Kind::Button, 239, 383, 44, 22, "3", 1},
    {"xpdr_digit4", "4", "Transponder", LiveControl::Kind::Button, 286, 383, 44, 22, "4", 1},
    {"xpdr_digit5", "5", "Transponder", LiveControl::Kind::Button, 333, 383, 44, 22, "5", 1},
    {"xpdr_digit6", "6", "Transponder", LiveControl::Kind::Button, 4, 408, 44, 22, "6", 1},
    {"xpdr_digit7", "7", "Transponder", LiveControl::Kind::Button, 51, 408, 44, 22, "7", 1},
    {"xpdr_clr", "CLR", "Transponder", LiveControl::Kind::Button, 98, 408, 44, 22, "8", 1},
    {"xpdr_vfr_button", "VFR", "Transponder", LiveControl::Kind::Button, 145, 408, 44, 22, "9", 1},
    {"kn62OnOff", "PWR", "DME", LiveControl::Kind::Switch, 504, 225, 44, 22, "=", 1},
    {"kn62Function", "FUNC", "DME", LiveControl::Kind::Selector, 551, 225, 44, 22, "D F", 2},
    {"Kn62OuterKnob", "OUT", "DME", LiveControl::Kind::Knob, 598, 225, 44, 22, "T Y", 1},
    {"Kn62InnerKnob", "IN", "DME", LiveControl::Kind::Knob, 645, 225, 44, 22, "E R", 1},
    {"Kn62InnerKnobPull", "PULL", "DME", LiveControl::Kind::Switch, 692, 225, 44, 22, "G", 1},
    {"kap140_ap_button", "AP", "Autopilot", LiveControl::Kind::Button, 431, 372, 44, 22, "F1", 1},
    {"kap140_hdg", "HDG", "Autopilot", LiveControl::Kind::Button, 478, 372, 44, 22, "F2", 1},
    {"kap140_nav", "NAV", "Autopilot", LiveControl::Kind::Button, 525, 372, 44, 22, "F3", 1},
    {"kap140_apr", "APR", "Autopilot", LiveControl::Kind::Button, 572, 372, 44, 22, "F4", 1},
    {"kap140_rev", "REV", "Autopilot", LiveControl::Kind::Button, 619, 372, 44, 22, "F5", 1},
    {"kap140_alt", "ALT", "Autopilot", LiveControl::Kind::Button, 666, 372, 44, 22, "F6", 1},
    {"kap140_up_button", "UP", "Autopilot", LiveControl::Kind::Button, 713, 372, 44, 22, "F7", 1},
    {"kap140_dn_button", "DN", "Autopilot", LiveControl::Kind::Button, 760, 372, 44, 22, "F8", 1},
    {"kap140_arm", "ARM", "Autopilot", LiveControl::Kind::Button, 807, 372, 44, 22, "F9", 1},
    {"kap140_baro_button", "BARO", "Autopilot", LiveControl::Kind::Button, 854, 372, 44, 22, "F10", 1},
    {"kap140_OuterKnob", "OUT", "Autopilot", LiveControl::Kind::Knob, 901, 372, 44, 22, "PageDown PageUp", 1},
    {"kap140_InnerKnob", "IN", "Autopilot", LiveControl::Kind::Knob, 948, 372, 44, 22, "End Home", 1},
    {"ClockSelect", "SEL", "Clock", LiveControl::Kind::Button, 746, 141, 44, 22, "Insert", 1},
    {"ClockControl", "CTL", "Clock", LiveControl::Kind::Button, 793, 141, 44, 22, "Delete", 1},
    {"ClockVolts", "VOLTS", "Clock", LiveControl::Kind::Button, 840, 141, 44, 22, "Backspace", 1},
    {"GlareshieldLightKnob", "GLARE", "Lights", LiveControl::Kind::Level, 0, 0, 0, 0, "( )", 127},
    {"PanelLightKnob", "PANEL", "Lights", LiveControl::Kind::Level, 0, 0, 0, 0, "< >", 127},
    {"PedestalLightKnob", "PEDESTAL", "Lights", LiveControl::Kind::Level, 0, 0, 0, 0, "_ +", 127},
    {"RadioLightKnob", "RADIO", "Lights", LiveControl::Kind::Level, 0, 0, 0, 0, "? /", 127},
    {"AP_MASTER", "AP MASTER", "Host events", LiveControl::Kind::Event, 0, 0, 0, 0, "\\", 1},
    {"HEADING_BUG_DEC", "HDG BUG -", "Host events", LiveControl::Kind::Event, 0, 0, 0, 0, "ArrowLeft", 1},
    {"HEADING_BUG_INC", "HDG BUG +", "Host events", LiveControl::Kind::Event, 0, 0, 0, 0, "ArrowRight", 1},
    {"AP_VS_VAR_DEC", "VS -", "Host events", LiveControl::Kind::Event, 0, 0, 0, 0, "ArrowDown", 1},
    {"AP_VS_VAR_INC", "VS +", "Host events", LiveControl::Kind::Event, 0, 0, 0, 0, "ArrowUp", 1},
    {"AP_ALT_VAR_DEC", "ALT SEL -", "Host events", LiveControl::Kind::Event, 0, 0, 0, 0, "{", 1},
    {"AP_ALT_VAR_INC", "ALT SEL +", "Host events", LiveControl::Kind::Event, 0, 0, 0, 0, "}", 1},
};

constexpr size_t longestValue = 16;

// A whole number in [low, high], written plainly ("-1", "3"); nothing else.
bool wholeNumber(const std::string& text, long low, long high, long& out) {
    if (text.empty() || text.size() > longestValue) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

VariableRef namedTarget(const LiveControl& control) {
    VariableRef target;
    target.name = control.name;
    return target;
}

} // namespace

std::span<const LiveControl> LiveControls::table() noexcept { return controls; }

const LiveControl* LiveControls::find(std::string_view name) noexcept {
    for (const LiveControl& control : controls) {
        if (name == control.name) {
            return &control;
        }
    }
    return nullptr;
}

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
    return "?";
}

std::optional<Action> LiveControls::actionFor(const LiveRequest& request, std::string& error) {
    const LiveControl* control = find(request.control);
    if (control == nullptr) {
        error = "no such control";
        return std::nullopt;
    }
    Action action;
    action.where.file = "live";
    const std::string& op = request.operation;
    long value = 0;
    switch (control->kind) {
    case LiveControl::Kind::Button:
        if ((op != "press" && op != "release") || !request.value.empty()) {
            error = "a button is pressed or released, with no value";
            return std::nullopt;
        }
        action.type = Action::Type::Set;
        action.target = namedTarget(*control);
        action.value = op == "press" ? 1.0 : 0.0;
        return action;
    case LiveControl::Kind::Knob:
        if (op != "turn" || !wholeNumber(request.value, -1, 1, value) || value == 0) {
            error = "a knob is turned by 1 or -1";
            return std::nullopt;
        }
        action.type = Action::Type::Step;
        action.target = namedTarget(*control);
        action.by = static_cast<double>(value);
        return action;
    case LiveControl::Kind::Switch:
    case LiveControl::Kind::Selector:
    case LiveControl::Kind::Level:
        if (op != "set" || !wholeNumber(request.value, 0, control->maximum, value)) {
            error = "this control is set to a whole number from 0 to " + std::to_string(control->maximum);
            return std::nullopt;
        }
        action.type = Action::Type::Set;
        action.target = namedTarget(*control);
        action.value = static_cast<double>(value);
        return action;
    case LiveControl::Kind::Event: {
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
    error = "no such control";
    return std::nullopt;
}

std::string LiveControls::json() {
    std::string out = "[";
    for (const LiveControl& control : controls) {
        out += out.size() > 1 ? ",\n" : "\n";
        out += "{\"name\":";
        EventLog::appendJsonString(out, control.name);
        out += ",\"label\":";
        EventLog::appendJsonString(out, control.label);
        out += ",\"device\":";
        EventLog::appendJsonString(out, control.device);
        out += ",\"kind\":";
        EventLog::appendJsonString(out, kindName(control.kind));
        out += ",\"keys\":";
        EventLog::appendJsonString(out, control.keys);
        out += ",\"x\":" + std::to_string(control.x) + ",\"y\":" + std::to_string(control.y) +
               ",\"w\":" + std::to_string(control.w) + ",\"h\":" + std::to_string(control.h) +
               ",\"max\":" + std::to_string(control.maximum) + "}";
    }
    return out + "\n]";
}

} // namespace gaugehost
