/*
 * Turns each named panel call into a call through the host's function table. slot() reads a
 * pointer at a fixed byte offset from the bound table, and each wrapper in panels names the
 * signature, tests the pointer and passes its arguments on. The bound ImportTable is the one piece
 * of shared state, and bindImportTable must run before the wrappers can have an effect.
 */
#include "host/Panels.h"

#include <cstring>

namespace host {
namespace {

// Borrowed, not owned: the bound record must outlive the calls made through it.
ImportTable* gImportTable = nullptr;

// Reads the function pointer stored at a byte offset of the host's table (null when absent).
template <typename Function> Function slot(int offset) noexcept {
    // Tested at each call, so a table pointer that the host fills in after binding is picked up
    // without a second bind.
    if (gImportTable == nullptr || gImportTable->tablePointer == nullptr) {
        return nullptr;
    }
    Function function = nullptr;
    const auto* base = static_cast<const unsigned char*>(gImportTable->tablePointer);
    // Offsets count bytes, not entries: with 8-byte pointers, 0x190 is the entry at index 50. The
    // table's length is not known here, so an offset must lie inside what the host provides.
    std::memcpy(&function, base + offset, sizeof function);
    return function;
}

} // namespace

// A later bind replaces the earlier one; binding null makes the wrappers neutral again.
void bindImportTable(ImportTable* table) noexcept { gImportTable = table; }
ImportTable* boundImportTable() noexcept { return gImportTable; }

namespace panels {

int32_t element_list_query(void* element) noexcept {
    auto f = slot<int32_t (*)(void*)>(panels_offset::element_list_query);
    return f ? f(element) : 0;
}
void element_list_install(void* element, void* resourceHandle) noexcept {
    if (auto f = slot<void (*)(void*, void*)>(panels_offset::element_list_install)) {
        f(element, resourceHandle);
    }
}
void element_list_initialize(void* element) noexcept {
    if (auto f = slot<void (*)(void*)>(panels_offset::element_list_initialize)) {
        f(element);
    }
}
void element_list_update(void* element) noexcept {
    if (auto f = slot<void (*)(void*)>(panels_offset::element_list_update)) {
        f(element);
    }
}
void element_list_generate(void* element, uint32_t phase) noexcept {
    if (auto f = slot<void (*)(void*, uint32_t)>(panels_offset::element_list_generate)) {
        f(element, phase);
    }
}
void element_list_plot(void* element) noexcept {
    if (auto f = slot<void (*)(void*)>(panels_offset::element_list_plot)) {
        f(element);
    }
}
void element_list_kill(void* element) noexcept {
    if (auto f = slot<void (*)(void*)>(panels_offset::element_list_kill)) {
        f(element);
    }
}
int32_t trigger_key_event(uint32_t eventId, uint32_t value) noexcept {
    auto f = slot<int32_t (*)(uint32_t, uint32_t)>(panels_offset::trigger_key_event);
    return f ? f(eventId, value) : 0;
}
void lookup_var(ModuleVariable* variable) noexcept {
    // Without the slot the record stays as the caller made it.
    if (auto f = slot<void (*)(void*)>(panels_offset::lookup_var)) {
        f(variable);
    }
}
int32_t register_named_variable(const char* name) noexcept {
    auto f = slot<int32_t (*)(const char*)>(panels_offset::register_named_variable);
    // An id of 0 for a missing slot looks the same as an id of 0 given by the host.
    return f ? f(name) : 0;
}
double get_named_variable_value(int32_t id) noexcept {
    auto f = slot<double (*)(int32_t)>(panels_offset::get_named_variable_value);
    return f ? f(id) : 0.0;
}
void set_named_variable_value(int32_t id, double value) noexcept {
    if (auto f = slot<void (*)(int32_t, double)>(panels_offset::set_named_variable_value)) {
        f(id, value);
    }
}
int32_t execute_calculator_code(const char* code, double* fl, int32_t* in, const char** s) noexcept {
    auto f = slot<int32_t (*)(const char*, double*, int32_t*, const char**)>(
        panels_offset::execute_calculator_code);
    // Without the slot nothing is written through the three pointers, so a caller that reads them
    // must set them beforehand.
    return f ? f(code, fl, in, s) : 0;
}
int32_t get_units_enum(const char* unit) noexcept {
    auto f = slot<int32_t (*)(const char*)>(panels_offset::get_units_enum);
    return f ? f(unit) : 0;
}
int32_t get_aircraft_var_enum(const char* name) noexcept {
    auto f = slot<int32_t (*)(const char*)>(panels_offset::get_aircraft_var_enum);
    return f ? f(name) : 0;
}
double aircraft_varget(int32_t variable, int32_t unit, int32_t index) noexcept {
    auto f = slot<double (*)(int32_t, int32_t, int32_t)>(panels_offset::aircraft_varget);
    return f ? f(variable, unit, index) : 0.0;
}

} // namespace panels
} // namespace host
