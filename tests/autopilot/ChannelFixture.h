#pragma once
// The host side of a control-law test: the fake host as the module's PANELS table, an open event
// bridge whose sends the fake host logs, the frame time the channels read, and the host variables a
// level flight at 100 knots shows (NAV 1 receiving, no host autopilot mode on).
#include "avionics/core/SimEventBridge.h"
#include "host/Panels.h"
#include "tests/support/FakeHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ChannelFixture : public ::testing::Test {
public:
    static constexpr double FRAME_AT_18 = 1.0 / 18.0;

    void SetUp() override {
        host.attach(table);
        host::bindImportTable(&table);
        avionics::SimEventBridge::instance().close();
        avionics::SimEventBridge::instance().setup();
        host.clockMs = 100000;
        simVar("NAV HAS NAV", "bool", 1, 1.0);
        simVar("AIRSPEED INDICATED", "knots", 0, 100.0);
        simVar("NAV GS FLAG", "bool", 1, 1.0);
        host.transmissions.clear();
    }
    void TearDown() override {
        avionics::SimEventBridge::instance().close();
        host::bindImportTable(nullptr);
    }

    void simVar(const std::string& name, const std::string& unit, int32_t index, double value) {
        host.setSimVar(name, unit, index, value);
    }
    // The client events sent since the last take, with their data as the signed value sent.
    std::vector<std::pair<uint32_t, int32_t>> takeSent() {
        std::vector<std::pair<uint32_t, int32_t>> sent;
        for (const auto& t : host.transmissions) {
            sent.emplace_back(t.eventId, static_cast<int32_t>(t.data));
        }
        host.transmissions.clear();
        return sent;
    }
    // The data of every send of `eventId` since the last take (the others are dropped too).
    std::vector<int32_t> takeSent(uint32_t eventId) {
        std::vector<int32_t> data;
        for (const auto& [id, value] : takeSent()) {
            if (id == eventId) {
                data.push_back(value);
            }
        }
        return data;
    }

    double frameSeconds = FRAME_AT_18;
    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    testing_host::FakeHost host;
};
