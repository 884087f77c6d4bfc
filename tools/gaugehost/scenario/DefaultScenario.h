#pragma once
// The scenario built into gaugehost, run when no scenario file is given: scenarios/default.toml,
// embedded at build.
namespace gaugehost {

const char* defaultScenarioText() noexcept;
constexpr const char* defaultScenarioName = "<built-in default scenario>";

} // namespace gaugehost
