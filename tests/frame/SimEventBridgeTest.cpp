#include "avionics/core/SimEventBridge.h"
#include "host/HostServices.h"
#include "tests/frame/GuardedMessage.h"
#include "tests/support/ClientEventTable.h"
#include "tests/support/FakeHost.h"
#include "tests/support/VorListMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using avionics::SimEventBridge;
using frame_tests::GuardedMessage;

using testing_host::ClientEventRow;
const auto& expectedTable = testing_host::clientEventTable;

// Stands in for the autopilot's roll channel, pitch channel and panel, logging every call.
class RecordingAutopilot : public avionics::RollChannelLink,
                           public avionics::PitchChannelLink,
                           public avionics::AutopilotLink {
public:
    void bugStep(int32_t direction) override { calls.push_back("bugStep " + std::to_string(direction)); }
    void moveBug(int32_t delta) override { calls.push_back("moveBug " + std::to_string(delta)); }
    double headingBug() const override { return bug; }
    void navButton() override { calls.push_back("navButton"); }
    void hdgButton() override { calls.push_back("hdgButton"); }
    void revButton() override { calls.push_back("revButton"); }
    void aprButton() override { calls.push_back("aprButton"); }
    int32_t vsTarget() const override { return target; }
    void setVsTarget(int32_t feetPerMinute) override {
        target = feetPerMinute;
        calls.push_back("vsTarget " + std::to_string(feetPerMinute));
    }
    void altButton() override { calls.push_back("altButton"); }
    void innerKnob(bool increase) override { calls.push_back(increase ? "innerKnob up" : "innerKnob down"); }
    double selectedAltitude() const override { return altitude; }

    std::vector<std::string> calls;
    double bug = 0.0;
    int32_t target = 0;
    double altitude = 0.0;
};

std::vector<uint8_t> eventMessage(uint32_t eventId, uint32_t data, uint32_t size = 24) {
    uint32_t fields[6] = {size, 1, 4, 0, eventId, data};
    std::vector<uint8_t> bytes(size);
    std::memcpy(bytes.data(), fields, size < sizeof fields ? size : sizeof fields);
    return bytes;
}

using Vor = testing_host::VorEntry;

std::vector<uint8_t> vorList(const std::vector<Vor>& entries, int64_t claimed = -1, size_t cutBytes = 0) {
    return testing_host::vorListMessage(entries, claimed, cutBytes);
}

class SimEventBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { host::resetHostServicesForTesting(); }

    void deliver(const std::vector<uint8_t>& bytes) {
        GuardedMessage message(bytes);
        ASSERT_TRUE(message.valid());
        bridge.dispatch(message.data(), message.size());
    }
    void deliverEvent(uint32_t eventId, uint32_t data = 0) { deliver(eventMessage(eventId, data)); }
    void openAndLink() {
        bridge.setup();
        ASSERT_TRUE(bridge.isOpen());
        bridge.setLinks(&autopilot, &autopilot, &autopilot);
    }

    testing_host::FakeHost host;
    SimEventBridge bridge;
    RecordingAutopilot autopilot;
};

TEST_F(SimEventBridgeTest, SetupMapsTheTableInOrderAndGroupsIt) {
    bridge.setup();
    ASSERT_TRUE(bridge.isOpen());
    EXPECT_EQ(bridge.handle(), host.simConnectHandle);
    EXPECT_EQ(host.openCount, 1);
    EXPECT_EQ(host.facilitySubscriptions, (std::vector<std::pair<uint32_t, uint32_t>>{{3u, 0u}}));
    EXPECT_EQ(host.dispatchContext, &bridge);

    ASSERT_EQ(host.mappings.size(), expectedTable.size());
    for (size_t i = 0; i < expectedTable.size(); ++i) {
        EXPECT_EQ(host.mappings[i].eventId, expectedTable[i].id) << "row " << i + 1;
        EXPECT_EQ(host.mappings[i].name, expectedTable[i].name) << "row " << i + 1;
    }

    // Group 0: rows 1-40 maskable in table order without the elevator trim, the trim plain after them,
    // then rows 41-73 plain.
    std::vector<ClientEventRow> expectedGroup;
    for (size_t i = 0; i < 40; ++i) {
        if (expectedTable[i].masked) {
            expectedGroup.push_back(expectedTable[i]);
        }
    }
    expectedGroup.push_back(expectedTable[3]);
    expectedGroup.insert(expectedGroup.end(), expectedTable.begin() + 40, expectedTable.end());
    ASSERT_EQ(host.groupEntries.size(), 73u);
    for (size_t i = 0; i < expectedGroup.size(); ++i) {
        EXPECT_EQ(host.groupEntries[i].group, 0u);
        EXPECT_EQ(host.groupEntries[i].eventId, expectedGroup[i].id) << "entry " << i;
        EXPECT_EQ(host.groupEntries[i].maskable, expectedGroup[i].masked ? 1 : 0) << "entry " << i;
    }
    EXPECT_EQ(host.groupEntries[39].eventId, 65706u);
    EXPECT_EQ(host.groupPriorities, (std::vector<std::pair<uint32_t, uint32_t>>{{0u, 10000000u}}));
}

TEST_F(SimEventBridgeTest, FailedOpenMapsNothingAndSendsNothing) {
    host.simConnectOpenFails = true;
    bridge.setup();
    EXPECT_FALSE(bridge.isOpen());
    EXPECT_TRUE(host.mappings.empty());
    EXPECT_TRUE(host.groupEntries.empty());
    EXPECT_TRUE(host.facilitySubscriptions.empty());
    EXPECT_EQ(host.dispatch, nullptr);
    bridge.send(65639, 0);
    EXPECT_TRUE(host.transmissions.empty());
    bridge.close();
    EXPECT_EQ(host.closeCount, 0);
}

TEST_F(SimEventBridgeTest, SendGoesToTheUserAircraftInGroupZero) {
    bridge.setup();
    bridge.send(65639);
    bridge.send(66036, -1500);
    ASSERT_EQ(host.transmissions.size(), 2u);
    EXPECT_EQ(host.transmissions[0].object, 0u);
    EXPECT_EQ(host.transmissions[0].eventId, 65639u);
    EXPECT_EQ(host.transmissions[0].data, 0u);
    EXPECT_EQ(host.transmissions[0].group, 0u);
    EXPECT_EQ(host.transmissions[0].flags, 0u);
    EXPECT_EQ(static_cast<int32_t>(host.transmissions[1].data), -1500);
}

TEST_F(SimEventBridgeTest, CloseClosesOnceAndSetupAgainReopens) {
    bridge.setup();
    bridge.close();
    bridge.close();
    EXPECT_EQ(host.closeCount, 1);
    EXPECT_FALSE(bridge.isOpen());
    bridge.send(65639);
    EXPECT_TRUE(host.transmissions.empty());
    bridge.setup();
    EXPECT_TRUE(bridge.isOpen());
    EXPECT_EQ(host.openCount, 2);
    EXPECT_EQ(host.mappings.size(), 146u);
}

TEST_F(SimEventBridgeTest, SetupWhileOpenClosesTheOldConnectionFirst) {
    bridge.setup();
    bridge.setup();
    EXPECT_EQ(host.openCount, 2);
    EXPECT_EQ(host.closeCount, 1);
    EXPECT_TRUE(bridge.isOpen());
}

TEST_F(SimEventBridgeTest, DestructionClosesAnOpenConnection) {
    {
        SimEventBridge local;
        local.setup();
    }
    EXPECT_EQ(host.closeCount, 1);
}

TEST_F(SimEventBridgeTest, EventsReachTheAutopilotObjectTheTableNames) {
    openAndLink();
    struct Case {
        uint32_t id;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {65879, {"bugStep 1"}},
        {65880, {"bugStep -1"}},
        {65811, {"navButton"}},
        {65819, {"navButton"}},
        {65729, {"navButton"}},
        {65807, {"hdgButton"}},
        {65815, {"hdgButton"}},
        {65725, {"hdgButton"}},
        {66106, {"hdgButton"}},
        {66107, {"hdgButton"}},
        {65810, {"revButton"}},
        {65818, {"revButton"}},
        {65728, {"revButton"}},
        {65806, {"aprButton"}},
        {65814, {"aprButton"}},
        {65724, {"aprButton"}},
        {65808, {"altButton"}},
        {65816, {"altButton"}},
        {66103, {"altButton"}},
        {66104, {"altButton"}},
        {65726, {"altButton"}},
        {65892, {"innerKnob up"}},
        {65893, {"innerKnob down"}},
        // Swallowed: attitude, localizer, wing leveller, the metric sets, the trim and every radio id.
        {65804, {}},
        {65812, {}},
        {65722, {}},
        {65805, {}},
        {65813, {}},
        {65723, {}},
        {65817, {}},
        {65809, {}},
        {65727, {}},
        {66125, {}},
        {66035, {}},
        {65706, {}},
        {65639, {}},
        {66448, {}},
        {66741, {}},
        {12345, {}},
    };
    for (const Case& c : cases) {
        autopilot.calls.clear();
        deliverEvent(c.id, 7);
        EXPECT_EQ(autopilot.calls, c.calls) << "event " << c.id;
    }
    EXPECT_TRUE(host.transmissions.empty());
}

TEST_F(SimEventBridgeTest, HeadingBugSetMovesByTheTruncatedDifference) {
    openAndLink();
    struct Case {
        double bug;
        int32_t data;
        const char* call;
    };
    const Case cases[] = {{45.7, 90, "moveBug 44"},
                          {350.5, 10, "moveBug -340"},
                          {90.0, 90, "moveBug 0"},
                          {10.2, -5, "moveBug -15"}};
    for (const Case& c : cases) {
        autopilot.calls.clear();
        autopilot.bug = c.bug;
        deliverEvent(66042, static_cast<uint32_t>(c.data));
        EXPECT_EQ(autopilot.calls, std::vector<std::string>{c.call}) << c.bug << " to " << c.data;
    }
}

TEST_F(SimEventBridgeTest, AltitudeSetStepsTowardTheRequestAndDownWhenEqual) {
    openAndLink();
    struct Case {
        double selected;
        int32_t data;
        const char* call;
    };
    const Case cases[] = {{3000.0, 3100, "innerKnob up"},
                          {3000.0, 3000, "innerKnob down"},
                          {3000.9, 3000, "innerKnob down"},
                          {3000.0, 2900, "innerKnob down"},
                          {2999.9, 3000, "innerKnob up"}};
    for (const Case& c : cases) {
        autopilot.calls.clear();
        autopilot.altitude = c.selected;
        deliverEvent(66124, static_cast<uint32_t>(c.data));
        EXPECT_EQ(autopilot.calls, std::vector<std::string>{c.call}) << c.selected << " asked " << c.data;
    }
}

TEST_F(SimEventBridgeTest, VerticalSpeedStepsStayWithinTheirLimitsAndAreSent) {
    openAndLink();
    struct Case {
        uint32_t id;
        int32_t data;
        int32_t before;
        int32_t after; // sent when it differs from `before`
    };
    const Case cases[] = {
        {65894, 0, 1500, 1500},    {65894, 0, 1400, 1500},    {65894, 0, -2000, -1900},
        {65895, 0, -2000, -2000},  {65895, 0, -1900, -2000},  {65895, 0, 1500, 1400},
        {66036, 500, 500, 400},    {66036, 600, 500, 600},    {66036, -3000, -2000, -2000},
        {66036, 1500, 1500, 1400}, {66036, 9999, 1500, 1500},
    };
    for (const Case& c : cases) {
        host.transmissions.clear();
        autopilot.target = c.before;
        deliverEvent(c.id, static_cast<uint32_t>(c.data));
        EXPECT_EQ(autopilot.target, c.after) << "event " << c.id << " at " << c.before;
        if (c.after == c.before) {
            EXPECT_TRUE(host.transmissions.empty()) << "event " << c.id << " at " << c.before;
        } else {
            ASSERT_EQ(host.transmissions.size(), 1u);
            EXPECT_EQ(host.transmissions[0].eventId, 66036u);
            EXPECT_EQ(static_cast<int32_t>(host.transmissions[0].data), c.after);
        }
    }
}

TEST_F(SimEventBridgeTest, EventsBeforeTheAutopilotLinksAreIgnored) {
    bridge.setup();
    for (const ClientEventRow& row : expectedTable) {
        deliverEvent(row.id, 100);
    }
    EXPECT_TRUE(host.transmissions.empty());
    bridge.setLinks(&autopilot, nullptr, nullptr); // only the roll channel
    deliverEvent(65894);
    deliverEvent(65808);
    deliverEvent(65879);
    EXPECT_EQ(autopilot.calls, std::vector<std::string>{"bugStep 1"});
}

TEST_F(SimEventBridgeTest, TheCallbackGivenToTheHostDispatchesToTheBridge) {
    openAndLink();
    host.deliverEvent(65725, 0);
    EXPECT_EQ(autopilot.calls, std::vector<std::string>{"hdgButton"});
}

TEST_F(SimEventBridgeTest, ShortEventMessagesActOnlyOnWhatTheyHold) {
    openAndLink();
    autopilot.target = 0;
    // Cut before the event id, or without even a kind: nothing.
    deliver(eventMessage(65879, 0, 19));
    deliver(eventMessage(65879, 0, 11));
    deliver({});
    bridge.dispatch(nullptr, 24);
    EXPECT_TRUE(autopilot.calls.empty());
    // The id without its data: an action that needs no data still runs, a "set" does not.
    deliver(eventMessage(65879, 0, 20));
    deliver(eventMessage(66042, 0, 20));
    deliver(eventMessage(66036, 0, 23));
    deliver(eventMessage(66124, 0, 22));
    EXPECT_EQ(autopilot.calls, std::vector<std::string>{"bugStep 1"});
}

TEST_F(SimEventBridgeTest, OtherMessageKindsAreIgnored) {
    openAndLink();
    std::vector<uint8_t> message = eventMessage(65879, 0);
    for (uint32_t kind : {0u, 1u, 2u, 3u, 5u, 18u, 20u}) {
        std::memcpy(message.data() + 8, &kind, 4);
        deliver(message);
    }
    EXPECT_TRUE(autopilot.calls.empty());
    EXPECT_TRUE(bridge.stations().empty());
}

std::vector<std::string> stationOrder(const SimEventBridge::StationTable& stations) {
    std::vector<std::string> order;
    for (const auto& [frequency, record] : stations) {
        EXPECT_EQ(frequency, record.frequency);
        order.push_back(std::string(record.icao()) + "@" + std::to_string(frequency));
    }
    return order;
}

TEST_F(SimEventBridgeTest, VorListsFillTheStationTableInFrequencyThenArrivalOrder) {
    openAndLink();
    deliver(vorList({{"BBB", 113900000, 1.0}, {"AAA", 108200000, 2.0}, {"CCC", 113900000, 3.0}}));
    deliver(vorList({{"DDD", 113900000, 1.0, 5.0}}));
    EXPECT_EQ(stationOrder(bridge.stations()),
              (std::vector<std::string>{"AAA@108200000", "BBB@113900000", "CCC@113900000", "DDD@113900000"}));
    const avionics::VorRecord& first = bridge.stations().begin()->second;
    EXPECT_DOUBLE_EQ(first.latitude(), 2.0);
    EXPECT_FLOAT_EQ(first.glideSlopeAngle(), 3.0f);
    EXPECT_EQ(first.entryFrequency(), 108200000u);
}

TEST_F(SimEventBridgeTest, AStationReceivedAgainReplacesItsCopyInItsPlace) {
    openAndLink();
    const std::vector<Vor> list{
        {"BBB", 113900000, 1.0, 7.0}, {"AAA", 108200000, 2.0}, {"CCC", 113900000, 3.0}};
    deliver(vorList(list));
    for (int resend = 0; resend < 50; ++resend) {
        deliver(vorList(list)); // the host re-sends its list as the aircraft moves
    }
    EXPECT_EQ(bridge.stations().size(), 3u);
    // The same frequency and place with new contents: the new copy, where the old one stood.
    deliver(vorList({{"NEW", 113900000, 1.0, 7.0}}));
    EXPECT_EQ(stationOrder(bridge.stations()),
              (std::vector<std::string>{"AAA@108200000", "NEW@113900000", "CCC@113900000"}));
    // The same place on another frequency, and the same frequency at another longitude, are others.
    deliver(vorList({{"BBB", 113800000, 1.0, 7.0}, {"BBB", 113900000, 1.0, 7.5}}));
    EXPECT_EQ(bridge.stations().size(), 5u);
}

TEST_F(SimEventBridgeTest, VorListTakesOnlyTheEntriesTheMessageHolds) {
    openAndLink();
    // The count claims five, the bytes hold two.
    deliver(vorList({{"ONE", 110000000, 0.0}, {"TWO", 111000000, 0.0}}, 5));
    EXPECT_EQ(bridge.stations().size(), 2u);
    // The second entry is cut short: only the first is whole.
    deliver(vorList({{"THR", 112000000, 0.0}, {"FOU", 114000000, 0.0}}, -1, 30));
    EXPECT_EQ(bridge.stations().size(), 3u);
    EXPECT_EQ(bridge.stations().count(114000000), 0u);
    // A count that claims fewer than the bytes hold is taken as it is.
    deliver(vorList({{"FIV", 115000000, 0.0}, {"SIX", 116000000, 0.0}}, 1));
    EXPECT_EQ(bridge.stations().size(), 4u);
    EXPECT_EQ(bridge.stations().count(116000000), 0u);
    // Cut inside the header: nothing.
    deliver(vorList({{"SEV", 117000000, 0.0}}, -1, 77 + 5));
    deliver(vorList({{"SEV", 117000000, 0.0}}, -1, 77 + 10));
    EXPECT_EQ(bridge.stations().size(), 4u);
}

TEST_F(SimEventBridgeTest, StationsSurviveAClose) {
    openAndLink();
    deliver(vorList({{"ONE", 110000000, 0.0}}));
    bridge.close();
    bridge.setup();
    EXPECT_EQ(bridge.stations().size(), 1u);
}

} // namespace
