#pragma once
// Reads a scenario from TOML (toml++). Every problem is a ScenarioError with the file, the line and
// what is wrong: a syntax error, an unknown section or key, a value of the wrong type or out of
// range, an unknown variable, unit or event.
#include "tools/gaugehost/scenario/Scenario.h"

#include <string>
#include <string_view>
#include <vector>

namespace gaugehost {

class SimState;

class ScenarioParser {
public:
    // `known` is the state whose simulation variables the scenario may name (null: not checked).
    // `extensionSections` are top-level sections another reader handles (the world's, for
    // example); they are left alone here instead of being reported as unknown.
    explicit ScenarioParser(const SimState* known = nullptr, std::vector<std::string> extensionSections = {})
        : known_(known), extensionSections_(std::move(extensionSections)) {}

    Scenario parseFile(const std::string& path) const;
    Scenario parseText(std::string_view text, const std::string& sourceName) const;

private:
    const SimState* known_;
    std::vector<std::string> extensionSections_;
};

} // namespace gaugehost
