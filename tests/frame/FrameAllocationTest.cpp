// After install, frames allocate nothing: not the update, not the poll, not a draw, and not a repaint
// once the cached background exists. The whole C allocator is counted (cairo, pixman and FreeType
// allocate through malloc, not new), with every device of the stack powered and running.
#include "avionics/core/Avionics.h"
#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
#include "host/HostServices.h"
#include "host/Panels.h"
#include "platform/GaugeHostDC.h"
#include "tests/frame/QuietPanels.h"
#include "tests/resources/ProgramHandle.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeHost.h"
#include "tests/support/PoweredStack.h"
#include "tests/support/TestHome.h"
#include "tests/support/VorListMessage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using avionics::Avionics;

class FrameAllocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::resetHostServicesForTesting();
        panels.attach(table);
        host::bindImportTable(&table);
        testing_host::powerEveryDevice(panels);
        panels.setSimVar("ADF SIGNAL", "number", 1, 120.0); // a weak signal: the needle wanders
        panels.setSimVar("ADF RADIAL", "degrees", 1, 90.0);
        avionics::InputMonitor::instance().clear();
        frame.install();
        frame.createSurface(avionics::GaugeSurface::Avionics, &dc);
        frame.createSurface(avionics::GaugeSurface::Lightmap, &lightDc);
    }
    void TearDown() override {
        avionics::InputMonitor::instance().clear();
        avionics::SimEventBridge::instance().close();
        host::bindImportTable(nullptr);
    }
    void hostFrame() {
        host.advanceMs(55);
        frame.update();
        avionics::InputMonitor::instance().poll();
        frame.drawAvionics();
        frame.drawLightmap();
    }

    TestHome home; // the state files, read at install and written by the pilot's actions
    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    testing_host::FakeHost host; // the services found by name: time, SimConnect, sound
    frame_tests::QuietPanels panels;
    Avionics frame{programHandle()};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    std::vector<uint32_t> lightPixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    platform::GaugeHostDC dc{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels.data()};
    platform::GaugeHostDC lightDc{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, lightPixels.data()};
};

// Calls into the allocator over a stretch of frames.
struct AllocatorCalls {
    uint64_t allocations = testing_support::allocationCount();
    uint64_t releases = testing_support::releaseCount();
    AllocatorCalls since() const {
        AllocatorCalls now;
        return {now.allocations - allocations, now.releases - releases};
    }
};

TEST_F(FrameAllocationTest, FramesFromInstallOnAllocateNothing) {
    // From the first frame: every device's power-up (the slowest takes about two seconds), the first
    // repaints, and bus edges on the way, each followed by another power-up.
    const int32_t avionicsPower = panels.registerName("AvionicsElecPower");
    const int32_t busVoltage = panels.registerName("FSXBusVoltage");
    const int32_t clockSelect = panels.registerName("ClockSelect");
    const AllocatorCalls before;
    for (int i = 0; i < 400; ++i) {
        if (i == 100 || i == 200) {
            panels.setValue(avionicsPower, i == 100 ? 0.0 : 1.0);
        }
        if (i == 150 || i == 250) {
            panels.setValue(busVoltage, i == 150 ? 0.0 : 13.8); // and the clock's bus
        }
        if (i % 40 == 10 || i % 40 == 12) {
            panels.setValue(clockSelect, i % 40 == 10 ? 1.0 : 0.0); // the clock's modes stepped
        }
        hostFrame();
    }
    const AllocatorCalls made = before.since();
    EXPECT_EQ(made.allocations, 0u);
    EXPECT_EQ(made.releases, 0u);
}

// Long enough for every device's power-up.
constexpr int WARM_UP_FRAMES = 60;

TEST_F(FrameAllocationTest, RepaintRequestedByAControlAllocatesNothing) {
    for (int i = 0; i < WARM_UP_FRAMES; ++i) {
        hostFrame();
    }
    const AllocatorCalls before;
    for (int i = 0; i < 30; ++i) {
        Avionics::requestRedraw();
        hostFrame();
    }
    const AllocatorCalls made = before.since();
    EXPECT_EQ(made.allocations, 0u);
    EXPECT_EQ(made.releases, 0u);
}

TEST_F(FrameAllocationTest, TheDmesStationSearchesAndRetunesAllocateNothing) {
    // A station 12 nm north on the DME's 108.05 (no file: 108.00, the knob pushed in).
    const std::vector<uint8_t> list =
        testing_host::vorListMessage({{"DME", 108050000, 47.2, 11.0, 0.0, 1 | 8}});
    avionics::SimEventBridge::instance().dispatch(list.data(), static_cast<uint32_t>(list.size()));
    panels.setSimVar("PLANE LATITUDE", "radians", 0, 47.0 * 0.017453292519444445);
    panels.setSimVar("PLANE LONGITUDE", "radians", 0, 11.0 * 0.017453292519444445);
    panels.setSimVar("PLANE ALT ABOVE GROUND", "nmile", 0, 1.0);
    const int32_t dmePower = panels.registerName("kn62OnOff");
    const int32_t function = panels.registerName("kn62Function");
    const int32_t outerKnob = panels.registerName("Kn62OuterKnob");
    panels.setValue(dmePower, 1.0);
    panels.setValue(function, 2.0);
    for (int i = 0; i < 3; ++i) {
        hostFrame();
    }
    const AllocatorCalls before;
    for (int i = 0; i < 300; ++i) {
        if (i % 60 == 30) {
            panels.setValue(function, i % 120 == 30 ? 1.0 : 2.0); // FREQ and back: retunes
        }
        if (i == 45 || i == 50) {
            panels.setValue(outerKnob, i == 45 ? 1.0 : 0.0); // 109.05 and back, in FREQ
        }
        hostFrame();
    }
    const AllocatorCalls made = before.since();
    EXPECT_EQ(made.allocations, 0u);
    EXPECT_EQ(made.releases, 0u);
}

TEST_F(FrameAllocationTest, TheTranspondersEntriesTestsAndAltimeterDriveAllocateNothing) {
    const int32_t knob = panels.registerName("xpdr_onoff_knob_pos");
    const int32_t ident = panels.registerName("xpdr_ident_button");
    const int32_t clear = panels.registerName("xpdr_clr");
    int32_t digits[8] = {};
    for (int d = 0; d < 8; ++d) {
        digits[d] = panels.registerName(("xpdr_digit" + std::to_string(d)).c_str());
    }
    panels.setValue(knob, 4.0);
    panels.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, 1010.0); // driven every frame
    panels.setSimVar("INDICATED ALTITUDE", "feet", 3, -160.0);
    panels.setSimVar("TRANSPONDER CODE", "number", 1, std::numeric_limits<double>::quiet_NaN()); // cut text
    for (int i = 0; i < 3; ++i) {
        hostFrame();
    }
    const int32_t keysBefore = panels.keyEvents;
    const AllocatorCalls before;
    for (int i = 0; i < 400; ++i) {
        if (i % 100 < 4) {
            panels.setValue(digits[(i * 3) % 8], 1.0); // four digits, each reset by the monitor
        }
        if (i % 100 == 5) {
            panels.setValue(clear, 1.0);
        }
        if (i % 100 == 20 || i % 100 == 21) {
            panels.setValue(ident, i % 100 == 20 ? 1.0 : 0.0);
        }
        if (i == 150 || i == 250 || i == 330) {
            panels.setValue(knob, i == 150 ? 2.0 : (i == 250 ? 3.0 : 4.0)); // TST, ON, ALT
        }
        hostFrame();
    }
    const AllocatorCalls made = before.since();
    EXPECT_EQ(made.allocations, 0u);
    EXPECT_EQ(made.releases, 0u);
    EXPECT_GE(panels.keyEvents - keysBefore, 3 * 400) << "the altimeter was driven at every frame";
}

// The frames that open a state file: the transponder's VFR code stored (IDENT held in standby, VFR
// pressed) and recalled (VFR pressed when on), and a COM channel stored in program mode (CHAN held,
// a channel chosen and edited, CHAN pressed). The files' contents show that each was written and read.
TEST_F(FrameAllocationTest, FramesThatWriteAndReadStateFilesAllocateNothing) {
    const int32_t knob = panels.registerName("xpdr_onoff_knob_pos");
    const int32_t ident = panels.registerName("xpdr_ident_button");
    const int32_t vfr = panels.registerName("xpdr_vfr_button");
    const int32_t chan = panels.registerName("Com1ChanSwitch");
    const int32_t stby = panels.registerName("Com1StbySwitch");
    const int32_t inner = panels.registerName("Com1FreqInnerKnob");
    panels.setValue(knob, 1.0); // standby
    panels.setSimVar("TRANSPONDER CODE", "BCD16", 1, 0x4521);
    for (int i = 0; i < WARM_UP_FRAMES; ++i) {
        hostFrame();
    }
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            hostFrame();
        }
    };
    auto toggle = [&](int32_t id) {
        panels.setValue(id, 1.0);
        frames(2);
        panels.setValue(id, 0.0);
        frames(2);
    };
    const AllocatorCalls before;
    panels.setValue(ident, 1.0);
    frames(2);
    toggle(vfr); // stores 4521
    panels.setValue(ident, 0.0);
    panels.setValue(knob, 3.0); // on
    frames(2);
    panels.setValue(vfr, 1.0);
    frames(1);
    const uint32_t recalledEvent = panels.lastKeyEvent;
    const uint32_t recalledCode = panels.lastKeyValue;
    panels.setValue(vfr, 0.0);
    frames(2);

    panels.setValue(chan, 1.0);
    frames(45); // held past 2 s: program mode
    panels.setValue(chan, 0.0);
    frames(2);
    panels.setValue(inner, 1.0); // channel 2
    frames(2);
    toggle(stby);                // edit its frequency
    panels.setValue(inner, 2.0); // one step up
    frames(2);
    toggle(chan); // stores the channels
    const AllocatorCalls made = before.since();
    EXPECT_EQ(made.allocations, 0u);
    EXPECT_EQ(made.releases, 0u);

    EXPECT_EQ(TestHome::read(home.file("xpdr")), std::string("\x21\x45\x00\x00", 4));
    EXPECT_EQ(recalledEvent, 65715u) << "VFR pressed when on sends the stored code";
    EXPECT_EQ(recalledCode, 0x4521u) << "and not 1200, as without a file";
    const std::string channels = TestHome::read(home.comFile(1));
    EXPECT_EQ(channels.size(), 31 * 2 + 9u) << channels; // one stored channel, 31 empty lines, CR LF
    EXPECT_TRUE(home.temporaries().empty());
}

// The ADF's timers and annunciators: ET, a count-down set with the knobs (which then tune nothing),
// its looping alarm blinking the time for 15 s, then FRQ, BFO and the ANT/ADF selector; the pointer
// wanders on the weak signal meanwhile.
TEST_F(FrameAllocationTest, TheAdfsCountdownAlarmAndModesAllocateNothing) {
    const int32_t power = panels.registerName("AdfOnOffKnob");
    const int32_t fltEt = panels.registerName("AdfFrqEtButton");
    const int32_t setRst = panels.registerName("AdfFrqRstButton");
    const int32_t inner = panels.registerName("AdfFreqInnerKnob");
    const int32_t frq = panels.registerName("AdfFrqButton");
    const int32_t bfo = panels.registerName("AdfBfoButton");
    const int32_t selector = panels.registerName("AdfAdfButton");
    panels.setValue(power, 1.0);
    host.soundCalls.reserve(64);               // the fake host's own log of the alarm's sound calls
    for (int i = 0; i < WARM_UP_FRAMES; ++i) { // past the ADF's 400 ms power-up
        hostFrame();
    }
    auto press = [&](int32_t button) {
        panels.setValue(button, 1.0);
        hostFrame();
        panels.setValue(button, 0.0);
        hostFrame();
    };
    const AllocatorCalls before;
    press(fltEt);                 // ET
    press(setRst);                // zeroed
    panels.setValue(setRst, 1.0); // held 2.2 s: setting
    for (int i = 0; i < 40; ++i) {
        hostFrame();
    }
    panels.setValue(setRst, 0.0);
    hostFrame();
    for (int i = 0; i < 5; ++i) { // down to 0:00, then up to 0:02
        panels.setValue(inner, panels.value(inner) - 1.0);
        hostFrame();
    }
    for (int i = 0; i < 2; ++i) {
        panels.setValue(inner, panels.value(inner) + 1.0);
        hostFrame();
    }
    press(setRst);                  // the count-down starts
    for (int i = 0; i < 400; ++i) { // 22 s: the alarm comes and goes
        hostFrame();
    }
    press(frq);
    press(bfo);
    panels.setValue(selector, 0.0);
    for (int i = 0; i < 20; ++i) {
        hostFrame();
    }
    const AllocatorCalls made = before.since();
    EXPECT_EQ(made.allocations, 0u);
    EXPECT_EQ(made.releases, 0u);
    ASSERT_GE(host.soundCalls.size(), 3u) << "the alarm was created, played and stopped";
    EXPECT_EQ(host.soundCalls.front().value, 8002);
    EXPECT_EQ(host.soundCalls.back().call, "stop");
}

// The autopilot engaged with NAV coupled on an HSI course and ALT hold: both control laws and the
// panel run every frame while the needle moves.
TEST_F(FrameAllocationTest, FramesWithTheAutopilotEngagedAndCoupledAllocateNothing) {
    panels.setSimVar("AUTOPILOT MASTER", "bool", 0, 1.0);
    panels.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
    panels.setSimVar("HSI CDI NEEDLE", "number", 0, 10.0);
    panels.setSimVar("AIRSPEED INDICATED", "knots", 0, 105.0);
    panels.setSimVar("Indicated Altitude", "feet", 2, 5500.0);
    panels.set("HsiConfiguration", 1.0);
    for (int i = 0; i < 140; ++i) { // through the autopilot's 7.3 s self test
        hostFrame();
    }
    panels.set("kap140_nav", 1.0);
    hostFrame();
    panels.set("kap140_alt", 1.0);
    for (int i = 0; i < 3; ++i) {
        hostFrame();
    }
    const avionics::Autopilot& ap = frame.autopilot().autopilot();
    ASSERT_TRUE(ap.engaged());
    ASSERT_EQ(ap.roll().lateralState(), avionics::RollChannel::Coupled);
    ASSERT_EQ(ap.pitch().verticalMode(), avionics::PitchChannel::Alt);
    host.transmissions.reserve(host.transmissions.size() + 4000); // the fake host's log, not the module
    const AllocatorCalls before;
    for (int i = 0; i < 300; ++i) {
        panels.setSimVar("HSI CDI NEEDLE", "number", 0, 10.0 - i * 0.05); // short names: no allocation
        hostFrame();
    }
    const AllocatorCalls made = before.since();
    EXPECT_EQ(made.allocations, 0u);
    EXPECT_EQ(made.releases, 0u);
    EXPECT_EQ(ap.roll().lateralState(), avionics::RollChannel::Coupled);
}

// The light knobs stepped through their range while frames run, both at once and each alone: the
// clock's lit faces are composed again in the memory made for them at install.
TEST_F(FrameAllocationTest, LightKnobStepsRecomposeTheClocksFacesWithoutAllocating) {
    const int32_t panelKnob = panels.registerName("PanelLightKnob");
    const int32_t glareshieldKnob = panels.registerName("GlareshieldLightKnob");
    for (int i = 0; i < WARM_UP_FRAMES; ++i) {
        hostFrame();
    }
    const uint32_t faceBefore = pixels[std::size_t{40} * 1024 + 800];
    const AllocatorCalls before;
    for (int step = 0; step <= 40; ++step) {
        panels.setValue(panelKnob, step);
        panels.setValue(glareshieldKnob, 40 - step);
        for (int i = 0; i < 3; ++i) { // a repaint of both surfaces at every step
            hostFrame();
        }
        if (step % 8 == 4) {
            panels.setValue(glareshieldKnob, step - 1); // one knob alone
            for (int i = 0; i < 3; ++i) {
                hostFrame();
            }
        }
    }
    const AllocatorCalls made = before.since();
    EXPECT_EQ(made.allocations, 0u);
    EXPECT_EQ(made.releases, 0u);
    EXPECT_NE(pixels[std::size_t{40} * 1024 + 800], faceBefore) << "the backlight changed the lit face";
}

TEST_F(FrameAllocationTest, TheCounterSeesAllocations) {
    const uint64_t before = testing_support::allocationCount();
    auto* probe = new int(3);
    EXPECT_EQ(testing_support::allocationCount() - before, 1u);
    delete probe;
    void* memory = std::malloc(24);
    memory = std::realloc(memory, 48);
    void* zeroed = std::calloc(4, 8);
    EXPECT_EQ(testing_support::allocationCount() - before, 4u);
    std::free(zeroed);
    std::free(memory);
}

// Called through pointers the compiler cannot see through, so that no pair is optimised away.
void* (*volatile cMalloc)(std::size_t) = &std::malloc;
void* (*volatile cCalloc)(std::size_t, std::size_t) = &std::calloc;
void* (*volatile cRealloc)(void*, std::size_t) = &std::realloc;
void* (*volatile cAlignedAlloc)(std::size_t, std::size_t) = &std::aligned_alloc;
int (*volatile cPosixMemalign)(void**, std::size_t, std::size_t) = &posix_memalign;
void (*volatile cFree)(void*) = &std::free;

TEST(AllocationCounter, SeesEveryEntryOfTheCAllocatorAndNew) {
    const AllocatorCalls before;
    void* a = cMalloc(10);
    void* b = cCalloc(3, 8);
    a = cRealloc(a, 4000);
    void* c = cAlignedAlloc(64, 128);
    void* d = nullptr;
    ASSERT_EQ(cPosixMemalign(&d, 64, 100), 0);
    auto* e = new int(3);
    auto* f = new std::array<char, 40>();
    for (void* memory : {a, b, c, d}) {
        cFree(memory);
    }
    delete e;
    delete f;
    const AllocatorCalls made = before.since();
    EXPECT_EQ(made.allocations, 7u);
    EXPECT_EQ(made.releases, 6u);
}

} // namespace
