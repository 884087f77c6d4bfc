// The PANELS slots as the modules call them: named variables, key events and their effects, module
// variables and calculator code.
#include "host/HostRecords.h"
#include "tools/gaugehost/host/Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace gaugehost {
namespace {

// The helpers go through the slot table by byte offset, as a module does, while the tests also
// reach into the same host directly to set up state and read back effects. Each test gets a fresh
// host, so ids and observations start empty.
class HostPanels : public ::testing::Test {
protected:
    // The caller supplies the signature for the offset, and nothing here checks that the two
    // belong together. A wrong pair would call a function with the wrong arguments.
    template <typename Function> Function slot(size_t offset) { return host.panelsSlot<Function>(offset); }
    int32_t registerNamed(const char* name) { return slot<int32_t (*)(const char*)>(0x190)(name); }
    double getNamed(int32_t id) { return slot<double (*)(int32_t)>(0x198)(id); }
    void setNamed(int32_t id, double value) { slot<void (*)(int32_t, double)>(0x1A8)(id, value); }
    void key(uint32_t id, uint32_t value) { slot<int32_t (*)(uint32_t, uint32_t)>(0x110)(id, value); }
    double lookup(int32_t id) {
        host::ModuleVariable variable{};
        variable.id = id;
        // Preset to a value the tests never expect, so a slot that leaves the record untouched is
        // not mistaken for one that answers 0.
        variable.value = -1.0;
        slot<void (*)(void*)>(0x130)(&variable);
        return variable.value;
    }
    // Returns nonzero when the code was understood. The tests pass null for any result they do not
    // want.
    int32_t calculate(const char* code, double* f, int32_t* i, const char** s) {
        return slot<int32_t (*)(const char*, double*, int32_t*, const char**)>(0x218)(code, f, i, s);
    }

    Host host;
};

TEST_F(HostPanels, NamedVariablesShareOneIdPerNameWhateverTheCase) {
    const int32_t id = registerNamed("FSXBusVoltage");
    EXPECT_NE(id, 0);
    EXPECT_EQ(getNamed(id), 0.0) << "a new variable starts at 0";
    EXPECT_EQ(registerNamed("FSXBusVoltage"), id);
    EXPECT_EQ(registerNamed("fsxbusvoltage"), id);
    EXPECT_NE(registerNamed("PanelLightKnob"), id);
    setNamed(id, 28.0);
    EXPECT_EQ(getNamed(registerNamed("FSXBUSVOLTAGE")), 28.0);
    host.setNamedFromCockpit("FsxBusVoltage", 24.5);
    EXPECT_EQ(getNamed(id), 24.5) << "the cockpit writes the same variable";
    EXPECT_EQ(host.namedVariables().name(id), "FSXBusVoltage") << "the first spelling is kept";
}

TEST_F(HostPanels, IdsNeverGivenOutReadZeroAndIgnoreWrites) {
    // Id 0 is never handed out, which lets it stand for no variable.
    EXPECT_EQ(getNamed(0), 0.0);
    EXPECT_EQ(getNamed(77), 0.0);
    setNamed(77, 5.0);
    // Neither the reads nor the write may create an entry for an unknown id.
    EXPECT_EQ(host.namedVariables().count(), 0u);
}

TEST_F(HostPanels, KeyEventsActOnTheHostAtOnce) {
    SimState& state = host.state();
    // The code is packed with one digit in every four bits, so 0x7700 means 7700 and not its
    // decimal value 30464.
    key(65715, 0x7700);
    EXPECT_EQ(state.transponderCode, 7700);
    key(65715, 0x7780); // 8 is no transponder digit: refused
    EXPECT_EQ(state.transponderCode, 7700);

    key(65580, 0);
    EXPECT_TRUE(state.autopilot.master);
    key(65580, 0);
    EXPECT_FALSE(state.autopilot.master) << "the master event toggles";

    state.autopilot.yawDamper = true;
    key(66070, 0);
    EXPECT_FALSE(state.autopilot.yawDamper);

    // Taken from the host, so the test holds for whatever step the host uses.
    const double step = host.hostEvents().kohlsmanStepMb;
    state.kohlsmanMb = {1013.25, 1013.25, 1010.0};
    // The event's value is the altimeter's number counted from 1: 3 moves kohlsmanMb[2]. Event
    // 65883 raises the setting and 65884 lowers it.
    key(65883, 3);
    key(65883, 3);
    key(65883, 3);
    EXPECT_NEAR(state.kohlsmanMb[2], 1010.0 + 3 * step, 1e-9);
    key(65884, 2);
    EXPECT_NEAR(state.kohlsmanMb[1], 1013.25 - step, 1e-9);
    EXPECT_EQ(state.kohlsmanMb[0], 1013.25) << "only the named altimeter moves";
    key(65884, 9); // no such altimeter
    EXPECT_EQ(state.kohlsmanMb[0], 1013.25);

    // Two transponder codes, two master toggles, one yaw damper and five altimeter events make
    // ten. The refused code and the unknown altimeter are recorded too.
    ASSERT_EQ(host.observations().size(), 10u);
    EXPECT_EQ(host.observations()[0].kind, Observation::Kind::KeyEvent);
    // The observation keeps the value as the module sent it, still packed.
    EXPECT_EQ(host.observations()[0].data, 0x7700u);
}

TEST_F(HostPanels, TheAltimeterSettingStopsAtTheEndsOfItsRange) {
    // Starting on the upper limit, one more step up must leave exactly that value, with no
    // overshoot and no wrap to the other end.
    host.state().kohlsmanMb[2] = host.hostEvents().kohlsmanHighMb;
    key(65883, 3);
    EXPECT_EQ(host.state().kohlsmanMb[2], host.hostEvents().kohlsmanHighMb);
}

TEST_F(HostPanels, AModulesOwnKeyEventIsNotRoutedBackToItsSimConnectGroups) {
    struct Sink {
        int messages = 0;
        static void dispatch(const void*, uint32_t, void* context) {
            ++static_cast<Sink*>(context)->messages;
        }
    } sink;
    void* handle = nullptr;
    SimConnectServer& sc = host.simConnect();
    ASSERT_EQ(sc.open(&handle, "module"), 0);
    sc.callDispatch(handle, &Sink::dispatch, &sink);
    // Delivers whatever the connection has queued from opening, and the count is then cleared. A
    // later message could then only come from the key event.
    sc.deliverPending();
    sink.messages = 0;
    // The client subscribes to the very event the module raises next, so it would be notified if
    // the host sent the event round again.
    sc.mapClientEventToSimEvent(handle, 5, "AP_MASTER");
    sc.addClientEventToNotificationGroup(handle, 0, 5, 1);

    key(65580, 0);
    sc.deliverPending();
    // Shows that the event did take effect, so the zero count below does not merely mean that
    // nothing happened.
    EXPECT_TRUE(host.state().autopilot.master);
    EXPECT_EQ(sink.messages, 0);
}

TEST_F(HostPanels, ModuleVariablesGiveLocalAndUniversalTime) {
    // 23:59:30 universal time with an offset of two hours is 01:59:30 local time. Variables 6 and
    // 7 give the universal hour and minute, 3 and 4 the local ones.
    host.state().zuluSeconds = 23 * 3600.0 + 59 * 60.0 + 30.0;
    host.state().localOffsetSeconds = 2 * 3600.0;
    EXPECT_EQ(lookup(6), 23.0);
    EXPECT_EQ(lookup(7), 59.0);
    EXPECT_EQ(lookup(3), 1.0) << "local time is past midnight";
    EXPECT_EQ(lookup(4), 59.0);
    // 31 seconds on from 23:59:30 is one second past midnight, so both hour and minute go back to
    // 0.
    host.state().step(31.0);
    EXPECT_EQ(lookup(6), 0.0) << "the day wraps";
    EXPECT_EQ(lookup(7), 0.0);
    EXPECT_EQ(lookup(42), 0.0) << "a module variable the host does not provide reads 0";
}

TEST_F(HostPanels, CalculatorCodeAnswersTheTitleAndSingleReads) {
    host.state().title = "Zarnwing 172 Trainer";
    const char* text = nullptr;
    EXPECT_NE(calculate("(A:TITLE, string)", nullptr, nullptr, &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Zarnwing 172 Trainer");
    EXPECT_NE(calculate("  (a:title,String) ", nullptr, nullptr, &text), 0);

    host.state().com[1].activeKHz = 122800;
    double f = 0;
    int32_t i = 0;
    EXPECT_NE(calculate("(A:COM ACTIVE FREQUENCY:2, MHz)", &f, &i, nullptr), 0);
    EXPECT_DOUBLE_EQ(f, 122.8);
    // The integer result is cut off, not rounded: 122.8 gives 122.
    EXPECT_EQ(i, 122);
    host.setNamedFromCockpit("PanelLightKnob", 12.0);
    EXPECT_NE(calculate("(L:PanelLightKnob, number)", &f, nullptr, nullptr), 0);
    EXPECT_EQ(f, 12.0);

    // In turn: empty code, no parentheses, no unit, an unknown variable, an unknown prefix, an
    // index that is no number, and an unknown unit.
    for (const char* bad : {"", "TITLE", "(A:TITLE)", "(A:NO SUCH THING, number)", "(X:TITLE, string)",
                            "(A:COM ACTIVE FREQUENCY:x, MHz)", "(A:COM ACTIVE FREQUENCY, parsecs)"}) {
        EXPECT_EQ(calculate(bad, &f, &i, &text), 0) << bad;
    }
    EXPECT_EQ(calculate(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(HostPanels, EveryContractSlotIsFilledAndTheOthersAreNull) {
    // Filling another slot in the host needs its offset added here, as the loop also fails for a
    // filled slot that is not listed.
    const size_t filled[] = {0xB0,  0xB8,  0xC0,  0xC8,  0xD0,  0xD8,  0xE8,  0x110,
                             0x130, 0x190, 0x198, 0x1A8, 0x218, 0x238, 0x240, 0x248};
    // Steps by the size of a pointer, so every slot of the table is looked at once.
    for (size_t offset = 0; offset < Host::panelsTableBytes; offset += sizeof(void*)) {
        const bool wanted = std::find(std::begin(filled), std::end(filled), offset) != std::end(filled);
        EXPECT_EQ(slot<void*>(offset) != nullptr, wanted) << "slot 0x" << std::hex << offset;
    }
}

} // namespace
} // namespace gaugehost
