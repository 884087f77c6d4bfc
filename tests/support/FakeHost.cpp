/*
 * Stands in for a host so that module code can be driven and checked inside a test process.
 * Constructing a FakeHost fills a table of slots with plain functions and makes that object the
 * current one. Module calls then arrive through the table or through the C functions exported at
 * the end, and both find their state through the one current-host pointer. Calls are answered from
 * the object's fields, and many are also recorded in its public lists. The table's functions need
 * a living FakeHost, while the exported ones give a fixed answer when there is none.
 */
#include "tests/support/FakeHost.h"

#include "host/HostServices.h"
#include "host/Panels.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace testing_host {
namespace {

// The host constructed last. Plain C functions carry no object pointer, so this is how they reach
// their state.
FakeHost* gCurrent = nullptr;

// Dereferences without a check: a slot may be called only while a FakeHost is alive.
FakeHost& host() { return *gCurrent; }

// `offset` counts bytes, not slots: with 8-byte pointers, offset 16 fills index 2. The vector is
// not grown here, so the offset must lie inside the table. The pointer's bits are copied because
// static_cast cannot turn a function pointer into void*.
template <typename Function> void putSlot(std::vector<void*>& slots, int offset, Function function) {
    std::memcpy(&slots[static_cast<size_t>(offset) / sizeof(void*)], &function, sizeof function);
}

// Builds the map key from all three parts: ("Altitude", "Feet", 1) gives "altitude|feet|1". The
// unit belongs to the key and nothing is converted, so a value set in feet is not found when asked
// for in metres.
std::string simVarKey(const std::string& name, const std::string& unit, int32_t index) {
    return lowerCase(name) + "|" + lowerCase(unit) + "|" + std::to_string(index);
}

// The element routines only record the call under a short slot name. The third field holds the
// resource address for install and the phase for generate, and 0 where the routine takes no
// argument.
int32_t queryThunk(void* element) {
    host().elementCalls.push_back({"query", element, 0});
    return host().queryResult;
}
void installThunk(void* element, void* resource) {
    host().elementCalls.push_back({"install", element, reinterpret_cast<uintptr_t>(resource)});
}
void initializeThunk(void* element) { host().elementCalls.push_back({"initialize", element, 0}); }
void updateThunk(void* element) { host().elementCalls.push_back({"update", element, 0}); }
void generateThunk(void* element, uint32_t phase) {
    host().elementCalls.push_back({"generate", element, phase});
}
void plotThunk(void* element) { host().elementCalls.push_back({"plot", element, 0}); }
void killThunk(void* element) { host().elementCalls.push_back({"kill", element, 0}); }
// Recorded even when keepLogs is false, as are the element calls and calculator code.
int32_t triggerKeyEventThunk(uint32_t id, uint32_t value) {
    host().keyEvents.push_back({id, value});
    return 1;
}
// The record is both input and output: its id selects the entry and its value field receives the
// result. Looking up with find keeps an unknown id from being added to the map; it reads as 0.0.
void lookupVarThunk(void* record) {
    auto* variable = static_cast<host::ModuleVariable*>(record);
    auto found = host().moduleVariables.find(variable->id);
    variable->value = found == host().moduleVariables.end() ? 0.0 : found->second;
}
int32_t registerThunk(const char* name) { return host().registerNamedVariable(name); }
double getThunk(int32_t id) { return host().namedValue(id); }
void setThunk(int32_t id, double value) { host().setNamedValue(id, value); }
// The code text is recorded but not evaluated. Each output pointer may be null, and those given
// receive 0.0, 0 and the aircraft title.
int32_t calculatorThunk(const char* code, double* f, int32_t* i, const char** s) {
    host().calculatorCode.emplace_back(code ? code : "");
    if (f != nullptr) {
        *f = 0.0;
    }
    if (i != nullptr) {
        *i = 0;
    }
    // Points into the host's own string, so it holds only until the title is changed or the host
    // is destroyed.
    if (s != nullptr) {
        *s = host().title.c_str();
    }
    return 1;
}
int32_t unitsThunk(const char* unit) { return host().unitsEnum(unit); }
int32_t varEnumThunk(const char* name) { return host().aircraftVarEnum(name); }
double varGetThunk(int32_t variable, int32_t unit, int32_t index) {
    return host().aircraftVarGet(variable, unit, index);
}

} // namespace

std::string lowerCase(std::string text) {
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The table gets its full size here and is not resized afterwards, so the address given to a
// module stays valid for this object's life. Slots not filled below remain null.
FakeHost::FakeHost() : slots_(host::panels_offset::tableSize / sizeof(void*), nullptr) {
    using namespace host::panels_offset;
    putSlot(slots_, element_list_query, &queryThunk);
    putSlot(slots_, element_list_install, &installThunk);
    putSlot(slots_, element_list_initialize, &initializeThunk);
    putSlot(slots_, element_list_update, &updateThunk);
    putSlot(slots_, element_list_generate, &generateThunk);
    putSlot(slots_, element_list_plot, &plotThunk);
    putSlot(slots_, element_list_kill, &killThunk);
    putSlot(slots_, trigger_key_event, &triggerKeyEventThunk);
    putSlot(slots_, lookup_var, &lookupVarThunk);
    putSlot(slots_, register_named_variable, &registerThunk);
    putSlot(slots_, get_named_variable_value, &getThunk);
    putSlot(slots_, set_named_variable_value, &setThunk);
    putSlot(slots_, execute_calculator_code, &calculatorThunk);
    putSlot(slots_, get_units_enum, &unitsThunk);
    putSlot(slots_, get_aircraft_var_enum, &varEnumThunk);
    putSlot(slots_, aircraft_varget, &varGetThunk);
    gCurrent = this;
}

FakeHost::~FakeHost() {
    // A host constructed later may have taken over, and destroying an older one must not
    // disconnect it. The reverse does not restore anything: after A, then B, destroying B leaves
    // no current host even if A still lives.
    if (gCurrent == this) {
        gCurrent = nullptr;
    }
}

FakeHost* FakeHost::current() noexcept { return gCurrent; }

// An id is the name's position, starting at 0, and entries are not removed, so ids stay stable.
// Names are compared exactly, case included; a repeated name returns its first id, and null counts
// as the empty name.
int32_t FakeHost::registerNamedVariable(const char* name) {
    std::string key = name ? name : "";
    for (size_t i = 0; i < variableNames_.size(); ++i) {
        if (variableNames_[i] == key) {
            return static_cast<int32_t>(i);
        }
    }
    variableNames_.push_back(key);
    // Grows together with the names, since one id indexes both lists.
    variableValues_.push_back(0.0);
    return static_cast<int32_t>(variableNames_.size() - 1);
}

double FakeHost::namedValue(int32_t id) const {
    if (id < 0 || static_cast<size_t>(id) >= variableValues_.size()) {
        return 0.0;
    }
    return variableValues_[static_cast<size_t>(id)];
}

void FakeHost::setNamedValue(int32_t id, double value) {
    // The sign is tested first, because a negative id cast to size_t would become a huge number.
    // An unknown id changes no value and leaves no record.
    if (id < 0 || static_cast<size_t>(id) >= variableValues_.size()) {
        return;
    }
    variableValues_[static_cast<size_t>(id)] = value;
    moduleWrites.push_back({variableNames_[static_cast<size_t>(id)], value});
}

int32_t FakeHost::variableId(const std::string& name) { return registerNamedVariable(name.c_str()); }
bool FakeHost::registered(const std::string& name) const {
    return std::find(variableNames_.begin(), variableNames_.end(), name) != variableNames_.end();
}
// Reading registers an unknown name with 0.0, so registered() is true for it afterwards.
double FakeHost::get(const std::string& name) { return namedValue(variableId(name)); }
void FakeHost::set(const std::string& name, double value) {
    variableValues_[static_cast<size_t>(variableId(name))] = value;
}

void FakeHost::setSimVar(const std::string& name, const std::string& unit, int32_t index, double value) {
    simVars_[simVarKey(name, unit, index)] = value;
}

double FakeHost::simVar(const std::string& name, const std::string& unit, int32_t index) const {
    auto found = simVars_.find(simVarKey(name, unit, index));
    return found == simVars_.end() ? 0.0 : found->second;
}

// Ids start at 1, so 0 never names a unit: "Feet" first gives 1, "Knots" then 2, and "FEET" gives
// 1 again. The list is public; a name placed in it directly must be lower case to be found.
int32_t FakeHost::unitsEnum(const char* unit) {
    std::string key = lowerCase(unit ? unit : "");
    auto found = std::find(unitNames.begin(), unitNames.end(), key);
    if (found != unitNames.end()) {
        return static_cast<int32_t>(found - unitNames.begin()) + 1;
    }
    unitNames.push_back(key);
    return static_cast<int32_t>(unitNames.size());
}

int32_t FakeHost::aircraftVarEnum(const char* name) {
    std::string key = lowerCase(name ? name : "");
    auto found = std::find(simVarNames.begin(), simVarNames.end(), key);
    if (found != simVarNames.end()) {
        return static_cast<int32_t>(found - simVarNames.begin()) + 1;
    }
    simVarNames.push_back(key);
    return static_cast<int32_t>(simVarNames.size());
}

double FakeHost::aircraftVarGet(int32_t variable, int32_t unit, int32_t index) const {
    // Ids are positions plus one, so the valid range is 1 up to and including the list's size.
    // Anything else, such as an id never handed out, reads as 0.0.
    if (variable < 1 || unit < 1 || static_cast<size_t>(variable) > simVarNames.size() ||
        static_cast<size_t>(unit) > unitNames.size()) {
        return 0.0;
    }
    return simVar(simVarNames[static_cast<size_t>(variable) - 1], unitNames[static_cast<size_t>(unit) - 1],
                  index);
}

void FakeHost::deliverEvent(uint32_t eventId, uint32_t data) {
    // Six 32-bit words: the first is the message's size in bytes (6 x 4 = 24) and the third is the
    // event kind. Event 7 with data 3 becomes {24, 1, 4, 0, 7, 3}.
    uint32_t message[6] = {24, 1, 4, 0, eventId, data};
    std::vector<uint8_t> bytes(sizeof message);
    std::memcpy(bytes.data(), message, sizeof message);
    deliverMessage(bytes);
}

void FakeHost::deliverMessage(const std::vector<uint8_t>& message) {
    // Before the module has passed a callback through SimConnect_CallDispatch, messages are
    // dropped, not queued. The callback runs before this returns, and the bytes belong to the
    // caller.
    if (dispatch != nullptr) {
        dispatch(message.data(), static_cast<uint32_t>(message.size()), dispatchContext);
    }
}

} // namespace testing_host

// The services a host exports by name. Test programs are linked with exported symbols so that the
// module code under test finds these through the same lookup it uses in a real host.
using testing_host::FakeHost;

// C linkage keeps the names unmangled for lookup by name, and default visibility keeps them
// exported even in a build that hides symbols.
#define FAKE_HOST_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_HOST_EXPORT int32_t SimConnect_Open(void** handle, const char* name, void* window, uint32_t userEvent,
                                         void* event, uint32_t configIndex) {
    FakeHost* h = FakeHost::current();
    if (h == nullptr) {
        return -1;
    }
    const bool fails = h->simConnectOpenFails;
    // Recorded before the failure is returned, so a refused attempt also appears, with a null
    // handle. openCount rises only on success.
    h->simConnectCalls.push_back(
        {"Open",
         fails ? nullptr : h->simConnectHandle,
         name ? name : "",
         {reinterpret_cast<uintptr_t>(window), userEvent, reinterpret_cast<uintptr_t>(event), configIndex,
          handle != nullptr ? 1u : 0u}});
    if (fails) {
        return -1;
    }
    ++h->openCount;
    *handle = h->simConnectHandle;
    return 0;
}
FAKE_HOST_EXPORT int32_t SimConnect_Close(void* handle) {
    if (FakeHost* h = FakeHost::current()) {
        ++h->closeCount;
        h->simConnectCalls.push_back({"Close", handle, "", {}});
    }
    return 0;
}
// Only stores the callback and its context; nothing is delivered during this call. A later call
// replaces both, and deliverMessage uses the latest pair.
FAKE_HOST_EXPORT int32_t SimConnect_CallDispatch(void* handle, void (*dispatch)(const void*, uint32_t, void*),
                                                 void* context) {
    if (FakeHost* h = FakeHost::current()) {
        h->simConnectCalls.push_back(
            {"CallDispatch",
             handle,
             "",
             {reinterpret_cast<uintptr_t>(dispatch), reinterpret_cast<uintptr_t>(context)}});
        h->dispatch = dispatch;
        h->dispatchContext = context;
    }
    return 0;
}
FAKE_HOST_EXPORT int32_t SimConnect_SubscribeToFacilities(void* handle, uint32_t listType,
                                                          uint32_t requestId) {
    if (FakeHost* h = FakeHost::current()) {
        h->simConnectCalls.push_back({"SubscribeToFacilities", handle, "", {listType, requestId}});
        h->facilitySubscriptions.emplace_back(listType, requestId);
    }
    return 0;
}
FAKE_HOST_EXPORT int32_t SimConnect_MapClientEventToSimEvent(void* handle, uint32_t eventId,
                                                             const char* name) {
    if (FakeHost* h = FakeHost::current()) {
        h->simConnectCalls.push_back({"MapClientEventToSimEvent", handle, name ? name : "", {eventId}});
        h->mappings.push_back({eventId, name ? name : ""});
    }
    return 0;
}
FAKE_HOST_EXPORT int32_t SimConnect_AddClientEventToNotificationGroup(void* handle, uint32_t group,
                                                                      uint32_t eventId, int32_t maskable) {
    if (FakeHost* h = FakeHost::current()) {
        // Entered in the common call list, which keeps the order across functions, and in a typed
        // list that is easier to check. Widening through int64_t keeps the sign: -1 is listed as
        // 0xFFFFFFFFFFFFFFFF.
        h->simConnectCalls.push_back(
            {"AddClientEventToNotificationGroup",
             handle,
             "",
             {group, eventId, static_cast<uint64_t>(static_cast<int64_t>(maskable))}});
        h->groupEntries.push_back({group, eventId, maskable});
    }
    return 0;
}
FAKE_HOST_EXPORT int32_t SimConnect_SetNotificationGroupPriority(void* handle, uint32_t group,
                                                                 uint32_t priority) {
    if (FakeHost* h = FakeHost::current()) {
        h->simConnectCalls.push_back({"SetNotificationGroupPriority", handle, "", {group, priority}});
        h->groupPriorities.emplace_back(group, priority);
    }
    return 0;
}
FAKE_HOST_EXPORT int32_t SimConnect_TransmitClientEvent(void* handle, uint32_t object, uint32_t eventId,
                                                        uint32_t data, uint32_t group, uint32_t flags) {
    // With keepLogs off the send still succeeds but leaves no trace in either list.
    if (FakeHost* h = FakeHost::current(); h != nullptr && h->keepLogs) {
        h->simConnectCalls.push_back(
            {"TransmitClientEvent", handle, "", {object, eventId, data, group, flags}});
        h->transmissions.push_back({object, eventId, data, group, flags});
    }
    return 0;
}
FAKE_HOST_EXPORT int32_t S_CreateSoundOgg(int32_t soundId, int32_t loop) {
    FakeHost* h = FakeHost::current();
    if (h == nullptr) {
        return 0;
    }
    if (h->keepLogs) {
        h->soundCalls.push_back({"create", soundId, loop, h->clockMs});
    }
    // Handles count up on each call, even for a repeated sound id and with logging off, so
    // switching logs does not change the handles a module sees.
    return h->nextSoundHandle++;
}
FAKE_HOST_EXPORT void S_Play(int32_t handle) {
    if (FakeHost* h = FakeHost::current(); h != nullptr && h->keepLogs) {
        h->soundCalls.push_back({"play", handle, 0, h->clockMs});
    }
}
FAKE_HOST_EXPORT void S_Stop(int32_t handle) {
    if (FakeHost* h = FakeHost::current(); h != nullptr && h->keepLogs) {
        h->soundCalls.push_back({"stop", handle, 0, h->clockMs});
    }
}
// Time stands still until the test moves it: advanceMs(20) adds 20 here and, at the default
// frequency, 20000 to the performance counter.
FAKE_HOST_EXPORT int32_t GaugeHost_clockMs() {
    FakeHost* h = FakeHost::current();
    return h ? h->clockMs : 0;
}
FAKE_HOST_EXPORT int64_t GaugeHost_performanceCounter() {
    FakeHost* h = FakeHost::current();
    return h ? h->counter : 0;
}
FAKE_HOST_EXPORT int64_t GaugeHost_performanceFrequency() {
    FakeHost* h = FakeHost::current();
    // The fallback is not zero, so a caller can still divide by it when no host lives.
    return h ? h->frequency : 1000000;
}
FAKE_HOST_EXPORT int32_t GaugeHost_writesSurfaces() {
    FakeHost* h = FakeHost::current();
    return h != nullptr && h->writesSurfaces ? 1 : 0;
}
FAKE_HOST_EXPORT uint32_t GaugeHost_documentsFolder(char16_t* buffer, uint32_t capacity) {
    FakeHost* h = FakeHost::current();
    if (h == nullptr) {
        return 0;
    }
    // The length excludes the terminator and is returned whether or not anything was copied, so a
    // caller can ask first with a null buffer.
    const auto length = static_cast<uint32_t>(h->documentsFolder.size());
    // Strictly greater, to leave room for the terminator: a 10-character folder needs a capacity
    // of 11, and with 10 the buffer is left untouched.
    if (buffer != nullptr && capacity > length) {
        std::copy(h->documentsFolder.begin(), h->documentsFolder.end(), buffer);
        buffer[length] = u'\0';
    }
    return length;
}

FAKE_HOST_EXPORT int32_t GaugeHost_messageBox(const char16_t* text, const char16_t* caption, uint32_t type) {
    FakeHost* h = FakeHost::current();
    if (h == nullptr) {
        return 1;
    }
    // Recorded and answered at once from messageBoxAnswer, so a test never waits for a user.
    h->messageBoxes.push_back({text ? text : u"", caption ? caption : u"", type});
    return h->messageBoxAnswer;
}

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps a small part of its parsed configuration for the life of the process; a module
// loaded with dlopen uses it too, so every test program carries the suppression. Weak, because the
// drawing layer defines the same for programs that link it.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its name and reads one rule per line; this one drops
    // leaks whose allocation stack matches the library's name.
    return "leak:libfontconfig.so\n";
}
#endif
