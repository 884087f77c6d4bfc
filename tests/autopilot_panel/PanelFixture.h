#pragma once
// The host side of an autopilot panel test: the devices' fake-host fixture, an autopilot display built
// as the frame builds it, and a host that follows the master toggle the way the real one does (the
// key event flips "AUTOPILOT MASTER" before the next frame).
#include "avionics/autopilot/AutopilotDisplay.h"
#include "tests/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class PanelFixture : public DeviceFixture {
protected:
    static constexpr uint32_t MASTER_TOGGLE = 65580;
    static constexpr int32_t FRAME_MS = 10;

    void SetUp() override {
        DeviceFixture::SetUp();
        host.set("Interior", 1.0);
        host.set("AutopilotAltAlerter", 3000.0);
        setAltitude(1000.0);
        setVerticalSpeed(0.0);
        host.setSimVar("KOHLSMAN SETTING MB", "bars", 2, 1.013);
        host.setSimVar("KOHLSMAN SETTING MB", "inHg", 2, 29.92);
        host.setSimVar("AIRSPEED INDICATED", "knots", 0, 110.0);
        host.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
    }
    void TearDown() override {
        avionics::SimEventBridge::instance().setLinks(nullptr, nullptr, nullptr);
        DeviceFixture::TearDown();
    }

    void build() {
        display = std::make_unique<avionics::AutopilotDisplay>();
        display->build(427.0f, 252.0f, noFamily, noFamily, 46.0f, frameSeconds);
    }
    // Built, through the self test, one normal frame run, logs cleared.
    void buildTested() {
        build();
        runMs(7400);
        ASSERT_EQ(ap().testStage(), 4);
        clearLogs();
    }
    // Tested and engaged as the host's own switch would (no hold of the AP button).
    void buildEngaged() {
        buildTested();
        engageFromHost();
    }
    void engageFromHost() {
        host.setSimVar("AUTOPILOT MASTER", "bool", 0, 1.0);
        frames(2);
        clearLogs();
    }
    void clearLogs() {
        host.keyEvents.clear();
        host.transmissions.clear();
        host.soundCalls.clear();
        host.moduleWrites.clear();
    }

    // One frame: the panel's update at the frame tick, then the monitor's poll; the host then acts on
    // any master toggle the frame sent.
    void frame() {
        host.advanceMs(FRAME_MS);
        display->update(host.clockMs);
        poll();
        followMasterToggles();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    void runMs(int32_t ms) { frames((ms + FRAME_MS - 1) / FRAME_MS); }
    void followMasterToggles() {
        for (; handledKeyEvents < host.keyEvents.size(); ++handledKeyEvents) {
            if (hostFollowsToggle && host.keyEvents[handledKeyEvents].eventId == MASTER_TOGGLE) {
                const double master = host.simVar("AUTOPILOT MASTER", "bool", 0);
                host.setSimVar("AUTOPILOT MASTER", "bool", 0, master == 0.0 ? 1.0 : 0.0);
            }
        }
    }

    void setAltitude(double feet) { host.setSimVar("Indicated Altitude", "feet", 2, feet); }
    void setVerticalSpeed(double fpm) { host.setSimVar("VELOCITY WORLD Y", "Feet per minute", 0, fpm); }
    bool masterOn() const { return host.simVar("AUTOPILOT MASTER", "bool", 0) != 0.0; }

    size_t keyEventsOf(uint32_t id) const {
        return static_cast<size_t>(std::count_if(host.keyEvents.begin(), host.keyEvents.end(),
                                                 [&](const auto& k) { return k.eventId == id; }));
    }
    std::vector<uint32_t> sentData(uint32_t eventId) const {
        std::vector<uint32_t> data;
        for (const auto& t : host.transmissions) {
            if (t.eventId == eventId) {
                data.push_back(t.data);
            }
        }
        return data;
    }
    // Sound ids created since the last clear.
    std::vector<int32_t> tonesCreated() const {
        std::vector<int32_t> ids;
        for (const auto& s : host.soundCalls) {
            if (s.call == "create") {
                ids.push_back(s.value);
            }
        }
        return ids;
    }

    avionics::Autopilot& ap() { return display->autopilot(); }
    std::string lateral() { return narrow(ap().lateralText()); }
    std::string lateralArmed() { return narrow(ap().lateralArmedText()); }
    std::string vertical() { return narrow(ap().verticalText()); }
    std::string verticalArmed() { return narrow(ap().verticalArmedText()); }
    std::string number() { return narrow(ap().numberText()); }

    // The monitor's poll; the host acts on a master toggle at once, as trigger_key_event does.
    void poll() {
        DeviceFixture::poll();
        followMasterToggles();
    }
    void press(const std::string& button) {
        host.set(button, 1.0);
        poll();
    }
    void release(const std::string& button) {
        host.set(button, 0.0);
        poll();
    }

    // The panel's controls as the cockpit works them: buttons read 1 while pressed, the reset-to-0
    // buttons and the knobs are written and then zeroed by the monitor.
    void hold(const std::string& button, int32_t ms) {
        press(button);
        runMs(ms);
        release(button);
    }
    void tap(const std::string& button) {
        host.set(button, 1.0);
        poll();
    }
    void knob(const std::string& name, int direction) {
        host.set(name, direction > 0 ? 1.0 : -1.0);
        poll();
    }

    double frameSeconds = 1.0 / 18.0;
    bool hostFollowsToggle = true;
    size_t handledKeyEvents = 0;
    gfx::FontFamily noFamily;
    std::unique_ptr<avionics::AutopilotDisplay> display;
};
