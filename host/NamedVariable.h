#pragma once
// One host named variable: its name and the id the host gave it. Registering the same name again,
// from either module, gives the same variable.
#include "host/Panels.h"

#include <string>

namespace host {

// A cockpit switch, button or knob pull reads as on (pressed, pulled) above this value.
inline constexpr double SWITCH_ON_ABOVE = 0.5;

struct NamedVariable {
    std::string name;
    int32_t id = 0;

    void registerName(const char* variableName) {
        name = variableName;
        id = panels::register_named_variable(name.c_str());
    }
    double get() const noexcept { return panels::get_named_variable_value(id); }
    void set(double value) const noexcept { panels::set_named_variable_value(id, value); }
    // As a switch: on above SWITCH_ON_ABOVE; a value that is not a number counts as off.
    bool switchedOn() const noexcept { return get() > SWITCH_ON_ABOVE; }
};

// A simulation variable looked up once by name, unit and index, then read every frame.
struct SimVarBinding {
    int32_t variable = 0;
    int32_t unit = 0;
    int32_t index = 0;

    void bind(const char* variableName, const char* unitName, int32_t variableIndex) noexcept {
        variable = panels::get_aircraft_var_enum(variableName);
        unit = panels::get_units_enum(unitName);
        index = variableIndex;
    }
    double read() const noexcept { return panels::aircraft_varget(variable, unit, index); }
};

} // namespace host
