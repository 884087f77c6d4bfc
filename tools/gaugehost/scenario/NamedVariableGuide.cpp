/*
 * Turns the embedded markdown into entries and joins them with the uses recorded in NamedVariables
 * to print a text table. parse() walks the text line by line, splits each into cells and keeps the
 * rows whose first cell is a name in backquotes. listing() then goes through the ids for each
 * module and looks up each name in the entries, which are parsed on first use and kept.
 */
#include "tools/gaugehost/scenario/NamedVariableGuide.h"

#include <algorithm>
#include <cctype>

namespace gaugehost {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Guide names and registered names are matched without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "| a | b | c |" -> {"a", "b", "c"}
std::vector<std::string_view> cells(std::string_view line) {
    // The cells are views into the caller's text, so they are valid only as long as it is; parse()
    // copies what it keeps.
    std::vector<std::string_view> result;
    line = trimmed(line);
    // A line without a bar at both ends gives no cells. The size check stops a lone "|" from
    // counting as both its first and last bar.
    if (line.size() < 2 || line.front() != '|' || line.back() != '|') {
        return result;
    }
    line = line.substr(1, line.size() - 2);
    // Runs once more after the last bar, so n inner bars give n + 1 cells, empty ones included.
    for (size_t start = 0;;) {
        const size_t bar = line.find('|', start);
        result.push_back(trimmed(
            line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
        if (bar == std::string_view::npos) {
            break;
        }
        start = bar + 1;
    }
    return result;
}

} // namespace

std::vector<NamedVariableGuide::Entry> NamedVariableGuide::parse(std::string_view markdown) {
    std::vector<Entry> entries;
    while (!markdown.empty()) {
        const size_t end = markdown.find('\n');
        const std::string_view line = markdown.substr(0, end);
        // Drops the line and its newline; a last line without a newline takes all that is left,
        // which ends the loop.
        markdown.remove_prefix(end == std::string_view::npos ? markdown.size() : end + 1);
        const std::vector<std::string_view> row = cells(line);
        // Three characters are the least a name can have: two backquotes around one letter.
        if (row.size() < 3 || row[0].size() < 3 || row[0].front() != '`' || row[0].back() != '`') {
            continue; // not a variable's row (a heading, the separator, prose)
        }
        entries.push_back(Entry{std::string(row[0].substr(1, row[0].size() - 2)), std::string(row[1]),
                                std::string(row[2])});
    }
    return entries;
}

const std::vector<NamedVariableGuide::Entry>& NamedVariableGuide::entries() {
    // Parsed once, at the first call; later calls return the same vector.
    static const std::vector<Entry> guide = parse(namedVariablesGuideText());
    return guide;
}

// Rows are matched by variable name alone; the guide's own module column is not consulted.
std::string NamedVariableGuide::listing(const NamedVariables& named,
                                        const std::vector<std::string>& modules) {
    std::string out;
    for (const std::string& module : modules) {
        out += module + ":\n";
        size_t shown = 0;
        // Ids run from 1 to count() inclusive.
        for (size_t i = 1; i <= named.count(); ++i) {
            const auto id = static_cast<int32_t>(i);
            const auto& uses = named.use(id).modules;
            const auto use = std::find_if(uses.begin(), uses.end(), [&](const NamedVariables::ModuleUse& u) {
                return u.module == module;
            });
            if (use == uses.end()) {
                continue;
            }
            const std::string& name = named.name(id);
            // A use with neither a read nor a write is listed as a mere registration.
            const char* access = use->reads && use->writes ? "reads, writes"
                                 : use->reads              ? "reads"
                                 : use->writes             ? "writes"
                                                           : "registers";
            const auto& guide = entries();
            const auto entry = std::find_if(guide.begin(), guide.end(),
                                            [&](const Entry& e) { return sameName(e.name, name); });
            std::string line = "  " + name;
            // Pads to column 30, but by at least one space, so a long name pushes its row right
            // instead of running into the next word. A 10-letter name makes 12 characters, padded
            // to 30; "reads, writes" then ends at 43 and the meaning starts at 45.
            line.resize(std::max<size_t>(line.size() + 1, 30), ' ');
            line += access;
            line.resize(std::max<size_t>(line.size() + 1, 45), ' ');
            line += entry != guide.end() ? entry->meaning : "(not in NAMED-VARIABLES.md)";
            out += line + "\n";
            ++shown;
        }
        if (shown == 0) {
            out += "  (none)\n";
        }
    }
    return out;
}

} // namespace gaugehost
