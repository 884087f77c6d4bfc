#pragma once
// One table of a scenario file, read with typed accessors that report the file and line of a wrong
// value; every key that was never read is an error, so a misspelt key cannot pass unnoticed. The
// host's sections and the world's share it.
#include "tools/gaugehost/scenario/NearestNames.h"
#include "tools/gaugehost/scenario/ScenarioError.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace gaugehost {

// The longest run a scenario may ask for.
constexpr double maxScenarioDuration = 24.0 * 3600.0;

inline int lineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

inline const char* typeName(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a number";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date-time";
    default:
        return "nothing";
    }
}

// Reads one table, remembering which keys were used so that a misspelt key is an error.
class ScenarioSection {
public:
    ScenarioSection(const std::string& file, const toml::table& table, std::string name)
        : file_(file), table_(table), name_(std::move(name)) {}

    [[noreturn]] void fail(const toml::node& node, const std::string& what) const {
        throw ScenarioError(file_, lineOf(node), what);
    }
    [[noreturn]] void failHere(const std::string& what) const {
        throw ScenarioError(file_, lineOf(table_), what);
    }

    const toml::node* find(std::string_view key) {
        used_.insert(std::string(key));
        return table_.get(key);
    }
    bool has(std::string_view key) const { return table_.contains(key); }
    const toml::table& table() const noexcept { return table_; }
    const std::string& name() const noexcept { return name_; }

    // A quantity: a number, finite. true is not 1 second nor 1 foot.
    std::optional<double> number(std::string_view key) {
        const toml::node* node = find(key);
        if (node == nullptr) {
            return std::nullopt;
        }
        auto value = node->value<double>();
        if (!node->is_number() || !value) {
            fail(*node, where(key) + " must be a number, not " + typeName(*node));
        }
        if (!std::isfinite(*value)) {
            fail(*node, where(key) + " must be a finite number");
        }
        return value;
    }
    double number(std::string_view key, double fallback) { return number(key).value_or(fallback); }
    // A variable's value: a number, or a boolean for 1 or 0 (switches, flags).
    std::optional<double> value(std::string_view key) {
        const toml::node* node = find(key);
        if (node != nullptr && node->is_boolean()) {
            return node->as_boolean()->get() ? 1.0 : 0.0;
        }
        return number(key);
    }
    double value(std::string_view key, double fallback) { return value(key).value_or(fallback); }
    double requiredValue(std::string_view key) {
        auto v = value(key);
        if (!v) {
            failHere(where(key) + " is missing");
        }
        return *v;
    }
    double requiredNumber(std::string_view key) {
        auto value = number(key);
        if (!value) {
            failHere(where(key) + " is missing");
        }
        return *value;
    }
    std::optional<int64_t> integer(std::string_view key) {
        const toml::node* node = find(key);
        if (node == nullptr) {
            return std::nullopt;
        }
        if (!node->is_integer()) {
            fail(*node, where(key) + " must be a whole number, not " + typeName(*node));
        }
        return node->as_integer()->get();
    }
    std::optional<bool> boolean(std::string_view key) {
        const toml::node* node = find(key);
        if (node == nullptr) {
            return std::nullopt;
        }
        if (!node->is_boolean()) {
            fail(*node, where(key) + " must be true or false, not " + typeName(*node));
        }
        return node->as_boolean()->get();
    }
    std::optional<std::string> string(std::string_view key) {
        const toml::node* node = find(key);
        if (node == nullptr) {
            return std::nullopt;
        }
        if (!node->is_string()) {
            fail(*node, where(key) + " must be a string, not " + typeName(*node));
        }
        return std::string(node->as_string()->get());
    }
    // A time: seconds after the start of the run, not negative.
    std::optional<double> time(std::string_view key) {
        auto value = number(key);
        if (value && (*value < 0.0 || *value > maxScenarioDuration)) {
            fail(*find(key), where(key) + " must be between 0 and " +
                                 std::to_string(static_cast<int>(maxScenarioDuration)) + " seconds");
        }
        return value;
    }
    // A length of time within a run: more than 0, at most the longest run.
    double span(std::string_view key, double fallback) {
        const double value = positive(key, fallback);
        if (value > maxScenarioDuration) {
            fail(*find(key), where(key) + " must be at most " +
                                 std::to_string(static_cast<int>(maxScenarioDuration)) + " seconds");
        }
        return value;
    }
    double positive(std::string_view key, double fallback) {
        auto value = number(key);
        if (value && !(*value > 0.0)) {
            fail(*find(key), where(key) + " must be greater than 0");
        }
        return value.value_or(fallback);
    }

    // Every key of the table must be one of these; a misspelt key is named before anything else is
    // said about the entry (which would otherwise read as a missing key).
    void allowOnly(std::initializer_list<std::string_view> keys) const {
        for (auto&& [key, node] : table_) {
            if (std::find(keys.begin(), keys.end(), key.str()) == keys.end()) {
                const std::vector<std::string> known(keys.begin(), keys.end());
                fail(node, "unknown key \"" + shortened(key.str()) + "\" in " + name_ +
                               didYouMean(key.str(), known));
            }
        }
    }

    // Every key of the table must have been read. The keys looked for are the ones this entry takes,
    // so the nearest of them is the likely meaning of one that was not.
    void finish() const {
        for (auto&& [key, node] : table_) {
            if (used_.count(std::string(key.str())) == 0) {
                const std::vector<std::string> known(used_.begin(), used_.end());
                fail(node, "unknown key \"" + shortened(key.str()) + "\" in " + name_ +
                               didYouMean(key.str(), known));
            }
        }
    }

    std::string where(std::string_view key) const {
        // Appended piece by piece: gcc 12 at -O3 misreports (-Wrestrict) a "literal" + std::string.
        std::string text = "\"";
        text.append(shortened(key));
        text += "\" in ";
        text += name_;
        return text;
    }

private:
    const std::string& file_;
    const toml::table& table_;
    std::string name_;
    std::set<std::string> used_;
};

} // namespace gaugehost
