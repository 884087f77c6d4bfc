/*
 * Stands in for the host's function table, so that module code calling through it reads and writes
 * values held in a QuietPanels object. The constructor puts plain functions into the table slots;
 * they forward to the current object, which turns names into small ids and finds values by id.
 * Tests set and read the same stores by name. Room for names and simulation variables is reserved
 * up front, so that steady reading does not have to grow those vectors.
 */
#include "tests/frame/QuietPanels.h"

#include "host/Panels.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace frame_tests {
namespace {

// The table's functions have no argument for an object, so they find it here. They use the pointer
// unchecked: a QuietPanels must exist whenever one is called, and the one constructed last
// receives the calls.
QuietPanels* gCurrent = nullptr;

std::string lower(std::string text) {
    // The character goes through unsigned char because tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The offset is in bytes: with 8-byte pointers, 24 selects slot 3. Copying the bytes avoids a cast
// from function to object pointer, and requires both kinds to have the same size.
template <typename Function> void putSlot(std::vector<void*>& slots, int offset, Function function) {
    std::memcpy(&slots[static_cast<size_t>(offset) / sizeof(void*)], &function, sizeof function);
}

int32_t registerThunk(const char* name) { return gCurrent->registerName(name); }
double getThunk(int32_t id) {
    gCurrent->record({false, id, 0, 0});
    return gCurrent->value(id);
}
void setThunk(int32_t id, double value) {
    gCurrent->noteWrite(id);
    gCurrent->setValue(id, value);
}
// Ignores the expression and reports success. Each output is optional. The string points into the
// object's title, so it is valid only until that title changes or the object goes away.
int32_t calculatorThunk(const char*, double* f, int32_t* i, const char** s) {
    if (f != nullptr) {
        *f = 0.0;
    }
    if (i != nullptr) {
        *i = 0;
    }
    if (s != nullptr) {
        *s = gCurrent->title.c_str();
    }
    return 1;
}
int32_t unitsThunk(const char* unit) { return gCurrent->unitId(unit); }
int32_t varEnumThunk(const char* name) { return gCurrent->simVarId(name); }
double varGetThunk(int32_t variable, int32_t unit, int32_t index) {
    gCurrent->record({true, variable, unit, index});
    return gCurrent->simVar(variable, unit, index);
}
int32_t keyEventThunk(uint32_t event, uint32_t value) {
    ++gCurrent->keyEvents;
    gCurrent->lastKeyEvent = event;
    gCurrent->lastKeyValue = value;
    return 1;
}
void lookupVarThunk(void* record) {
    auto* variable = static_cast<host::ModuleVariable*>(record);
    variable->value = 0.0;
}

} // namespace

// Slots not filled below stay null, so a module function that needs another entry must have it
// added here first.
QuietPanels::QuietPanels() : slots_(host::panels_offset::tableSize / sizeof(void*), nullptr) {
    using namespace host::panels_offset;
    putSlot(slots_, register_named_variable, &registerThunk);
    putSlot(slots_, get_named_variable_value, &getThunk);
    putSlot(slots_, set_named_variable_value, &setThunk);
    putSlot(slots_, get_units_enum, &unitsThunk);
    putSlot(slots_, get_aircraft_var_enum, &varEnumThunk);
    putSlot(slots_, aircraft_varget, &varGetThunk);
    putSlot(slots_, trigger_key_event, &keyEventThunk);
    putSlot(slots_, lookup_var, &lookupVarThunk);
    putSlot(slots_, execute_calculator_code, &calculatorThunk);
    names_.reserve(values_.size());
    simVarValues_.reserve(256);
    gCurrent = this;
}

QuietPanels::~QuietPanels() {
    // If a newer object has taken over, its registration must survive the end of this one.
    if (gCurrent == this) {
        gCurrent = nullptr;
    }
}

// Ids start at 1 in order of first use: two new names get 1 and 2, and repeating the first gives 1
// again. Entries must never be removed or reordered, since ids are positions.
int32_t QuietPanels::idIn(std::vector<std::string>& names, const std::string& name) {
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) {
        return static_cast<int32_t>(found - names.begin()) + 1;
    }
    names.push_back(name);
    return static_cast<int32_t>(names.size());
}

// Shifts the id to start at 0, so that it indexes values_ directly. Once values_ is full, further
// names share id 0.
int32_t QuietPanels::registerName(const char* name) {
    const int32_t id = idIn(names_, name != nullptr ? name : "") - 1;
    return id < static_cast<int32_t>(values_.size()) ? id : 0;
}

double QuietPanels::value(int32_t id) const noexcept {
    return id >= 0 && static_cast<size_t>(id) < values_.size() ? values_[static_cast<size_t>(id)] : 0.0;
}

void QuietPanels::setValue(int32_t id, double value) noexcept {
    if (id >= 0 && static_cast<size_t>(id) < values_.size()) {
        values_[static_cast<size_t>(id)] = value;
    }
}

void QuietPanels::set(const std::string& name, double value) { setValue(registerName(name.c_str()), value); }
double QuietPanels::get(const std::string& name) { return value(registerName(name.c_str())); }

// Units and simulation variables match whatever their case, unlike named variables, and keep ids
// from 1.
int32_t QuietPanels::unitId(const char* unit) { return idIn(units_, lower(unit != nullptr ? unit : "")); }
int32_t QuietPanels::simVarId(const char* name) { return idIn(simVars_, lower(name != nullptr ? name : "")); }

// The unit is part of the key and nothing is converted: a value set in degrees is not found by a
// read in radians.
void QuietPanels::setSimVar(const std::string& name, const std::string& unit, int32_t index, double value) {
    const int32_t variable = simVarId(name.c_str());
    const int32_t unitNumber = unitId(unit.c_str());
    for (SimVarValue& entry : simVarValues_) {
        if (entry.variable == variable && entry.unit == unitNumber && entry.index == index) {
            entry.value = value;
            return;
        }
    }
    simVarValues_.push_back({variable, unitNumber, index, value});
}

double QuietPanels::simVar(int32_t variable, int32_t unit, int32_t index) const noexcept {
    for (const SimVarValue& entry : simVarValues_) {
        if (entry.variable == variable && entry.unit == unit && entry.index == index) {
            return entry.value;
        }
    }
    // Kept, so that a test can later drive every variable the module reads; within the room reserved
    // at construction, which a frame never outgrows once every variable has been read.
    if (simVarValues_.size() < simVarValues_.capacity()) {
        simVarValues_.push_back({variable, unit, index, 0.0});
    }
    return 0.0;
}

} // namespace frame_tests
