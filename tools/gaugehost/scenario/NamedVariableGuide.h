#pragma once
// The named variables the modules register, with what each is for: the table in
// tools/gaugehost/NAMED-VARIABLES.md (compiled in), joined with what a run saw the modules do.
#include "tools/gaugehost/host/NamedVariables.h"

#include <string>
#include <string_view>
#include <vector>

namespace gaugehost {

const char* namedVariablesGuideText() noexcept; // the markdown file, embedded at build

class NamedVariableGuide {
public:
    struct Entry {
        std::string name;
        std::string module;
        std::string meaning;
    };

    // The rows of the guide's tables: lines "| `Name` | module | what it is for |".
    static std::vector<Entry> parse(std::string_view markdown);
    static const std::vector<Entry>& entries(); // of the compiled-in guide

    // Per module (in load order), each named variable it registered, read or wrote, with what the
    // guide says of it.
    static std::string listing(const NamedVariables& named, const std::vector<std::string>& modules);
};

} // namespace gaugehost
