#include "avionics/core/SimEventBridge.h"
#include "host/HostServices.h"
#include "tests/frame/GuardedMessage.h"
#include "tests/support/FakeHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using avionics::SimEventBridge;
using frame_tests::GuardedMessage;

struct TableRow {
    uint32_t id;
    const char* hostEvent;
    bool masked;
};

// The client event table as the host and the cockpit know it, in mapping order.
const std::vector<TableRow> expectedTable = {
    {65879, "HEADING_BUG_INC", true},
    {65880, "HEADING_BUG_DEC", true},
    {66042, "HEADING_BUG_SET", true},
    {65706, "ELEVATOR_TRIM_SET", false},
    {65811, "AP_NAV1_HOLD_ON", true},
    {65819, "AP_NAV1_HOLD_OFF", true},
    {65729, "AP_NAV1_HOLD", true},
    {65807, "AP_HDG_HOLD_ON", true},
    {65815, "AP_HDG_HOLD_OFF", true},
    {65725, "AP_HDG_HOLD", true},
    {66106, "AP_PANEL_HEADING_ON", true},
    {66107, "AP_PANEL_HEADING_OFF", true},
    {65810, "AP_BC_HOLD_ON", true},
    {65818, "AP_BC_HOLD_OFF", true},
    {65728, "AP_BC_HOLD", true},
    {65806, "AP_APR_HOLD_ON", true},
    {65814, "AP_APR_HOLD_OFF", true},
    {65724, "AP_APR_HOLD", true},
    {65808, "AP_ALT_HOLD_ON", true},
    {65816, "AP_ALT_HOLD_OFF", true},
    {66103, "AP_PANEL_ALTITUDE_ON", true},
    {66104, "AP_PANEL_ALTITUDE_OFF", true},
    {65726, "AP_ALT_HOLD", true},
    {65804, "AP_ATT_HOLD_ON", true},
    {65812, "AP_ATT_HOLD_OFF", true},
    {65722, "AP_ATT_HOLD", true},
    {65805, "AP_LOC_HOLD_ON", true},
    {65813, "AP_LOC_HOLD_OFF", true},
    {65723, "AP_LOC_HOLD", true},
    {65817, "AP_WING_LEVELER_OFF", true},
    {65809, "AP_WING_LEVELER_ON", true},
    {65727, "AP_WING_LEVELER", true},
    {65894, "AP_VS_VAR_INC", true},
    {65895, "AP_VS_VAR_DEC", true},
    {65892, "AP_ALT_VAR_INC", true},
    {65893, "AP_ALT_VAR_DEC", true},
    {66036, "AP_VS_VAR_SET_ENGLISH", true},
    {66125, "AP_VS_VAR_SET_METRIC", true},
    {66124, "AP_ALT_VAR_SET_ENGLISH", true},
    {66035, "AP_ALT_VAR_SET_METRIC", true},
    {65643, "NAV1_RADIO_FRACT_INC", false},
    {65642, "NAV1_RADIO_FRACT_DEC", false},
    {65641, "NAV1_RADIO_WHOLE_INC", false},
    {65640, "NAV1_RADIO_WHOLE_DEC", false},
    {66448, "NAV1_RADIO_SWAP", false},
    {65716, "VOR1_SET", false},
    {65647, "NAV2_RADIO_FRACT_INC", false},
    {65646, "NAV2_RADIO_FRACT_DEC", false},
    {65645, "NAV2_RADIO_WHOLE_INC", false},
    {65644, "NAV2_RADIO_WHOLE_DEC", false},
    {66452, "NAV2_RADIO_SWAP", false},
    {65717, "VOR2_SET", false},
    {65639, "COM_RADIO_FRACT_INC", false},
    {65638, "COM_RADIO_FRACT_DEC", false},
    {65637, "COM_RADIO_WHOLE_INC", false},
    {65636, "COM_RADIO_WHOLE_DEC", false},
    {66372, "COM_STBY_RADIO_SWAP", false},
    {66371, "COM_STBY_RADIO_SET", false},
    {66440, "COM2_RADIO_FRACT_INC", false},
    {66438, "COM2_RADIO_FRACT_DEC", false},
    {66437, "COM2_RADIO_WHOLE_INC", false},
    {66436, "COM2_RADIO_WHOLE_DEC", false},
    {66444, "COM2_RADIO_SWAP", false},
    {66443, "COM2_STBY_RADIO_SET", false},
    {66479, "ADF_COMPLETE_SET", false},
    {66741, "ADF1_RADIO_SWAP", false},
    {65649, "ADF_10_INC", false},
    {65667, "ADF_10_DEC", false},
    {65650, "ADF_1_INC", false},
    {65668, "ADF_1_DEC", false},
    {65648, "ADF_100_INC", false},
    {65666, "ADF_100_DEC", false},
};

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

struct Vor {
    const char* icao;
    uint32_t frequency;
    double latitude;
};

// A VOR list message with `entries`, claiming `claimed` entries (the real count unless given), cut to
// `cutBytes` fewer bytes than a whole message.
std::vector<uint8_t> vorList(const std::vector<Vor>& entries, int64_t claimed = -1, size_t cutBytes = 0) {
    std::vector<uint8_t> bytes(28 + 77 * entries.size(), 0);
    const uint32_t header[7] = {
        static_cast<uint32_t>(bytes.size()),
        1,
        19,
        0,
        static_cast<uint32_t>(claimed < 0 ? static_cast<int64_t>(entries.size()) : claimed),
        0,
        1};
    std::memcpy(bytes.data(), header, sizeof header);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* entry = bytes.data() + 28 + 77 * i;
        std::strncpy(reinterpret_cast<char*>(entry), entries[i].icao, 9);
        std::memcpy(entry + 9, &entries[i].latitude, 8);
        std::memcpy(entry + 37, &entries[i].frequency, 4);
        const float angle = 3.0f;
        std::memcpy(entry + 73, &angle, 4);
    }
    bytes.resize(bytes.size() - cutBytes);
    return bytes;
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
        EXPECT_EQ(host.mappings[i].name, expectedTable[i].hostEvent) << "row " << i + 1;
    }

    // Group 0: rows 1-40 maskable in table order without the elevator trim, the trim plain after them,
    // then rows 41-72 plain.
    std::vector<TableRow> expectedGroup;
    for (size_t i = 0; i < 40; ++i) {
        if (expectedTable[i].masked) {
            expectedGroup.push_back(expectedTable[i]);
        }
    }
    expectedGroup.push_back(expectedTable[3]);
    expectedGroup.insert(expectedGroup.end(), expectedTable.begin() + 40, expectedTable.end());
    ASSERT_EQ(host.groupEntries.size(), 72u);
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
    EXPECT_EQ(host.mappings.size(), 144u);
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
    for (const TableRow& row : expectedTable) {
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

TEST_F(SimEventBridgeTest, VorListsFillTheStationTableInFrequencyThenArrivalOrder) {
    openAndLink();
    deliver(vorList({{"BBB", 113900000, 1.0}, {"AAA", 108200000, 2.0}, {"CCC", 113900000, 3.0}}));
    deliver(vorList({{"BBB", 113900000, 1.0}}));
    std::vector<std::string> order;
    for (const auto& [frequency, record] : bridge.stations()) {
        EXPECT_EQ(frequency, record.frequency);
        order.push_back(std::string(record.icao()) + "@" + std::to_string(frequency));
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"AAA@108200000", "BBB@113900000", "CCC@113900000", "BBB@113900000"}));
    const avionics::VorRecord& first = bridge.stations().begin()->second;
    EXPECT_DOUBLE_EQ(first.latitude(), 2.0);
    EXPECT_FLOAT_EQ(first.glideSlopeAngle(), 3.0f);
    EXPECT_EQ(first.entryFrequency(), 108200000u);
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
