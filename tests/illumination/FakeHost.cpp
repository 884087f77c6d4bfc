/*
 * Fills a byte table with function pointers at fixed offsets, so that code calling through the
 * table lands in static functions that forward to one current FakeHost. Constructing a FakeHost
 * makes it current and empties the message box list; destroying it ends that, so it must outlive
 * the calls made through its table. Names get an id on first use and values are stored by id,
 * which is how a value set by name in a test reaches a caller that knows only the id. Message
 * boxes are kept outside the object, so they are recorded even when no FakeHost exists.
 */
#include "FakeHost.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace illumination_test {
namespace {

// The table's functions receive no host argument, so they find their object here. Not owned; the
// FakeHost constructed last wins.
FakeHost* gCurrent = nullptr;

FakeHost& current() {
    if (gCurrent == nullptr) {
        throw std::logic_error("no FakeHost");
    }
    return *gCurrent;
}

// Copies the pointer's bytes to a byte offset. The slot must fit in the table: the last one,
// 0x248, plus an 8-byte pointer ends exactly at TABLE_SIZE, 0x250.
template <typename Function> void putSlot(unsigned char* table, int offset, Function function) {
    std::memcpy(table + offset, &function, sizeof function);
}

} // namespace

std::vector<MessageBoxRecord>& messageBoxes() {
    // Created on first use, so it is ready whenever the first box or the first FakeHost comes.
    static std::vector<MessageBoxRecord> boxes;
    return boxes;
}

std::vector<std::string> messageTexts() {
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : messageBoxes()) {
        texts.push_back(platform::toUtf8(box.text));
    }
    return texts;
}

// The host's side of the PANELS calls, routed to the current fake host.
struct FakeHostCalls {
    static int32_t elementQuery(void* element) {
        current().elementCalls.push_back({0xB0, element, nullptr});
        // A fixed reply; nothing depends on the element.
        return 7;
    }
    static void elementInstall(void* element, void* resource) {
        current().elementCalls.push_back({0xB8, element, resource});
    }
    static void elementInitialize(void* element) {
        current().elementCalls.push_back({0xC0, element, nullptr});
    }
    static void elementUpdate(void* element) { current().elementCalls.push_back({0xC8, element, nullptr}); }
    static void elementGenerate(void* element, uint32_t) {
        current().elementCalls.push_back({0xD0, element, nullptr});
    }
    static void elementPlot(void* element) { current().elementCalls.push_back({0xD8, element, nullptr}); }
    static void elementKill(void* element) { current().elementCalls.push_back({0xE8, element, nullptr}); }
    static int32_t registerNamedVariable(const char* name) { return current().registerName(name); }
    static double getNamedVariableValue(int32_t id) {
        // Counted before the lookup, so reads of unknown or unset ids, which give 0.0, count too.
        ++current().namedReads;
        auto found = current().namedValues_.find(id);
        return found != current().namedValues_.end() ? found->second : 0.0;
    }
    static void setNamedVariableValue(int32_t id, double value) { current().namedValues_[id] = value; }
    // Logs the code without evaluating it and answers any code with the title. The text points
    // into host.title, so it holds only until the title changes or the host goes; the two numeric
    // outputs are left untouched.
    static int32_t executeCalculatorCode(const char* code, double*, int32_t*, const char** text) {
        FakeHost& host = current();
        host.calculatorCodes.push_back(code);
        if (text != nullptr) {
            *text = host.hasTitle ? host.title.c_str() : nullptr;
        }
        return 1;
    }
    static int32_t getUnitsEnum(const char* unit) { return current().unitEnum(unit); }
    static int32_t getAircraftVarEnum(const char* name) { return current().aircraftVarEnum(name); }
    static double aircraftVarget(int32_t variable, int32_t unit, int32_t index) {
        FakeHost& host = current();
        // Unit and index are only logged. The value depends on the variable alone, so a test must
        // set it in the unit the caller will ask for.
        host.varGets_.push_back({variable, unit, index});
        auto found = host.aircraftValues_.find(variable);
        return found != host.aircraftValues_.end() ? found->second : 0.0;
    }
};

FakeHost::FakeHost() {
    gCurrent = this;
    messageBoxes().clear();
    // Reads beyond 4096 make the log grow, and so allocate, during a frame.
    varGets_.reserve(4096); // so that logging a frame's reads allocates nothing in the frame
    // Slots that are not filled here, such as 0xE0 or 0x1A0, stay null from the table's
    // initializer.
    putSlot(table_, 0xB0, &FakeHostCalls::elementQuery);
    putSlot(table_, 0xB8, &FakeHostCalls::elementInstall);
    putSlot(table_, 0xC0, &FakeHostCalls::elementInitialize);
    putSlot(table_, 0xC8, &FakeHostCalls::elementUpdate);
    putSlot(table_, 0xD0, &FakeHostCalls::elementGenerate);
    putSlot(table_, 0xD8, &FakeHostCalls::elementPlot);
    putSlot(table_, 0xE8, &FakeHostCalls::elementKill);
    putSlot(table_, 0x190, &FakeHostCalls::registerNamedVariable);
    putSlot(table_, 0x198, &FakeHostCalls::getNamedVariableValue);
    putSlot(table_, 0x1A8, &FakeHostCalls::setNamedVariableValue);
    putSlot(table_, 0x218, &FakeHostCalls::executeCalculatorCode);
    putSlot(table_, 0x238, &FakeHostCalls::getUnitsEnum);
    putSlot(table_, 0x240, &FakeHostCalls::getAircraftVarEnum);
    putSlot(table_, 0x248, &FakeHostCalls::aircraftVarget);
}

FakeHost::~FakeHost() {
    // An older host destroyed after a newer one was made must not detach the newer one.
    if (gCurrent == this) {
        gCurrent = nullptr;
    }
}

int32_t FakeHost::registerName(const std::string& name) {
    auto found = namedIds_.find(name);
    if (found != namedIds_.end()) {
        return found->second;
    }
    // Ids start at 1, so 0 is never handed out. Entries are never removed, so the size cannot
    // produce the same id twice.
    const auto id = static_cast<int32_t>(namedIds_.size() + 1);
    namedIds_[name] = id;
    registrationOrder_.push_back(name);
    return id;
}

// Also registers the name, so isRegistered() and registrationOrder() show names set by a test as
// well as those the module registered.
void FakeHost::setNamed(const std::string& name, double value) { namedValues_[registerName(name)] = value; }

// Unlike setNamed, leaves an unknown name unregistered; it reads as 0.0, as does a registered name
// without a value.
double FakeHost::named(const std::string& name) const {
    auto id = namedIds_.find(name);
    if (id == namedIds_.end()) {
        return 0.0;
    }
    auto value = namedValues_.find(id->second);
    return value != namedValues_.end() ? value->second : 0.0;
}

int32_t FakeHost::aircraftVarEnum(const std::string& name) {
    auto found = aircraftIds_.find(name);
    if (found != aircraftIds_.end()) {
        return found->second;
    }
    // Taken from the size before the insertion: the first name gets 100, the second 101.
    const auto id = static_cast<int32_t>(100 + aircraftIds_.size());
    aircraftIds_[name] = id;
    return id;
}

void FakeHost::setAircraftVar(const std::string& name, double value) {
    aircraftValues_[aircraftVarEnum(name)] = value;
}

int32_t FakeHost::unitEnum(const std::string& unit) {
    auto found = unitIds_.find(unit);
    if (found != unitIds_.end()) {
        return found->second;
    }
    const auto id = static_cast<int32_t>(50 + unitIds_.size());
    unitIds_[unit] = id;
    return id;
}

HostSurface::HostSurface(int32_t width, int32_t height)
    : pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), 0u) {
    record_.magic = platform::GAUGE_HOST_DC_MAGIC;
    record_.width = width;
    record_.height = height;
    record_.stride = width * 4;
    // Points into pixels_, which is never resized afterwards, so the address stays good for the
    // object's life. The stride is in bytes: a width of 4 gives 16.
    record_.pixels = pixels_.data();
}

uint32_t HostSurface::pixel(int32_t x, int32_t y) const {
    // Rows lie one after another from the top: in a surface 4 wide, (2, 1) is index 6.
    return pixels_.at(static_cast<size_t>(y) * static_cast<size_t>(record_.width) + static_cast<size_t>(x));
}

void HostSurface::fill(uint32_t value) { std::fill(pixels_.begin(), pixels_.end(), value); }

} // namespace illumination_test

// The host's message box service, found by the module in the host process by name.
extern "C" __attribute__((visibility("default"))) int32_t
GaugeHost_messageBox(const char16_t* text, const char16_t* caption, uint32_t type) {
    // A null text or caption is recorded as an empty string.
    illumination_test::messageBoxes().push_back({text ? text : u"", caption ? caption : u"", type});
    return 1;
}
