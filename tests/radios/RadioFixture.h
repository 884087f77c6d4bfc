#pragma once
// The host side of a radio test: the fake host bound as the module's PANELS table, an open event
// bridge whose sends the fake host logs, an empty watch list, a private documents folder, and helpers
// that work the cockpit controls the way the 3D cockpit does (a knob detent adds or subtracts one, a
// button reads 1 while pressed) with the input monitor's poll after each change.
#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
#include "host/Panels.h"
#include "tests/radios/TestHome.h"
#include "tests/support/FakeHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class RadioFixture : public ::testing::Test {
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

    std::optional<TestHome> home;
    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    testing_host::FakeHost host;
};

inline std::string narrow(std::u16string_view wide) {
    std::string text;
    for (char16_t c : wide) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}
