#pragma once
// The host's named variables: any name gets an id at its first registration and keeps it for the
// whole run; both modules and the cockpit (the scenario) share them. Names are matched without
// regard to case, as the host does; the first spelling is kept for the log.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gaugehost {

class NamedVariables {
public:
    // The id of a name, registering it (value 0.0) when new. Ids start at 1.
    int32_t registerName(std::string_view name);
    // The id of a registered name, or 0.
    int32_t find(std::string_view name) const;

    bool valid(int32_t id) const noexcept { return id >= 1 && static_cast<size_t>(id) <= values_.size(); }
    // 0.0 for an id that was never given out.
    double get(int32_t id) const noexcept { return valid(id) ? values_[static_cast<size_t>(id) - 1] : 0.0; }
    // False for an id that was never given out.
    bool set(int32_t id, double value) noexcept;
    const std::string& name(int32_t id) const;
    size_t count() const noexcept { return values_.size(); }

private:
    static std::string key(std::string_view name);

    std::vector<double> values_;
    std::vector<std::string> names_;
    std::map<std::string, int32_t, std::less<>> ids_;
};

} // namespace gaugehost
