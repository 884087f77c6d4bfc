#pragma once
// A strict enough check that generated markup is well formed: every element closed in order,
// attributes quoted, entities known. Enough for our own report and plots (no CDATA, no comments).
#include <string>
#include <string_view>

namespace gaugehost::world::testing {

// Empty when well formed, otherwise what is wrong and where.
std::string markupProblem(std::string_view text);

} // namespace gaugehost::world::testing
