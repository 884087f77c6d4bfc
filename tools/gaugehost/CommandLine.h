#pragma once
// gaugehost's command line.
#include <optional>
#include <string>
#include <vector>

namespace gaugehost {

struct CommandLine {
    std::string scenarioPath; // empty: the built-in scenario
    std::string outDir = "out";
    std::string zarnPath;
    std::string illuminationPath;
    std::optional<double> frameRate;
    std::optional<double> duration;
    bool screenshots = true;
    bool log = true;
    std::optional<bool> progress; // default: when standard error is a terminal
    bool quiet = false;
    bool profile = false;
    bool printDefaultScenario = false;
    bool listVariables = false;
    bool listEvents = false;
    bool help = false;

    // Parses argv; on a bad argument returns false and says why.
    bool parse(const std::vector<std::string>& arguments, std::string& error);
    static const char* usage() noexcept;
};

} // namespace gaugehost
