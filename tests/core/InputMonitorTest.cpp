/*
 * Drives the input monitor against a fake host and checks which value changes reach a listener.
 * The fixture connects the fake host to an import table and binds that table; a test then
 * registers watches, writes named variables, polls, and reads the reports the listener stored. The
 * change hook increments a global counter that the listener copies into each report, so the
 * reports also show the order of listener and hook. Because that counter is global, it is reset
 * before each test.
 */
#include "avionics/core/InputMonitor.h"
#include "host/Panels.h"
#include "tests/support/FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using avionics::InputMonitor;

struct Report {
    int32_t listenerId;
    double newValue;
    double oldValue;
    // Hook calls counted up to the moment of this report; a 0 in the first report means the
    // listener ran before the hook did.
    int hooksBefore;
};

int gHookCalls = 0;
void countHook() { ++gHookCalls; }

class RecordingListener : public avionics::InputMonitorListener {
public:
    void onInputChanged(int32_t listenerId, double newValue, double oldValue) override {
        reports.push_back({listenerId, newValue, oldValue, gHookCalls});
    }
    std::vector<Report> reports;
};

class InputMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.attach(table);
        host::bindImportTable(&table);
        monitor.changeHook = &countHook;
        gHookCalls = 0;
    }
    // The bound pointer refers to a member of this fixture, so it is withdrawn before the table is
    // destroyed.
    void TearDown() override { host::bindImportTable(nullptr); }

    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    testing_host::FakeHost host;
    InputMonitor monitor;
    RecordingListener listener;
};

TEST_F(InputMonitorTest, ValueAtRegistrationIsNotReported) {
    host.set("Switch", 1.0);
    // The variable already holds 1.0 here, so the watch starts from 1.0 and neither poll finds a
    // difference.
    monitor.watch(&listener, "Switch", 4, false);
    monitor.poll();
    monitor.poll();
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_EQ(gHookCalls, 0);
}

TEST_F(InputMonitorTest, ChangeBackBetweenPollsIsNotReported) {
    monitor.watch(&listener, "Switch", 1, false);
    host.set("Switch", 1.0);
    host.set("Switch", 0.0);
    monitor.poll();
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(InputMonitorTest, ResetToZeroCountsOneStepAndRearms) {
    // With the last argument true, the monitor writes 0 back after reporting and compares against
    // that 0 next time. Hence the second poll is silent, and a fresh 1.0 counts as a new step.
    monitor.watch(&listener, "Knob", 7, true);
    host.set("Knob", 1.0);
    monitor.poll();
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].listenerId, 7);
    EXPECT_EQ(listener.reports[0].newValue, 1.0);
    EXPECT_EQ(listener.reports[0].oldValue, 0.0);
    EXPECT_EQ(host.get("Knob"), 0.0);
    monitor.poll();
    EXPECT_EQ(listener.reports.size(), 1u);
    // Two writes of +1 between polls (the cockpit sets, it does not add) give one report.
    host.set("Knob", 1.0);
    host.set("Knob", 1.0);
    monitor.poll();
    EXPECT_EQ(listener.reports.size(), 2u);
}

TEST_F(InputMonitorTest, NotANumberIsReportedAtEveryPoll) {
    monitor.watch(&listener, "Broken", 2, false);
    // NaN is unequal to itself, so a remembered NaN still differs from the NaN read next: the
    // first report goes from 0.0 to NaN, the second from NaN to NaN.
    host.set("Broken", std::nan(""));
    monitor.poll();
    monitor.poll();
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.reports[0].oldValue, 0.0);
    EXPECT_TRUE(std::isnan(listener.reports[1].newValue));
    EXPECT_TRUE(std::isnan(listener.reports[1].oldValue));
}

TEST_F(InputMonitorTest, HookRunsOncePerChangedEntryAfterItsListener) {
    monitor.watch(&listener, "A", 1, false);
    monitor.watch(&listener, "B", 2, true);
    monitor.watch(&listener, "C", 3, false);
    host.set("A", 5.0);
    host.set("B", -1.0);
    monitor.poll();
    ASSERT_EQ(listener.reports.size(), 2u);
    // The order is A's listener, hook, B's listener, hook, which gives counts of 0 and 1 and a
    // total of 2. C did not change and adds nothing.
    EXPECT_EQ(listener.reports[0].hooksBefore, 0);
    EXPECT_EQ(listener.reports[1].hooksBefore, 1);
    EXPECT_EQ(gHookCalls, 2);
}

TEST_F(InputMonitorTest, SameNameWatchedTwiceIsPolledPerEntry) {
    RecordingListener other;
    monitor.watch(&listener, "Shared", 1, false);
    monitor.watch(&other, "Shared", 9, false);
    host.set("Shared", 2.0);
    monitor.poll();
    EXPECT_EQ(listener.reports.size(), 1u);
    ASSERT_EQ(other.reports.size(), 1u);
    EXPECT_EQ(other.reports[0].listenerId, 9);
}

TEST_F(InputMonitorTest, NoHookSetCallsNoHookAndClearForgetsWatches) {
    monitor.changeHook = nullptr;
    monitor.watch(&listener, "A", 1, false);
    host.set("A", 1.0);
    monitor.poll();
    EXPECT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(gHookCalls, 0);
    monitor.clear();
    EXPECT_TRUE(monitor.watches().empty());
    host.set("A", 2.0);
    monitor.poll();
    EXPECT_EQ(listener.reports.size(), 1u);
}

} // namespace
