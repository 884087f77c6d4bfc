// The autopilot seen from outside, as a host sees it: the built module is loaded with dlopen, its
// gauges are driven through Linkage and ImportTable, the panel's buttons and knobs are named
// variables, the host follows the master toggle, and what comes back is checked in the key events,
// the client events, the servo variables, the sounds and the pixels of the avionics surface.
#include "host/HostRecords.h"
#include "platform/GaugeHostDC.h"
#include "tests/support/FakeHost.h"
#include "tests/support/SurfaceRegion.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using host::GAUGEHDR;

constexpr uint32_t LIT = 0xFFDB1200;
constexpr uint32_t UNLIT = 0xFF160400;
constexpr uint32_t MASTER_TOGGLE = 65580;
constexpr uint32_t AP_VS_VAR_SET_ENGLISH = 66036;
constexpr uint32_t AP_ALT_VAR_SET_ENGLISH = 66124;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A rectangle of the 1024 x 447 surface, right and bottom edges excluded. The panel's origin is
// (427, 252).
using testing_host::Region;
constexpr Region LATERAL{428, 262, 526, 312};
constexpr Region VERTICAL{560, 262, 660, 312};
constexpr Region NUMBER{679, 262, 850, 312};
constexpr Region AP_BOX_EDGE{535, 281, 539, 301}; // the box's left side, clear of its label
constexpr Region YD_LINES{537, 308, 565, 310};    // the upper line, at y 309
constexpr Region TRIANGLE_UP{673, 285, 681, 293};
constexpr Region ALERT{700, 317, 746, 333};
constexpr Region FPM{773, 317, 801, 333};
constexpr Region FT{814, 317, 832, 333};
constexpr Region HPA{718, 336, 750, 352};
constexpr Region IN_HG{790, 336, 832, 352};

class AutopilotThroughTheModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home = std::filesystem::temp_directory_path() / ("autopilot-module-" + std::to_string(::getpid()));
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home / "Documents");
        ::setenv("HOME", home.c_str(), 1);
        library = dlopen(ZARN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        linkage = static_cast<host::LinkageRecord<2>*>(dlsym(library, "Linkage"));
        imports = static_cast<host::ImportTable*>(dlsym(library, "ImportTable"));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(home); }

    void SetUp() override {
        ASSERT_NE(linkage, nullptr);
        ASSERT_NE(imports, nullptr);
        host.attach(*imports);
        // Virtual time runs on across the tests of one process: the module's timers never see the
        // clock go back.
        host.clockMs = virtualClock + 100000;
        host.counter = static_cast<int64_t>(host.clockMs) * 1000;
        host.set("AvionicsElecPower", 1.0);
        host.set("FSXBusVoltage", 0.0);
        host.set("Interior", 1.0);
        host.set("AutopilotAltAlerter", 3000.0);
        host.set("AutopilotUseMilibars", 0.0);
        host.setSimVar("Indicated Altitude", "feet", 2, 1000.0);
        host.setSimVar("KOHLSMAN SETTING MB", "inHg", 2, 29.92);
        host.setSimVar("KOHLSMAN SETTING MB", "bars", 2, 1.013);
        host.setSimVar("AIRSPEED INDICATED", "knots", 0, 110.0);
    }
    void TearDown() override {
        service(avionics(), host::PANEL_SERVICE_PRE_KILL);
        virtualClock = host.clockMs;
        imports->tablePointer = nullptr;
    }

    GAUGEHDR* avionics() const { return linkage->gauges[0]; }
    GAUGEHDR* lightmap() const { return linkage->gauges[1]; }
    static void service(GAUGEHDR* header, int32_t id) { header->gaugeCallback(header, id, nullptr); }

    // Pre-install, surfaces, post-install: the self test starts at this moment.
    void install() {
        service(avionics(), host::PANEL_SERVICE_PRE_INSTALL);
        for (GAUGEHDR* header : {avionics(), lightmap()}) {
            header->elementList[0]->deviceContext = header == avionics() ? &surface : &lightSurface;
            service(header, host::PANEL_SERVICE_POST_INSTALL);
        }
        installedAt = host.clockMs;
    }
    // Installed and through the 7.3 s self test, logs cleared.
    void start() {
        install();
        runFor(7400);
        clearLogs();
    }
    void clearLogs() {
        host.transmissions.clear();
        host.keyEvents.clear();
        host.soundCalls.clear();
        host.moduleWrites.clear();
        followed = 0;
    }

    // One host frame after `ms` of virtual time: update (with the poll), the draws, then the host
    // acts on the master toggles the frame sent, as the real one does before the next frame.
    void frame(int32_t ms = 10) {
        host.advanceMs(ms);
        service(avionics(), host::PANEL_SERVICE_PRE_UPDATE);
        service(avionics(), host::PANEL_SERVICE_PRE_DRAW);
        service(lightmap(), host::PANEL_SERVICE_PRE_DRAW);
        for (; followed < host.keyEvents.size(); ++followed) {
            if (host.keyEvents[followed].eventId == MASTER_TOGGLE) {
                setMaster(!masterOn());
            }
        }
    }
    void runFor(int32_t ms) {
        for (int32_t t = 0; t < ms; t += 10) {
            frame();
        }
    }
    void press(const std::string& button) {
        host.set(button, 1.0);
        frame();
    }
    void release(const std::string& button) {
        host.set(button, 0.0);
        frame();
    }
    void hold(const std::string& button, int32_t ms) {
        press(button);
        runFor(ms);
        release(button);
    }
    // The monitor zeroes these after each notification: one write is one press or one detent.
    void tap(const std::string& button, double value = 1.0) {
        host.set(button, value);
        frame();
    }

    bool masterOn() const { return host.simVar("AUTOPILOT MASTER", "bool", 0) != 0.0; }
    void setMaster(bool on) { host.setSimVar("AUTOPILOT MASTER", "bool", 0, on ? 1.0 : 0.0); }
    size_t keyEventsOf(uint32_t id) const {
        size_t n = 0;
        for (const auto& k : host.keyEvents) {
            n += k.eventId == id ? 1 : 0;
        }
        return n;
    }
    std::vector<uint32_t> sentData(uint32_t id) const {
        std::vector<uint32_t> data;
        for (const auto& t : host.transmissions) {
            if (t.eventId == id) {
                data.push_back(t.data);
            }
        }
        return data;
    }
    std::vector<int32_t> tonesStarted() const {
        std::vector<int32_t> ids;
        for (const auto& s : host.soundCalls) {
            if (s.call == "create") {
                ids.push_back(s.value);
            }
        }
        return ids;
    }

    // Pixels. Three frames give at least one periodic repaint, so the surface shows the state.
    void repaint() {
        for (int i = 0; i < 3; ++i) {
            frame(1);
        }
    }
    uint32_t pixel(int x, int y) const {
        return pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
    }
    bool lit(const Region& r) const { return has(r, LIT); }
    bool has(const Region& r, uint32_t colour) const {
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                if (pixel(x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    }
    std::vector<uint32_t> copyOf(const Region& r) const {
        std::vector<uint32_t> copy;
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                copy.push_back(pixel(x, y));
            }
        }
        return copy;
    }

    static inline std::filesystem::path home;
    static inline void* library = nullptr;
    static inline host::LinkageRecord<2>* linkage = nullptr;
    static inline host::ImportTable* imports = nullptr;
    static inline int32_t virtualClock = 0;
    testing_host::FakeHost host;
    int32_t installedAt = 0;
    size_t followed = 0;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    std::vector<uint32_t> lightPixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    platform::GaugeHostDC surface{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels.data()};
    platform::GaugeHostDC lightSurface{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4,
                                       lightPixels.data()};
};

TEST_F(AutopilotThroughTheModule, TheSelfTestLightsEverySegmentFrom2800To7300ms) {
    install();
    struct Case {
        int32_t atMs;
        bool allSegments; // every field, box, line, triangle and label lit
        bool operating;   // the selection with FT, nothing else
    } cases[] = {
        {1300, false, false}, // dark
        {2000, false, false}, // "PFT" in the vertical field only
        {2900, true, false},  {7200, true, false}, {7500, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.atMs);
        while (host.clockMs - installedAt < c.atMs) {
            frame();
        }
        repaint();
        for (const Region& r : {LATERAL, AP_BOX_EDGE, YD_LINES, TRIANGLE_UP, ALERT, FPM, HPA, IN_HG}) {
            EXPECT_EQ(lit(r), c.allSegments) << r.x0 << "," << r.y0;
        }
        EXPECT_EQ(lit(NUMBER), c.atMs != 1300); // the test's digit, all segments, then the selection
        EXPECT_EQ(lit(FT), c.allSegments || c.operating);
        EXPECT_EQ(lit(VERTICAL), c.allSegments || c.atMs == 2000);
    }
    EXPECT_EQ(tonesStarted(), (std::vector<int32_t>{8000}));
    EXPECT_NEAR(host.soundCalls.at(0).timeMs - installedAt, 2830, 20);
}

TEST_F(AutopilotThroughTheModule, UnpoweredThePanelShowsEverySegmentUnlit) {
    host.set("AvionicsElecPower", 0.0);
    install();
    runFor(8000);
    repaint();
    for (const Region& r :
         {LATERAL, VERTICAL, NUMBER, AP_BOX_EDGE, YD_LINES, TRIANGLE_UP, ALERT, FPM, FT, HPA, IN_HG}) {
        EXPECT_FALSE(lit(r)) << r.x0 << "," << r.y0;
        EXPECT_TRUE(has(r, UNLIT)) << r.x0 << "," << r.y0;
    }
    EXPECT_TRUE(tonesStarted().empty());
    EXPECT_EQ(host.get("ApDisableAileron"), 0.0);
}

TEST_F(AutopilotThroughTheModule, HeldAPEngagesTheHostAndTakesTheServos) {
    struct Case {
        int32_t holdMs;
        bool engages;
    } cases[] = {{200, false}, {300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holdMs);
        setMaster(false);
        start();
        host.setSimVar("VELOCITY WORLD Y", "Feet per minute", 0, 488.0);
        hold("kap140_ap_button", c.holdMs);
        runFor(100);
        repaint();
        EXPECT_EQ(keyEventsOf(MASTER_TOGGLE), c.engages ? 1u : 0u);
        EXPECT_EQ(host.get("ApDisableAileron"), c.engages ? 1.0 : 0.0);
        EXPECT_EQ(host.get("ApDisableElevator"), c.engages ? 1.0 : 0.0);
        EXPECT_EQ(lit(AP_BOX_EDGE), c.engages);
        EXPECT_EQ(lit(LATERAL), c.engages); // ROL
        EXPECT_EQ(lit(FPM), c.engages);     // the target on show
        EXPECT_EQ(sentData(AP_VS_VAR_SET_ENGLISH),
                  c.engages ? std::vector<uint32_t>{400} : std::vector<uint32_t>{});
        service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    }
    setMaster(false);
    install();
}

TEST_F(AutopilotThroughTheModule, TheHostsDisengagementFlashesAPAndReleasesTheServos) {
    setMaster(false);
    start();
    setMaster(true); // the host's own switch
    runFor(200);
    ASSERT_EQ(host.get("ApDisableAileron"), 1.0);
    host.soundCalls.clear();
    setMaster(false);
    const int32_t off = host.clockMs;
    std::vector<int32_t> changes; // ms after the switch-off at which the AP box changed
    bool lastLit = true;
    for (int i = 0; i < 160; ++i) { // 4.8 s of 30 ms frames, each repainted
        frame(27);
        repaint();
        if (lit(AP_BOX_EDGE) != lastLit) {
            lastLit = !lastLit;
            changes.push_back(host.clockMs - off);
        }
        EXPECT_EQ(host.get("ApDisableAileron"), 0.0);
    }
    EXPECT_EQ(tonesStarted(), (std::vector<int32_t>{8000}));
    // Dark at once, then phases of 300 ms for 4 s, then dark: each change is seen at the next of the
    // 30 ms samples, so a phase measures 300 ms give or take one sample.
    ASSERT_GE(changes.size(), 13u);
    EXPECT_LE(changes.front(), 30);
    for (size_t i = 1; i + 1 < changes.size(); ++i) {
        EXPECT_GE(changes[i] - changes[i - 1], 270) << i;
        EXPECT_LE(changes[i] - changes[i - 1], 360) << i;
    }
    EXPECT_LE(changes.back(), 4060);
    EXPECT_GE(changes.back(), 3700);
    EXPECT_FALSE(lastLit);
    EXPECT_FALSE(lit(LATERAL));
}

TEST_F(AutopilotThroughTheModule, TheAltitudeKnobsStepTheSelectionShownAndSentToTheHost) {
    start();
    repaint();
    const std::vector<uint32_t> before = copyOf(NUMBER);
    tap("kap140_OuterKnob", 1.0);
    tap("kap140_InnerKnob", -1.0);
    repaint();
    EXPECT_EQ(host.get("AutopilotAltAlerter"), 3900.0);
    EXPECT_EQ(sentData(AP_ALT_VAR_SET_ENGLISH), (std::vector<uint32_t>{4000, 3900}));
    EXPECT_NE(copyOf(NUMBER), before);
    EXPECT_TRUE(lit(FT));
}

TEST_F(AutopilotThroughTheModule, BaroHeldFor2sSwitchesTheUnitShown) {
    start();
    hold("kap140_baro_button", 100);
    repaint();
    EXPECT_TRUE(lit(IN_HG));
    EXPECT_FALSE(lit(HPA));
    hold("kap140_baro_button", 2100);
    repaint();
    EXPECT_EQ(host.get("AutopilotUseMilibars"), 1.0);
    EXPECT_TRUE(lit(HPA));
    EXPECT_FALSE(lit(IN_HG));
    runFor(3100);
    repaint();
    EXPECT_FALSE(lit(HPA));
    EXPECT_TRUE(lit(FT));
}

TEST_F(AutopilotThroughTheModule, PausedTheAutopilotWritesNothing) {
    setMaster(false);
    start();
    setMaster(true);
    runFor(200);
    host.set("Paused", 1.0);
    host.moduleWrites.clear();
    setMaster(false);
    runFor(2000);
    for (const auto& w : host.moduleWrites) {
        EXPECT_EQ(w.name.rfind("Ap", 0), std::string::npos) << w.name;
        EXPECT_NE(w.name, "AileronPosition");
        EXPECT_NE(w.name, "ElevatorPosition");
    }
    EXPECT_TRUE(host.soundCalls.empty());
    host.set("Paused", 0.0);
    runFor(50);
    EXPECT_EQ(host.get("ApDisableAileron"), 0.0);
    EXPECT_EQ(tonesStarted(), (std::vector<int32_t>{8000}));
}

TEST_F(AutopilotThroughTheModule, ValuesThatAreNotNumbersKeepTheModuleRunningAndTheServosFinite) {
    setMaster(false);
    start();
    setMaster(true);
    runFor(200);
    host.setSimVar("Indicated Altitude", "feet", 2, NaN);
    host.setSimVar("HSI CDI NEEDLE", "number", 0, NaN);
    host.setSimVar("VELOCITY WORLD Y", "Feet per minute", 0, NaN);
    host.setSimVar("PLANE HEADING DEGREES GYRO", "degrees", 0, NaN);
    host.setSimVar("DELTA HEADING RATE", "degrees per second", 0, std::numeric_limits<double>::infinity());
    host.setSimVar("AIRSPEED INDICATED", "knots", 0, 1e300);
    host.set("AutopilotAltAlerter", NaN);
    host.setSimVar("KOHLSMAN SETTING MB", "inHg", 2, NaN);
    for (const char* button : {"kap140_hdg", "kap140_alt", "kap140_arm", "kap140_nav"}) {
        tap(button);
    }
    hold("kap140_up_button", 1000);
    hold("kap140_baro_button", 100);
    tap("kap140_OuterKnob", 1.0);
    runFor(1000);
    repaint();
    EXPECT_TRUE(std::isfinite(host.get("AileronPosition")));
    EXPECT_TRUE(std::isfinite(host.get("ElevatorPosition")));
    EXPECT_EQ(host.get("ApDisableAileron"), 1.0);
    EXPECT_TRUE(lit(AP_BOX_EDGE));
}

} // namespace
