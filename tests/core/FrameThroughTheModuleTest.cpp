// The avionics module seen only from outside, as a host sees it: the built Zarn.so is loaded with
// dlopen, driven through its gauge headers and callbacks, and judged by what it does to the host: the
// SimConnect calls it makes and the messages it accepts, the pixels of its surfaces after each draw,
// the named variables it writes and the files it leaves in the documents folder.
#include "host/HostRecords.h"
#include "platform/GaugeHostDC.h"
#include "tests/frame/GuardedMessage.h"
#include "tests/support/ClientEventTable.h"
#include "tests/support/FakeHost.h"
#include "tests/support/HostedModule.h"
#include "tests/support/MarkedSurface.h"
#include "tests/support/StackDevices.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using host::GAUGEHDR;
using testing_host::FakeHost;
using testing_host::HostedModule;
using testing_host::MarkedSurface;
using testing_host::MARKER;

constexpr uint32_t PANEL_DARK = 0xFF040000u; // the avionics surface's clear colour

fs::path makeTemporaryFolder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = ::mkdtemp(buffer.data());
    return made != nullptr ? fs::path(made) : fs::path();
}

std::vector<uint8_t> eventMessage(uint32_t eventId, uint32_t data, uint32_t size) {
    const uint32_t words[6] = {size, 1, 4, 0, eventId, data};
    std::vector<uint8_t> bytes(sizeof words);
    std::memcpy(bytes.data(), words, sizeof words);
    bytes.resize(size);
    return bytes;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Powers the avionics bus, lets COM 1 (its switch on) finish its power-up, holds CHAN into Program
// mode and then presses it briefly, which saves the radio's channels to its state file.
template <typename Frame> void saveComOneChannels(FakeHost& host, Frame frame) {
    host.set("AvionicsElecPower", 1.0);
    for (int i = 0; i < 60; ++i) { // 50 ms frames: past the 2.2 s power-up
        frame();
    }
    host.set("Com1ChanSwitch", 1.0); // held for more than 2 s: Program mode
    for (int i = 0; i < 50; ++i) {
        frame();
    }
    host.set("Com1ChanSwitch", 0.0);
    frame();
    host.set("Com1ChanSwitch", 1.0); // a short press in Program mode saves
    frame();
    host.set("Com1ChanSwitch", 0.0);
    frame();
}

// ---------------------------------------------------------------------------------------------------
// One module loaded for the whole program, with HOME in a temporary folder before the load.

class FrameThroughTheModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home = makeTemporaryFolder("zarn-frame-home");
        ASSERT_FALSE(home.empty());
        ::setenv("HOME", home.c_str(), 1);
        fs::create_directories(home / "Documents" / "Brelk" / "FSX" / "Zarnwing");
        module = new HostedModule(ZARN_MODULE_PATH);
        ASSERT_TRUE(module->loaded()) << module->error();
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    void SetUp() override {
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(module->loaded());
        module->attach(host);
        // The surfaces are painted with the marker before each draw (to see which draws repaint), so
        // the host says it writes them: every repaint draws in full.
        host.writesSurfaces = true;
        // Each test starts far from every earlier test's ticks, so the module's repeat windows and
        // timers see no leftovers from an earlier test in the same process.
        epoch += 100'000'000u; // wraps, as the host's tick does
        host.clockMs = static_cast<int32_t>(epoch);
        host.counter = int64_t{epoch} * 1000;
    }
    void TearDown() override {
        HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_KILL);
        module->detach();
    }

    GAUGEHDR* avionics() const { return module->avionics(); }
    GAUGEHDR* lightmap() const { return module->lightmap(); }
    void install() { HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_INSTALL); }
    void installWithSurfaces() {
        install();
        HostedModule::giveSurface(avionics(), surface.dc);
        HostedModule::giveSurface(lightmap(), lightmapSurface.dc);
    }
    void update() {
        advanceMs(50);
        HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_UPDATE);
    }
    // Virtual time on: the tick wraps as a 32-bit value, as the C run-time's clock() does.
    void advanceMs(uint32_t milliseconds) {
        host.clockMs = static_cast<int32_t>(static_cast<uint32_t>(host.clockMs) + milliseconds);
        host.counter += host.frequency * milliseconds / 1000;
    }
    struct Repaints {
        bool avionics;
        bool lightmap;
    };
    // One host frame: update, then both draws on freshly marked surfaces.
    Repaints frame() {
        update();
        return draw();
    }
    Repaints draw() {
        surface.mark();
        lightmapSurface.mark();
        HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_DRAW);
        HostedModule::service(lightmap(), host::PANEL_SERVICE_PRE_DRAW);
        EXPECT_TRUE(surface.untouched() || surface.fullyRepainted()) << "a repaint covers the whole surface";
        return {!surface.untouched(), !lightmapSurface.untouched()};
    }
    // Runs frames until the one whose update made the periodic repaint request; returns false if
    // none came within three frames after any earlier request has drained.
    bool runToPeriodicRepaint() {
        for (int i = 0; i < 6; ++i) {
            frame();
        }
        for (int i = 0; i < 3; ++i) {
            if (frame().avionics) {
                return true;
            }
        }
        return false;
    }

    // Whether the stack is listed as holding `device` (tests/support/StackDevices.h); after install a
    // listed device that was not built, or a built one that is not listed, fails the test.
    bool stackHolds(testing_stack::StackDevice device) const {
        const bool listed = testing_stack::inStack(device);
        EXPECT_EQ(host.registered(testing_stack::signatureVariable(device)), listed)
            << testing_stack::deviceName(device) << ": the built stack and DEVICES_IN_STACK disagree";
        return listed;
    }

    size_t writesOf(const std::string& name) const {
        return static_cast<size_t>(
            std::count_if(host.moduleWrites.begin(), host.moduleWrites.end(),
                          [&](const FakeHost::VariableWrite& w) { return w.name == name; }));
    }
    std::vector<FakeHost::Transmission> transmissionsOf(uint32_t eventId) const {
        std::vector<FakeHost::Transmission> found;
        for (const auto& t : host.transmissions) {
            if (t.eventId == eventId) {
                found.push_back(t);
            }
        }
        return found;
    }

    static inline fs::path home;
    static inline HostedModule* module = nullptr;
    static inline uint32_t epoch = 0;
    FakeHost host;
    // The module keeps drawing into the last surface it was given, also in a later test that gives
    // none, so the surfaces live as long as the module: to the end of the program.
    static inline MarkedSurface& surface = *new MarkedSurface;
    static inline MarkedSurface& lightmapSurface = *new MarkedSurface;
};

using testing_host::clientEventTable;

// The exchange install must make: open, facilities, dispatch, the 40 autopilot mappings and their
// group entries (the trim last and plain), then map-and-add for the 32 device events and the host's
// vertical-speed-hold switch-off, then priority.
std::vector<FakeHost::SimConnectCall> expectedSetup(void* handle) {
    std::vector<FakeHost::SimConnectCall> calls;
    calls.push_back({"Open", handle, "Zarn avionics", {0, 0, 0, 0, 1}});
    calls.push_back({"SubscribeToFacilities", handle, "", {3, 0}});
    calls.push_back({"CallDispatch", handle, "", {}});
    for (int i = 0; i < 40; ++i) {
        calls.push_back(
            {"MapClientEventToSimEvent", handle, clientEventTable[i].name, {clientEventTable[i].id}});
    }
    for (int i = 0; i < 40; ++i) {
        if (clientEventTable[i].masked) {
            calls.push_back(
                {"AddClientEventToNotificationGroup", handle, "", {0, clientEventTable[i].id, 1}});
        }
    }
    calls.push_back({"AddClientEventToNotificationGroup", handle, "", {0, 65706, 0}});
    for (size_t i = 40; i < clientEventTable.size(); ++i) {
        calls.push_back(
            {"MapClientEventToSimEvent", handle, clientEventTable[i].name, {clientEventTable[i].id}});
        calls.push_back({"AddClientEventToNotificationGroup", handle, "", {0, clientEventTable[i].id, 0}});
    }
    calls.push_back({"SetNotificationGroupPriority", handle, "", {0, 10000000}});
    return calls;
}

void expectCallsEqual(const std::vector<FakeHost::SimConnectCall>& seen,
                      const std::vector<FakeHost::SimConnectCall>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i) + " " + expected[i].function + " " + expected[i].text);
        EXPECT_EQ(seen[i].function, expected[i].function);
        EXPECT_EQ(seen[i].handle, expected[i].handle);
        EXPECT_EQ(seen[i].text, expected[i].text);
        if (expected[i].function != "CallDispatch") {
            EXPECT_EQ(seen[i].arguments, expected[i].arguments);
        }
    }
}

TEST_F(FrameThroughTheModule, InstallOpensSimConnectAndMapsTheWholeTableInOrder) {
    install();
    expectCallsEqual(host.simConnectCalls, expectedSetup(host.simConnectHandle));
    ASSERT_GE(host.simConnectCalls.size(), 3u);
    const auto& dispatch = host.simConnectCalls[2];
    ASSERT_EQ(dispatch.arguments.size(), 2u);
    EXPECT_NE(dispatch.arguments[0], 0u) << "a callback";
    EXPECT_NE(dispatch.arguments[1], 0u) << "the bridge as its context";

    // The dispatch callback is handed over once: frames never call the library's dispatch again.
    host.simConnectCalls.clear();
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    for (const auto& call : host.simConnectCalls) {
        EXPECT_NE(call.function, "CallDispatch");
        EXPECT_NE(call.function, "Open");
    }
}

TEST_F(FrameThroughTheModule, ASecondInstallWithoutAKillClosesBeforeReopening) {
    install();
    host.simConnectCalls.clear();
    install();
    std::vector<FakeHost::SimConnectCall> expected = {{"Close", host.simConnectHandle, "", {}}};
    for (const auto& call : expectedSetup(host.simConnectHandle)) {
        expected.push_back(call);
    }
    expectCallsEqual(host.simConnectCalls, expected);
}

TEST_F(FrameThroughTheModule, AFailedOpenMapsNothingAndDevicesSendNothing) {
    host.simConnectOpenFails = true;
    host.set("AvionicsElecPower", 1.0);
    host.set("Com1OnOff", 1.0);
    install();
    ASSERT_EQ(host.simConnectCalls.size(), 1u);
    EXPECT_EQ(host.simConnectCalls[0].function, "Open");
    EXPECT_EQ(host.dispatch, nullptr);
    for (int i = 0; i < 60; ++i) {
        frame();
    }
    host.set("Com1FreqInnerKnob", host.get("Com1FreqInnerKnob") + 1.0);
    frame();
    EXPECT_EQ(host.simConnectCalls.size(), 1u) << "no transmission without a connection";
    HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    EXPECT_EQ(host.closeCount, 0) << "nothing to close";
}

TEST_F(FrameThroughTheModule, TheBuiltStackHoldsExactlyTheListedDevices) {
    install();
    for (const testing_stack::StackDevice device : testing_stack::ALL_DEVICES) {
        EXPECT_EQ(host.registered(testing_stack::signatureVariable(device)), testing_stack::inStack(device))
            << testing_stack::deviceName(device) << " (" << testing_stack::signatureVariable(device)
            << "): add a device to DEVICES_IN_STACK in tests/support/StackDevices.h when it joins the stack";
    }
}

TEST_F(FrameThroughTheModule, KillClosesTheOpenHandleOnce) {
    install();
    HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    ASSERT_EQ(host.closeCount, 1);
    EXPECT_EQ(host.simConnectCalls.back().function, "Close");
    EXPECT_EQ(host.simConnectCalls.back().handle, host.simConnectHandle);
}

// --- dispatch of delivered events ---------------------------------------------------------------------

TEST_F(FrameThroughTheModule, HostHeadingBugEventsMoveThePanelBugAndAreSentBack) {
    install();
    REQUIRE_STACK_DEVICE(host, testing_stack::StackDevice::Autopilot);
    struct Case {
        uint32_t eventId;
        uint32_t data;
        double bugBefore;
        double bugAfter;
        uint32_t sentBug;
    } cases[] = {
        {65879, 0, 100.0, 101.0, 101},                         // HEADING_BUG_INC
        {65880, 0, 100.0, 99.0, 99},                           // HEADING_BUG_DEC
        {66042, 90, 45.7, 89.7, 89},                           // HEADING_BUG_SET: moved by 44 whole degrees
        {65879, 0, 359.5, 0.5, 0},                             // wraps past north
        {66042, static_cast<uint32_t>(-10), 20.0, 350.0, 350}, // signed data: moved by -30
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eventId);
        advanceMs(2000); // outside the bug's repeat window
        host.set("AutopilotHeadingBug", c.bugBefore);
        host.transmissions.clear();
        host.deliverEvent(c.eventId, c.data);
        EXPECT_NEAR(host.get("AutopilotHeadingBug"), c.bugAfter, 1e-9);
        const auto sent = transmissionsOf(66042);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].data, c.sentBug);
        EXPECT_EQ(sent[0].object, 0u);
        EXPECT_EQ(sent[0].group, 0u);
        EXPECT_EQ(sent[0].flags, 0u);
    }
}

TEST_F(FrameThroughTheModule, HostVerticalSpeedEventsStepTheTargetWithinItsLimits) {
    install();
    REQUIRE_STACK_DEVICE(host, testing_stack::StackDevice::Autopilot);
    auto lastSentTarget = [&]() -> std::optional<int32_t> {
        const auto sent = transmissionsOf(66036);
        if (sent.empty()) {
            return std::nullopt;
        }
        return static_cast<int32_t>(sent.back().data);
    };
    for (int i = 0; i < 40; ++i) {
        host.deliverEvent(65894, 0); // AP_VS_VAR_INC
    }
    ASSERT_EQ(lastSentTarget(), 1500);
    host.transmissions.clear();
    host.deliverEvent(65894, 0);
    EXPECT_TRUE(host.transmissions.empty()) << "at 1500 an increment changes nothing";

    host.deliverEvent(66036, 1500); // SET_ENGLISH equal to the target steps down
    EXPECT_EQ(lastSentTarget(), 1400);
    host.deliverEvent(66036, 1600); // above: steps up by one step only
    EXPECT_EQ(lastSentTarget(), 1500);

    for (int i = 0; i < 40; ++i) {
        host.deliverEvent(65895, 0); // AP_VS_VAR_DEC
    }
    ASSERT_EQ(lastSentTarget(), -2000);
    host.transmissions.clear();
    host.deliverEvent(65895, 0);
    host.deliverEvent(66036, static_cast<uint32_t>(-2000));
    EXPECT_TRUE(host.transmissions.empty()) << "at -2000 neither a decrement nor an equal set moves it";
    host.deliverEvent(66036, static_cast<uint32_t>(-1900));
    EXPECT_EQ(lastSentTarget(), -1900);
    for (const auto& t : host.transmissions) {
        EXPECT_EQ(t.object | t.group | t.flags, 0u);
    }
}

TEST_F(FrameThroughTheModule, HostAltitudeSelectEventsStepTheSelectedAltitude) {
    install();
    REQUIRE_STACK_DEVICE(host, testing_stack::StackDevice::Autopilot);
    struct Case {
        uint32_t eventId;
        uint32_t data;
        double before;
        double after;
    } cases[] = {
        {65892, 0, 3000.0, 3100.0},    // AP_ALT_VAR_INC
        {65893, 0, 3000.0, 2900.0},    // AP_ALT_VAR_DEC
        {66124, 5000, 3000.0, 3100.0}, // SET_ENGLISH above the selection: one step up
        {66124, 3000, 3000.0, 2900.0}, // equal: one step down
        {66124, 1000, 3000.0, 2900.0}, // below: one step down
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.eventId) + " " + std::to_string(c.data));
        host.set("AutopilotAltAlerter", c.before);
        host.transmissions.clear();
        host.deliverEvent(c.eventId, c.data);
        EXPECT_EQ(host.get("AutopilotAltAlerter"), c.after);
        const auto sent = transmissionsOf(66124);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].data, static_cast<uint32_t>(c.after));
    }
}

TEST_F(FrameThroughTheModule, SwallowedAndPlainEventsDoNothingInTheModule) {
    host.set("AvionicsElecPower", 1.0);
    install();
    host.set("AutopilotHeadingBug", 100.0);
    host.set("AutopilotAltAlerter", 3000.0);
    host.moduleWrites.clear();
    host.transmissions.clear();
    host.keyEvents.clear();
    for (const auto& row : clientEventTable) {
        const bool hasAction = (row.id >= 65879 && row.id <= 65880) || row.id == 66042 ||
                               (std::string(row.name).rfind("AP_", 0) == 0 &&
                                std::string(row.name).find("ATT") == std::string::npos &&
                                std::string(row.name).find("LOC") == std::string::npos &&
                                std::string(row.name).find("WING") == std::string::npos &&
                                std::string(row.name).find("METRIC") == std::string::npos);
        if (!hasAction) {
            host.deliverEvent(row.id, 1234);
        }
    }
    host.deliverEvent(0xFFFF0000u, 5); // never mapped
    EXPECT_TRUE(host.moduleWrites.empty());
    EXPECT_TRUE(host.transmissions.empty());
    EXPECT_TRUE(host.keyEvents.empty());
    EXPECT_EQ(host.get("AutopilotHeadingBug"), 100.0);
    EXPECT_EQ(host.get("AutopilotAltAlerter"), 3000.0);
}

TEST_F(FrameThroughTheModule, ShortEventMessagesAreReadOnlyAsFarAsTheyGo) {
    install();
    // Every message ends at a guard page, so any read past its size fails the test at once; what the
    // events do is seen once the stack holds the autopilot they are meant for.
    const bool effectsSeen = stackHolds(testing_stack::StackDevice::Autopilot);
    struct Case {
        uint32_t eventId;
        uint32_t size;
        bool acts;
    } cases[] = {
        {65879, 24, true},  {65879, 20, true}, // a data-less event needs only its id
        {65879, 19, false}, {65879, 16, false}, {65879, 12, false}, {65879, 0, false},
        {66042, 24, true},  {66042, 23, false}, {66042, 20, false}, // a set event needs its data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.eventId) + " size " + std::to_string(c.size));
        advanceMs(2000);
        host.set("AutopilotHeadingBug", 200.0);
        host.transmissions.clear();
        frame_tests::GuardedMessage message(eventMessage(c.eventId, 90, c.size));
        ASSERT_TRUE(message.valid());
        ASSERT_NE(host.dispatch, nullptr);
        host.dispatch(message.data(), message.size(), host.dispatchContext);
        EXPECT_EQ(host.get("AutopilotHeadingBug") != 200.0, c.acts && effectsSeen);
        EXPECT_EQ(transmissionsOf(66042).size(), c.acts && effectsSeen ? 1u : 0u);
    }
}

TEST_F(FrameThroughTheModule, VorListsAreReadWithinTheirSizeWhateverTheirCountSays) {
    install();
    auto vorList = [](uint32_t count, size_t entries, size_t tail) {
        std::vector<uint8_t> bytes(28 + 77 * entries + tail, 0);
        const uint32_t header[5] = {static_cast<uint32_t>(bytes.size()), 1, 19, 0, count};
        std::memcpy(bytes.data(), header, sizeof header);
        for (size_t i = 0; i < entries; ++i) {
            const uint32_t frequency = 113'550'000u;
            std::memcpy(bytes.data() + 28 + 77 * i + 9 + std::size_t{8} * 3 + 4, &frequency,
                        sizeof frequency);
        }
        return bytes;
    };
    // The count claims more than the message holds; a partial entry at the end; a header cut short;
    // a count so large that count x 77 wraps 32 bits. Any read past the end would hit the guard page.
    const std::vector<std::vector<uint8_t>> messages = {
        vorList(5, 2, 0),           vorList(3, 2, 40), vorList(1, 0, 0),   vorList(0xFFFFFFFFu, 1, 0),
        vorList(55'786'700u, 1, 0), vorList(2, 2, 0),  vorList(1, 1, 500),
    };
    for (const auto& bytes : messages) {
        frame_tests::GuardedMessage message(bytes);
        ASSERT_TRUE(message.valid());
        host.dispatch(message.data(), message.size(), host.dispatchContext);
    }
    std::vector<uint8_t> shortHeader = vorList(1, 0, 0);
    for (uint32_t size : {0u, 11u, 16u, 19u, 27u}) {
        frame_tests::GuardedMessage message(
            std::vector<uint8_t>(shortHeader.begin(), shortHeader.begin() + size));
        host.dispatch(message.data(), message.size(), host.dispatchContext);
    }
    // The module keeps running normally afterwards.
    installWithSurfaces();
    EXPECT_TRUE(runToPeriodicRepaint());
}

// --- repaint cadence, seen through the surfaces -----------------------------------------------------

TEST_F(FrameThroughTheModule, WithNothingChangingEveryThirdFrameRepaintsBothSurfaces) {
    installWithSurfaces();
    ASSERT_TRUE(runToPeriodicRepaint());
    // The lightmap shows repaints once the clock, which draws its lit layer, is in the stack.
    const bool lightmapSeen = stackHolds(testing_stack::StackDevice::Clock);
    for (int i = 1; i <= 12; ++i) {
        const Repaints seen = frame();
        EXPECT_EQ(seen.avionics, i % 3 == 0) << "frame " << i;
        EXPECT_EQ(seen.lightmap, lightmapSeen && i % 3 == 0) << "frame " << i;
    }
    // Extra host draws without frames in between repaint nothing more.
    const Repaints again = draw();
    EXPECT_FALSE(again.avionics);
    EXPECT_FALSE(again.lightmap);
}

TEST_F(FrameThroughTheModule, AControlChangeRepaintsThreeTimesUnlessThePeriodicRequestCutsItToOne) {
    struct Case {
        int changeAtFrame; // frames after the one with the periodic request
        std::vector<bool> avionics;
        std::vector<bool> lightmap;
    } cases[] = {
        {1, {true, true, true, false, false, true}, {true, false, true, false, false, true}},
        // The periodic request two frames later cuts the two repaints left to one.
        {2, {false, true, true, false, false, true}, {false, true, true, false, false, true}},
        // In the periodic frame itself the request comes first, so the change still gives three.
        {3, {false, false, true, true, true, true}, {false, false, true, false, false, true}},
    };
    // A radio's knob, and the clock's own OAT/VOLTS button with the clock powered and drawing its
    // lit layer.
    const struct {
        const char* control;
        double busVolts;
    } controls[] = {{"Com1FreqInnerKnob", 0.0}, {"ClockVolts", 28.0}};
    installWithSurfaces();
    for (const auto& [control, busVolts] : controls) {
        host.set("FSXBusVoltage", busVolts);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(control) + " changed at frame " + std::to_string(c.changeAtFrame));
            ASSERT_TRUE(runToPeriodicRepaint());
            std::vector<bool> avionicsSeen;
            std::vector<bool> lightmapSeen;
            for (int i = 1; i <= 6; ++i) {
                if (i == c.changeAtFrame) {
                    host.set(control, host.get(control) + 1.0);
                }
                const Repaints seen = frame();
                avionicsSeen.push_back(seen.avionics);
                lightmapSeen.push_back(seen.lightmap);
            }
            EXPECT_EQ(avionicsSeen, c.avionics);
            if (stackHolds(testing_stack::StackDevice::Clock)) {
                EXPECT_EQ(lightmapSeen, c.lightmap);
            } else {
                EXPECT_EQ(lightmapSeen, std::vector<bool>(6, false));
            }
        }
    }
}

TEST_F(FrameThroughTheModule, AnInstallKeepsTheRepaintCadenceAndThePendingRepaints) {
    installWithSurfaces();
    ASSERT_TRUE(runToPeriodicRepaint());
    EXPECT_FALSE(frame().avionics); // one frame into the next period
    HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    install();
    EXPECT_FALSE(frame().avionics);
    EXPECT_TRUE(frame().avionics) << "the period runs on across the install";

    host.set("Com1FreqInnerKnob", host.get("Com1FreqInnerKnob") + 1.0);
    EXPECT_TRUE(frame().avionics); // three asked, one drawn
    HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    install();
    EXPECT_TRUE(draw().avionics) << "repaints asked before the install are still drawn";
    EXPECT_TRUE(draw().avionics);
    EXPECT_FALSE(draw().avionics);
}

TEST_F(FrameThroughTheModule, ANewSurfaceGetsTheWholePictureAndANullOneKeepsTheOld) {
    installWithSurfaces();
    ASSERT_TRUE(runToPeriodicRepaint());
    const std::vector<uint32_t> picture = surface.pixels;
    ASSERT_TRUE(std::any_of(picture.begin(), picture.end(), [](uint32_t p) { return p != PANEL_DARK; }))
        << "the background holds the unlit segments";

    // A post-install without a device context leaves the surface in use.
    avionics()->elementList[0]->deviceContext = nullptr;
    HostedModule::service(avionics(), host::PANEL_SERVICE_POST_INSTALL);
    ASSERT_TRUE(runToPeriodicRepaint());
    EXPECT_EQ(surface.pixels, picture);

    // A new surface: the cached background made for the old one is made again for it.
    static MarkedSurface& other = *new MarkedSurface; // outlives the module's use, as above
    HostedModule::giveSurface(avionics(), other.dc);
    for (int i = 0; i < 3; ++i) {
        update();
        surface.mark();
        other.mark();
        HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_DRAW);
        EXPECT_TRUE(surface.untouched()) << "the old surface is no longer drawn";
        if (!other.untouched()) {
            break;
        }
    }
    EXPECT_EQ(other.pixels, picture);
    HostedModule::giveSurface(avionics(), surface.dc);
}

TEST_F(FrameThroughTheModule, HeadingAndAdfPointerAreWrittenAtEveryDrawWithBothBusesOff) {
    installWithSurfaces();
    for (int i = 0; i < 9; ++i) {
        const size_t hsi = writesOf("HsiHeading");
        const size_t adf = writesOf("AdfCdiNeedle");
        if (i % 2 == 0) {
            update();
        }
        draw();
        EXPECT_GT(writesOf("HsiHeading"), hsi) << "draw " << i;
        EXPECT_GT(writesOf("AdfCdiNeedle"), adf) << "draw " << i;
    }
}

TEST_F(FrameThroughTheModule, TheMainBusPowersTheClockAboveEightVoltsOnly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double volts;
        bool on;
    } cases[] = {{0.0, false}, {8.0, false}, {8.0001, true}, {28.0, true}, {nan, false}, {-12.0, false}};
    installWithSurfaces();
    REQUIRE_STACK_DEVICE(host, testing_stack::StackDevice::Clock);
    host.set("FSXBusVoltage", 0.0);
    ASSERT_TRUE(runToPeriodicRepaint());
    const std::vector<uint32_t> dark = surface.pixels;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volts);
        host.set("FSXBusVoltage", c.volts);
        ASSERT_TRUE(runToPeriodicRepaint());
        // Off: the lightmap repaint clears the whole surface to transparent black. On: only the
        // clock's face is drawn there, and the avionics surface differs from the dark picture.
        EXPECT_EQ(lightmapSurface.at(100, 400) == 0x00000000u, !c.on);
        EXPECT_EQ(lightmapSurface.at(100, 400) == MARKER, c.on);
        EXPECT_EQ(surface.pixels != dark, c.on);
    }
}

TEST_F(FrameThroughTheModule, TheAvionicsBusPowersTheDevicesAboveHalfOnly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double power;
        bool on;
    } cases[] = {{0.0, false}, {0.5, false}, {0.5001, true}, {1.0, true}, {nan, false}, {-1.0, false}};
    installWithSurfaces();
    host.set("AvionicsElecPower", 0.0);
    ASSERT_TRUE(runToPeriodicRepaint());
    const std::vector<uint32_t> dark = surface.pixels;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.power);
        host.set("AvionicsElecPower", 0.0);
        host.set("Com1OnOff", 1.0);
        install();
        host.set("AvionicsElecPower", c.power);
        for (int i = 0; i < 160; ++i) { // well past the COM's 2.2 s power-up and the autopilot's 7.3 s test
            update();
        }
        // A powered COM finishes its power-up and clears its fail flag; unpowered it is never
        // updated and the flag stays as its build left it. Only a powered stack draws over the dark
        // picture of unlit segments.
        EXPECT_EQ(host.get("Com1FailFlag"), c.on ? 0.0 : 1.0);
        ASSERT_TRUE(runToPeriodicRepaint());
        EXPECT_EQ(surface.pixels != dark, c.on);
        if (stackHolds(testing_stack::StackDevice::Autopilot)) {
            // A powered, disengaged autopilot holds its servo-disable flags at 0 every frame.
            const size_t before = writesOf("ApDisableAileron");
            update();
            EXPECT_EQ(writesOf("ApDisableAileron") > before, c.on);
        }
        HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    }
}

TEST_F(FrameThroughTheModule, TheBusGoingOffResetsTheNavsButLeavesTheComsAlone) {
    host.set("AvionicsElecPower", 0.0);
    host.set("Com1OnOff", 1.0);
    installWithSurfaces();
    ASSERT_TRUE(runToPeriodicRepaint());
    const std::vector<uint32_t> dark = surface.pixels;
    auto runSeconds = [&](int seconds) {
        for (int i = 0; i < seconds * 20; ++i) {
            frame();
        }
    };
    host.set("AvionicsElecPower", 1.0);
    runSeconds(3);
    ASSERT_EQ(host.get("Com1FailFlag"), 0.0);
    ASSERT_EQ(host.get("Nav1FailFlag"), 0.0);

    host.set("AvionicsElecPower", 0.0);
    host.moduleWrites.clear();
    frame();
    EXPECT_EQ(host.get("Nav1FailFlag"), 1.0) << "the NAV is reset";
    EXPECT_EQ(host.get("Com1FailFlag"), 0.0) << "the COM gets no call and keeps its state";
    EXPECT_EQ(writesOf("Com1FailFlag"), 0u);
    ASSERT_TRUE(runToPeriodicRepaint());
    EXPECT_EQ(surface.pixels, dark) << "unpowered devices are no longer drawn";

    // On again: both run their power-up from the start (COM 2.2 s, NAV 1.9 s).
    host.set("AvionicsElecPower", 1.0);
    frame();
    EXPECT_EQ(host.get("Com1FailFlag"), 1.0);
    EXPECT_EQ(host.get("Nav1FailFlag"), 1.0);
    runSeconds(3);
    EXPECT_EQ(host.get("Com1FailFlag"), 0.0);
    EXPECT_EQ(host.get("Nav1FailFlag"), 0.0);
}

TEST_F(FrameThroughTheModule, DeviceTimersRunAcrossTheWrapOfTheTick) {
    host.clockMs = std::numeric_limits<int32_t>::max() - 1000;
    host.set("AvionicsElecPower", 0.0);
    host.set("Com1OnOff", 1.0);
    install();
    host.set("AvionicsElecPower", 1.0);
    for (int i = 0; i < 40; ++i) { // 2.0 s: the tick wraps during the COM's dark second
        update();
    }
    EXPECT_EQ(host.get("Com1FailFlag"), 1.0) << "not ready before 2.2 s";
    EXPECT_EQ(host.get("Nav1FailFlag"), 0.0) << "the NAV is ready after 1.9 s";
    for (int i = 0; i < 7; ++i) { // power-on at the first frame, 1.0 s dark, then 1.2 s starting
        update();
    }
    EXPECT_EQ(host.get("Com1FailFlag"), 0.0) << "ready after 2.2 s";
}

TEST_F(FrameThroughTheModule, TheFrameUpdatesTheDevicesBeforeTheControlsArePolled) {
    // The COM is powered on by the bus edge of frame 1 (tick +50) and is ready in the update of the
    // frame at +2350 (1000 ms dark, then more than 1200 ms starting): frame 47. A knob step polled in
    // that same frame already tunes; one frame earlier it is ignored.
    struct Case {
        int knobFrame;
        size_t steps;
    } cases[] = {{46, 0}, {47, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("knob in frame " + std::to_string(c.knobFrame));
        host.set("AvionicsElecPower", 0.0);
        host.set("Com1OnOff", 1.0);
        install();
        host.set("AvionicsElecPower", 1.0);
        for (int frameNumber = 1; frameNumber < c.knobFrame; ++frameNumber) {
            update();
        }
        ASSERT_EQ(host.get("Com1FailFlag"), 1.0);
        host.transmissions.clear();
        host.simConnectCalls.clear();
        host.set("Com1FreqInnerKnob", host.get("Com1FreqInnerKnob") + 1.0);
        update();
        EXPECT_EQ(transmissionsOf(65639).size(), c.steps); // COM_RADIO_FRACT_INC
        for (const auto& call : host.simConnectCalls) {
            ASSERT_EQ(call.function, "TransmitClientEvent");
            EXPECT_EQ(call.handle, host.simConnectHandle);
            // object 0 (the user aircraft), the id, data 0, group 0, flags 0
            EXPECT_EQ(call.arguments, (std::vector<uint64_t>{0, 65639, 0, 0, 0}));
        }
        HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    }
}

TEST_F(FrameThroughTheModule, TheIndicatedHeadingIsTheHeadingPlusDriftCorrectedOnce) {
    struct Case {
        double heading;
        double drift;
        double indicated;
    } cases[] = {{350.0, 15.0, 5.0},  {5.0, -10.0, 355.0},   {345.0, 15.0, 360.0}, {0.0, 0.0, 0.0},
                 {10.0, 400.0, 50.0}, {10.0, -400.0, -30.0}, {359.0, 1.5, 0.5}};
    installWithSurfaces();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.heading) + " + " + std::to_string(c.drift));
        host.setSimVar("PLANE HEADING DEGREES MAGNETIC", "degrees", 0, c.heading);
        host.set("GyroDriftAngle", c.drift);
        draw();
        EXPECT_DOUBLE_EQ(host.get("HsiHeading"), c.indicated);
    }
}

TEST_F(FrameThroughTheModule, TheAdfPointerTurnsTheShortWayAtBoundedSpeedAndSnapsOntoTheBearing) {
    struct Case {
        double start;
        double signal;
        double radial;
        double target; // radial x 0.2778 + 50, folded once; 75 without a signal
        int direction;
    } cases[] = {
        {20.0, 400.0, 0.0, 50.0, +1},      {90.0, 400.0, 0.0, 50.0, -1},
        {10.0, 400.0, 108.0, 80.0024, -1}, // down through 0 is the shorter way
        {60.0, 400.0, 180.0, 0.004, +1},   // 100.004 folds to 0.004; up through 100
        {30.0, 0.0, 123.0, 75.0, +1},      // no signal: parked at 75
    };
    installWithSurfaces();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " toward " + std::to_string(c.target));
        host.setSimVar("ADF SIGNAL", "number", 1, c.signal);
        host.setSimVar("ADF RADIAL", "degrees", 1, c.radial);
        // Each case starts from rest: the install binds the pointer again with speed 0.
        install();
        host.set("AdfCdiNeedle", c.start);
        double position = c.start;
        double previousSpeed = 0.0;
        bool arrived = false;
        for (int i = 0; i < 400 && !arrived; ++i) {
            frame(); // 50 ms per frame
            const double now = host.get("AdfCdiNeedle");
            ASSERT_GE(now, 0.0);
            ASSERT_LE(now, 100.0);
            double moved = now - position;
            if (moved > 50.0) {
                moved -= 100.0;
            } else if (moved < -50.0) {
                moved += 100.0;
            }
            arrived = std::fabs(now - c.target) < 1e-9;
            if (!arrived) {
                ASSERT_EQ(moved > 0 ? +1 : -1, c.direction) << "frame " << i;
                const double speed = moved / 0.05;
                ASSERT_LE(std::fabs(speed), 12.0 + 1e-9) << "frame " << i;
                ASSERT_LE(std::fabs(speed) - std::fabs(previousSpeed), 7.0 * 0.05 + 1e-9) << "frame " << i;
                previousSpeed = speed;
            }
            position = now;
        }
        EXPECT_TRUE(arrived) << "ended at " << position;
        for (int i = 0; i < 10; ++i) {
            frame();
        }
        EXPECT_NEAR(host.get("AdfCdiNeedle"), c.target, 1e-9) << "stays on a steady bearing";
    }
}

TEST_F(FrameThroughTheModule, StateFilesNeverCreateFoldersAndLeaveNoTemporaryFiles) {
    const fs::path zarnwing = home / "Documents" / "Brelk" / "FSX" / "Zarnwing";
    struct Case {
        bool folderThere;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderThere ? "variant folder there" : "variant folder missing");
        fs::remove_all(home / "Documents");
        if (c.folderThere) {
            fs::create_directories(zarnwing);
        }
        host.set("AvionicsElecPower", 0.0);
        host.set("Com1OnOff", 1.0);
        install();
        saveComOneChannels(host, [&] { frame(); });
        HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_KILL);
        EXPECT_EQ(fs::exists(zarnwing / "Com_1.txt"), c.folderThere);
        EXPECT_EQ(fs::exists(zarnwing), c.folderThere) << "folders are never created";
        if (c.folderThere) {
            EXPECT_EQ(contents(zarnwing / "Com_1.txt").size(), 64u) << "32 empty lines, CR LF";
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(zarnwing)) {
                names.push_back(entry.path().filename().string());
            }
            EXPECT_EQ(names, std::vector<std::string>{"Com_1.txt"}) << "no temporary file left behind";
        }
    }
    fs::create_directories(zarnwing);
}

// --- the RXP check -----------------------------------------------------------------------------------

TEST_F(FrameThroughTheModule, RxpInstalledFollowsTheNavigatorFileUnderTheCurrentFolder) {
    const fs::path previous = fs::current_path();
    const fs::path folder = makeTemporaryFolder("zarn-rxp");
    ASSERT_FALSE(folder.empty());
    fs::current_path(folder);
    struct Case {
        const char* what;
        bool file;
        bool directory;
        double expected;
    } cases[] = {{"nothing", false, false, 0.0},
                 {"a file", true, false, 1.0},
                 {"a folder of that name", false, true, 1.0},
                 {"nothing again", false, false, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / "Gauges");
        fs::create_directories(folder / "Gauges");
        if (c.file) {
            std::ofstream(folder / "Gauges" / "rxpGNS.dll") << "MZ";
        }
        if (c.directory) {
            fs::create_directories(folder / "Gauges" / "rxpGNS.dll");
        }
        host.set("RxpInstalled", 0.5);
        host.moduleWrites.clear();
        install();
        EXPECT_EQ(host.get("RxpInstalled"), c.expected);
        EXPECT_EQ(writesOf("RxpInstalled"), 1u);
        fs::remove_all(folder / "Gauges"); // the value is written at install only
        for (int i = 0; i < 4; ++i) {
            frame();
        }
        EXPECT_EQ(writesOf("RxpInstalled"), 1u);
        HostedModule::service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    }
    fs::current_path(previous);
    fs::remove_all(folder);
}

// ---------------------------------------------------------------------------------------------------
// Variants and unloading, each in a fresh process of its own: the file name the module is loaded
// under, and which other copies are loaded, decide its resources and its state-file folder.

struct VariantCase {
    const char* fileName;
    bool alsoLoadZarn;  // the build's own Zarn.so loaded (not installed) before the copy
    const char* folder; // the variant folder its files must go to
    bool resourcesFound;
};

void PrintTo(const VariantCase& c, std::ostream* out) {
    *out << c.fileName << (c.alsoLoadZarn ? " beside Zarn.so" : "") << " -> " << c.folder;
}

class Failures {
public:
    void check(bool ok, const std::string& what) {
        if (!ok) {
            std::cerr << "FAILED: " << what << "\n";
            failed_ = true;
        }
    }
    int exitCode() const { return failed_ ? 1 : 0; }

private:
    bool failed_ = false;
};

std::string channelFile(const std::string& firstChannel) {
    std::string text = firstChannel + "\r\n";
    for (int i = 1; i < 32; ++i) {
        text += "\r\n";
    }
    return text;
}

void setFileText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs in the child: HOME set before any load, the module copied under the case's file name, then
// install and frames. The COM 1 channel file is the witness of the folder: each variant folder gets
// a different one, the install reads one of them, both are removed, and a save of the channels
// (CHAN held into Program mode, then a short press) writes what was read into the folder in use.
// Finally the unload, with or without a kill first.
int runVariant(const VariantCase& c, bool killBeforeUnload) {
    Failures failures;
    const fs::path root = makeTemporaryFolder("zarn-variant");
    failures.check(!root.empty(), "temporary folder");
    ::setenv("HOME", root.c_str(), 1);
    const fs::path documents = root / "Documents" / "Brelk" / "FSX";
    const std::string other = std::string(c.folder) == "Zarnwing" ? "Toviwing" : "Zarnwing";
    fs::create_directories(documents / c.folder);
    fs::create_directories(documents / other);
    setFileText(documents / c.folder / "Com_1.txt", channelFile("121.500"));
    setFileText(documents / other / "Com_1.txt", channelFile("135.975"));
    fs::create_directories(root / "lib");
    const fs::path copy = root / "lib" / c.fileName;
    fs::copy_file(ZARN_MODULE_PATH, copy);

    // A host that draws keeps its drawing libraries loaded after the module is gone; so does this
    // one, so that what those libraries keep for the whole process is not taken for the module's.
    for (const char* library :
         {"libcairo.so.2", "libpixman-1.so.0", "libfontconfig.so.1", "libfreetype.so.6"}) {
        failures.check(::dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE) != nullptr,
                       std::string("drawing library ") + library);
    }
    std::optional<HostedModule> zarn;
    if (c.alsoLoadZarn) {
        zarn.emplace(ZARN_MODULE_PATH);
        failures.check(zarn->loaded(), "the build's Zarn.so loads");
    }
    auto* host = new FakeHost(); // outlives the unload, which still calls the host
    HostedModule module(copy.string());
    failures.check(module.loaded(), "the copy loads: " + module.error());
    if (!module.loaded()) {
        return failures.exitCode();
    }
    module.attach(*host);
    host->set("AvionicsElecPower", 0.0);
    host->set("Com1OnOff", 1.0);
    HostedModule::service(module.avionics(), host::PANEL_SERVICE_PRE_INSTALL);
    failures.check(host->openCount == 1, "SimConnect opened at install");
    MarkedSurface surface;
    HostedModule::giveSurface(module.avionics(), surface.dc);
    auto frame = [&] {
        host->advanceMs(50);
        HostedModule::service(module.avionics(), host::PANEL_SERVICE_PRE_UPDATE);
        surface.mark();
        HostedModule::service(module.avionics(), host::PANEL_SERVICE_PRE_DRAW);
    };
    // Unpowered, a repaint shows the background alone: unlit segments when the resources were
    // found, only the clear colour when they were not.
    size_t lit = 0;
    for (int i = 0; i < 6; ++i) {
        frame();
        if (!surface.untouched()) {
            lit = static_cast<size_t>(std::count_if(surface.pixels.begin(), surface.pixels.end(),
                                                    [](uint32_t p) { return p != PANEL_DARK; }));
        }
    }
    failures.check((lit > 0) == c.resourcesFound, "background from the resources: " + std::to_string(lit) +
                                                      " pixels besides the dark panel");

    fs::remove(documents / c.folder / "Com_1.txt");
    fs::remove(documents / other / "Com_1.txt");
    saveComOneChannels(*host, frame);
    failures.check(contents(documents / c.folder / "Com_1.txt") == channelFile("121.500"),
                   std::string("the channels read and saved again, CR LF, in ") + c.folder + ": got \"" +
                       contents(documents / c.folder / "Com_1.txt") + "\"");
    failures.check(!fs::exists(documents / other / "Com_1.txt"), "nothing written in " + other);

    if (killBeforeUnload) {
        HostedModule::service(module.avionics(), host::PANEL_SERVICE_PRE_KILL);
        failures.check(host->closeCount == 1, "closed at pre-kill");
    }
    failures.check(module.unload() == 0, "dlclose");
    failures.check(host->closeCount == 1, "closed exactly once by kill and unload together, seen " +
                                              std::to_string(host->closeCount));
    if (zarn) {
        zarn->unload();
    }
    fs::remove_all(root);
    return failures.exitCode();
}

class ModuleVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(ModuleVariant, UsesItsFolderAndResourcesAndClosesSimConnectAtUnload) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process with no module loaded yet
    const VariantCase c = GetParam();
    EXPECT_EXIT(std::exit(runVariant(c, false)), ::testing::ExitedWithCode(0), "") << "unloaded while open";
    EXPECT_EXIT(std::exit(runVariant(c, true)), ::testing::ExitedWithCode(0), "") << "killed, then unloaded";
}

INSTANTIATE_TEST_SUITE_P(FileNames, ModuleVariant,
                         ::testing::Values(VariantCase{"Zarn.so", false, "Zarnwing", true},
                                           VariantCase{"zarn.SO", false, "Zarnwing", true},
                                           VariantCase{"Tovi.so", false, "Toviwing", true},
                                           VariantCase{"TOVI.so", false, "Toviwing", true},
                                           VariantCase{"Other.so", false, "Toviwing", false},
                                           VariantCase{"Tovi.so", true, "Zarnwing", true},
                                           VariantCase{"Other.so", true, "Zarnwing", true}),
                         [](const ::testing::TestParamInfo<VariantCase>& info) {
                             std::string name = info.param.fileName;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name + (info.param.alsoLoadZarn ? "_besideZarn" : "");
                         });

} // namespace
