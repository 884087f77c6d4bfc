// The transponder seen from outside, as a host sees it: the built module is loaded, its gauges are
// driven through Linkage and ImportTable, the cockpit's knob and buttons are named variables, and what
// comes back is checked in the key events, the fail flag, the VFR code file's bytes and the pixels of
// the avionics surface.
//
// The module keeps its devices from load to unload; each test starts with the knob turned OFF, which
// ends any entry and test the one before left.
#include "host/HostRecords.h"
#include "platform/GaugeHostDC.h"
#include "tests/support/FakeHost.h"
#include "tests/support/HostedModule.h"
#include "tests/support/SurfaceRegion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using testing_host::HostedModule;

// Both colours are ARGB words with alpha 0xFF on top: LIT is red 0xDB with green 0x12, UNLIT is
// red 0x16 with green 0x04.
constexpr uint32_t LIT = 0xFFDB1200;
constexpr uint32_t UNLIT = 0xFF160400;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The ids as they arrive in the host's key events. SQUAWK carries the code in BCD, so 7700 comes
// as 0x7700 and not as the decimal number 7700.
constexpr uint32_t SQUAWK = 65715;
constexpr uint32_t BARO_UP = 65883;
constexpr uint32_t BARO_DOWN = 65884;

// The values are written as they are into xpdr_onoff_knob_pos, so their numbers matter: the
// segment test lies between Standby and On.
enum Knob { Off = 0, Standby = 1, SegmentTest = 2, On = 3, Alt = 4 };

using testing_host::Region;
// The transponder sits at (0, 273); where its fields land, found from the module's own drawing.
constexpr Region ALT_WINDOW{20, 278, 142, 319};
// A region holds its x0 and y0 but not its x1 and y1, as the loops in copyOf show: this one is 124
// pixels wide and 41 high. The two cells below are its left and right ends.
constexpr Region CODE_WINDOW{276, 278, 400, 319};
constexpr Region FIRST_CODE_CELL{276, 278, 300, 319};
constexpr Region LAST_CODE_CELL{374, 278, 400, 319};
constexpr Region ALT_LABEL{164, 292, 197, 311};
constexpr Region GND_LABEL{162, 312, 199, 331};
constexpr Region ON_LABEL{213, 292, 240, 311};
constexpr Region SBY_LABEL{207, 312, 240, 331};
constexpr Region REPLY_LABEL{262, 292, 279, 311};
constexpr Region FL_LABEL{30, 317, 53, 336};
// Bounds the drawing test: host values that are no numbers may change pixels in here and nowhere
// else on the surface.
constexpr Region WHOLE_XPDR{0, 273, 500, 345};

class XpdrThroughTheModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The module forms the file's path from HOME at each install: a private one keeps the real
        // home untouched.
        home = std::filesystem::temp_directory_path() / ("xpdr-module-" + std::to_string(::getpid()));
        // Process ids are reused, so a folder of this name may be left from an earlier run; its
        // VFR file must not reach these tests.
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(folder());
        ::setenv("HOME", home.c_str(), 1);
        // HOME has to be set and the folder made before the module is loaded and installed. The
        // one module then serves the whole suite.
        module = new HostedModule(ZARN_MODULE_PATH);
        ASSERT_TRUE(module->loaded()) << module->error();
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(home); }

    void SetUp() override {
        ASSERT_TRUE(module->loaded());
        module->attach(host);
        // The module outlives each test, so its clock must not run backwards between tests. Each
        // test starts 100 s after the last one stopped: a test that ends at 103800 ms is followed
        // by one that starts at 203800 ms.
        host.clockMs = virtualClock + 100000;
        // The counter gets 1000 ticks for each millisecond. The cast comes before the product
        // because 32 bits would overflow once the clock passes about 2147 s.
        host.counter = static_cast<int64_t>(host.clockMs) * 1000;
        host.set("AvionicsElecPower", 1.0);
        host.set("FSXBusVoltage", 0.0);
        host.set("xpdr_onoff_knob_pos", Off);
        setCode(0x1200);
        host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, 1013.0);
        host.setSimVar("INDICATED ALTITUDE", "feet", 3, 5450.0);
        // Removed before the install, so a code stored by the test before is not found by this
        // one.
        std::filesystem::remove(vfrFile());
        install();
        // Ten frames let the module see the knob at Off. Key events sent meanwhile are dropped
        // below, so that a test reads only what it caused itself.
        runFor(100);
        host.keyEvents.clear();
    }
    void TearDown() override {
        // The kill service runs while the host is still attached. The clock is saved next because
        // the host dies with the fixture, while virtualClock lives on for the next SetUp.
        HostedModule::service(module->avionics(), host::PANEL_SERVICE_PRE_KILL);
        virtualClock = host.clockMs;
        module->detach();
    }

    void install() {
        HostedModule::service(module->avionics(), host::PANEL_SERVICE_PRE_INSTALL);
        HostedModule::giveSurface(module->avionics(), surface);
        HostedModule::giveSurface(module->lightmap(), lightSurface);
    }
    void frame(int32_t ms = 10) {
        // Time moves first, so the module's services already see the new clock in this frame.
        host.advanceMs(ms);
        module->frameServices();
    }
    void runFor(int32_t ms, int32_t step = 10) {
        // Runs whole steps, so a time that is no multiple of the step is overshot: 25 ms in steps
        // of 10 gives three frames, 30 ms.
        for (int32_t t = 0; t < ms; t += step) {
            frame(step);
        }
    }
    void knobTo(int position) {
        host.set("xpdr_onoff_knob_pos", position);
        frame();
    }
    void press(const std::string& button) {
        // Unlike the digit buttons, this one is a level: it stays at 1 over later frames until
        // release, or until the module itself writes 0. Tests time a hold by calling runFor
        // between press and release.
        host.set(button, 1.0);
        frame();
    }
    void release(const std::string& button) {
        host.set(button, 0.0);
        frame();
    }
    // Digit buttons and CLR count presses: the cockpit adds one, the module takes it back to 0.
    void type(const std::string& keys) {
        // Each key gets a frame of its own, so "7700" takes 40 ms and the repeated 7 is seen as
        // two presses. 'C' stands for CLR.
        for (char key : keys) {
            const std::string button = key == 'C' ? "xpdr_clr" : std::string("xpdr_digit") + key;
            host.set(button, host.get(button) + 1.0);
            frame();
            EXPECT_EQ(host.get(button), 0.0) << button << " is reset after it was seen";
        }
    }
    void setCode(int bcd) {
        // The fake host keeps a value for each unit, so both must be set to agree. For 0x1200 the
        // BCD16 value is 4608; printed in hex it reads "1200", which becomes the number 1200.0.
        host.setSimVar("TRANSPONDER CODE", "BCD16", 1, bcd);
        char digits[8];
        std::snprintf(digits, sizeof digits, "%x", bcd);
        host.setSimVar("TRANSPONDER CODE", "number", 1, std::atof(digits));
    }
    // The key events since the last call, as (event, value).
    std::vector<std::pair<uint32_t, uint32_t>> keys() {
        std::vector<std::pair<uint32_t, uint32_t>> events;
        for (const auto& key : host.keyEvents) {
            events.emplace_back(key.eventId, key.value);
        }
        // Reading empties the list, so a second call returns only what came after the first.
        host.keyEvents.clear();
        return events;
    }
    // Drops the other events along with the codes, since keys() empties the whole list. A test
    // that needs both kinds has to call keys() itself.
    std::vector<uint32_t> squawks() {
        std::vector<uint32_t> codes;
        for (const auto& [id, value] : keys()) {
            if (id == SQUAWK) {
                codes.push_back(value);
            }
        }
        return codes;
    }

    static std::filesystem::path folder() { return home / "Documents" / "Brelk" / "FSX" / "Zarnwing"; }
    static std::filesystem::path vfrFile() { return folder() / "xpdr"; }
    // A missing file also gives an empty string, so this cannot tell it from an empty file.
    static std::string fileBytes() {
        std::ifstream in(vfrFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeFile(const std::string& bytes) {
        std::ofstream out(vfrFile(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    void repaint() {
        // The three frames take only 3 ms together, so a repaint hardly moves the delays that a
        // test measures.
        for (int i = 0; i < 3; ++i) {
            frame(1);
        }
    }
    uint32_t pixel(int x, int y) const {
        // Rows are 1024 pixels long and stored without gaps, so pixel (20, 278) is at 278 * 1024 +
        // 20 = 284692.
        return pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
    }
    int count(const Region& r, uint32_t argb) const { return testing_host::countPixels(pixels, r, argb); }
    bool lit(const Region& r) const { return count(r, LIT) > 0; }
    // Copies row by row, so two copies of the same region can be compared with == to see whether
    // anything in it was redrawn differently.
    std::vector<uint32_t> copyOf(const Region& r) const {
        std::vector<uint32_t> copy;
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                copy.push_back(pixel(x, y));
            }
        }
        return copy;
    }

    // Static because these outlast the single test: gtest builds a new fixture, with a new host
    // and new surfaces, for each one.
    static inline std::filesystem::path home;
    static inline HostedModule* module = nullptr;
    static inline int32_t virtualClock = 0;
    testing_host::FakeHost host;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    std::vector<uint32_t> lightPixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    // The surface points into pixels, which must therefore be declared before it and never be
    // resized. The fourth value is the row length in bytes, four for each pixel.
    platform::GaugeHostDC surface{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels.data()};
    platform::GaugeHostDC lightSurface{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4,
                                       lightPixels.data()};
};

TEST_F(XpdrThroughTheModule, ASquawkTypedSetsTheCodeWithKeyEvent65715After35Seconds) {
    knobTo(On);
    repaint();
    const std::vector<uint32_t> code1200 = copyOf(CODE_WINDOW);
    ASSERT_TRUE(lit(CODE_WINDOW));
    type("77");
    repaint();
    EXPECT_NE(copyOf(CODE_WINDOW), code1200) << "the window shows the entry";
    type("00");
    // Brackets the delay from the last digit: nothing may be sent after 3400 ms, and the code must
    // be out after 3600 ms.
    runFor(3400);
    EXPECT_TRUE(squawks().empty());
    runFor(200);
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x7700}));
    repaint();
    EXPECT_EQ(copyOf(CODE_WINDOW), code1200) << "back to the host's code (the fake host keeps 1200)";
}

TEST_F(XpdrThroughTheModule, ClrAndAShortEntrySendNothing) {
    knobTo(Alt);
    // Three digits and three presses of CLR leave nothing. Were two digits left over, the 45 typed
    // next would complete a code such as 1245 and send it within the 4 s.
    type("123C");
    type("C");
    type("C"); // ends the entry
    type("45");
    runFor(4000);
    EXPECT_TRUE(squawks().empty());
}

TEST_F(XpdrThroughTheModule, IdentSendsAFullEntryAtOnceAndLightsTheReplyLight) {
    knobTo(On);
    repaint();
    EXPECT_FALSE(lit(REPLY_LABEL));
    type("7600");
    // press runs a single 10 ms frame, so the code found right after it cannot come from the 3.5 s
    // delay.
    press("xpdr_ident_button");
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x7600}));
    release("xpdr_ident_button");
    repaint();
    EXPECT_TRUE(lit(REPLY_LABEL));
    // Steps of 50 ms need 340 frames instead of 1700. The light is checked at about 17 s, still
    // inside its 18 s.
    runFor(17000, 50);
    repaint();
    EXPECT_TRUE(lit(REPLY_LABEL)) << "held for 18 s";
}

TEST_F(XpdrThroughTheModule, EachKnobPositionShowsItsLabelsAndSetsTheFailFlag) {
    // The fail flag is 0 only at On and Alt. The bools are the four labels, then the altitude and
    // code windows; only Off leaves the code window dark.
    struct Case {
        int knob;
        double failFlag;
        bool alt, on, sby, fl, altitude, code;
    } cases[] = {
        {Off, 1.0, false, false, false, false, false, false},
        {Standby, 1.0, false, false, true, false, false, true},
        {On, 0.0, false, true, false, false, false, true},
        {Alt, 0.0, true, false, false, true, true, true},
        {SegmentTest, 1.0, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        // Going through Off gives each position the same start, whatever the case before it left
        // running.
        knobTo(Off);
        knobTo(c.knob);
        frame();
        repaint();
        EXPECT_EQ(host.get("XpdrFailFlag"), c.failFlag);
        EXPECT_EQ(lit(ALT_LABEL), c.alt);
        EXPECT_EQ(lit(ON_LABEL), c.on);
        EXPECT_EQ(lit(SBY_LABEL), c.sby);
        EXPECT_EQ(lit(FL_LABEL), c.fl);
        EXPECT_EQ(lit(ALT_WINDOW), c.altitude);
        EXPECT_EQ(lit(CODE_WINDOW), c.code);
        EXPECT_FALSE(lit(GND_LABEL)) << "GND never lights";
        // This also proves that the region really covers the label; without it, the check above
        // would pass on any empty spot.
        EXPECT_GT(count(GND_LABEL, UNLIT), 20) << "its unlit segments are in the background";
    }
}

TEST_F(XpdrThroughTheModule, TheAltitudeWindowShowsNegativeAltitudesWithTheirSign) {
    knobTo(Alt);
    // In hundreds of feet the two altitudes are -1.6 and -1.2, yet they read -001 and 000. Plain
    // rounding would give -2 and -1, and cutting the fraction -1 and -1, so neither may replace
    // the module's own rule. The minus sign takes the fourth cell from the right, the only cell
    // that tells the two readings apart here.
    host.setSimVar("INDICATED ALTITUDE", "feet", 3, -160.0); // "-001"
    frame();
    repaint();
    const Region fourthFromRight{22, 278, 48, 319};
    EXPECT_TRUE(lit(fourthFromRight));
    host.setSimVar("INDICATED ALTITUDE", "feet", 3, -120.0); // "000"
    frame();
    repaint();
    EXPECT_FALSE(lit(fourthFromRight));
    EXPECT_TRUE(lit(ALT_WINDOW));
}

TEST_F(XpdrThroughTheModule, AltimeterThreeIsDrivenToTheStandardSettingWhateverTheKnob) {
    struct Case {
        // Three events are due in a single frame, upwards below the standard setting and downwards
        // above it. 1013.5 is close enough to send none.
        double millibars;
        std::vector<std::pair<uint32_t, uint32_t>> each;
    } cases[] = {
        {1010.0, {{BARO_UP, 3}, {BARO_UP, 3}, {BARO_UP, 3}}},
        {1013.5, {}},
        {1020.0, {{BARO_DOWN, 3}, {BARO_DOWN, 3}, {BARO_DOWN, 3}}},
    };
    for (int knob : {Off, Alt}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(knob) + " " + std::to_string(c.millibars));
            knobTo(knob);
            host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, c.millibars);
            // knobTo has already run a frame with the pressure of the case before, which may have
            // sent events of its own; they are thrown away here.
            keys();
            frame();
            EXPECT_EQ(keys(), c.each);
        }
    }
}

TEST_F(XpdrThroughTheModule, VfrProgrammedWithIdentHeldIsStoredAndRecalledAndAHoldReturns) {
    knobTo(Standby);
    setCode(0x4521);
    press("xpdr_ident_button");
    press("xpdr_vfr_button");
    release("xpdr_vfr_button");
    // The code is stored as four bytes, lowest first: 0x4521 gives 21 45 00 00. The length is
    // passed because the zero bytes would otherwise end the string.
    EXPECT_EQ(fileBytes(), std::string("\x21\x45\x00\x00", 4));
    // The module itself takes the held ident button back to 0, so the test does not release it.
    EXPECT_EQ(host.get("xpdr_ident_button"), 0.0);
    EXPECT_TRUE(squawks().empty());

    knobTo(On);
    setCode(0x2000);
    press("xpdr_vfr_button");
    release("xpdr_vfr_button");
    runFor(3000);
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x4521})) << "a short press stays on the VFR code";
    press("xpdr_vfr_button");
    runFor(2100);
    release("xpdr_vfr_button");
    // Both codes come from this second press, as the call above emptied the list: the VFR code
    // goes out first, then the host's 2000 once the button has been held for 2 s.
    EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x4521, 0x2000})) << "a 2 s hold returns";
    EXPECT_EQ(fileBytes(), std::string("\x21\x45\x00\x00", 4)) << "recalling never writes";
}

TEST_F(XpdrThroughTheModule, BadVfrFilesGive1200) {
    // No bytes, too few, four whose nibbles are no digits, and more than the four that are stored.
    // Their lengths all differ, so the trace tells the cases apart.
    for (const std::string& bytes : {std::string(), std::string("\x21\x45", 2),
                                     std::string("\xFF\xFF\xFF\xFF", 4), std::string("abcdefgh")}) {
        SCOPED_TRACE(bytes.size());
        writeFile(bytes);
        knobTo(On);
        press("xpdr_vfr_button");
        release("xpdr_vfr_button");
        EXPECT_EQ(squawks(), (std::vector<uint32_t>{0x1200}));
        // Falling back to 1200 must leave the bad file as it was.
        EXPECT_EQ(fileBytes(), bytes);
    }
}

TEST_F(XpdrThroughTheModule, HostValuesThatAreNoNumbersDrawOnlyInsideTheTransponder) {
    knobTo(Alt);
    repaint();
    const std::vector<uint32_t> before = pixels;
    // 1e300 is finite but has 301 digits before the decimal point, so it tests the length of the
    // text, not just the special values.
    for (double bad : {NaN, Inf, -Inf, 1e300}) {
        SCOPED_TRACE(bad);
        // Sets both units to 1200 first; the next line then spoils only the number, so the BCD
        // value stays good.
        setCode(0x1200);
        host.setSimVar("TRANSPONDER CODE", "number", 1, bad);
        host.setSimVar("INDICATED ALTITUDE", "feet", 3, bad);
        host.set("xpdr_onoff_knob_pos", Alt);
        frame();
        repaint();
        for (int y = 0; y < 447; ++y) {
            for (int x = 0; x < 1024; ++x) {
                const bool inside =
                    x >= WHOLE_XPDR.x0 && x < WHOLE_XPDR.x1 && y >= WHOLE_XPDR.y0 && y < WHOLE_XPDR.y1;
                if (!inside &&
                    pixel(x, y) != before[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)]) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " changed";
                    // Stops at the first changed pixel, since over 400000 lie outside the
                    // transponder and each could report a failure.
                    return;
                }
            }
        }
        EXPECT_TRUE(lit(FIRST_CODE_CELL)) << "the cut text of the code still shows";
    }
    // A knob position that is not a number: no labels, the code shown, the fail flag set.
    host.setSimVar("TRANSPONDER CODE", "number", 1, 1200.0);
    // NaN is unequal to every number, so no comparison with a knob position can match it.
    host.set("xpdr_onoff_knob_pos", NaN);
    frame();
    frame();
    repaint();
    EXPECT_EQ(host.get("XpdrFailFlag"), 1.0);
    EXPECT_FALSE(lit(ALT_LABEL));
    // The altitude is still the 1e300 of the last round, so the window has to be dark because of
    // the knob alone.
    EXPECT_FALSE(lit(ALT_WINDOW));
    EXPECT_TRUE(lit(LAST_CODE_CELL));
}

} // namespace
