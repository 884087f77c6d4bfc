#pragma once
// aircraft.cfg as sections of keys and values. Short-lived: every lookup parses the file afresh.
#include "illumination/SettingsSection.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace illumination {

class Settings {
public:
    Settings();
    virtual ~Settings();
    // Settings are only ever read, never written back.
    virtual bool hasUnsavedChanges() const;

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Real aircraft.cfg files are tens of kilobytes; the bound keeps a damaged or hostile one from
    // costing the module more than this much memory and time.
    static constexpr size_t MAX_FILE_BYTES = size_t{4} << 20;

    // Adds the sections of the file's first MAX_FILE_BYTES bytes; a file that cannot be opened adds
    // nothing.
    void load(const std::u16string& path);
    // Adds the sections of a file's text (the bytes as stored; lines end at line feeds).
    void parse(std::string_view text);

    // Every section in byte-wise order of the names.
    std::vector<SettingsSection*> sections() const;
    bool hasSection(const std::string& name) const;
    // None for an empty or unknown name.
    SettingsSection* section(const std::string& name) const;
    // The section of that name, added empty if new; none for an empty name.
    SettingsSection* addSection(const std::string& name);

private:
    void parseLine(std::string line, SettingsSection*& current);

    std::map<std::string, std::unique_ptr<SettingsSection>> sections_;
};

} // namespace illumination
