/*
 * Keeps one section's keys and values in a map, where empty keys are never stored.
 */
#include "illumination/SettingsSection.h"

#include <utility>

namespace illumination {

SettingsSection::SettingsSection(std::string name) : name_(std::move(name)) {}

SettingsSection::~SettingsSection() = default;

std::string SettingsSection::value(const std::string& key) const {
    if (key.empty()) {
        return {};
    }
    const auto found = values_.find(key);
    return found != values_.end() ? found->second : std::string{};
}

// Also true for a key stored with an empty value, which value() cannot tell from a missing one.
bool SettingsSection::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void SettingsSection::setValue(const std::string& key, const std::string& value) {
    if (key.empty()) {
        return;
    }
    values_[key] = value;
}

} // namespace illumination
