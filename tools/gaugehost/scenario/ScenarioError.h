#pragma once
// A scenario that cannot be run: the message names the file, the line and what is wrong.
#include <stdexcept>
#include <string>
#include <string_view>

namespace gaugehost {

// A piece of the scenario quoted in a message, cut short when it is long: a message stays one
// readable line whatever the file holds.
inline std::string shortened(std::string_view text, size_t limit = 80) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    std::string cut(text.substr(0, limit));
    cut += "... (";
    cut += std::to_string(text.size());
    cut += " characters)";
    return cut;
}

class ScenarioError : public std::runtime_error {
public:
    ScenarioError(const std::string& file, int line, const std::string& what)
        : std::runtime_error(message(file, line, what)), file_(file), line_(line) {}
    const std::string& file() const noexcept { return file_; }
    int line() const noexcept { return line_; }

private:
    // Appended piece by piece: gcc 12 at -O3 misreports (-Wrestrict) a "literal" + std::string.
    static std::string message(const std::string& file, int line, const std::string& what) {
        // Whatever a message quotes, it stays bounded.
        constexpr size_t longest = 1000;
        std::string text = shortened(file, longest / 4);
        if (line > 0) {
            text += ':';
            text += std::to_string(line);
        }
        text += ": ";
        text += shortened(what, longest);
        return text;
    }

    std::string file_;
    int line_;
};

} // namespace gaugehost
