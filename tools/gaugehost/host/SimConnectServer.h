#pragma once
// The host's SimConnect stand-in: clients open a connection, map their own event ids to host event
// names, put them into notification groups with a priority and a maskable flag, and transmit events.
//
// Routing, as the host does it:
// - An event the host raises (keyboard, scenario) goes to every group that holds a client event
//   mapped to it, highest priority (lowest number) first. A maskable entry stops it there: groups of
//   lower priority and the host's own handling never see it.
// - An event a client transmits goes only to groups of lower priority than the sender's group (never
//   back into that group), then to the host's own handling unless one of them masked it.
// Messages are queued and handed to each client's dispatch callback when the host delivers them,
// once per frame between the gauge callbacks.
#include "tools/gaugehost/host/SimConnectMessages.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gaugehost {

class EventLog;

using SimConnectDispatch = void (*)(const void* message, uint32_t size, void* context);

struct VorStation {
    std::string ident;
    double latitudeDegrees = 0.0;
    double longitudeDegrees = 0.0;
    double altitudeMetres = 0.0;
    float magneticVariation = 0.0F;
    uint32_t frequencyHz = 0;
    uint32_t flags = simconnect::vorHasNavSignal;
    float localizerCourse = 0.0F;
    double glideSlopeLatitude = 0.0;
    double glideSlopeLongitude = 0.0;
    double glideSlopeAltitude = 0.0;
    float glideSlopeAngle = 0.0F;
};

class SimConnectServer {
public:
    // The host's own handling of an event: returns what changed, for the log.
    using HostHandler = std::function<std::string(uint32_t hostEventId, uint32_t data)>;
    // Resolves a host event name to its number (false when unknown).
    using NameResolver = std::function<bool(const char* name, uint32_t& hostEventId)>;
    using NameOf = std::function<const char*(uint32_t hostEventId)>;

    static constexpr uint32_t defaultPriority = 2000000000u;
    static constexpr uint32_t flagGroupIdIsPriority = 0x10;

    SimConnectServer(EventLog& log, HostHandler handler, NameResolver resolver, NameOf nameOf);
    ~SimConnectServer();
    SimConnectServer(const SimConnectServer&) = delete;
    SimConnectServer& operator=(const SimConnectServer&) = delete;

    // --- the client interface (what the exported SimConnect_* functions call) -------------------
    int32_t open(void** handle, const char* name);
    int32_t close(void* handle);
    int32_t callDispatch(void* handle, SimConnectDispatch dispatch, void* context);
    int32_t subscribeToFacilities(void* handle, uint32_t listType, uint32_t requestId);
    int32_t mapClientEventToSimEvent(void* handle, uint32_t eventId, const char* eventName);
    int32_t addClientEventToNotificationGroup(void* handle, uint32_t group, uint32_t eventId,
                                              int32_t maskable);
    int32_t setNotificationGroupPriority(void* handle, uint32_t group, uint32_t priority);
    int32_t transmitClientEvent(void* handle, uint32_t object, uint32_t eventId, uint32_t data,
                                uint32_t group, uint32_t flags);

    // --- the host side ---------------------------------------------------------------------------
    struct RaiseResult {
        int deliveries = 0; // groups that received the event
        bool masked = false;
        std::string effect; // the host's own handling, empty when masked or without effect
    };
    // The host raises an event (as from the keyboard); `source` is for the log.
    RaiseResult raise(uint32_t hostEventId, uint32_t data, const char* source);
    // Hands every message queued so far to its client's dispatch callback; messages that the
    // callbacks cause are delivered at the next call. Returns the number of messages delivered.
    int deliverPending();
    // The VOR stations the host reports; subscribed clients receive the list again.
    void setStations(std::vector<VorStation> stations);
    const std::vector<VorStation>& stations() const noexcept { return stations_; }
    // With the stand-in unavailable, SimConnect_Open fails as without a running simulator.
    void setAvailable(bool available) noexcept { available_ = available; }
    // Entries per VOR list message (the host splits longer lists).
    void setVorEntriesPerMessage(uint32_t entries) noexcept {
        vorEntriesPerMessage_ = entries > 0 ? entries : 1;
    }

    // Told of every transmission: the host event it stands for (known false when the client id
    // was not mapped to one) and its data.
    using TransmitObserver = std::function<void(uint32_t hostEventId, bool known, uint32_t data)>;
    void setTransmitObserver(TransmitObserver observer) { transmitObserver_ = std::move(observer); }

    int openClientCount() const noexcept;
    int64_t deliveredMessageCount() const noexcept { return delivered_; }

private:
    struct MappedEvent {
        bool known = false; // mapped to a host event the host knows
        uint32_t hostEventId = 0;
        std::string name;
    };
    struct GroupMember {
        uint32_t clientEventId;
        bool maskable;
    };
    struct Group {
        uint32_t priority = defaultPriority;
        std::vector<GroupMember> members;
    };
    struct Client {
        std::string name;
        bool open = true;
        SimConnectDispatch dispatch = nullptr;
        void* context = nullptr;
        uint32_t sendId = 0; // number of the client's last call
        std::map<uint32_t, MappedEvent> events;
        std::map<uint32_t, Group> groups;
        std::vector<uint32_t> vorSubscriptions; // request ids
        std::deque<simconnect::Message> queue;
    };
    struct Receiver {
        Client* client;
        uint32_t groupId;
        uint32_t priority;
        const GroupMember* member;
    };

    Client* client(void* handle) noexcept;
    void queueException(Client& client, uint32_t exception, uint32_t index);
    void queueVorList(Client& client, uint32_t requestId);
    // Groups (other than `excluded`) holding an entry for the host event with a priority number
    // above `threshold`, in delivery order.
    std::vector<Receiver> receivers(uint32_t hostEventId, uint32_t threshold, const Client* excludedClient,
                                    uint32_t excludedGroup) const;
    // Queues the event at the receivers, level by level, until a maskable entry stops it.
    bool deliverToGroups(const std::vector<Receiver>& receivers, uint32_t data, int& deliveries);

    EventLog& log_;
    HostHandler handler_;
    NameResolver resolver_;
    NameOf nameOf_;
    TransmitObserver transmitObserver_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::vector<VorStation> stations_;
    bool available_ = true;
    uint32_t vorEntriesPerMessage_ = 32;
    int64_t delivered_ = 0;
};

} // namespace gaugehost
