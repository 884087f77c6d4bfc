// A small gauge module for testing the host: it exports Linkage and ImportTable in the host's layout,
// records every call the host makes into it, and, on commands written into the named variable
// "TestCommand", uses the host's services (SimConnect, key events, sounds, message box, time,
// module variables, calculator code) the way the real modules do.
//
// Its records go to the test program through "gaugehostTestRecord", a function the program exports
// (found with dlsym(RTLD_DEFAULT), like every host service), so calls made during module deinit and
// unload are seen too.
#include "host/HostRecords.h"
#include "platform/GaugeHostDC.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

using namespace host;

namespace {

using RecordFunction = void (*)(const char*);
using Dispatch = void (*)(const void*, uint32_t, void*);

// dlsym returns an object pointer, so the bits are copied into the function pointer type instead
// of cast, a conversion C++ supports only conditionally. A name that no loaded library exports
// gives null.
template <typename Function> Function hostFunction(const char* name) {
    void* address = dlsym(RTLD_DEFAULT, name);
    Function function = nullptr;
    std::memcpy(&function, &address, sizeof function);
    return function;
}

// The sink is looked up once, on the first call, and kept for as long as the module is loaded. If
// the lookup gives null, records are dropped silently.
void record(const char* text) {
    static RecordFunction sink = hostFunction<RecordFunction>("gaugehostTestRecord");
    if (sink != nullptr) {
        sink(text);
    }
}

// Both values are passed whatever the format holds; printf formatting ignores a surplus argument,
// so one %lld is enough. Formats must use %lld because the parameters are long long. Text past 127
// characters is cut.
void recordf(const char* format, long long a, long long b = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    record(buffer);
}

// --- the module's side of PANELS, read through ImportTable as any module does -----------------
void* panelsSlot(size_t offset);

// The offset counts bytes from the start of the table. Nothing checks the signature given by the
// caller against the slot, so the two must be changed together.
template <typename Function> Function panels(size_t offset) {
    void* address = panelsSlot(offset);
    Function function = nullptr;
    std::memcpy(&function, &address, sizeof function);
    return function;
}

int32_t registerNamed(const char* name) { return panels<int32_t (*)(const char*)>(0x190)(name); }
double getNamed(int32_t id) { return panels<double (*)(int32_t)>(0x198)(id); }
void setNamed(int32_t id, double value) { panels<void (*)(int32_t, double)>(0x1A8)(id, value); }

struct SimConnect {
    int32_t (*open)(void**, const char*, void*, uint32_t, void*, uint32_t);
    int32_t (*close)(void*);
    int32_t (*callDispatch)(void*, Dispatch, void*);
    int32_t (*subscribe)(void*, uint32_t, uint32_t);
    int32_t (*map)(void*, uint32_t, const char*);
    int32_t (*add)(void*, uint32_t, uint32_t, int32_t);
    int32_t (*priority)(void*, uint32_t, uint32_t);
    int32_t (*transmit)(void*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
};

// The entries are matched to the members by position, so this list must keep the order of the
// struct. The lookups are repeated on each call, and an entry whose name is not found is null.
SimConnect simConnect() {
    return SimConnect{
        hostFunction<decltype(SimConnect::open)>("SimConnect_Open"),
        hostFunction<decltype(SimConnect::close)>("SimConnect_Close"),
        hostFunction<decltype(SimConnect::callDispatch)>("SimConnect_CallDispatch"),
        hostFunction<decltype(SimConnect::subscribe)>("SimConnect_SubscribeToFacilities"),
        hostFunction<decltype(SimConnect::map)>("SimConnect_MapClientEventToSimEvent"),
        hostFunction<decltype(SimConnect::add)>("SimConnect_AddClientEventToNotificationGroup"),
        hostFunction<decltype(SimConnect::priority)>("SimConnect_SetNotificationGroupPriority"),
        hostFunction<decltype(SimConnect::transmit)>("SimConnect_TransmitClientEvent"),
    };
}

// Set by install() and put back to null when opening fails or after testA's PRE_KILL has closed
// it, so a second PRE_KILL does not close it again.
void* connection = nullptr;
int32_t commandVariable = 0;
int32_t standbyVariable = 0;
int32_t clockVariable = 0;
int32_t hourVariable = 0;
int32_t titleVariable = 0;
int32_t comStandby[3] = {0, 0, 0}; // variable, unit, index

// A message starts with three 32-bit words, the third of which tells its kind. Fields are copied
// out with memcpy, so the message may lie at any alignment.
void onMessage(const void* message, uint32_t size, void*) {
    uint32_t header[3];
    if (size < sizeof header) {
        record("message too short");
        return;
    }
    std::memcpy(header, message, sizeof header);
    switch (header[2]) {
    case 1:
        record("dispatch exception");
        break;
    case 2:
        record("dispatch open");
        break;
    case 4: {
        uint32_t fields[3];
        // Three words follow the 12-byte header. The first is left out of the record; the second
        // is the event and the third its data.
        std::memcpy(fields, static_cast<const unsigned char*>(message) + 12, sizeof fields);
        recordf("dispatch event %lld data %lld", fields[1], fields[2]);
        break;
    }
    case 19: {
        uint32_t count = 0;
        std::memcpy(&count, static_cast<const unsigned char*>(message) + 16, sizeof count);
        char icao[10] = {};
        // The first entry starts at byte 28 and takes 77 bytes, so the text is copied only from
        // messages of at least 105 bytes. It fills nine bytes at most, and the zeroed tenth ends
        // the string.
        if (count > 0 && size >= 28 + 77) {
            std::memcpy(icao, static_cast<const unsigned char*>(message) + 28, 9);
        }
        uint32_t frequency = 0;
        if (count > 0) {
            std::memcpy(&frequency, static_cast<const unsigned char*>(message) + 28 + 9 + 24 + 4,
                        sizeof frequency);
        }
        char text[96];
        std::snprintf(text, sizeof text, "dispatch vor %u %s %u", count, icao, frequency);
        record(text);
        break;
    }
    default:
        recordf("dispatch kind %lld", header[2]);
        break;
    }
}

// Runs on testA's PRE_INSTALL. The variables are registered before the connection is tried, so
// update() has its ids even when the early return is taken.
void install() {
    commandVariable = registerNamed("TestCommand");
    standbyVariable = registerNamed("TestComStandby");
    clockVariable = registerNamed("TestClockMs");
    hourVariable = registerNamed("TestLocalHour");
    titleVariable = registerNamed("TestTitleLength");
    comStandby[0] = panels<int32_t (*)(const char*)>(0x240)("com standby frequency");
    comStandby[1] = panels<int32_t (*)(const char*)>(0x238)("mhz");
    comStandby[2] = 1;

    SimConnect sc = simConnect();
    if (sc.open == nullptr || sc.open(&connection, "Test client", nullptr, 0, nullptr, 0) < 0) {
        record("simconnect open failed");
        // A null connection keeps the PRE_KILL branch of callback() from closing something that
        // was never opened.
        connection = nullptr;
        return;
    }
    sc.subscribe(connection, 3, 7);
    sc.callDispatch(connection, onMessage, nullptr);
    sc.map(connection, 1001, "HEADING_BUG_INC");
    sc.map(connection, 1002, "COM_RADIO_FRACT_INC");
    // Event 1003 is only mapped: it joins no group, and no command transmits it.
    sc.map(connection, 1003, "NO_SUCH_EVENT");
    // The last argument says whether the event is masked: 1001 is, 1002 is not. Commands 2 and 1
    // send one of each kind.
    sc.add(connection, 0, 1001, 1);
    sc.add(connection, 0, 1002, 0);
    sc.priority(connection, 0, 10000000);
    record("simconnect ready");
}

// The value is cut to an int, so 0.5 counts as no command. A number without a case is still
// recorded and cleared, but does nothing more.
void runCommand() {
    const auto command = static_cast<int>(getNamed(commandVariable));
    if (command == 0) {
        return;
    }
    // Cleared before the command is carried out, so that one written value runs once, even if a
    // host call below were to lead back into update().
    setNamed(commandVariable, 0.0);
    recordf("command %lld", command);
    SimConnect sc = simConnect();
    switch (command) {
    case 1:
        sc.transmit(connection, 0, 1002, 0, 0, 0);
        break; // COM_RADIO_FRACT_INC
    case 2:
        sc.transmit(connection, 0, 1001, 0, 0, 0);
        break; // HEADING_BUG_INC, masked in our own group
    case 3:
        sc.transmit(connection, 0, 4242, 0, 0, 0);
        break; // never mapped
    case 4:
        panels<int32_t (*)(uint32_t, uint32_t)>(0x110)(65715, 0x7700);
        break;
    case 5: {
        auto create = hostFunction<int32_t (*)(int32_t, int32_t)>("S_CreateSoundOgg");
        auto play = hostFunction<void (*)(int32_t)>("S_Play");
        auto stop = hostFunction<void (*)(int32_t)>("S_Stop");
        const int32_t handle = create(8001, 0);
        play(handle);
        stop(handle);
        break;
    }
    case 6: {
        // The text is char16_t because the host function takes 16-bit units, while wchar_t is 32
        // bits wide on Linux.
        auto box =
            hostFunction<int32_t (*)(const char16_t*, const char16_t*, uint32_t)>("GaugeHost_messageBox");
        recordf("message box answered %lld", box(u"Bitmap tovi_c1_l.bmp not found.", u"ERROR", 0x10));
        break;
    }
    default:
        break;
    }
}

// The command comes first, so a change the host makes at once already shows in the values written
// afterwards.
void update() {
    runCommand();
    setNamed(standbyVariable, panels<double (*)(int32_t, int32_t, int32_t)>(0x248)(
                                  comStandby[0], comStandby[1], comStandby[2]));
    auto clockMs = hostFunction<int32_t (*)()>("GaugeHost_clockMs");
    // -1 marks a clock function that was not found.
    setNamed(clockVariable, clockMs != nullptr ? clockMs() : -1);
    ModuleVariable hour{};
    // The id has to be set before the call, because the slot receives nothing but the record's
    // address; the answer is read back from the same record.
    hour.id = 3;
    panels<void (*)(void*)>(0x130)(&hour);
    setNamed(hourVariable, hour.value);
    const char* title = nullptr;
    panels<int32_t (*)(const char*, double*, int32_t*, const char**)>(0x218)("(A:TITLE, string)", nullptr,
                                                                             nullptr, &title);
    // Only the string result is asked for. -1 tells a missing title from an empty one, which gives
    // 0.
    setNamed(titleVariable, title != nullptr ? static_cast<double>(std::strlen(title)) : -1.0);
}

// --- records -----------------------------------------------------------------------------------
void callback(GAUGEHDR* header, int32_t service, void*);
void moduleInit() { record("module init"); }
void moduleDeinit() { record("module deinit"); }
void installRoutine(void*) { record("install routine"); }
void killRoutine() { record("kill routine"); }

ELEMENT_STATIC_IMAGE elementA{};
ELEMENT_STATIC_IMAGE elementB{};
ELEMENT_STATIC_IMAGE* listA[2] = {&elementA, nullptr};
ELEMENT_STATIC_IMAGE* listB[1] = {&elementB};
MouseList mouse = makeEmptyMouseList();
// The headers, elements and mouse list must stay defined above Linkage, whose initialiser fills
// them through makeHeader(): variables of one file are initialised in the order of their
// definition.
GAUGEHDR headerA{};
GAUGEHDR headerB{};

// Links both ways, header to list and first element back to header, so the list must hold at least
// one element. The address is returned so that the call can stand inside the initialiser of
// Linkage.
GAUGEHDR* makeHeader(GAUGEHDR& header, const char* name, ELEMENT_STATIC_IMAGE** list, int32_t width,
                     int32_t height) {
    header.gaugeHeaderVersion = GAUGE_HEADER_VERSION;
    header.gaugeName = name;
    header.elementList = list;
    header.installRoutine = installRoutine;
    header.killRoutine = killRoutine;
    header.defaultSizeX = width;
    header.defaultSizeY = height;
    header.mouseRectangleList = &mouse;
    header.gaugeCallback = callback;
    list[0]->gaugeHeader = &header;
    list[0]->imageFlags = IMAGE_CREATE_DIBSECTION;
    return &header;
}

void draw(const char* gauge, ELEMENT_STATIC_IMAGE& element, uint32_t colour) {
    const platform::GaugeHostDC* dc = platform::asGaugeHostDC(element.deviceContext);
    if (dc == nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "%s no surface", gauge);
        record(text);
        return;
    }
    for (int y = 0; y < dc->height; ++y) {
        // The stride is in bytes and the pixels are 32 bits wide, so a stride of 256 moves 64
        // pixels on. Rows are stepped by the stride, not the width, because a row may be padded.
        uint32_t* row = dc->pixels + static_cast<size_t>(y) * static_cast<size_t>(dc->stride / 4);
        for (int x = 0; x < dc->width; ++x) {
            row[x] = colour;
        }
    }
    // Reached only after a fill; without a surface the bit stays as it was.
    element.imageFlags &= ~IMAGE_CHANGED_BIT;
}

// Both gauges share this function and are told apart by the header's address. The record is made
// before anything else, so services without a branch show up too. Install, update and close hang
// on testA alone, which keeps them from running once per gauge.
void callback(GAUGEHDR* header, int32_t service, void*) {
    const bool a = header == &headerA;
    char text[64];
    std::snprintf(text, sizeof text, "%s service %d", a ? "testA" : "testB", service);
    record(text);
    if (a && service == PANEL_SERVICE_PRE_INSTALL) {
        install();
    } else if (a && service == PANEL_SERVICE_PRE_UPDATE) {
        update();
    } else if (service == PANEL_SERVICE_PRE_DRAW) {
        // testA draws every frame, testB never: the host must tell the two apart by bit 31.
        if (a) {
            draw("testA", elementA, 0xFF336699u);
        }
    } else if (a && service == PANEL_SERVICE_PRE_KILL && connection != nullptr) {
        simConnect().close(connection);
        connection = nullptr;
    }
}

} // namespace

extern "C" {
// The table pointer starts null, and panelsSlot() reads it from here. The visibility attribute
// keeps the symbol exported even in a build that hides symbols by default.
__attribute__((visibility("default")))
host::ImportTable ImportTable = {PANELS_IMPORT_ID, nullptr, 0, nullptr};
// The makeHeader() calls run while the module is being loaded, so the headers are filled before
// dlopen returns. The null entry ends the gauge list.
__attribute__((visibility("default"))) LinkageRecord<2> Linkage = {
    MODULE_ID,
    moduleInit,
    moduleDeinit,
    0,
    0,
    MODULE_VERSION,
    {makeHeader(headerA, "testA", listA, 64, 32), makeHeader(headerB, "testB", listB, 48, 0), nullptr}};
}

namespace {
void* panelsSlot(size_t offset) {
    void* table = nullptr;
    // The pointer sits at byte 4, where an eight-byte pointer is not aligned, hence the memcpy.
    // The leading :: picks the exported variable; the using directive also makes the type
    // host::ImportTable visible under that name.
    std::memcpy(&table, reinterpret_cast<const unsigned char*>(&::ImportTable) + 4, sizeof table);
    if (table == nullptr) {
        record("PANELS table missing");
        return nullptr;
    }
    void* slot = nullptr;
    std::memcpy(&slot, static_cast<unsigned char*>(table) + offset, sizeof slot);
    return slot;
}

// The destructor of this static object runs when dlclose really unloads the module, or at process
// exit if it never does, so its record shows when the module went.
struct UnloadWitness {
    ~UnloadWitness() { record("static destructor"); }
} witness;
} // namespace
