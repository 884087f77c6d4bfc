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
    bool strict = false; // warnings about the scenario's own mistakes are errors
    bool acceptReferences = false;
    bool skipReferences = false; // the pictures are written, not judged (a run on another system)
    bool profile = false;
    bool printDefaultScenario = false;
    bool listVariables = false;
    bool listEvents = false;
    bool listNamed = false;
    bool help = false;
    // --serve [--port N]: the live cockpit in a browser on 127.0.0.1 (0: a free port).
    bool serve = false;
    std::optional<int> port;
    // --navaids-near LAT,LON [--radius NM] [--navaids FILE]: list the stations near a point.
    struct Point {
        double latitude = 0.0;
        double longitude = 0.0;
    };
    std::optional<Point> navaidsNear;
    double navaidRadiusNm = 50.0;
    std::string navaidFile; // empty: the data set that comes with gaugehost

    // Parses argv; on a bad argument returns false and says why.
    bool parse(const std::vector<std::string>& arguments, std::string& error);
    static const char* usage() noexcept;
};

} // namespace gaugehost
