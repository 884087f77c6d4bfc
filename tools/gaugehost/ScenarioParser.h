#pragma once
// Reads a scenario from TOML (toml++). Every problem is a ScenarioError with the file, the line and
// what is wrong: a syntax error, an unknown section or key, a value of the wrong type or out of
// range, an unknown variable, unit or event.
#include "tools/gaugehost/Scenario.h"

#include <string>
#include <string_view>

namespace gaugehost {

class SimState;

class ScenarioParser {
public:
    // `known` is the state whose simulation variables the scenario may name (null: not checked).
    explicit ScenarioParser(const SimState* known = nullptr) : known_(known) {}

    Scenario parseFile(const std::string& path) const;
    Scenario parseText(std::string_view text, const std::string& sourceName) const;

private:
    const SimState* known_;
};

} // namespace gaugehost
