#pragma once
// The host named variables that power the whole avionics stack, with values that switch every device
// on: both buses, the COM/NAV units' switches, the DME's and the ADF's switches and the transponder's
// knob in ALT. Tests that must see every device working (allocation counts, long runs) set them all.
#include <array>
#include <utility>

namespace testing_host {

inline constexpr std::array<std::pair<const char*, double>, 7> poweredStack{{
    {"AvionicsElecPower", 1.0},
    {"FSXBusVoltage", 13.8},
    {"Com1OnOff", 1.0},
    {"Com2OnOff", 1.0},
    {"kn62OnOff", 1.0},
    {"AdfOnOffKnob", 1.0},
    {"xpdr_onoff_knob_pos", 4.0},
}};

// Sets every powering variable through `panels.set(name, value)`.
template <typename Panels> void powerEveryDevice(Panels& panels) {
    for (const auto& [name, value] : poweredStack) {
        panels.set(name, value);
    }
}

} // namespace testing_host
