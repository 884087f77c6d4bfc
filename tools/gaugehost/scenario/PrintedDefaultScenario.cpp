#include "tools/gaugehost/scenario/DefaultScenario.h"

#include <filesystem>
#include <sstream>

namespace gaugehost {

namespace {

// A path as a TOML string: a literal string keeps a Windows path's backslashes as they are; a path
// with a quote of its own is written as a basic string with its escapes.
std::string tomlString(const std::string& text) {
    if (text.find('\'') == std::string::npos) {
        return "'" + text + "'";
    }
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// `line` with its `reference = "relative"` made absolute in the built-in folder; other lines as
// they are.
std::string resolvedReference(const std::string& line) {
    const size_t key = line.find_first_not_of(" \t");
    if (key == std::string::npos || line.compare(key, 9, "reference") != 0) {
        return line;
    }
    const size_t open = line.find('"', key);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos || line.find('=', key) > open) {
        return line;
    }
    const std::filesystem::path relative(line.substr(open + 1, close - open - 1));
    if (relative.is_absolute()) {
        return line;
    }
    const std::string absolute =
        (std::filesystem::path(defaultScenarioFolder()) / relative).lexically_normal().string();
    return line.substr(0, open) + tomlString(absolute) + line.substr(close + 1);
}

} // namespace

std::string printableDefaultScenario() {
    std::istringstream in(defaultScenarioText());
    std::string out =
        "# The reference pictures are named in the folder of the built-in scenario, so that this file\n"
        "# runs as printed wherever it is saved. For pictures of your own, change the paths (relative\n"
        "# ones are taken from this file's folder) and run it once with --accept-references.\n";
    for (std::string line; std::getline(in, line);) {
        out += resolvedReference(line);
        out += '\n';
    }
    return out;
}

} // namespace gaugehost
