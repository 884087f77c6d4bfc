#pragma once
// The module's one SimConnect client: names the host events the devices send, takes over the host's
// autopilot and heading-bug events, and collects the VOR stations the host reports.
#include "avionics/core/AutopilotLink.h"
#include "avionics/core/PitchChannelLink.h"
#include "avionics/core/RollChannelLink.h"
#include "avionics/core/VorRecord.h"

#include <cstdint>
#include <map>

namespace avionics {

class SimEventBridge {
public:
    // The handle value of a connection that is not open (all bits set).
    static inline void* const notOpen = reinterpret_cast<void*>(~uintptr_t{0});
    // Every VOR station received, once each (a station received again replaces its old copy), in
    // frequency order; stations sharing a frequency keep their arrival order.
    using StationTable = std::multimap<uint32_t, VorRecord>;

    static constexpr const char* CLIENT_NAME = "Zarn avionics";
    static constexpr uint32_t GROUP = 0;
    static constexpr uint32_t GROUP_PRIORITY = 10000000;
    static constexpr uint32_t VOR_LIST_TYPE = 3;
    static constexpr uint32_t USER_AIRCRAFT = 0;

    static SimEventBridge& instance();

    SimEventBridge() = default;
    virtual ~SimEventBridge();
    SimEventBridge(const SimEventBridge&) = delete;
    SimEventBridge& operator=(const SimEventBridge&) = delete;

    // Opens the connection, subscribes to VOR lists and maps the client event table. When the open
    // fails nothing is mapped, no message will come and every send does nothing.
    void setup() noexcept;
    // Closes the connection when it is open and marks it not open.
    void close() noexcept;
    bool isOpen() const noexcept { return handle_ != notOpen; }
    void* handle() const noexcept { return handle_; }

    // Sends client event `eventId` with `data` to the user aircraft (group 0, flags 0); nothing
    // without a connection. Every device sends its host events through here.
    void send(uint32_t eventId, uint32_t data = 0) noexcept;
    void send(uint32_t eventId, int32_t data) noexcept { send(eventId, static_cast<uint32_t>(data)); }

    // One received message, `size` bytes; nothing past `size` is read.
    void dispatch(const void* message, uint32_t size) noexcept;
    // The callback given to SimConnect, with the bridge as its context.
    static void dispatchCallback(const void* message, uint32_t size, void* context) noexcept;

    // Set by the autopilot at its build; until then the events meant for it are ignored.
    void setLinks(RollChannelLink* roll, PitchChannelLink* pitch, AutopilotLink* autopilot) noexcept {
        roll_ = roll;
        pitch_ = pitch;
        autopilot_ = autopilot;
    }

    // Read by the DME's station search. Never cleared while the module is loaded.
    const StationTable& stations() const noexcept { return stations_; }

private:
    void dispatchEvent(const uint8_t* message, uint32_t size) noexcept;
    void dispatchVorList(const uint8_t* message, uint32_t size);
    void storeStation(const VorRecord& record);
    void verticalSpeedStep(bool up) noexcept;

    void* handle_ = notOpen;
    StationTable stations_;
    RollChannelLink* roll_ = nullptr;
    PitchChannelLink* pitch_ = nullptr;
    AutopilotLink* autopilot_ = nullptr;
};

} // namespace avionics
