#include "illumination/Settings.h"

#include "illumination/ConfigText.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace illumination {
namespace {

bool isSectionHeader(const std::string& line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// The whole file as bytes. A read error ends the text where it happened: what was read still counts.
// Up to the bound: what lies beyond it is not read, so a huge file costs no more than the bound.
std::string readUpToBound(std::FILE* file) {
    std::string text;
    char buffer[8192];
    size_t count = 0;
    while (text.size() < Settings::MAX_FILE_BYTES &&
           (count = std::fread(buffer, 1, std::min(sizeof buffer, Settings::MAX_FILE_BYTES - text.size()),
                               file)) > 0) {
        text.append(buffer, count);
    }
    return text;
}

} // namespace

Settings::Settings() = default;

Settings::~Settings() = default;

bool Settings::hasUnsavedChanges() const { return false; }

void Settings::load(const std::u16string& path) {
    // Binary on both builds: a CR before the line feed is trimmed away like any blank, and Windows'
    // text mode would stop at a Ctrl-Z byte.
    std::FILE* file = platform::openFile(path, "rb");
    if (file == nullptr) {
        return;
    }
    std::string text;
    try {
        text = readUpToBound(file);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    parse(text);
}

void Settings::parse(std::string_view text) {
    SettingsSection* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        parseLine(std::string(text.substr(start, end - start)), current);
        start = end + 1;
    }
}

void Settings::parseLine(std::string line, SettingsSection*& current) {
    trim(line);
    if (line.empty() || line.front() == '#') {
        return;
    }
    if (isSectionHeader(line)) {
        current = addSection(line.substr(1, line.size() - 2));
        return;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return;
    }
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    trim(key);
    trim(value);
    if (!key.empty() && !value.empty() && current != nullptr) {
        current->setValue(key, value);
    }
}

std::vector<SettingsSection*> Settings::sections() const {
    std::vector<SettingsSection*> list;
    list.reserve(sections_.size());
    for (const auto& entry : sections_) {
        list.push_back(entry.second.get());
    }
    return list;
}

bool Settings::hasSection(const std::string& name) const { return section(name) != nullptr; }

SettingsSection* Settings::section(const std::string& name) const {
    if (name.empty()) {
        return nullptr;
    }
    const auto found = sections_.find(name);
    return found != sections_.end() ? found->second.get() : nullptr;
}

SettingsSection* Settings::addSection(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    const auto found = sections_.find(name);
    if (found != sections_.end()) {
        return found->second.get();
    }
    auto added = std::make_unique<SettingsSection>(name);
    SettingsSection* section = added.get();
    sections_.emplace(name, std::move(added));
    return section;
}

} // namespace illumination
