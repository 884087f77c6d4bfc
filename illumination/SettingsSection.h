#pragma once
// One [section] of aircraft.cfg: its name and its keys with their values, all as the file's bytes.
#include <map>
#include <string>

namespace illumination {

class SettingsSection {
public:
    explicit SettingsSection(std::string name);
    virtual ~SettingsSection();

    SettingsSection(const SettingsSection&) = delete;
    SettingsSection& operator=(const SettingsSection&) = delete;

    const std::string& name() const noexcept { return name_; }

    // A copy of the value; empty when the key is missing or empty.
    std::string value(const std::string& key) const;
    bool hasKey(const std::string& key) const;
    // Replaces an earlier value of the key; an empty key is ignored.
    void setValue(const std::string& key, const std::string& value);

private:
    std::string name_;
    std::map<std::string, std::string> values_; // byte-wise order of the keys
};

} // namespace illumination
