#pragma once
// The scenario built into gaugehost, run when no scenario file is given: scenarios/default.toml,
// embedded at build.
#include <string>

namespace gaugehost {

const char* defaultScenarioText() noexcept;
constexpr const char* defaultScenarioName = "<built-in default scenario>";
// Where the built-in scenario's relative names (its reference pictures) are taken from: its folder
// in the source tree gaugehost was built from.
const char* defaultScenarioFolder() noexcept;
// The built-in scenario as --print-default-scenario prints it: its reference pictures named by their
// full paths in that folder, so that the printed file runs as printed from wherever it is saved.
std::string printableDefaultScenario();

} // namespace gaugehost
