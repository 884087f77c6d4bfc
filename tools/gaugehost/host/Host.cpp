/*
 * Answers the calls gauge modules make into the simulator. A module calls through the PANELS
 * table, whose slots are plain functions that find the current Host and pass the call to the
 * method that does the work. Those methods look names up as ids, read and write the simulation
 * state and the named variables, and leave a trace in the event log and, for events, sounds and
 * message boxes, in the list of observations. A request the host cannot meet gets a neutral answer
 * such as 0 and one logged warning. The constructor makes the object the current host, so it must
 * exist before any module is called.
 */
#include "tools/gaugehost/host/Host.h"

#include "tools/gaugehost/host/CrashReporter.h"

#include "tools/gaugehost/host/HostCallTimer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace gaugehost {
namespace {

// --- PANELS slots: plain functions in the platform's calling convention ---------------------------
// Each reaches the current host, times itself when profiling, and lets no exception out.

template <typename Call> void guardedVoid(Call call) noexcept {
    // callCurrentHost passes a value back, so a call without a result hands it a 0 that is then
    // dropped.
    callCurrentHost(0, [&](Host& h) {
        call(h);
        return 0;
    });
}

int32_t panelsElementListQuery(void* element) {
    return callCurrentHost<int32_t>(0, [&](Host& h) { return h.elementListQuery(element); });
}
// The second argument belongs to the slot's signature and is ignored, as in the generate slot; the
// host only logs these calls.
void panelsElementListInstall(void* element, void*) {
    guardedVoid([&](Host& h) { h.elementListCall("install", element); });
}
void panelsElementListInitialize(void* element) {
    guardedVoid([&](Host& h) { h.elementListCall("initialize", element); });
}
void panelsElementListUpdate(void* element) {
    guardedVoid([&](Host& h) { h.elementListCall("update", element); });
}
void panelsElementListGenerate(void* element, uint32_t) {
    guardedVoid([&](Host& h) { h.elementListCall("generate", element); });
}
void panelsElementListPlot(void* element) {
    guardedVoid([&](Host& h) { h.elementListCall("plot", element); });
}
void panelsElementListKill(void* element) {
    guardedVoid([&](Host& h) { h.elementListCall("kill", element); });
}
int32_t panelsTriggerKeyEvent(uint32_t eventId, uint32_t value) {
    return callCurrentHost<int32_t>(0, [&](Host& h) { return h.triggerKeyEvent(eventId, value); });
}
void panelsLookupVar(void* moduleVariable) {
    guardedVoid([&](Host& h) { h.lookupVar(moduleVariable); });
}
int32_t panelsRegisterNamedVariable(const char* name) {
    return callCurrentHost<int32_t>(0, [&](Host& h) { return h.registerNamedVariable(name); });
}
double panelsGetNamedVariableValue(int32_t id) {
    return callCurrentHost<double>(0.0, [&](Host& h) { return h.getNamedVariableValue(id); });
}
void panelsSetNamedVariableValue(int32_t id, double value) {
    guardedVoid([&](Host& h) { h.setNamedVariableValue(id, value); });
}
int32_t panelsExecuteCalculatorCode(const char* code, double* f, int32_t* i, const char** s) {
    return callCurrentHost<int32_t>(0, [&](Host& h) { return h.executeCalculatorCode(code, f, i, s); });
}
int32_t panelsGetUnitsEnum(const char* unit) {
    return callCurrentHost<int32_t>(0, [&](Host& h) { return h.getUnitsEnum(unit); });
}
int32_t panelsGetAircraftVarEnum(const char* name) {
    return callCurrentHost<int32_t>(0, [&](Host& h) { return h.getAircraftVarEnum(name); });
}
double panelsAircraftVarget(int32_t variable, int32_t unit, int32_t index) {
    return callCurrentHost<double>(0.0, [&](Host& h) { return h.aircraftVarget(variable, unit, index); });
}

// Stores a function's address at a byte offset of the table: 0xB0 goes to index 0xB0 / 8 = 22 with
// 8-byte pointers. The offset must be a multiple of the pointer size and lie inside the table, as
// neither is checked. The bytes are copied because C++ does not promise a cast from function
// pointer to void*.
template <typename Function>
void putSlot(std::array<void*, Host::panelsTableBytes / sizeof(void*)>& table, size_t offset,
             Function function) {
    void* address = nullptr;
    static_assert(sizeof address == sizeof function);
    std::memcpy(&address, &function, sizeof address);
    table[offset / sizeof(void*)] = address;
}

// Truncation toward zero for the integer answer of calculator code (INT32_MIN when it does not fit).
int32_t truncated(double value) noexcept {
    // The bounds are one beyond the int32 range below and above, because the fraction is dropped:
    // -2147483648.5 still fits and becomes -2147483648. Written as a negation so that NaN, which
    // fails both comparisons, also takes this branch.
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// The result is a view into the caller's text and must not outlive it. The casts are needed
// because std::isspace is undefined for negative char values.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Copies up to the terminator; a null pointer gives an empty string, which the std::u16string
// constructor would not.
std::u16string wide(const char16_t* text) {
    std::u16string result;
    for (; text != nullptr && *text != 0; ++text) {
        result.push_back(*text);
    }
    return result;
}

} // namespace

// The SimConnect server reaches back into the host through three callables: one applies an event
// to the state, one turns an event name into an id and one an id into its name. The first captures
// this, so it is bound to this very object.
Host::Host()
    : state_(units_), simconnect_(
                          log_, [this](uint32_t id, uint32_t data) { return applyHostEvent(id, data); },
                          [](const char* name, uint32_t& id) {
                              // The id is written only when the name is known; otherwise the
                              // caller's value stays as it was and the answer is false.
                              auto found = HostEvents::idOf(name);
                              if (found) {
                                  id = *found;
                              }
                              return found.has_value();
                          },
                          [](uint32_t id) { return HostEvents::nameOf(id); }) {
    buildPanelsTable();
    // A transmit of an event the server does not know is observed with event id 0.
    simconnect_.setTransmitObserver([this](uint32_t hostEventId, bool known, uint32_t data) {
        observe(
            Observation{Observation::Kind::Transmit, clock_.seconds(), known ? hostEventId : 0, data, 0, {}});
    });
    // Comes last, when the table is filled and the observer set, since from here on the slot
    // functions reach this object.
    CallContext::setHost(this);
}

Host::~Host() {
    // A host constructed later may have taken over as the current one; destroying the older one
    // must not clear it.
    if (CallContext::host() == this) {
        CallContext::setHost(nullptr);
    }
}

// The offsets are the contract with the modules, which call through them. The table holds bare
// addresses, so nothing checks that a function's parameters fit its slot; a changed signature has
// to be matched to the contract by hand.
void Host::buildPanelsTable() {
    putSlot(panels_, 0xB0, &panelsElementListQuery);
    putSlot(panels_, 0xB8, &panelsElementListInstall);
    putSlot(panels_, 0xC0, &panelsElementListInitialize);
    putSlot(panels_, 0xC8, &panelsElementListUpdate);
    putSlot(panels_, 0xD0, &panelsElementListGenerate);
    putSlot(panels_, 0xD8, &panelsElementListPlot);
    putSlot(panels_, 0xE8, &panelsElementListKill);
    putSlot(panels_, 0x110, &panelsTriggerKeyEvent);
    putSlot(panels_, 0x130, &panelsLookupVar);
    putSlot(panels_, 0x190, &panelsRegisterNamedVariable);
    putSlot(panels_, 0x198, &panelsGetNamedVariableValue);
    putSlot(panels_, 0x1A8, &panelsSetNamedVariableValue);
    putSlot(panels_, 0x218, &panelsExecuteCalculatorCode);
    putSlot(panels_, 0x238, &panelsGetUnitsEnum);
    putSlot(panels_, 0x240, &panelsGetAircraftVarEnum);
    putSlot(panels_, 0x248, &panelsAircraftVarget);
}

void Host::warnOnce(const std::string& key, std::string_view text) {
    // The key alone decides whether the warning is new, not the text. Keys start with the kind of
    // request, so "get named 5" and "set named 5" are two warnings, each counted and logged once.
    if (warned_.insert(key).second) {
        ++warnings_;
        log_.record("warning").field("text", text);
    }
}

void Host::observe(Observation observation) { observations_.push_back(std::move(observation)); }

// Elements are known by address only; naming an address again replaces the old name, as happens
// when a later module's element lands in the same place.
void Host::nameElement(const void* element, std::string name) { elementNames_[element] = std::move(name); }

std::string Host::applyHostEvent(uint32_t eventId, uint32_t data) {
    return events_.apply(eventId, data, state_);
}

// --- element lists ------------------------------------------------------------------------------

int32_t Host::elementListQuery(void* element) {
    // The query is logged like the other element-list calls and always answered with 0.
    elementListCall("query", element);
    return 0;
}

void Host::elementListCall(const char* call, void* element) {
    // No drawing or installing is done for the element; an address that nameElement never received
    // is logged as "?".
    auto it = elementNames_.find(element);
    log_.record("element_list")
        .field("call", call)
        .field("element", it != elementNames_.end() ? it->second : "?");
}

// --- key events ------------------------------------------------------------------------------------

int32_t Host::triggerKeyEvent(uint32_t eventId, uint32_t value) {
    // A module's own key event acts on the host at once; it is not routed back to SimConnect clients.
    const std::string effect = events_.apply(eventId, value, state_);
    const char* name = HostEvents::nameOf(eventId);
    // An unknown number has already been offered to the event table above; it is still logged,
    // with an empty name, and observed.
    if (name == nullptr) {
        warnOnce("key " + std::to_string(eventId),
                 "trigger_key_event with an event number the host does not know: " + std::to_string(eventId));
    }
    log_.record("key_event")
        .field("event", name != nullptr ? name : "")
        .field("id", eventId)
        .field("value", value)
        .field("effect", effect);
    observe(Observation{Observation::Kind::KeyEvent, clock_.seconds(), eventId, value, 0, {}});
    return 0;
}

// Takes the route triggerKeyEvent leaves out: the event goes to the SimConnect server, which was
// given applyHostEvent at construction to act on the state.
SimConnectServer::RaiseResult Host::raiseHostEvent(uint32_t eventId, uint32_t data, const char* source) {
    return simconnect_.raise(eventId, data, source);
}

// --- module variables and calculator code ------------------------------------------------------

bool Host::moduleVariable(int32_t id, double& value) const {
    const double local = state_.localSeconds();
    const double zulu = state_.zuluSeconds;
    switch (id) {
    case 3:
        value = std::floor(local / 3600.0);
        return true;
    case 4:
        value = std::floor(std::fmod(local, 3600.0) / 60.0);
        return true;
    case 6:
        value = std::floor(zulu / 3600.0);
        return true;
    case 7:
        value = std::floor(std::fmod(zulu, 3600.0) / 60.0);
        return true;
    default:
        return false;
    }
}

void Host::lookupVar(void* moduleVariable) {
    if (moduleVariable == nullptr) {
        return;
    }
    // The record is used through two fields: the int32 id at byte 0 and the double result at byte
    // 16.
    auto* record = static_cast<unsigned char*>(moduleVariable);
    int32_t id = 0;
    std::memcpy(&id, record, sizeof id);
    double value = 0.0;
    // The parameter hides the method of the same name, hence the this->. When the id is unknown,
    // value is still 0.0 and is written to the record all the same, so the module does not read
    // stale bytes.
    if (!this->moduleVariable(id, value)) {
        warnOnce("module variable " + std::to_string(id),
                 "lookup_var of a module variable the host does not provide: " + std::to_string(id));
    }
    std::memcpy(record + 16, &value, sizeof value);
}

// Returns 1 with the non-null outputs filled, or 0 with all outputs untouched. "(L:foo, number)"
// loses its brackets, the comma is then found at 5, and the parts are kind 'L', name "foo" and
// unit "number".
int32_t Host::executeCalculatorCode(const char* code, double* f, int32_t* i, const char** s) {
    // The host answers single reads: "(A:name[:index], unit)" and "(L:name, unit)".
    const std::string text = code != nullptr ? code : "";
    auto fail = [&] {
        warnOnce("calc " + text, "calculator code the host does not evaluate: " + text);
        return 0;
    };
    std::string_view body = trim(text);
    if (body.size() < 4 || body.front() != '(' || body.back() != ')') {
        return fail();
    }
    body = body.substr(1, body.size() - 2);
    const size_t comma = body.find(',');
    if (comma == std::string_view::npos || body.size() < 2 || body[1] != ':') {
        return fail();
    }
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(body[0])));
    std::string_view name = trim(body.substr(2, comma - 2));
    const std::string_view unitName = trim(body.substr(comma + 1));
    const UnitId unit = units_.find(unitName);
    const UnitDefinition* unitDefinition = units_.definition(unit);
    // The unit must be known for both kinds of read, although only the 'A' read converts with it;
    // a named variable is returned as stored.
    if (unitDefinition == nullptr) {
        return fail();
    }

    double value = 0.0;
    if (kind == 'A') {
        // A string unit can only ask for the title. The text goes to s alone; f and i are not
        // written.
        if (unitDefinition->encoding == UnitEncoding::String) {
            if (SimState::normaliseName(name) != "TITLE") {
                return fail();
            }
            // Kept in a member because the module receives a bare pointer; the text lasts until
            // the next call that stores a string answer here.
            calculatorResult_ = state_.title;
            if (s != nullptr) {
                *s = calculatorResult_.c_str();
            }
            return 1;
        }
        int32_t index = 0;
        // The last colon splits off the index: "name:2" reads index 2 of "name", and a name
        // without a colon uses index 0.
        if (const size_t colon = name.rfind(':'); colon != std::string_view::npos) {
            const std::string digits(trim(name.substr(colon + 1)));
            // std::stoi throws on empty or overflowing text, so only one to three digits are let
            // through; a sign is refused as well.
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
                digits.size() > 3) {
                return fail();
            }
            index = std::stoi(digits);
            name = trim(name.substr(0, colon));
        }
        const SimVarId variable = state_.find(name);
        if (variable == 0) {
            return fail();
        }
        value = readVariable(variable, unit, index);
    } else if (kind == 'L') {
        // Looks the name up without registering it. A name nobody has registered has id 0 and
        // reads as 0.0, which counts as success and not as a failure.
        const int32_t id = named_.find(name);
        named_.noteRead(id, CrashReporter::currentModule());
        value = id != 0 ? named_.get(id) : 0.0;
    } else {
        return fail();
    }
    if (f != nullptr) {
        *f = value;
    }
    if (i != nullptr) {
        *i = truncated(value);
    }
    if (s != nullptr) {
        // std::to_string writes six decimals, so 1.5 is returned as "1.500000".
        calculatorResult_ = std::to_string(value);
        *s = calculatorResult_.c_str();
    }
    return 1;
}

// --- timing the modules' calls ----------------------------------------------------------------------

void Host::setCallSampling(uint32_t oneIn) noexcept {
    timeOneIn_ = oneIn;
    timerFloorNanos_ = 0;
    if (oneIn == 0) {
        return;
    }
    // The floor is what the timer itself costs: the smallest gap between two clock readings in a
    // row over 1000 tries. The minimum is taken because an interruption can only lengthen a gap.
    int64_t least = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < 1000; ++i) {
        const int64_t start = HostCallTimer::clockNanos();
        least = std::min(least, HostCallTimer::clockNanos() - start);
    }
    timerFloorNanos_ = least;
}

// --- named variables --------------------------------------------------------------------------------

int32_t Host::registerNamedVariable(const char* name) {
    if (name == nullptr) {
        warnOnce("register null", "register_named_variable with no name");
        return 0;
    }
    const int32_t id = named_.registerName(name);
    // The module's name is remembered by address, which is why the GaugeModule destructor has to
    // make the table forget its callers.
    named_.noteRegisteredBy(id, CrashReporter::currentModule());
    return id;
}

// The warnings of the modules' every-frame calls, out of line: built in place, their texts would
// make every call set up a large stack frame.
void Host::warnNeverGivenOut(const char* key, const char* what, int32_t id) {
    warnOnce(key + std::to_string(id), what + std::string(" never given out: ") + std::to_string(id));
}

void Host::warnNoIndex(const SimState::Variable& variable, int32_t index) {
    // The index is part of the key, so each missing index of a variable is reported once.
    warnOnce("index " + variable.name + std::to_string(index),
             variable.name + " has no index " + std::to_string(index));
}

void Host::warnNotConverted(const SimState::Variable& variable, const UnitDefinition& unit) {
    warnOnce("dimension " + variable.name + unit.name,
             variable.name + " (" + dimensionName(variable.dimension) + ") read in \"" + unit.name + "\" (" +
                 dimensionName(unit.dimension) + "); not converted");
}

double Host::getNamedVariableValue(int32_t id) {
    // The id comes straight from the module and must be checked before the table is read with it;
    // a bad one reads as 0.0.
    if (!named_.valid(id)) {
        warnNeverGivenOut("get named ", "get_named_variable_value of an id", id);
        return 0.0;
    }
    named_.noteRead(id, CrashReporter::currentModule());
    return named_.get(id);
}

void Host::setNamedVariableValue(int32_t id, double value) {
    if (!named_.valid(id)) {
        warnNeverGivenOut("set named ", "set_named_variable_value of an id", id);
        return;
    }
    // Read before the write, as the log line shows both values.
    const double old = named_.get(id);
    named_.set(id, value);
    // Noted for every write, also for one that changes nothing and is therefore not logged.
    named_.noteModuleWrite(id, CrashReporter::currentModule());
    // NaN never equals itself: a NaN written over NaN is logged, as the value is not known to be equal.
    if (logEveryNamedWrite_ || !(old == value)) {
        log_.namedWrite(named_.name(id), value, old, "module");
    }
}

void Host::setNamedFromCockpit(std::string_view name, double value) {
    // Registers the name if need be, so the cockpit can set a variable before any module has asked
    // for it. Unlike a module's write, this one is logged even when the value stays the same.
    const int32_t id = named_.registerName(name);
    const double old = named_.get(id);
    named_.set(id, value);
    named_.noteCockpitWrite(id);
    log_.namedWrite(named_.name(id), value, old, "cockpit");
}

// --- simulation variables -------------------------------------------------------------------------

int32_t Host::getUnitsEnum(const char* unit) {
    // A null name is treated as an empty one, since std::string cannot be built from null.
    const std::string name = unit != nullptr ? unit : "";
    const UnitId id = units_.find(name);
    if (id == 0) {
        warnOnce("unit " + name, "get_units_enum of a unit the host does not know: \"" + name + "\"");
    }
    return id;
}

int32_t Host::getAircraftVarEnum(const char* name) {
    const std::string text = name != nullptr ? name : "";
    const SimVarId id = state_.find(text);
    // Id 0 means not found; the module gets it back, and a read with it later ends in
    // aircraftVarget's own check.
    if (id == 0) {
        warnOnce("var " + text,
                 "get_aircraft_var_enum of a variable the host does not know: \"" + text + "\"");
    }
    return id;
}

// An unknown id reads as 0.0 without a warning here; aircraftVarget reports it instead.
double Host::readVariable(SimVarId variableId, UnitId unitId, int32_t index) {
    const SimState::Reading* reading = state_.reading(variableId);
    return reading != nullptr ? readVariable(variableId, *reading, unitId, index) : 0.0;
}

// The modules' reads, nearly all: an instance the variable has, in a unit of its dimension (or a
// boolean or BCD one), touching only the variable's reading, its field and the unit.
double Host::readVariable(SimVarId variableId, const SimState::Reading& reading, UnitId unitId,
                          int32_t index) {
    // The reading must be the one that belongs to variableId, as both are passed on to the state.
    // A negative instance means the variable has no such index.
    const int instance = SimState::resolveIndex(reading.indexCount, index);
    const UnitDefinition* unit = units_.definition(unitId);
    // The null test stands before the unit is dereferenced. Boolean and BCD units pass whatever
    // their dimension; any other mismatch takes the slower path, which warns or falls back to the
    // default unit.
    if (instance < 0 || unit == nullptr ||
        !(unit->dimension == reading.dimension || unit->encoding == UnitEncoding::Boolean ||
          unit->encoding == UnitEncoding::Bcd16 || unit->encoding == UnitEncoding::Bcd32)) {
        return readVariableOtherwise(*state_.variable(variableId), unit, instance, index);
    }
    return UnitTable::fromCanonical(*unit, state_.read(variableId, reading, instance));
}

// Handles what the quick path turns down, in this order: no such instance gives 0.0, no known unit
// gives the default unit, a plain number gives the default unit times a scale, and any other unit
// gives the default unit with a warning.
double Host::readVariableOtherwise(const SimState::Variable& variable, const UnitDefinition* unit,
                                   int instance, int32_t index) {
    if (instance < 0) {
        warnNoIndex(variable, index);
        return 0.0;
    }
    const double canonical = variable.get(instance);
    // Dereferenced below without a check, so every variable must have a default unit that the unit
    // table knows.
    const UnitDefinition* defaultUnit = units_.definition(variable.defaultUnit);
    if (unit == nullptr) {
        return UnitTable::fromCanonical(*defaultUnit, canonical);
    }
    // With a scale of 100, a value of 0.5 in the default unit reads as 50.
    if (unit->dimension == Dimension::Number && unit->encoding == UnitEncoding::Linear) {
        // A plain number reads the variable in its own default unit (scaled for "percent" and the like).
        return UnitTable::fromCanonical(*defaultUnit, canonical) * unit->scale;
    }
    warnNotConverted(variable, *unit);
    return UnitTable::fromCanonical(*defaultUnit, canonical);
}

double Host::aircraftVarget(int32_t variable, int32_t unit, int32_t index) {
    // The reading is fetched once and handed on, which spares readVariable a second lookup in a
    // call made every frame.
    const SimState::Reading* reading = state_.reading(variable);
    if (reading == nullptr) {
        warnNeverGivenOut("varget ", "aircraft_varget of a variable id", variable);
        return 0.0;
    }
    return readVariable(variable, *reading, unit, index);
}

// --- sounds and message boxes ---------------------------------------------------------------------

int32_t Host::createSound(int32_t soundId, int32_t loop) {
    const int32_t handle = sounds_.create(soundId, loop != 0);
    log_.record("sound_create").field("sound", soundId).field("loop", loop != 0).field("handle", handle);
    return handle;
}

void Host::playSound(int32_t handle) {
    SoundStandIn::Sound* sound = sounds_.find(handle);
    // An unknown handle is logged with known = false but not observed, so the observations hold
    // only sounds that were created.
    if (sound == nullptr) {
        log_.record("sound_start").field("handle", handle).field("known", false);
        return;
    }
    sound->playing = true;
    // Starting a sound that is already playing counts as another start.
    ++sound->starts;
    log_.record("sound_start")
        .field("handle", handle)
        .field("sound", sound->soundId)
        .field("loop", sound->loop);
    observe(
        Observation{Observation::Kind::SoundStart, clock_.seconds(), 0, 0, sound->soundId, {}, sound->loop});
}

void Host::stopSound(int32_t handle) {
    SoundStandIn::Sound* sound = sounds_.find(handle);
    if (sound == nullptr) {
        log_.record("sound_stop").field("handle", handle).field("known", false);
        return;
    }
    // Taken before the flag is cleared. Stopping a silent sound is still logged and observed;
    // was_playing tells the two cases apart in the log.
    const bool wasPlaying = sound->playing;
    sound->playing = false;
    log_.record("sound_stop")
        .field("handle", handle)
        .field("sound", sound->soundId)
        .field("was_playing", wasPlaying);
    observe(
        Observation{Observation::Kind::SoundStop, clock_.seconds(), 0, 0, sound->soundId, {}, sound->loop});
}

// Shows nothing and does not wait, so a module's call cannot hold up the run. The observation
// joins both texts as UTF-8: caption "A" and text "B" become "A: B".
int32_t Host::messageBox(const char16_t* text, const char16_t* caption, uint32_t type) {
    const std::u16string body = wide(text);
    const std::u16string title = wide(caption);
    log_.record("message_box").field("caption", title).field("text", body).field("type", type);
    observe(Observation{Observation::Kind::MessageBox, clock_.seconds(), 0, 0, 0,
                        EventLog::utf8(title) + ": " + EventLog::utf8(body)});
    return 1; // OK, as if the user closed the box at once
}

} // namespace gaugehost
