#pragma once
// The host gauge SDK's records, in the host's binary layout: packed to 4 bytes, 8-byte pointers.
// These are our own declarations of that layout; every offset is checked below.
#include <cstddef>
#include <cstdint>

namespace host {

struct GAUGEHDR;
struct ELEMENT_STATIC_IMAGE;

using ModuleInitRoutine = void (*)();
using GaugeCallback = void (*)(GAUGEHDR* header, int32_t serviceId, void* extraData);
using QueryRoutine = int32_t (*)();
using InstallRoutine = void (*)(void* resourceHandle);
using PlainRoutine = void (*)();
using GenerateRoutine = void (*)(uint32_t phase);

// Gauge service codes the host sends to a gauge callback.
enum PanelService : int32_t {
    PANEL_SERVICE_PRE_QUERY = 0,
    PANEL_SERVICE_POST_QUERY = 1,
    PANEL_SERVICE_PRE_INSTALL = 2,
    PANEL_SERVICE_POST_INSTALL = 3,
    PANEL_SERVICE_PRE_INITIALIZE = 4,
    PANEL_SERVICE_POST_INITIALIZE = 5,
    PANEL_SERVICE_PRE_UPDATE = 6,
    PANEL_SERVICE_POST_UPDATE = 7,
    PANEL_SERVICE_PRE_GENERATE = 8,
    PANEL_SERVICE_POST_GENERATE = 9,
    PANEL_SERVICE_PRE_DRAW = 10,
    PANEL_SERVICE_POST_DRAW = 11,
    PANEL_SERVICE_PRE_KILL = 12,
    PANEL_SERVICE_POST_KILL = 13,
    PANEL_SERVICE_CONNECT_TO_WINDOW = 14,
    PANEL_SERVICE_DISCONNECT = 15,
    PANEL_SERVICE_PANEL_OPEN = 16,
    PANEL_SERVICE_PANEL_CLOSE = 17,
};

constexpr uint32_t IMAGE_CREATE_DIBSECTION = 0x20;
constexpr uint32_t IMAGE_CHANGED_BIT = 0x80000000u; // cleared after a draw: the host shows the image again

#pragma pack(push, 4)

struct ImportTable {
    int32_t importId;   // 0x0F: the host's panel function table
    void* tablePointer; // filled by the host with its PANELS table before it calls the module
    int32_t endEntryId;
    void* endEntryPointer;
};

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

struct GAUGEHDR {
    int32_t gaugeHeaderVersion;         // 0x000
    const char* gaugeName;              // 0x004
    ELEMENT_STATIC_IMAGE** elementList; // 0x00C
    QueryRoutine queryRoutine;          // 0x014
    InstallRoutine installRoutine;      // 0x01C
    PlainRoutine initializeRoutine;     // 0x024
    PlainRoutine updateRoutine;         // 0x02C
    GenerateRoutine generateRoutine;    // 0x034
    PlainRoutine drawRoutine;           // 0x03C
    PlainRoutine killRoutine;           // 0x044
    uint8_t reserved1[8];               // 0x04C
    int32_t defaultSizeX;               // 0x054
    int32_t defaultSizeY;               // 0x058
    uint8_t reserved2[0x84 - 0x5C];     // 0x05C
    void* mouseRectangleList;           // 0x084
    GaugeCallback gaugeCallback;        // 0x08C
    void* userData;                     // 0x094
    uint8_t reserved3[0x11C - 0x9C];    // 0x09C
    Guid guid;                          // 0x11C
    uint8_t reserved4[0x160 - 0x12C];   // 0x12C
};

struct PixPoint {
    int32_t x;
    int32_t y;
};

struct ELEMENT_STATIC_IMAGE {
    int32_t elementType;            // 0x00: 0 = static image
    int32_t resourceId;             // 0x04
    PixPoint position;              // 0x08
    PixPoint previousPosition;      // 0x10
    PixPoint offset;                // 0x18
    GAUGEHDR* gaugeHeader;          // 0x20
    void* previousElement;          // 0x28
    void* nextElementList;          // 0x30
    void* failureRecords;           // 0x38
    uint32_t imageFlags;            // 0x40
    uint32_t aircraftSpecialFlags;  // 0x44
    uint32_t reserved1;             // 0x48
    uint8_t hostOwned[0x74 - 0x4C]; // 0x4C: the host's own fields
    void* deviceContext;            // 0x74: filled by the host
    uint8_t reserved2[8];           // 0x7C
};

struct MOUSERECT {
    int32_t rectangleType; // 1 parent, 3 end of parent, 0 end of list
    int32_t box[4];        // x, y, width, height
    int32_t cursor;        // 0x14
    int32_t helpId;        // 0x18
    int32_t flags;         // 0x1C
    int32_t eventId;       // 0x20
    void* function;        // 0x24
    void* data;            // 0x2C
};

struct ModuleVariable {
    int32_t id; // 0x00: the host's token id
    uint8_t reserved1[12];
    double value; // 0x10: current value after lookup_var
    uint8_t reserved2[8];
};

#pragma pack(pop)

constexpr int32_t MODULE_ID = 0x13;
constexpr int32_t MODULE_VERSION = 0x900;
constexpr int32_t PANELS_IMPORT_ID = 0x0F;
constexpr int32_t GAUGE_HEADER_VERSION = 1000;

// The module-visible part of the host's linkage record; the number of gauge header slots differs
// between modules, so the record is a template over it (the list ends with a null slot).
#pragma pack(push, 4)
template <int GaugeCount> struct LinkageRecord {
    int32_t moduleId;
    ModuleInitRoutine moduleInit;
    ModuleInitRoutine moduleDeinit;
    uint32_t flags;
    uint32_t status;
    int32_t moduleVersion;
    GAUGEHDR* gauges[GaugeCount + 1];
};
#pragma pack(pop)

static_assert(sizeof(void*) == 8, "the host is 64-bit");
static_assert(sizeof(ImportTable) == 24);
static_assert(offsetof(ImportTable, tablePointer) == 0x04);
static_assert(offsetof(ImportTable, endEntryId) == 0x0C);
static_assert(offsetof(ImportTable, endEntryPointer) == 0x10);
static_assert(sizeof(LinkageRecord<2>) == 56);
static_assert(offsetof(LinkageRecord<2>, moduleInit) == 0x04);
static_assert(offsetof(LinkageRecord<2>, moduleDeinit) == 0x0C);
static_assert(offsetof(LinkageRecord<2>, flags) == 0x14);
static_assert(offsetof(LinkageRecord<2>, status) == 0x18);
static_assert(offsetof(LinkageRecord<2>, moduleVersion) == 0x1C);
static_assert(offsetof(LinkageRecord<2>, gauges) == 0x20);
static_assert(sizeof(LinkageRecord<6>) == 0x58);
static_assert(sizeof(GAUGEHDR) == 352);
static_assert(offsetof(GAUGEHDR, gaugeName) == 0x004);
static_assert(offsetof(GAUGEHDR, elementList) == 0x00C);
static_assert(offsetof(GAUGEHDR, queryRoutine) == 0x014);
static_assert(offsetof(GAUGEHDR, installRoutine) == 0x01C);
static_assert(offsetof(GAUGEHDR, initializeRoutine) == 0x024);
static_assert(offsetof(GAUGEHDR, updateRoutine) == 0x02C);
static_assert(offsetof(GAUGEHDR, generateRoutine) == 0x034);
static_assert(offsetof(GAUGEHDR, drawRoutine) == 0x03C);
static_assert(offsetof(GAUGEHDR, killRoutine) == 0x044);
static_assert(offsetof(GAUGEHDR, defaultSizeX) == 0x054);
static_assert(offsetof(GAUGEHDR, defaultSizeY) == 0x058);
static_assert(offsetof(GAUGEHDR, mouseRectangleList) == 0x084);
static_assert(offsetof(GAUGEHDR, gaugeCallback) == 0x08C);
static_assert(offsetof(GAUGEHDR, userData) == 0x094);
static_assert(offsetof(GAUGEHDR, guid) == 0x11C);
static_assert(sizeof(Guid) == 16);
static_assert(offsetof(ELEMENT_STATIC_IMAGE, resourceId) == 0x04);
static_assert(offsetof(ELEMENT_STATIC_IMAGE, position) == 0x08);
static_assert(offsetof(ELEMENT_STATIC_IMAGE, previousPosition) == 0x10);
static_assert(offsetof(ELEMENT_STATIC_IMAGE, offset) == 0x18);
static_assert(offsetof(ELEMENT_STATIC_IMAGE, gaugeHeader) == 0x20);
static_assert(offsetof(ELEMENT_STATIC_IMAGE, previousElement) == 0x28);
static_assert(offsetof(ELEMENT_STATIC_IMAGE, nextElementList) == 0x30);
static_assert(offsetof(ELEMENT_STATIC_IMAGE, failureRecords) == 0x38);
static_assert(offsetof(ELEMENT_STATIC_IMAGE, imageFlags) == 0x40);
static_assert(offsetof(ELEMENT_STATIC_IMAGE, aircraftSpecialFlags) == 0x44);
static_assert(offsetof(ELEMENT_STATIC_IMAGE, reserved1) == 0x48);
static_assert(offsetof(ELEMENT_STATIC_IMAGE, deviceContext) == 0x74);
static_assert(sizeof(MOUSERECT) == 52);
static_assert(offsetof(MOUSERECT, cursor) == 0x14);
static_assert(offsetof(MOUSERECT, function) == 0x24);
static_assert(offsetof(MOUSERECT, data) == 0x2C);
static_assert(sizeof(ModuleVariable) == 32);
static_assert(offsetof(ModuleVariable, value) == 16);

// A three-record mouse list: parent rectangle, its end marker, end of list; cursor -1, rest 0.
struct MouseList {
    MOUSERECT records[3];
};
constexpr MouseList makeEmptyMouseList() {
    return MouseList{{{1, {0, 0, 0, 0}, -1, 0, 0, 0, nullptr, nullptr},
                      {3, {0, 0, 0, 0}, -1, 0, 0, 0, nullptr, nullptr},
                      {0, {0, 0, 0, 0}, -1, 0, 0, 0, nullptr, nullptr}}};
}

} // namespace host
