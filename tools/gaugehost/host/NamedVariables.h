#pragma once
// The host's named variables: any name gets an id at its first registration and keeps it for the
// whole run; both modules and the cockpit (the scenario) share them. Names are matched without
// regard to case, as the host does; the first spelling is kept for the log.
#include <array>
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

    bool valid(int32_t id) const noexcept { return id >= 1 && static_cast<size_t>(id) <= slots_.size(); }
    // 0.0 for an id that was never given out.
    double get(int32_t id) const noexcept {
        return valid(id) ? slots_[static_cast<size_t>(id) - 1].value : 0.0;
    }
    // False for an id that was never given out.
    bool set(int32_t id, double value) noexcept {
        if (!valid(id)) {
            return false;
        }
        const auto at = static_cast<size_t>(id) - 1;
        Slot& slot = slots_[at];
        slot.value = value;
        if (!slot.written) {
            slot.written = true;
            uses_[at].written = true;
        }
        return true;
    }
    const std::string& name(int32_t id) const;
    size_t count() const noexcept { return slots_.size(); }

    // Usage, recorded by the host as modules and the cockpit call it.
    // `module` is the module calling (null: not known, a call from outside any module's code).
    // A module reads and writes the same variables every frame: each caller is noted once, and
    // finding it noted already touches one bit of the variable's (both modules reading one
    // variable in turn included).
    void noteRegisteredBy(int32_t id, const char* module);
    void noteRead(int32_t id, const char* module) {
        const uint8_t bit = callerBit(module);
        if (bit == 0 || !valid(id) || (slots_[static_cast<size_t>(id) - 1].readers & bit) == 0) {
            noteNewReader(id, module, bit);
        }
    }
    void noteModuleWrite(int32_t id, const char* module) {
        const uint8_t bit = callerBit(module);
        if (bit == 0 || !valid(id) || (slots_[static_cast<size_t>(id) - 1].writers & bit) == 0) {
            noteNewWriter(id, module, bit);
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
    // The bit of a calling module among those noted so far (by the address of its file name), giving
    // it the next when new; 0 when not known or when all are given out (such calls are noted the
    // slow way).
    // The first two (the two modules of a run) are found inline.
    uint8_t callerBit(const char* module) noexcept {
        if (module != nullptr && module == callers_[0]) {
            return 1;
        }
        if (module != nullptr && module == callers_[1]) {
            return 2;
        }
        return otherCallerBit(module);
    }
    uint8_t otherCallerBit(const char* module) noexcept;
    void noteNewReader(int32_t id, const char* module, uint8_t bit);
    void noteNewWriter(int32_t id, const char* module, uint8_t bit);

    // What the modules' every-frame calls touch, together in 16 bytes per variable (four to a cache
    // line): a call touches one line, and a frame's reads in the order the variables were
    // registered touch few. The value, which of the calling modules were noted reading and writing
    // it (one bit per module), and Use::written, seen here without touching the use.
    struct alignas(16) Slot {
        double value = 0.0;
        uint8_t readers = 0;
        uint8_t writers = 0;
        bool written = false;
    };
    std::vector<Slot> slots_;
    std::array<const char*, 8> callers_{};
    size_t callerCount_ = 0;
    std::vector<std::string> names_;
    std::vector<Use> uses_;
    std::map<std::string, int32_t, std::less<>> ids_;
};

} // namespace gaugehost
