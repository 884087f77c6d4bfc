#pragma once
// A scenario that cannot be run: the message names the file, the line and what is wrong.
#include <stdexcept>
#include <string>

namespace gaugehost {

class ScenarioError : public std::runtime_error {
public:
    ScenarioError(const std::string& file, int line, const std::string& what)
        : std::runtime_error(message(file, line, what)), file_(file), line_(line) {}
    const std::string& file() const noexcept { return file_; }
    int line() const noexcept { return line_; }

private:
    // Appended piece by piece: gcc 12 at -O3 misreports (-Wrestrict) a "literal" + std::string.
    static std::string message(const std::string& file, int line, const std::string& what) {
        std::string text = file;
        if (line > 0) {
            text += ':';
            text += std::to_string(line);
        }
        text += ": ";
        text += what;
        return text;
    }

    std::string file_;
    int line_;
};

} // namespace gaugehost
