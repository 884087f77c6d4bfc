#pragma once
// Everything the host process provides to the gauge modules: the PANELS function table, the
// SimConnect stand-in, the sound stand-in, virtual time and the message box, over one simulated
// aircraft. The C functions the modules call (the PANELS slots and the exported SimConnect_*, S_*
// and GaugeHost_* functions) reach the one current Host; there is at most one at a time.
#include "tools/gaugehost/host/CallContext.h"
#include "tools/gaugehost/host/HostEvents.h"
#include "tools/gaugehost/host/NamedVariables.h"
#include "tools/gaugehost/host/SimConnectServer.h"
#include "tools/gaugehost/host/SimState.h"
#include "tools/gaugehost/host/SoundStandIn.h"
#include "tools/gaugehost/host/Units.h"
#include "tools/gaugehost/host/VirtualClock.h"
#include "tools/gaugehost/outputs/EventLog.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace gaugehost {

// Something the modules did that scenarios can expect.
struct Observation {
    enum class Kind {
        KeyEvent,   // trigger_key_event
        Transmit,   // SimConnect_TransmitClientEvent (mapped or not)
        SoundStart, // S_Play
        SoundStop,  // S_Stop
        MessageBox,
    };
    Kind kind;
    double seconds;
    uint32_t eventId = 0; // host event number (Transmit: 0 when the client id was not mapped)
    uint32_t data = 0;
    int32_t soundId = 0;
    std::string text;  // message box: "caption: text"
    bool loop = false; // sounds: created looping
};

class Host {
public:
    static constexpr size_t panelsTableBytes = 0x250;

    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The host the C entry points reach; null when none exists. Inline: every call from a module
    // starts here.
    static Host* current() noexcept { return CallContext::host(); }

    // The PANELS table the modules' ImportTable must point at.
    void* panelsTable() noexcept { return panels_.data(); }
    // The entry at `offset` of the PANELS table, as a module reads it (tests and benchmarks call
    // the host through it as the modules do).
    template <typename Function> Function panelsSlot(size_t offset) noexcept {
        Function function = nullptr;
        std::memcpy(&function, reinterpret_cast<unsigned char*>(panels_.data()) + offset, sizeof function);
        return function;
    }

    SimState& state() noexcept { return state_; }
    const UnitTable& units() const noexcept { return units_; }
    NamedVariables& namedVariables() noexcept { return named_; }
    HostEvents& hostEvents() noexcept { return events_; }
    SimConnectServer& simConnect() noexcept { return simconnect_; }
    SoundStandIn& sounds() noexcept { return sounds_; }
    VirtualClock& clock() noexcept { return clock_; }
    EventLog& log() noexcept { return log_; }
    const std::vector<Observation>& observations() const noexcept { return observations_; }

    // Logs a warning once per key (repeated host calls with the same problem stay one line).
    void warnOnce(const std::string& key, std::string_view text);
    int64_t warningCount() const noexcept { return warnings_; }

    // Named variable writes are logged when they change the value (or always, when set).
    void setLogEveryNamedWrite(bool always) noexcept { logEveryNamedWrite_ = always; }
    // A named variable written by the cockpit (the scenario), logged with that source.
    void setNamedFromCockpit(std::string_view name, double value);

    // Names for element pointers, so element-list calls are logged by gauge.
    void nameElement(const void* element, std::string name);

    // Measures the time spent in the host's own code reached from the modules (PANELS, SimConnect,
    // sounds, time), for the benchmark's share of host work. Off by default. Profiling times every
    // call, which costs the frame some microseconds of its own; sampling times one call in `oneIn`,
    // chosen by chance so that the order of a frame's calls cannot favour some of them, and counts
    // it `oneIn` times: an estimate that leaves the frame's time nearly as it is.
    void setProfiling(bool on) noexcept { setCallSampling(on ? 1 : 0); }
    void setCallSampling(uint32_t oneIn) noexcept;
    bool profiling() const noexcept { return timeOneIn_ == 1; }
    // Whether to time the call from a module that starts now (and counts it).
    bool timesThisCall() noexcept {
        if (timeOneIn_ == 0) {
            return false;
        }
        ++hostCalls_;
        if (timeOneIn_ == 1) {
            return true;
        }
        sampleState_ ^= sampleState_ << 13; // xorshift
        sampleState_ ^= sampleState_ >> 17;
        sampleState_ ^= sampleState_ << 5;
        return sampleState_ % timeOneIn_ == 0;
    }
    int64_t hostCallNanoseconds() const noexcept { return hostCallNanos_; }
    int64_t hostCallCount() const noexcept { return hostCalls_; }
    void resetHostCallTime() noexcept {
        hostCallNanos_ = 0;
        hostCalls_ = 0;
    }
    // A timed call's time, counted for the calls it stands for. The clock's own time between its two
    // readings is taken off: it is the timing's, not the host's.
    void addHostCallTime(int64_t nanos) noexcept {
        hostCallNanos_ += (nanos > timerFloorNanos_ ? nanos - timerFloorNanos_ : 0) * timeOneIn_;
    }

    // --- PANELS ----------------------------------------------------------------------------------
    int32_t elementListQuery(void* element);
    void elementListCall(const char* call, void* element);
    int32_t triggerKeyEvent(uint32_t eventId, uint32_t value);
    void lookupVar(void* moduleVariable);
    int32_t registerNamedVariable(const char* name);
    double getNamedVariableValue(int32_t id);
    void setNamedVariableValue(int32_t id, double value);
    int32_t executeCalculatorCode(const char* code, double* f, int32_t* i, const char** s);
    int32_t getUnitsEnum(const char* unit);
    int32_t getAircraftVarEnum(const char* name);
    double aircraftVarget(int32_t variable, int32_t unit, int32_t index);

    // A simulation variable converted into a unit, as aircraft_varget reads it.
    double readVariable(SimVarId variable, UnitId unit, int32_t index);
    // The value of a module variable lookup_var answers (3, 4: local hour, minute; 6, 7: UTC).
    bool moduleVariable(int32_t id, double& value) const;

    // --- sounds, message box ------------------------------------------------------------------
    int32_t createSound(int32_t soundId, int32_t loop);
    void playSound(int32_t handle);
    void stopSound(int32_t handle);
    int32_t messageBox(const char16_t* text, const char16_t* caption, uint32_t type);

    // --- the keyboard ----------------------------------------------------------------------------
    // A host event raised as the keyboard would: through the notification groups, then the host.
    SimConnectServer::RaiseResult raiseHostEvent(uint32_t eventId, uint32_t data, const char* source);

private:
    double readVariable(SimVarId variableId, const SimState::Reading& reading, UnitId unit, int32_t index);
    // A read with no such instance, without a unit or in a unit of another dimension: out of line.
    [[gnu::cold]] double readVariableOtherwise(const SimState::Variable& variable, const UnitDefinition* unit,
                                               int instance, int32_t index);
    [[gnu::cold]] void warnNeverGivenOut(const char* key, const char* what, int32_t id);
    [[gnu::cold]] void warnNoIndex(const SimState::Variable& variable, int32_t index);
    [[gnu::cold]] void warnNotConverted(const SimState::Variable& variable, const UnitDefinition& unit);
    void buildPanelsTable();
    void observe(Observation observation);
    std::string applyHostEvent(uint32_t eventId, uint32_t data);

    // First, with the named variables' values and callers: what the modules' every-frame calls
    // read of the host itself, on its first cache line.
    uint32_t timeOneIn_ = 0; // 0: calls are not timed
    uint32_t sampleState_ = 0x9E3779B9u;
    int64_t hostCalls_ = 0;
    NamedVariables named_;
    UnitTable units_;
    SimState state_;
    HostEvents events_;
    EventLog log_;
    SimConnectServer simconnect_;
    SoundStandIn sounds_;
    VirtualClock clock_;
    std::vector<Observation> observations_;
    std::array<void*, panelsTableBytes / sizeof(void*)> panels_{};
    std::set<std::string> warned_;
    int64_t warnings_ = 0;
    bool logEveryNamedWrite_ = false;
    int64_t timerFloorNanos_ = 0; // the least time between two readings of the clock
    int64_t hostCallNanos_ = 0;
    std::map<const void*, std::string> elementNames_;
    std::string calculatorResult_; // the text answer of the last calculator call stays readable
};

} // namespace gaugehost
