// The SimConnect stand-in's routing: notification groups with priority and masking, the host's own
// handling, transmissions that never come back to their sender, exceptions and the VOR list.
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/host/SimConnectMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace gaugehost {
namespace {

using namespace simconnect;

// Drives a Host and its SimConnectServer through recording clients, then checks both the messages
// that arrived and the radio or autopilot state the host ended with. An event enters either from
// the host through raiseHostEvent() or from a client through transmitClientEvent(). Its effect on
// the host's state is there when that call returns, while messages to clients wait for
// deliverPending(), so the tests call that before they look at what was received. A client's
// address is registered as the callback context, so it has to stay put while deliveries can still
// reach it.
constexpr uint32_t HEADING_BUG_INC = 65879;
constexpr uint32_t COM_RADIO_FRACT_INC = 65639;

// A client as a module would be: its own event ids, a dispatch callback that records messages.
struct Client {
    std::string name;
    // Filled in by open() and passed to each later call made on the client's behalf; null until
    // then.
    void* handle = nullptr;
    // Whole messages as raw bytes, oldest first, because the kinds differ in length.
    std::vector<std::vector<uint8_t>> messages;

    // A static function, so that it can be passed as a plain callback; the context pointer leads
    // back to the client. It copies the bytes, so the record does not depend on how long the
    // sender's buffer lives.
    static void dispatch(const void* message, uint32_t size, void* context) {
        auto* self = static_cast<Client*>(context);
        const auto* bytes = static_cast<const uint8_t*>(message);
        self->messages.emplace_back(bytes, bytes + size);
    }
    // Picks event messages by the kind in their header and copies each into a struct. The copy
    // reads sizeof(EventMessage) bytes, so a recorded event must be at least that long.
    std::vector<EventMessage> events() const {
        std::vector<EventMessage> result;
        for (const auto& m : messages) {
            MessageHeader header;
            std::memcpy(&header, m.data(), sizeof header);
            if (header.kind == KIND_EVENT) {
                EventMessage event;
                std::memcpy(&event, m.data(), sizeof event);
                result.push_back(event);
            }
        }
        return result;
    }
    int count(uint32_t kind) const {
        int n = 0;
        for (const auto& m : messages) {
            MessageHeader header;
            std::memcpy(&header, m.data(), sizeof header);
            n += header.kind == kind ? 1 : 0;
        }
        return n;
    }
};

// GoogleTest builds a new fixture for each test, so host state, connections and groups never carry
// over from one test to the next.
class SimConnectRouting : public ::testing::Test {
protected:
    // Opens a client with one event in its group 0. A smaller priority number ranks higher, and
    // maskable decides whether the event stops at this group. The ASSERT macros return from this
    // helper only, not from the test that called it.
    void connect(Client& client, uint32_t priority, uint32_t clientEvent, uint32_t hostEvent, bool maskable,
                 const char* name) {
        SimConnectServer& sc = host.simConnect();
        client.name = name;
        ASSERT_EQ(sc.open(&client.handle, name), S_OK);
        ASSERT_EQ(sc.callDispatch(client.handle, &Client::dispatch, &client), S_OK);
        // The mapping goes by event name, so the host's numeric id is translated first; the client
        // keeps its own number for the event.
        ASSERT_EQ(sc.mapClientEventToSimEvent(client.handle, clientEvent, HostEvents::nameOf(hostEvent)),
                  S_OK);
        ASSERT_EQ(sc.addClientEventToNotificationGroup(client.handle, 0, clientEvent, maskable ? 1 : 0),
                  S_OK);
        ASSERT_EQ(sc.setNotificationGroupPriority(client.handle, 0, priority), S_OK);
        sc.deliverPending(); // the open message
        // Starts the record empty, so that the tests can count from zero.
        client.messages.clear();
    }

    Host host;
};

TEST_F(SimConnectRouting, AMaskedHostEventReachesTheClientAndNotTheHost) {
    Client module;
    connect(module, 10000000, 1001, HEADING_BUG_INC, true, "module");
    host.state().autopilot.headingBugDegrees = 45.0;

    const auto result = host.raiseHostEvent(HEADING_BUG_INC, 0, "keyboard");
    // Whether the event was masked is settled when it is raised; this call only hands the waiting
    // message to the client.
    host.simConnect().deliverPending();

    EXPECT_TRUE(result.masked);
    ASSERT_EQ(module.events().size(), 1u);
    EXPECT_EQ(module.events()[0].eventId, 1001u) << "the client's own id, not the host's";
    EXPECT_EQ(module.events()[0].groupId, 0u);
    EXPECT_DOUBLE_EQ(host.state().autopilot.headingBugDegrees, 45.0)
        << "the host's own handling never saw it";
}

TEST_F(SimConnectRouting, AnUnmaskedHostEventReachesTheClientAndTheHost) {
    Client module;
    connect(module, 10000000, 1002, COM_RADIO_FRACT_INC, false, "module");
    // One step adds 25 kHz, so 121525 afterwards means that the host handled the event exactly
    // once.
    host.state().com[0].standbyKHz = 121500;

    const auto result = host.raiseHostEvent(COM_RADIO_FRACT_INC, 0, "keyboard");
    host.simConnect().deliverPending();

    EXPECT_FALSE(result.masked);
    EXPECT_EQ(module.events().size(), 1u);
    EXPECT_EQ(host.state().com[0].standbyKHz, 121525);
}

// The sender's own group is maskable. Were the transmission routed into it, the event would stop
// there and the heading bug would stay at 359.
TEST_F(SimConnectRouting, AClientTransmissionActsOnTheHostAndNeverComesBack) {
    Client module;
    connect(module, 10000000, 1001, HEADING_BUG_INC, true, "module");
    host.state().autopilot.headingBugDegrees = 359.0;

    EXPECT_EQ(host.simConnect().transmitClientEvent(module.handle, 0, 1001, 0, 0, 0), S_OK);
    host.simConnect().deliverPending();

    EXPECT_DOUBLE_EQ(host.state().autopilot.headingBugDegrees, 0.0) << "359 + 1 wraps to 0";
    EXPECT_TRUE(module.messages.empty()) << "a transmission is not delivered into the sender's own group";
}

// The avionics module's pitch channel sends client event 66101, mapped to the host's
// vertical-speed-hold switch-off, while the host's own hold reads on: the hold goes off.
TEST_F(SimConnectRouting, TheVerticalSpeedHoldSwitchOffTurnsTheHostsHoldOff) {
    // The client uses the host's number as its own id below, but the mapping goes by name, so this
    // pins the name to that number.
    ASSERT_EQ(HostEvents::idOf("AP_PANEL_VS_OFF"), std::optional<uint32_t>{66101u});
    SimConnectServer& sc = host.simConnect();
    Client module;
    module.name = "module";
    ASSERT_EQ(sc.open(&module.handle, "module"), S_OK);
    ASSERT_EQ(sc.mapClientEventToSimEvent(module.handle, 66101, "AP_PANEL_VS_OFF"), S_OK);
    host.state().autopilot.verticalHold = true;
    // Set as well, so that a switch-off reaching further than the vertical-speed hold would show.
    host.state().autopilot.altitudeLock = true;

    // Needs only the mapping, no notification group, and the host has acted by the time the call
    // returns, so no delivery follows.
    EXPECT_EQ(sc.transmitClientEvent(module.handle, 0, 66101, 0, 0, 0), S_OK);

    EXPECT_FALSE(host.state().autopilot.verticalHold);
    EXPECT_TRUE(host.state().autopilot.altitudeLock) << "only the vertical-speed hold";
}

TEST_F(SimConnectRouting, HigherPriorityGroupsReceiveFirstAndAMaskingGroupStopsTheRest) {
    Client first;
    Client second;
    // The lower-ranking client connects first, so that the order of connecting cannot pass for the
    // order of priority.
    connect(second, 5000, 7, COM_RADIO_FRACT_INC, false, "second");
    connect(first, 1000, 8, COM_RADIO_FRACT_INC, false, "first");
    host.state().com[0].standbyKHz = 121500;

    host.raiseHostEvent(COM_RADIO_FRACT_INC, 0, "keyboard");
    host.simConnect().deliverPending();
    EXPECT_EQ(first.events().size(), 1u);
    EXPECT_EQ(second.events().size(), 1u);
    EXPECT_EQ(host.state().com[0].standbyKHz, 121525);

    // Now the first one masks: the second one and the host no longer see the event.
    host.simConnect().addClientEventToNotificationGroup(first.handle, 0, 8, 1);
    host.raiseHostEvent(COM_RADIO_FRACT_INC, 0, "keyboard");
    host.simConnect().deliverPending();
    // Two events, not three: adding event 8 again changed its maskable flag and did not enter it
    // twice. The standby frequency stays at 121525 because the second raise stopped here.
    EXPECT_EQ(first.events().size(), 2u);
    EXPECT_EQ(second.events().size(), 1u);
    EXPECT_EQ(host.state().com[0].standbyKHz, 121525);
}

TEST_F(SimConnectRouting, TransmissionsGoOnlyToGroupsOfLowerPriority) {
    Client high;
    Client low;
    connect(high, 1000, 8, COM_RADIO_FRACT_INC, false, "high");
    connect(low, 5000, 7, COM_RADIO_FRACT_INC, true, "low");
    host.state().com[0].standbyKHz = 121500;

    // From priority 5000 the event passes over the group at 1000 and goes on to the host. The
    // sender's own maskable entry does not stop it.
    host.simConnect().transmitClientEvent(low.handle, 0, 7, 0, 0, 0);
    host.simConnect().deliverPending();
    EXPECT_TRUE(high.events().empty()) << "the higher-priority group is above the sender";
    EXPECT_EQ(host.state().com[0].standbyKHz, 121525);

    host.simConnect().transmitClientEvent(high.handle, 0, 8, 0, 0, 0);
    host.simConnect().deliverPending();
    // One event only: the transmission from the other client. Its own earlier one never came back.
    EXPECT_EQ(low.events().size(), 1u);
    EXPECT_EQ(host.state().com[0].standbyKHz, 121525) << "the lower group masked it before the host";
}

TEST_F(SimConnectRouting, UnmappedIdsAndUnknownNamesAnswerWithExceptionsAndChangeNothing) {
    Client module;
    connect(module, 10000000, 1002, COM_RADIO_FRACT_INC, false, "module");
    host.state().com[0].standbyKHz = 121500;

    // The call itself succeeds; the failure comes later, as an exception message in the sender's
    // queue.
    EXPECT_EQ(host.simConnect().transmitClientEvent(module.handle, 0, 4242, 0, 0, 0), S_OK);
    EXPECT_EQ(host.simConnect().mapClientEventToSimEvent(module.handle, 4243, "NOT_AN_EVENT"), S_OK);
    EXPECT_EQ(host.simConnect().transmitClientEvent(module.handle, 0, 4243, 0, 0, 0), S_OK);
    host.simConnect().deliverPending();

    // One for the unmapped id 4242, one for the unknown name, and one for 4243, which that failed
    // mapping left unmapped.
    EXPECT_EQ(module.count(KIND_EXCEPTION), 3);
    EXPECT_EQ(host.state().com[0].standbyKHz, 121500);
}

TEST_F(SimConnectRouting, HandlesThatWereNeverGivenOutOrAreClosedFail) {
    Client module;
    connect(module, 10000000, 1002, COM_RADIO_FRACT_INC, false, "module");
    // An all-ones value that open() never returned, to be refused just like null.
    void* notOpen = reinterpret_cast<void*>(~uintptr_t{0});
    // Failure codes are negative, so these checks accept any failure, not one particular code.
    EXPECT_LT(host.simConnect().transmitClientEvent(notOpen, 0, 1002, 0, 0, 0), 0);
    EXPECT_LT(host.simConnect().transmitClientEvent(nullptr, 0, 1002, 0, 0, 0), 0);
    EXPECT_EQ(host.simConnect().close(module.handle), S_OK);
    EXPECT_LT(host.simConnect().close(module.handle), 0);
    EXPECT_LT(host.simConnect().transmitClientEvent(module.handle, 0, 1002, 0, 0, 0), 0);
    host.raiseHostEvent(COM_RADIO_FRACT_INC, 0, "keyboard");
    host.simConnect().deliverPending();
    EXPECT_TRUE(module.messages.empty()) << "a closed connection receives nothing";

    host.simConnect().setAvailable(false);
    void* handle = nullptr;
    EXPECT_LT(host.simConnect().open(&handle, "late"), 0);
    EXPECT_EQ(handle, nullptr);
}

// The callback raises the very event it receives. If a delivery also took in messages queued while
// it runs, it would never end.
TEST_F(SimConnectRouting, MessagesCausedByADispatchArriveAtTheNextDelivery) {
    struct Echo {
        Host* host;
        void* handle = nullptr;
        int received = 0;
        static void dispatch(const void* message, uint32_t, void* context) {
            auto* self = static_cast<Echo*>(context);
            MessageHeader header;
            std::memcpy(&header, message, sizeof header);
            // This client is set up without connect(), so its open message is still waiting at the
            // first delivery; without this check that message would raise an event too.
            if (header.kind == KIND_EVENT) {
                ++self->received;
                self->host->raiseHostEvent(HEADING_BUG_INC, 0, "echo"); // raised from inside the callback
            }
        }
    } echo{&host};
    SimConnectServer& sc = host.simConnect();
    ASSERT_EQ(sc.open(&echo.handle, "echo"), S_OK);
    sc.callDispatch(echo.handle, &Echo::dispatch, &echo);
    sc.mapClientEventToSimEvent(echo.handle, 1, "HEADING_BUG_INC");
    sc.addClientEventToNotificationGroup(echo.handle, 0, 1, 1);

    host.raiseHostEvent(HEADING_BUG_INC, 0, "keyboard");
    sc.deliverPending();
    EXPECT_EQ(echo.received, 1);
    // The first delivery left one echoed event waiting; this one hands it over and queues the
    // next, so the count grows by one per call.
    sc.deliverPending();
    EXPECT_EQ(echo.received, 2);
}

TEST_F(SimConnectRouting, SubscribedClientsReceiveTheVorListInParts) {
    std::vector<VorStation> stations(5);
    for (size_t i = 0; i < stations.size(); ++i) {
        stations[i].ident = "VOR" + std::to_string(i);
        stations[i].frequencyHz = 110000000u + static_cast<uint32_t>(i) * 50000u;
        stations[i].latitudeDegrees = 47.0 + static_cast<double>(i);
        stations[i].flags = vorHasNavSignal | vorHasDme;
    }
    host.simConnect().setStations(stations);
    // Five stations at two per message make three messages, holding 2, 2 and 1 entries.
    host.simConnect().setVorEntriesPerMessage(2);
    Client module;
    connect(module, 10000000, 1002, COM_RADIO_FRACT_INC, false, "module");
    host.simConnect().subscribeToFacilities(module.handle, facilityListVor, 0);
    host.simConnect().deliverPending();

    ASSERT_EQ(module.messages.size(), 3u);
    uint32_t seen = 0;
    for (size_t part = 0; part < module.messages.size(); ++part) {
        const auto& m = module.messages[part];
        VorListHeader header;
        std::memcpy(&header, m.data(), sizeof header);
        EXPECT_EQ(header.header.kind, static_cast<uint32_t>(KIND_VOR_LIST));
        EXPECT_EQ(header.header.size, m.size());
        EXPECT_EQ(header.entryNumber, part);
        EXPECT_EQ(header.outOf, 3u);
        // A header of 28 bytes is followed by entries of 77 bytes without padding: 28 + 2 * 77 =
        // 182 bytes for a full message, 105 for the last.
        ASSERT_EQ(m.size(), 28 + 77 * header.arraySize);
        for (uint32_t i = 0; i < header.arraySize; ++i, ++seen) {
            // Steps in bytes; an odd entry size leaves numbers unaligned, hence the memcpy calls.
            // The ident starts the entry and must end in a zero byte, latitude is at offset 9,
            // frequency at 37 and flags at 41.
            const uint8_t* entry = m.data() + 28 + std::size_t{77} * i;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry)), stations[seen].ident);
            double latitude = 0;
            uint32_t frequency = 0;
            uint32_t flags = 0;
            std::memcpy(&latitude, entry + 9, sizeof latitude);
            std::memcpy(&frequency, entry + 9 + 24 + 4, sizeof frequency);
            std::memcpy(&flags, entry + 9 + 24 + 8, sizeof flags);
            EXPECT_EQ(latitude, stations[seen].latitudeDegrees);
            EXPECT_EQ(frequency, stations[seen].frequencyHz);
            EXPECT_EQ(flags, vorHasNavSignal | vorHasDme);
        }
    }
    // The counter runs on across the messages, so it shows that none of the five stations was left
    // out.
    EXPECT_EQ(seen, 5u);
}

} // namespace
} // namespace gaugehost
