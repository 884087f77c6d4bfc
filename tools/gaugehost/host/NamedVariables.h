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
    // Who used a variable, so that a scenario's misspelt name does not pass unnoticed: a name no
    // module registered and nothing wrote cannot be what a scenario meant to check, and a name the
    // cockpit sets that no module reads does nothing.
    struct ModuleUse {
        std::string module; // file name
        bool reads = false;
        bool writes = false;
    };
    struct Use {
        std::vector<ModuleUse> modules; // those that registered, read or wrote it, in that order
        bool registeredByModule = false;
        bool readByModule = false;
        bool writtenByModule = false;
        bool writtenByCockpit = false;
        bool written = false; // by anyone: a module, the cockpit or the world
    };

    // The id of a name, registering it (value 0.0) when new. Ids start at 1.
    int32_t registerName(std::string_view name);
    // The id of a registered name, or 0.
    int32_t find(std::string_view name) const;

    bool valid(int32_t id) const noexcept { return id >= 1 && static_cast<size_t>(id) <= values_.size(); }
    // 0.0 for an id that was never given out.
    double get(int32_t id) const noexcept { return valid(id) ? values_[static_cast<size_t>(id) - 1] : 0.0; }
    // False for an id that was never given out.
    bool set(int32_t id, double value) noexcept {
        if (!valid(id)) {
            return false;
        }
        const auto at = static_cast<size_t>(id) - 1;
        values_[at] = value;
        if (written_[at] == 0) {
            written_[at] = 1;
            uses_[at].written = true;
        }
        return true;
    }
    const std::string& name(int32_t id) const;
    size_t count() const noexcept { return values_.size(); }

    // Usage, recorded by the host as modules and the cockpit call it.
    // `module` is the module calling (null: not known, a call from outside any module's code).
    // A module reads and writes the same variables every frame: each caller is noted once, and
    // finding it noted already touches only the variable's own slot.
    void noteRegisteredBy(int32_t id, const char* module);
    void noteRead(int32_t id, const char* module) {
        if (module == nullptr || !valid(id) || callers_[static_cast<size_t>(id) - 1].reader != module) {
            noteNewReader(id, module);
        }
    }
    void noteModuleWrite(int32_t id, const char* module) {
        if (module == nullptr || !valid(id) || callers_[static_cast<size_t>(id) - 1].writer != module) {
            noteNewWriter(id, module);
        }
    }
    void noteCockpitWrite(int32_t id) noexcept;
    const Use& use(int32_t id) const;
    // A module's file name may move or go: the callers remembered by address are forgotten.
    void forgetCallers() noexcept;
    // Known to a scenario: registered by a module or written by anyone.
    bool known(int32_t id) const;
    // The names a scenario may mean: those known, in the order they were first registered.
    std::vector<std::string> knownNames() const;

private:
    static std::string key(std::string_view name);
    ModuleUse* moduleUse(int32_t id, const char* module);
    void noteNewReader(int32_t id, const char* module);
    void noteNewWriter(int32_t id, const char* module);

    // What the modules' every-frame calls touch, each in an array of its own so that a frame's
    // reads, in the order the variables were registered, touch few cache lines: the values, and the
    // last caller noted reading and writing each, by the address of its file name.
    struct Callers {
        const char* reader = nullptr;
        const char* writer = nullptr;
    };
    std::vector<double> values_;
    std::vector<Callers> callers_;
    std::vector<uint8_t> written_; // Use::written, seen here without touching the use
    std::vector<std::string> names_;
    std::vector<Use> uses_;
    std::map<std::string, int32_t, std::less<>> ids_;
};

} // namespace gaugehost
