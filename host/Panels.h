#pragma once
// Calls into the host's PANELS function table. The host stores the table pointer in the module's
// ImportTable before it calls anything; every call reads it from there. A missing table or a null slot
// makes the call do nothing and answer 0, so a host that leaves slots empty cannot crash the module.
#include "host/HostRecords.h"

#include <cstdint>

namespace host {

// Byte offsets of the PANELS slots the modules use.
namespace panels_offset {
constexpr int element_list_query = 0xB0;
constexpr int element_list_install = 0xB8;
constexpr int element_list_initialize = 0xC0;
constexpr int element_list_update = 0xC8;
constexpr int element_list_generate = 0xD0;
constexpr int element_list_plot = 0xD8;
constexpr int element_list_kill = 0xE8;
constexpr int trigger_key_event = 0x110;
constexpr int lookup_var = 0x130;
constexpr int register_named_variable = 0x190;
constexpr int get_named_variable_value = 0x198;
constexpr int set_named_variable_value = 0x1A8;
constexpr int execute_calculator_code = 0x218;
constexpr int get_units_enum = 0x238;
constexpr int get_aircraft_var_enum = 0x240;
constexpr int aircraft_varget = 0x248;
constexpr int tableSize = 0x250;
} // namespace panels_offset

// Each module binds its own exported ImportTable once, at load.
void bindImportTable(ImportTable* table) noexcept;
ImportTable* boundImportTable() noexcept;

namespace panels {
int32_t element_list_query(void* element) noexcept;
void element_list_install(void* element, void* resourceHandle) noexcept;
void element_list_initialize(void* element) noexcept;
void element_list_update(void* element) noexcept;
void element_list_generate(void* element, uint32_t phase) noexcept;
void element_list_plot(void* element) noexcept;
void element_list_kill(void* element) noexcept;
int32_t trigger_key_event(uint32_t eventId, uint32_t value) noexcept;
void lookup_var(ModuleVariable* variable) noexcept;
int32_t register_named_variable(const char* name) noexcept;
double get_named_variable_value(int32_t id) noexcept;
void set_named_variable_value(int32_t id, double value) noexcept;
int32_t execute_calculator_code(const char* code, double* f, int32_t* i, const char** s) noexcept;
int32_t get_units_enum(const char* unit) noexcept;
int32_t get_aircraft_var_enum(const char* name) noexcept;
double aircraft_varget(int32_t variable, int32_t unit, int32_t index) noexcept;
} // namespace panels

} // namespace host
