#pragma once
// The messages the SimConnect stand-in delivers to a client's dispatch callback. Every message
// starts with its size, version and kind; the layouts after that are the ones the modules read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gaugehost::simconnect {

// HRESULT values.
constexpr int32_t S_OK = 0;
constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);

constexpr uint32_t messageVersion = 4;

enum MessageKind : uint32_t {
    KIND_EXCEPTION = 1,
    KIND_OPEN = 2,
    KIND_QUIT = 3,
    KIND_EVENT = 4,
    KIND_VOR_LIST = 19,
};

// Exception codes carried by KIND_EXCEPTION (our numbering; the modules ignore exceptions).
enum ExceptionCode : uint32_t {
    EXCEPTION_UNRECOGNIZED_ID = 3,   // a client event id that was never mapped
    EXCEPTION_NAME_UNRECOGNIZED = 7, // a host event name the host does not know
    EXCEPTION_UNSUPPORTED_LIST = 20, // a facility list type the host does not provide
};

constexpr uint32_t facilityListVor = 3;

// Facility flags of a VOR entry.
constexpr uint32_t vorHasNavSignal = 0x1;
constexpr uint32_t vorHasLocalizer = 0x2;
constexpr uint32_t vorHasGlideSlope = 0x4;
constexpr uint32_t vorHasDme = 0x8;

#pragma pack(push, 1)
struct MessageHeader {
    uint32_t size;
    uint32_t version;
    uint32_t kind;
};

struct EventMessage {
    MessageHeader header; // KIND_EVENT
    uint32_t groupId;     // offset 12
    uint32_t eventId;     // offset 16: the client's own event id
    uint32_t data;        // offset 20
};

struct ExceptionMessage {
    MessageHeader header; // KIND_EXCEPTION
    uint32_t exception;
    uint32_t sendId; // the number of the call that failed
    uint32_t index;
};

struct OpenMessage {
    MessageHeader header; // KIND_OPEN
    char applicationName[256];
    uint32_t applicationVersionMajor;
    uint32_t applicationVersionMinor;
    uint32_t applicationBuildMajor;
    uint32_t applicationBuildMinor;
    uint32_t simConnectVersionMajor;
    uint32_t simConnectVersionMinor;
    uint32_t simConnectBuildMajor;
    uint32_t simConnectBuildMinor;
};

struct VorEntry { // 77 bytes
    char icao[9];
    double latitude;  // degrees
    double longitude; // degrees
    double altitude;  // metres
    float magneticVariation;
    uint32_t frequency; // Hz
    uint32_t flags;
    float localizerCourse;
    double glideSlopeLatitude;
    double glideSlopeLongitude;
    double glideSlopeAltitude;
    float glideSlopeAngle;
};

struct VorListHeader {
    MessageHeader header; // KIND_VOR_LIST
    uint32_t requestId;   // offset 12
    uint32_t arraySize;   // offset 16: entries in this message
    uint32_t entryNumber; // offset 20: which message of the list this is
    uint32_t outOf;       // offset 24: how many messages the list has
    // entries from offset 28
};
#pragma pack(pop)

static_assert(sizeof(EventMessage) == 24);
static_assert(offsetof(EventMessage, eventId) == 16);
static_assert(offsetof(EventMessage, data) == 20);
static_assert(sizeof(VorEntry) == 77);
static_assert(sizeof(VorListHeader) == 28);

using Message = std::vector<uint8_t>;

template <typename Record> Message makeMessage(const Record& record) {
    Message message(sizeof record);
    std::memcpy(message.data(), &record, sizeof record);
    return message;
}

} // namespace gaugehost::simconnect
