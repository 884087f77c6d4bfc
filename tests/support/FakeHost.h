#pragma once
// An in-process host for tests: a PANELS table with named variables, simulation variables, key events,
// module variables and calculator code, plus the services a host exports by name (SimConnect client,
// sound library, virtual time, message box), each logged so tests can check what the module did.
#include "host/HostRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_host {

class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    static FakeHost* current() noexcept;

    // The PANELS table (0x250 bytes of slots); store its address in a module's ImportTable.
    void* panelsTable() noexcept { return slots_.data(); }
    void attach(host::ImportTable& table) noexcept { table.tablePointer = panelsTable(); }

    // Named variables.
    int32_t variableId(const std::string& name);
    // Whether anyone has registered `name` yet (unlike variableId, this registers nothing).
    bool registered(const std::string& name) const;
    double get(const std::string& name);
    void set(const std::string& name, double value); // as the cockpit writes: not logged
    struct VariableWrite {
        std::string name;
        double value;
    };
    std::vector<VariableWrite> moduleWrites; // writes made by the module through PANELS

    // Simulation variables, by name, unit and index (names and units without regard to case).
    void setSimVar(const std::string& name, const std::string& unit, int32_t index, double value);
    double simVar(const std::string& name, const std::string& unit, int32_t index) const;
    std::vector<std::string> unitNames;   // unit ids are positions + 1
    std::vector<std::string> simVarNames; // variable ids are positions + 1

    struct KeyEvent {
        uint32_t eventId;
        uint32_t value;
    };
    std::vector<KeyEvent> keyEvents;
    std::map<int32_t, double> moduleVariables; // lookup_var
    std::string title = "Test Aircraft";
    std::vector<std::string> calculatorCode;

    // Element-list calls made through the forwarders: (slot name, element, argument).
    struct ElementCall {
        std::string routine;
        void* element;
        uintptr_t argument;
    };
    std::vector<ElementCall> elementCalls;
    int32_t queryResult = 7;

    // SimConnect.
    bool simConnectOpenFails = false;
    int32_t openCount = 0;
    int32_t closeCount = 0;
    void* simConnectHandle = reinterpret_cast<void*>(uintptr_t{0x5C});
    struct Mapping {
        uint32_t eventId;
        std::string name;
    };
    std::vector<Mapping> mappings;
    struct GroupEntry {
        uint32_t group;
        uint32_t eventId;
        int32_t maskable;
    };
    std::vector<GroupEntry> groupEntries;
    std::vector<std::pair<uint32_t, uint32_t>> groupPriorities;
    std::vector<std::pair<uint32_t, uint32_t>> facilitySubscriptions;
    struct Transmission {
        uint32_t object;
        uint32_t eventId;
        uint32_t data;
        uint32_t group;
        uint32_t flags;
    };
    std::vector<Transmission> transmissions;
    // Every SimConnect call in the order made, with its handle and arguments, so a test can check a
    // whole exchange (open arguments, the order of mappings and group entries, closes).
    struct SimConnectCall {
        std::string function; // the name after "SimConnect_"
        void* handle;         // the handle passed (for Open: the handle given out, null on failure)
        std::string text;     // client name (Open) or host event name (MapClientEventToSimEvent)
        std::vector<uint64_t> arguments;
    };
    std::vector<SimConnectCall> simConnectCalls;
    void (*dispatch)(const void*, uint32_t, void*) = nullptr;
    void* dispatchContext = nullptr;
    // Delivers an event message (kind 4) or any raw message to the module's dispatch callback.
    void deliverEvent(uint32_t eventId, uint32_t data);
    void deliverMessage(const std::vector<uint8_t>& message);

    // False: the SimConnect sends and the sound calls are answered without being logged, so that a
    // long run through this host allocates nothing of its own.
    bool keepLogs = true;

    // Sound library.
    struct SoundCall {
        std::string call; // "create", "play", "stop"
        int32_t value;    // sound id for create, handle otherwise
        int32_t loop;
        int32_t timeMs;
    };
    std::vector<SoundCall> soundCalls;
    int32_t nextSoundHandle = 100;

    // Virtual time.
    int32_t clockMs = 0;
    int64_t counter = 0;
    int64_t frequency = 1000000;
    void advanceMs(int32_t milliseconds) {
        clockMs += milliseconds;
        counter += frequency * milliseconds / 1000;
    }

    // Message boxes.
    struct MessageBox {
        std::u16string text;
        std::u16string caption;
        uint32_t type;
    };
    std::vector<MessageBox> messageBoxes;
    int32_t messageBoxAnswer = 1;
    // The folder GaugeHost_documentsFolder gives; empty: the host gives none (answers 0).
    std::u16string documentsFolder;
    // What GaugeHost_writesSurfaces answers: true for a test that paints the surfaces between draws
    // (to see which draws repaint), so that every repaint draws in full.
    bool writesSurfaces = false;

    // Implementation of the PANELS slots.
    int32_t registerNamedVariable(const char* name);
    double namedValue(int32_t id) const;
    void setNamedValue(int32_t id, double value);
    int32_t unitsEnum(const char* unit);
    int32_t aircraftVarEnum(const char* name);
    double aircraftVarGet(int32_t variable, int32_t unit, int32_t index) const;

private:
    std::vector<void*> slots_;
    std::vector<std::string> variableNames_;
    std::vector<double> variableValues_;
    std::map<std::string, double> simVars_;
};

// Lower-case copy, for the host's case-insensitive names.
std::string lowerCase(std::string text);

} // namespace testing_host
