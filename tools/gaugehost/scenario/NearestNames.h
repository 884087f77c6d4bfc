#pragma once
// The known names nearest to a misspelt one, for messages that say what was probably meant.
#include <string>
#include <string_view>
#include <vector>

namespace gaugehost {

// Edit distance (insertions, deletions, substitutions), letters compared without regard to case.
size_t editDistance(std::string_view a, std::string_view b);

// Up to `count` of `known` nearest to `name`, nearest first, leaving out those so far off that
// they cannot be a misspelling of it.
std::vector<std::string> nearestNames(std::string_view name, const std::vector<std::string>& known,
                                      size_t count = 3);

// "; did you mean "A", "B"?" or nothing.
std::string didYouMean(std::string_view name, const std::vector<std::string>& known);

} // namespace gaugehost
