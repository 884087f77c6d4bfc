// The avionics and lightmap surfaces hold, after every frame, exactly the picture the always-full
// repaint draws, while repaints that would draw the same picture again draw nothing. Two flights over
// the same seeded sequence of cockpit actions (knob steps, switches, test displays, light knobs, power
// cycles, a new device context half-way), one with every repaint drawn in full and one skipping, are
// compared frame by frame through a hash of each surface's bytes.
#include "avionics/core/Avionics.h"
#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
#include "host/HostServices.h"
#include "host/Panels.h"
#include "platform/GaugeHostDC.h"
#include "tests/frame/QuietPanels.h"
#include "tests/resources/ProgramHandle.h"
#include "tests/support/FakeHost.h"
#include "tests/support/PoweredStack.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using avionics::Avionics;
using avionics::GaugeSurface;

constexpr int FRAMES = 1500;
constexpr int NEW_CONTEXT_FRAME = 700;

struct Surface {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    platform::GaugeHostDC dc{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels.data()};
    size_t hash() const {
        return std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(uint32_t)));
    }
};

struct Flight {
    std::vector<size_t> avionics; // the surface's hash after each frame
    std::vector<size_t> lightmap;
    uint64_t skippedAvionics = 0;
    uint64_t skippedLightmap = 0;
};

// One flight from a fresh load: the module-wide redraw state, the host, the state files and the
// stack are all new, so that both flights see the same frames.
Flight fly(bool skipping, uint32_t seed) {
    TestHome home;
    host::resetHostServicesForTesting();
    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    testing_host::FakeHost host;
    frame_tests::QuietPanels panels;
    panels.attach(table);
    host::bindImportTable(&table);
    Avionics::redrawCount = 0;
    Avionics::lightmapRepaint = false;
    Avionics::frameCount = 0;
    testing_host::powerEveryDevice(panels);
    panels.set("PanelLightKnob", 10.0);
    panels.set("GlareshieldLightKnob", 20.0);

    Flight flight;
    {
        Avionics frame(programHandle());
        avionics::InputMonitor::instance().clear();
        frame.install();
        frame.setRepaintSkipping(skipping);
        Surface first;
        Surface second;
        Surface light;
        frame.createSurface(GaugeSurface::Avionics, &first.dc);
        frame.createSurface(GaugeSurface::Lightmap, &light.dc);
        Surface* shown = &first;

        // Every name the stack registered is a control the sequence may move.
        const auto names = static_cast<int32_t>(panels.nameCount());
        std::mt19937 random(seed);
        const double values[] = {0.0, 1.0, 2.0, 3.0, 4.0};
        const int32_t avionicsPower = panels.registerName("AvionicsElecPower");
        const int32_t busVoltage = panels.registerName("FSXBusVoltage");
        const int32_t transponder = panels.registerName("xpdr_onoff_knob_pos");
        const int32_t panelKnob = panels.registerName("PanelLightKnob");
        const int32_t glareshieldKnob = panels.registerName("GlareshieldLightKnob");
        for (int i = 0; i < FRAMES; ++i) {
            const uint32_t roll = random() % 100;
            if (roll < 6) { // a control stepped
                const auto id = static_cast<int32_t>(random() % static_cast<uint32_t>(names));
                panels.setValue(id, values[random() % std::size(values)]);
            } else if (roll < 8) { // a light knob turned
                panels.setValue(roll == 6 ? panelKnob : glareshieldKnob, static_cast<double>(random() % 33));
            } else if (roll == 8) { // the transponder's test display and back
                panels.setValue(transponder, panels.value(transponder) == 2.0 ? 4.0 : 2.0);
            }
            if (i % 300 == 150 || i % 300 == 200) { // both buses cycled
                panels.setValue(avionicsPower, i % 300 == 150 ? 0.0 : 1.0);
            }
            if (i % 400 == 250 || i % 400 == 320) {
                panels.setValue(busVoltage, i % 400 == 250 ? 0.0 : 13.8);
            }
            if (i == NEW_CONTEXT_FRAME) {
                frame.createSurface(GaugeSurface::Avionics, &second.dc);
                shown = &second;
            }
            host.advanceMs(33);
            frame.update();
            avionics::InputMonitor::instance().poll();
            frame.drawAvionics();
            frame.drawLightmap();
            flight.avionics.push_back(shown->hash());
            flight.lightmap.push_back(light.hash());
        }
        flight.skippedAvionics = frame.skippedRepaints(GaugeSurface::Avionics);
        flight.skippedLightmap = frame.skippedRepaints(GaugeSurface::Lightmap);
        avionics::InputMonitor::instance().clear();
        avionics::SimEventBridge::instance().close();
    }
    host::bindImportTable(nullptr);
    return flight;
}

// The first frame whose pictures differ, or -1.
int firstDifference(const std::vector<size_t>& expected, const std::vector<size_t>& seen) {
    for (size_t i = 0; i < expected.size() && i < seen.size(); ++i) {
        if (expected[i] != seen[i]) {
            return static_cast<int>(i);
        }
    }
    return expected.size() == seen.size() ? -1 : static_cast<int>(std::min(expected.size(), seen.size()));
}

TEST(RepaintSkip, BothSurfacesHoldTheFullRepaintsPictureAfterEveryFrame) {
    for (const uint32_t seed : {1u, 20261226u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Flight full = fly(false, seed);
        const Flight skipping = fly(true, seed);
        EXPECT_EQ(full.skippedAvionics + full.skippedLightmap, 0u) << "the full flight skipped nothing";
        // The sequence leaves most repaints unchanged: the comparison covers skipped repaints.
        EXPECT_GT(skipping.skippedAvionics, static_cast<uint64_t>(FRAMES / 6));
        // The powered clock's separator line reaches a column past its face, blending over pixels no
        // repaint clears: the lightmap is only skipped while it is cleared (the clock unpowered).
        EXPECT_GT(skipping.skippedLightmap, 0u);
        EXPECT_EQ(firstDifference(full.avionics, skipping.avionics), -1) << "avionics surface";
        EXPECT_EQ(firstDifference(full.lightmap, skipping.lightmap), -1) << "lightmap surface";
    }
}

} // namespace
