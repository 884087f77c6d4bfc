/*
 * Ranks known names by edit distance to a given one and words the best as a question to append to
 * an error message. didYouMean() calls nearestNames(), which drops candidates beyond a limit that
 * grows with the name's length, and sorts the rest by distance.
 */
#include "tools/gaugehost/scenario/NearestNames.h"

#include "tools/gaugehost/scenario/ScenarioError.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace gaugehost {
namespace {

// Names longer than this are not compared letter by letter: no known name is that long, and the
// cost of the comparison grows with the product of the lengths.
constexpr size_t longestCompared = 128;

// The cast matters: tolower() is undefined for negative values, which a plain char outside ASCII
// may have.
char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

} // namespace

// Keeps one row of the distance table instead of all of it. Before pass i, row[j] is the distance
// from the first i - 1 letters of `a` to the first j of `b`. "cat" to "Cut" gives 1: the case is
// ignored and one letter substituted.
size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, as the next column needs it as its diagonal.
            const size_t above = row[j];
            const size_t substitution = diagonal + (folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> nearestNames(std::string_view name, const std::vector<std::string>& known,
                                      size_t count) {
    // Points into `known`, so names are copied only once chosen.
    std::vector<std::pair<size_t, const std::string*>> ranked;
    if (name.size() <= longestCompared) {
        // A third of the letters wrong is still a misspelling; more is another name.
        const size_t limit = std::max<size_t>(2, name.size() / 3);
        for (const std::string& candidate : known) {
            if (candidate.size() > longestCompared) {
                continue;
            }
            const size_t distance = editDistance(name, candidate);
            // A 5-letter name allows 2 edits, a 12-letter one 4.
            if (distance <= limit) {
                ranked.emplace_back(distance, &candidate);
            }
        }
    }
    // Stable, so names equally far off keep their order in `known`.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& [distance, candidate] : ranked) {
        if (names.size() == count) {
            break;
        }
        // A name that occurs twice in `known` is given once and does not use up the count.
        if (std::find(names.begin(), names.end(), *candidate) == names.end()) {
            names.push_back(*candidate);
        }
    }
    return names;
}

std::string didYouMean(std::string_view name, const std::vector<std::string>& known) {
    const std::vector<std::string> names = nearestNames(name, known);
    if (names.empty()) {
        return {};
    }
    std::string text = "; did you mean ";
    for (size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "\"" : ", \"") + shortened(names[i]) + "\"";
    }
    return text + "?";
}

} // namespace gaugehost
