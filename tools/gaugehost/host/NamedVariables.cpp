#include "tools/gaugehost/host/NamedVariables.h"

#include <cctype>

namespace gaugehost {

std::string NamedVariables::key(std::string_view name) {
    std::string result(name);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

int32_t NamedVariables::registerName(std::string_view name) {
    std::string k = key(name);
    if (auto it = ids_.find(k); it != ids_.end()) {
        return it->second;
    }
    values_.push_back(0.0);
    names_.emplace_back(name);
    const auto id = static_cast<int32_t>(values_.size());
    ids_.emplace(std::move(k), id);
    return id;
}

int32_t NamedVariables::find(std::string_view name) const {
    auto it = ids_.find(key(name));
    return it == ids_.end() ? 0 : it->second;
}

bool NamedVariables::set(int32_t id, double value) noexcept {
    if (!valid(id)) {
        return false;
    }
    values_[static_cast<size_t>(id) - 1] = value;
    return true;
}

const std::string& NamedVariables::name(int32_t id) const {
    static const std::string none;
    return valid(id) ? names_[static_cast<size_t>(id) - 1] : none;
}

} // namespace gaugehost
