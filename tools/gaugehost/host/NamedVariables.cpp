/*
 * Hands out variable ids and keeps the record of who registered, read and wrote each variable.
 * registerName grows slots_, names_ and uses_ together, so an id less one is the index into all
 * three. The header's inline notes skip the search by module name once a caller's bit is set in
 * the slot; until then they come through noteNewReader or noteNewWriter, which search and set it.
 */
#include "tools/gaugehost/host/NamedVariables.h"

#include <algorithm>
#include <cctype>

namespace gaugehost {

std::string NamedVariables::key(std::string_view name) {
    std::string result(name);
    for (char& c : result) {
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // may be, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

int32_t NamedVariables::registerName(std::string_view name) {
    std::string k = key(name);
    if (auto it = ids_.find(k); it != ids_.end()) {
        return it->second;
    }
    slots_.emplace_back();
    names_.emplace_back(name);
    uses_.emplace_back();
    // Taken after the slot is added, so the first name gets 1 and 0 stays free for find to mean no
    // such name.
    const auto id = static_cast<int32_t>(slots_.size());
    ids_.emplace(std::move(k), id);
    return id;
}

int32_t NamedVariables::find(std::string_view name) const {
    auto it = ids_.find(key(name));
    return it == ids_.end() ? 0 : it->second;
}

// The pointer is into the variable's own list and holds only until another module is added to it.
// Callers without a name share the entry "?".
NamedVariables::ModuleUse* NamedVariables::moduleUse(int32_t id, const char* module) {
    if (!valid(id)) {
        return nullptr;
    }
    std::vector<ModuleUse>& modules = uses_[static_cast<size_t>(id) - 1].modules;
    const std::string_view name = module != nullptr ? module : "?";
    for (ModuleUse& use : modules) {
        if (use.module == name) {
            return &use;
        }
    }
    modules.push_back(ModuleUse{std::string(name)});
    return &modules.back();
}

// Bits go out in order of first call: the third module gets 4, the eighth 128. A ninth gets 0 and
// so takes the search on every call, with the same record as result.
uint8_t NamedVariables::otherCallerBit(const char* module) noexcept {
    if (module == nullptr) {
        return 0;
    }
    for (size_t i = 0; i < callerCount_; ++i) {
        if (callers_[i] == module) {
            return static_cast<uint8_t>(1u << i);
        }
    }
    if (callerCount_ == callers_.size()) {
        return 0;
    }
    callers_[callerCount_] = module;
    return static_cast<uint8_t>(1u << callerCount_++);
}

void NamedVariables::noteRegisteredBy(int32_t id, const char* module) {
    if (moduleUse(id, module) != nullptr) {
        uses_[static_cast<size_t>(id) - 1].registeredByModule = true;
    }
}

void NamedVariables::noteNewReader(int32_t id, const char* module, uint8_t bit) {
    if (ModuleUse* use = moduleUse(id, module)) {
        use->reads = true;
        uses_[static_cast<size_t>(id) - 1].readByModule = true;
        slots_[static_cast<size_t>(id) - 1].readers |= bit;
    }
}

void NamedVariables::noteNewWriter(int32_t id, const char* module, uint8_t bit) {
    if (ModuleUse* use = moduleUse(id, module)) {
        use->writes = true;
        uses_[static_cast<size_t>(id) - 1].writtenByModule = true;
        slots_[static_cast<size_t>(id) - 1].writers |= bit;
    }
}

void NamedVariables::forgetCallers() noexcept {
    callers_.fill(nullptr);
    callerCount_ = 0;
    // The masks must go with the table, or the next module given bit 1 would pass as already
    // noted. uses_ stays, so a module that returns under the same name finds its entry.
    for (Slot& slot : slots_) {
        slot.readers = 0;
        slot.writers = 0;
    }
}

void NamedVariables::noteCockpitWrite(int32_t id) noexcept {
    if (valid(id)) {
        uses_[static_cast<size_t>(id) - 1].writtenByCockpit = true;
    }
}

const NamedVariables::Use& NamedVariables::use(int32_t id) const {
    static const Use none;
    return valid(id) ? uses_[static_cast<size_t>(id) - 1] : none;
}

bool NamedVariables::known(int32_t id) const {
    const Use& u = use(id);
    return u.registeredByModule || u.written;
}

std::vector<std::string> NamedVariables::knownNames() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < names_.size(); ++i) {
        if (known(static_cast<int32_t>(i + 1))) {
            names.push_back(names_[i]);
        }
    }
    return names;
}

const std::string& NamedVariables::name(int32_t id) const {
    static const std::string none;
    return valid(id) ? names_[static_cast<size_t>(id) - 1] : none;
}

} // namespace gaugehost
