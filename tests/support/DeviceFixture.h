#pragma once
// The host side of a device test: the fake host bound as the module's PANELS table, an open event
// bridge whose sends the fake host logs, an empty watch list, a private documents folder, and helpers
// that work the cockpit controls the way the 3D cockpit does (a knob detent adds or subtracts one, a
// button reads 1 while pressed) with the input monitor's poll after each change.
//
// A test that builds a device calls drive(device); frame(), run(), shortPress() and hold() then run
// that device's update between the polls, as the avionics frame does.
#include "avionics/core/InputMonitor.h"
#include "avionics/core/InputMonitorListener.h"
#include "avionics/core/SimEventBridge.h"
#include "host/Panels.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// `pattern` with its one %d replaced by `index`: "Com%dFreqInnerKnob", 2 gives "Com2FreqInnerKnob".
inline std::string indexed(const char* pattern, int32_t index) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, static_cast<int>(index));
    return text;
}

// One watch a device registered with the input monitor.
struct WatchEntry {
    std::string name;
    int32_t listenerId;
    bool resetToZero = false;
    bool operator==(const WatchEntry&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const WatchEntry& e) {
    return out << e.name << "#" << e.listenerId << (e.resetToZero ? " (reset)" : "");
}

// The watches of `listener`, in the order registered.
inline std::vector<WatchEntry> watchesOf(const avionics::InputMonitorListener* listener) {
    std::vector<WatchEntry> entries;
    for (const avionics::Watch& watch : avionics::InputMonitor::instance().watches()) {
        if (watch.listener == listener) {
            entries.push_back({watch.variable.name, watch.listenerId, watch.resetToZero});
        }
    }
    return entries;
}

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        home.emplace();
        host.attach(table);
        host::bindImportTable(&table);
        avionics::InputMonitor::instance().clear();
        avionics::InputMonitor::instance().changeHook = nullptr;
        avionics::SimEventBridge::instance().close();
        avionics::SimEventBridge::instance().setup();
        host.clockMs = 100000;
    }
    void TearDown() override {
        avionics::SimEventBridge::instance().close();
        avionics::InputMonitor::instance().clear();
        host::bindImportTable(nullptr);
        home.reset();
    }

    // The device whose update frame(), run(), shortPress() and hold() run.
    template <typename Device> void drive(Device& device) {
        update_ = [&device](int32_t now) { device.update(now); };
    }

    void poll() { avionics::InputMonitor::instance().poll(); }
    void press(const std::string& button) {
        host.set(button, 1.0);
        poll();
    }
    void release(const std::string& button) {
        host.set(button, 0.0);
        poll();
    }
    // `steps` detents, each seen by its own poll; negative turns down.
    void turn(const std::string& knob, int steps) {
        for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) {
            host.set(knob, host.get(knob) + (steps < 0 ? -1.0 : 1.0));
            poll();
        }
    }
    // A press and a release, each followed by one frame.
    void shortPress(const std::string& button) {
        press(button);
        frame();
        release(button);
        frame();
    }
    // Pressed for `ms` of frames, then released and one more frame.
    void hold(const std::string& button, int32_t ms) {
        press(button);
        run(ms);
        release(button);
        frame();
    }

    void sendsNothing() { host.transmissions.clear(); }
    // The client event ids sent since the last clear, then cleared.
    std::vector<uint32_t> takeSent() {
        std::vector<uint32_t> ids;
        for (const auto& sent : host.transmissions) {
            ids.push_back(sent.eventId);
        }
        host.transmissions.clear();
        return ids;
    }
    std::vector<std::pair<uint32_t, uint32_t>> takeSentWithData() {
        std::vector<std::pair<uint32_t, uint32_t>> events;
        for (const auto& sent : host.transmissions) {
            events.emplace_back(sent.eventId, sent.data);
        }
        host.transmissions.clear();
        return events;
    }
    // The key events triggered since the last clear, as (event, value), then cleared.
    std::vector<std::pair<uint32_t, uint32_t>> takeKeyEvents() {
        std::vector<std::pair<uint32_t, uint32_t>> events;
        for (const auto& key : host.keyEvents) {
            events.emplace_back(key.eventId, key.value);
        }
        host.keyEvents.clear();
        return events;
    }

    // Frames of `stepMs` over `totalMs`: the device's update with the frame tick, then the poll, as the
    // avionics frame runs them.
    template <typename Device> void run(Device& device, int32_t totalMs, int32_t stepMs = 10) {
        for (int32_t t = 0; t < totalMs; t += stepMs) {
            host.advanceMs(stepMs);
            device.update(host.clockMs);
            poll();
        }
    }
    template <typename Device> void frame(Device& device) { run(device, 10, 10); }
    // The same for the driven device.
    void run(int32_t totalMs, int32_t stepMs = 10) {
        ASSERT_TRUE(update_) << "drive(device) names the device the frames update";
        for (int32_t t = 0; t < totalMs; t += stepMs) {
            host.advanceMs(stepMs);
            update_(host.clockMs);
            poll();
        }
    }
    void frame() { run(10, 10); }

    std::optional<TestHome> home;
    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    testing_host::FakeHost host;

private:
    std::function<void(int32_t)> update_;
};

inline std::string narrow(std::u16string_view wide) {
    std::string text;
    for (char16_t c : wide) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}
