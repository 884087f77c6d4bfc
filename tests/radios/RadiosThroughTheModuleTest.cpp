// The COM and NAV radios seen from outside, as a host sees them: the built module is loaded with
// dlopen, its gauges are driven through Linkage and ImportTable, the cockpit's knobs and buttons are
// named variables, and what comes back is checked in the client events, the fail flags, the channel
// files, the sound calls and the pixels of the avionics surface.
//
// The module keeps its devices from load to unload, so each test first brings the radios to a known
// state (channel 1 selected, no direct-tune, all channels given by the test's own file).
#include "host/HostRecords.h"
#include "platform/GaugeHostDC.h"
#include "tests/support/FakeHost.h"
#include "tests/support/SurfaceRegion.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using host::GAUGEHDR;

// Opaque colours as 0xAARRGGBB words. A field counts as lit once one of its pixels equals LIT, and
// as drawn but dark when it holds UNLIT pixels, so a change to the display's palette must be
// repeated here or the pixel checks fail.
constexpr uint32_t LIT = 0xFFDB1200;
constexpr uint32_t UNLIT = 0xFF160400;
constexpr uint32_t PANEL = 0xFF040000;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Client event ids of the radios.
struct ComEvents {
    uint32_t fractInc, fractDec, wholeInc, wholeDec, swap, setStandby;
};
// Entry 0 is an empty placeholder, so a radio number indexes the table directly:
// COM_EVENTS[2].swap is 66444.
constexpr ComEvents COM_EVENTS[3] = {
    {}, {65639, 65638, 65637, 65636, 66372, 66371}, {66440, 66438, 66437, 66436, 66444, 66443}};
struct NavEvents {
    uint32_t fractInc, fractDec, wholeInc, wholeDec, swap;
};
// Indexed by radio number like COM_EVENTS, with entry 0 unused. There is no set-standby member
// because the NAV checks expect only step and swap events.
constexpr NavEvents NAV_EVENTS[3] = {
    {}, {65643, 65642, 65641, 65640, 66448}, {65647, 65646, 65645, 65644, 66452}};

// Builds the filter used by sentIds and radioTransmissions: 6 COM and 5 NAV ids for each of two
// radios, 22 in total. The loop starts at 1 so that the zeros of the placeholder entries do not
// enter the set, where they would let an event with id 0 through.
std::set<uint32_t> radioEventIds() {
    std::set<uint32_t> ids;
    for (int n = 1; n <= 2; ++n) {
        const ComEvents& c = COM_EVENTS[n];
        const NavEvents& v = NAV_EVENTS[n];
        ids.insert({c.fractInc, c.fractDec, c.wholeInc, c.wholeDec, c.swap, c.setStandby});
        ids.insert({v.fractInc, v.fractDec, v.wholeInc, v.wholeDec, v.swap});
    }
    return ids;
}

// The pattern must hold exactly one %d, since n is the only argument passed: "Com%dOnOff" with 2
// gives "Com2OnOff". A result longer than 63 characters would be cut off to fit the buffer.
std::string numbered(const char* pattern, int n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

// A rectangle of the 1024 x 447 surface, right and bottom edges excluded.
using testing_host::Region;

// Where each field of a radio's display lies on the surface, found from the module's own drawing;
// radio 2 sits 94 pixels lower.
Region below(Region r, int n) { return n == 1 ? r : Region{r.x0, r.y0 + 94, r.x1, r.y1 + 94}; }
// These rectangles are given for radio 1 and moved by below() for radio 2: COM_ACTIVE becomes {18,
// 98, 170, 134}, as 4 + 94 is 98 and 40 + 94 is 134.
constexpr Region COM_ACTIVE{18, 4, 170, 40};
constexpr Region COM_TRANSMIT{178, 9, 192, 46};
constexpr Region COM_STANDBY{196, 4, 356, 40};
constexpr Region COM_CH{206, 50, 236, 67};
constexpr Region COM_PG{206, 69, 236, 86};
constexpr Region COM_CHANNEL{240, 42, 295, 76};
// This strip lights in the first stage of the COM power-up, before the frequency windows do, which
// lets a test tell that stage from both darkness and readiness.
constexpr Region COM_SEPARATOR{360, 10, 365, 85};
constexpr Region NAV_ACTIVE{380, 4, 515, 40};
constexpr Region NAV_OBS{518, 8, 540, 44}; // O and B: the CDI line runs below
// One window with several uses: it shows the standby frequency, the OBS, the bearing, the radial
// or the timer depending on the NAV mode, so a test must bring the radio into the right mode
// before reading it.
constexpr Region NAV_SECOND{548, 4, 684, 40};
constexpr Region NAV_TO{688, 10, 716, 27};
constexpr Region NAV_FR{688, 31, 716, 46};
constexpr Region NAV_ET{688, 51, 716, 66};
// Starts at row 45, just under the last row of NAV_OBS (43), and ends left of the TO, FR and ET
// labels, so a lit label is not mistaken for the CDI line.
constexpr Region NAV_CDI{372, 45, 670, 80};

// The 32-line channel file, CR LF after each line; slots not given are empty lines.
std::string channelFile(const std::vector<std::pair<int, std::string>>& slots) {
    // Channel numbers run from 1 to 32 and are stored at number - 1; a number outside that range
    // would index past the array. If a number is given twice, the later text wins. With no slots
    // the result is 32 bare line ends, 64 bytes.
    std::array<std::string, 32> lines{};
    for (const auto& [number, text] : slots) {
        lines[static_cast<size_t>(number - 1)] = text;
    }
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line + "\r\n";
    }
    return bytes;
}

// The loaded module and its two exported tables are static and shared by this fixture and those
// derived from it, while the fake host, the clock offsets and the pixel buffers belong to a single
// test. A test body writes its channel files first, then calls start(), because the files are read
// at install; it then works the controls and inspects the host's logs, variables, files or pixels.
class RadiosThroughTheModule : public ::testing::Test {
protected:
    // GoogleTest runs this once for each suite, so the parameterised fixtures derived from this
    // class repeat it when they share a process. A repeated dlopen of a library that is still
    // loaded returns the same module with its state intact, and nothing here closes it.
    static void SetUpTestSuite() {
        // The module forms its file paths from HOME at each install: a private one, set before the
        // module is loaded, keeps the real home untouched.
        home = std::filesystem::temp_directory_path() / ("radios-module-" + std::to_string(::getpid()));
        // Clears what a previous suite of this process, or an earlier process that had the same
        // id, left in the folder, so that old channel files cannot be loaded.
        std::filesystem::remove_all(home);
        // The folder has to be made here because the module does not create it: a save into a
        // missing folder is simply lost.
        std::filesystem::create_directories(folder());
        ::setenv("HOME", home.c_str(), 1);
        // RTLD_NOW resolves the symbols at load, so an undefined function shows up as a failed
        // load rather than in the middle of a test. RTLD_LOCAL keeps the module's symbols from
        // being used to resolve those of libraries loaded later.
        library = dlopen(ZARN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        // A failure returns from this function with linkage and imports still null, which is what
        // SetUp checks for.
        ASSERT_NE(library, nullptr) << dlerror();
        // Both symbols are data objects, not functions. The casts are unchecked, so the record
        // types must match the module's layout, including the two gauges that the template
        // argument states.
        linkage = static_cast<host::LinkageRecord<2>*>(dlsym(library, "Linkage"));
        imports = static_cast<host::ImportTable*>(dlsym(library, "ImportTable"));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(home); }

    // The order matters: the host is attached before any service call, since the module reaches it
    // through the import table; the clock and the variables are given next; the radios are
    // normalised last, as that needs power and frequencies.
    void SetUp() override {
        ASSERT_NE(linkage, nullptr);
        ASSERT_NE(imports, nullptr);
        host.attach(*imports);
        // Virtual time keeps running across the tests of one process, so that the radios' own
        // timers never see the clock go back.
        host.clockMs = virtualClock + 100000;
        // Set to 1000 counts for each millisecond. The clock is widened to 64 bits before the
        // product because the test that runs the timer past an hour takes it beyond 3,725,000 ms,
        // and 3,725,000,000 does not fit in 32 signed bits.
        host.counter = static_cast<int64_t>(host.clockMs) * 1000;
        host.set("AvionicsElecPower", 1.0);
        host.set("FSXBusVoltage", 0.0);
        // The COM switch also powers the NAV radio of the same number, so this one variable brings
        // up both.
        for (int n = 1; n <= 2; ++n) {
            host.set(numbered("Com%dOnOff", n), 1.0);
            setComFrequencies(n, 118.275, 121.5);
            setNavFrequencies(n, 110.5, 113.9);
        }
        normaliseComRadios();
    }
    // The kill is sent while the host is still attached, since the module may call it during
    // shutdown. Only then is the table pointer cleared, because the host it leads to is destroyed
    // with this test object. The clock is saved so that the next test can continue from it.
    void TearDown() override {
        service(avionics(), host::PANEL_SERVICE_PRE_KILL);
        virtualClock = host.clockMs;
        imports->tablePointer = nullptr;
        // Without this, a test that writes no file of its own would load the channels of the one
        // before it.
        for (int n = 1; n <= 2; ++n) {
            std::filesystem::remove(comFile(n));
        }
    }

    // Channel number 1, Normal mode, direct-tune off on both COM radios, whatever an earlier test of
    // this process left: only channel 1 is stored, a short CHAN press selects it (clearing
    // direct-tune) and a second one returns to Normal.
    void normaliseComRadios() {
        // The files are written before install() because that is when they are loaded. With
        // 118.000 in channel 1 as the only stored entry, the channel search can end nowhere else,
        // whichever number was selected before.
        for (int n = 1; n <= 2; ++n) {
            writeChannels(n, channelFile({{1, "118.000"}}));
        }
        install();
        powerUp();
        for (int n = 1; n <= 2; ++n) {
            shortPress(numbered("Com%dChanSwitch", n));
            shortPress(numbered("Com%dChanSwitch", n));
        }
        // Ends this private session so that the test's own start() installs again and reads the
        // files the test has written in the meantime.
        kill();
    }

    GAUGEHDR* avionics() const { return linkage->gauges[0]; }
    // The second gauge takes part only in post-install and drawing. Pre-install, update and kill
    // go to the avionics gauge alone.
    GAUGEHDR* lightmap() const { return linkage->gauges[1]; }
    static void service(GAUGEHDR* header, int32_t id) { header->gaugeCallback(header, id, nullptr); }

    // Pre-install, surfaces, post-install; the radios start their power-up at this moment.
    void install() {
        // Pre-install comes first, then each gauge gets its surface before its post-install, so
        // that the surface is already there when that call runs. The surfaces are members of the
        // fixture, so the pointers hold for one test only and each install sets them afresh.
        service(avionics(), host::PANEL_SERVICE_PRE_INSTALL);
        for (GAUGEHDR* header : {avionics(), lightmap()}) {
            header->elementList[0]->deviceContext = header == avionics() ? &surface : &lightSurface;
            service(header, host::PANEL_SERVICE_POST_INSTALL);
        }
        installedAt = host.clockMs;
    }
    void kill() { service(avionics(), host::PANEL_SERVICE_PRE_KILL); }
    // Installs with the test's files and runs past the power-up of every radio.
    void start() {
        install();
        powerUp();
    }
    void powerUp() {
        // 2500 ms lies past both power-ups, about 2.2 s for the COM and 1.9 s for the NAV. The
        // logs are cleared afterwards so that a test sees only the events and sounds it causes
        // itself.
        runFor(2500);
        host.transmissions.clear();
        host.soundCalls.clear();
    }

    // One host frame after ms of virtual time: update (with the input poll), then the draws.
    void frame(int32_t ms = 10) {
        // Time moves first, then the update reads the controls at the new time, and the draws come
        // last so that the pixels reflect that update. With ms at 0 the controls are read again at
        // an unchanged tick.
        host.advanceMs(ms);
        service(avionics(), host::PANEL_SERVICE_PRE_UPDATE);
        service(avionics(), host::PANEL_SERVICE_PRE_DRAW);
        service(lightmap(), host::PANEL_SERVICE_PRE_DRAW);
    }
    // Jumps to the given time in a single frame, so the radios see nothing in between. The target
    // must not lie before the current clock, or time would run backwards.
    void frameAt(int32_t clockMs) { frame(clockMs - host.clockMs); }
    // Runs whole steps and then one shorter frame if a rest remains: runFor(25) draws at 10, 20
    // and 25 ms. The step must be greater than zero or the loop would not end. A zero or negative
    // ms runs no frame.
    void runFor(int32_t ms, int32_t step = 10) {
        const int32_t end = host.clockMs + ms;
        while (host.clockMs + step <= end) {
            frame(step);
        }
        if (host.clockMs < end) {
            frameAt(end);
        }
    }

    // Cockpit controls: a knob detent adds or subtracts one, a button reads 1 while held.
    void turn(const std::string& knob, double detents = 1.0) {
        // The knob variable is a running total, so the radio has to notice the difference from its
        // last reading. One call makes one change in one frame; several detents therefore take
        // several calls.
        host.set(knob, host.get(knob) + detents);
        frame();
    }
    // A step of 0 ms polls at the tick of the previous frame, for checks at exact timer boundaries.
    void press(const std::string& button, int32_t stepMs = 10) {
        host.set(button, 1.0);
        frame(stepMs);
    }
    void release(const std::string& button, int32_t stepMs = 10) {
        host.set(button, 0.0);
        frame(stepMs);
    }
    // Takes two frames, 20 ms by default, and both count towards timers that are running. With
    // stepMs 0 the press and the release are read at the same tick.
    void shortPress(const std::string& button, int32_t stepMs = 10) {
        press(button, stepMs);
        release(button, stepMs);
    }
    // Holds a button for more than 2 s, so that the hold is acted on before the release.
    void longPress(const std::string& button) {
        // Moves the clock by 2120 ms in all: 10 for the press, 2100 held, 10 for the release.
        // Tests that count seconds have to include this.
        press(button);
        runFor(2100);
        release(button);
    }

    // The radios' client events since the last clear, in order.
    std::vector<uint32_t> sentIds() const {
        // The log may also hold events from other parts of the avionics, so only the radios' ids
        // are kept. The set is built once, on the first call.
        static const std::set<uint32_t> ids = radioEventIds();
        std::vector<uint32_t> result;
        for (const auto& t : host.transmissions) {
            if (ids.count(t.eventId) != 0) {
                result.push_back(t.eventId);
            }
        }
        return result;
    }
    // The same selection as sentIds, but with the whole record, for tests that check the data word
    // or the other arguments.
    std::vector<testing_host::FakeHost::Transmission> radioTransmissions() const {
        static const std::set<uint32_t> ids = radioEventIds();
        std::vector<testing_host::FakeHost::Transmission> result;
        for (const auto& t : host.transmissions) {
            if (ids.count(t.eventId) != 0) {
                result.push_back(t);
            }
        }
        return result;
    }

    // Sets the MHz form only. The BCD16 form of the standby, which Channel mode restores on
    // leaving, is a separate entry that a test gives itself when it matters.
    void setComFrequencies(int n, double active, double standby) {
        host.setSimVar("COM ACTIVE FREQUENCY", "MHz", n, active);
        host.setSimVar("COM STANDBY FREQUENCY", "MHz", n, standby);
    }
    void setNavFrequencies(int n, double active, double standby) {
        host.setSimVar("NAV ACTIVE FREQUENCY", "MHz", n, active);
        host.setSimVar("NAV STANDBY FREQUENCY", "MHz", n, standby);
    }
    // Describes a tuned VOR: a station that is not a localizer. A test that wants no station must
    // clear NAV HAS NAV after this call, because the call sets it.
    void setVor(int n, double radial) {
        host.setSimVar("NAV HAS NAV", "bool", n, 1.0);
        host.setSimVar("NAV HAS LOCALIZER", "bool", n, 0.0);
        host.setSimVar("NAV RADIAL", "degrees", n, radial);
    }

    static std::filesystem::path folder() { return home / "Documents" / "Brelk" / "FSX" / "Zarnwing"; }
    static std::filesystem::path comFile(int n) { return folder() / ("Com_" + std::to_string(n) + ".txt"); }
    // Binary mode keeps the CR LF bytes as given on each platform, and truncation drops a longer
    // earlier file. The stream closes on return, so the bytes are on file before a following
    // install reads them.
    static void writeChannels(int n, const std::string& bytes) {
        std::ofstream out(comFile(n), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Returns the raw bytes, line ends included, so that a comparison also covers the file's exact
    // layout. A file that cannot be opened gives an empty string.
    static std::string readChannels(int n) {
        std::ifstream in(comFile(n), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Pixels. Three frames give at least one periodic repaint, so the surface shows the state.
    void repaint() {
        // Moves the clock by 3 ms, which matters next to a timer limit: a repaint begun at 997 ms
        // ends at exactly 1000 ms.
        for (int i = 0; i < 3; ++i) {
            frame(1);
        }
    }
    // Rows of 1024 pixels follow each other without gaps, so (5, 88) is element 88 * 1024 + 5 =
    // 90117. The coordinates are not checked against the surface.
    uint32_t pixel(int x, int y) const {
        return pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
    }
    int count(const Region& r, uint32_t argb) const { return testing_host::countPixels(pixels, r, argb); }
    bool lit(const Region& r) const { return count(r, LIT) > 0; }
    // Copies row by row, so copies of the same rectangle at different times can be compared for
    // equality. Comparing pictures this way lets a test check what a window shows without knowing
    // the shapes of the digits.
    std::vector<uint32_t> copyOf(const Region& r) const {
        std::vector<uint32_t> copy;
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                copy.push_back(pixel(x, y));
            }
        }
        return copy;
    }

    // Static because the module outlives the test objects; being inline members of the base class,
    // they are also one set of variables for the derived fixtures.
    static inline std::filesystem::path home;
    static inline void* library = nullptr;
    static inline host::LinkageRecord<2>* linkage = nullptr;
    static inline host::ImportTable* imports = nullptr;
    // The clock reading at the end of the last test, to which SetUp adds 100000 ms.
    static inline int32_t virtualClock = 0;
    testing_host::FakeHost host;
    int32_t installedAt = 0;
    // Must be declared before the surface that takes its data() pointer, as members are
    // initialised in order of declaration, and must not be resized afterwards or that pointer
    // would dangle. It holds 1024 * 447 = 457,728 pixels.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    std::vector<uint32_t> lightPixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    // The fourth number is the length of a row in bytes, 1024 pixels of 4 bytes each, and has to
    // agree with the row length used by pixel().
    platform::GaugeHostDC surface{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels.data()};
    platform::GaugeHostDC lightSurface{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4,
                                       lightPixels.data()};
};

// ---------------------------------------------------------------- power-up and fail flags

TEST_F(RadiosThroughTheModule, ComPowerUpShowsTheLineAfterOneSecondAndIsReadyAfterTwoPointTwo) {
    start();
    host.set("Com1OnOff", 0.0);
    frame();
    EXPECT_EQ(host.get("Com1FailFlag"), 1.0);
    host.set("Com1OnOff", 1.0);
    frame(); // the switch is seen at this poll: the power timer starts now
    const int32_t on = host.clockMs;
    frameAt(on + 997);
    repaint(); // three more frames, 1 ms each: still dark at 1000 ms
    EXPECT_FALSE(lit(COM_SEPARATOR));
    EXPECT_FALSE(lit(COM_ACTIVE));
    // The picture drawn after the first stage shows the separator only.
    frameAt(on + 1500);
    repaint();
    EXPECT_TRUE(lit(COM_SEPARATOR));
    EXPECT_FALSE(lit(COM_ACTIVE));
    EXPECT_FALSE(lit(COM_STANDBY));
    EXPECT_EQ(host.get("Com1FailFlag"), 1.0);
    // A knob turn while starting changes nothing.
    host.transmissions.clear();
    turn("Com1FreqInnerKnob");
    // Raises the button variable from 0 to 1, which reads as a press; setting it to 0 below is the
    // release that would send a swap on a radio that is ready.
    turn("Com1StbySwitch");
    host.set("Com1StbySwitch", 0.0);
    frame();
    EXPECT_TRUE(sentIds().empty());
    // The first stage was seen at the frame at 1500 ms, so the radio is ready on the first frame
    // past 1500 + 1200 = 2700 ms. The clock stands at 1533 ms here and this run takes it to 3533
    // ms.
    runFor(2000);
    EXPECT_EQ(host.get("Com1FailFlag"), 0.0);
    repaint();
    EXPECT_TRUE(lit(COM_ACTIVE));
    EXPECT_TRUE(lit(COM_STANDBY));
}

TEST_F(RadiosThroughTheModule, ComFailFlagClearsOnTheFirstFramePastTwoPointTwoSeconds) {
    start();
    host.set("Com2OnOff", 0.0);
    frame();
    host.set("Com2OnOff", 1.0);
    frame();
    const int32_t on = host.clockMs;
    // A frame at exactly 1000 ms must not begin stage one. If it did, the flag would be cleared
    // 1201 ms later, at 2201 ms, where it is still expected to be set.
    frameAt(on + 1000);
    frameAt(on + 1001); // stage one begins here
    frameAt(on + 1001 + 1200);
    EXPECT_EQ(host.get("Com2FailFlag"), 1.0);
    // The second stage is timed from the frame that saw the first one end, not from the switch,
    // and both limits must be exceeded: 1001 + 1201 = 2202 ms is the earliest possible moment.
    frameAt(on + 1001 + 1201);
    EXPECT_EQ(host.get("Com2FailFlag"), 0.0);
    EXPECT_EQ(host.get("Com1FailFlag"), 0.0) << "the other radio is not touched";
}

TEST_F(RadiosThroughTheModule, NavFailFlagClearsOnTheFirstFramePastOnePointNineSeconds) {
    start();
    // The NAV has no switch of its own here; switching the COM of the same number off and on
    // restarts it. Its power-up is a single stage that ends past 1900 ms.
    host.set("Com1OnOff", 0.0);
    frame();
    EXPECT_EQ(host.get("Nav1FailFlag"), 1.0);
    host.set("Com1OnOff", 1.0);
    frame();
    const int32_t on = host.clockMs;
    turn("Nav1FreqInnerKnob");
    frameAt(on + 1900);
    EXPECT_EQ(host.get("Nav1FailFlag"), 1.0);
    frameAt(on + 1901);
    EXPECT_EQ(host.get("Nav1FailFlag"), 0.0);
    EXPECT_TRUE(sentIds().empty()) << "the knob turn while starting is ignored";
}

TEST_F(RadiosThroughTheModule, AvionicsBusOffResetsTheNavButLeavesTheComAlone) {
    start();
    host.set("AvionicsElecPower", 0.0);
    frame();
    EXPECT_EQ(host.get("Nav1FailFlag"), 1.0);
    EXPECT_EQ(host.get("Nav2FailFlag"), 1.0);
    EXPECT_EQ(host.get("Com1FailFlag"), 0.0) << "the COM gets no call when the bus goes off";
    repaint();
    // Only the background shows: every field's unlit segments on the dark panel, nothing lit.
    for (int n = 1; n <= 2; ++n) {
        for (Region field : {COM_ACTIVE, COM_TRANSMIT, COM_STANDBY, COM_CH, COM_PG, COM_CHANNEL, NAV_ACTIVE,
                             NAV_OBS, NAV_SECOND, NAV_TO, NAV_FR, NAV_ET, NAV_CDI}) {
            EXPECT_FALSE(lit(below(field, n))) << field.x0 << "," << field.y0;
            EXPECT_GT(count(below(field, n), UNLIT), 0) << field.x0 << "," << field.y0;
        }
        EXPECT_EQ(count(below(COM_SEPARATOR, n), UNLIT), 0) << "the separator has no unlit segment";
    }
    // This pixel lies left of the field rectangles, which begin at column 18, and between the two
    // radios' rows, so it samples the bare panel.
    EXPECT_EQ(pixel(5, 88), PANEL);
    // Bus on again: both radios run their power-up anew.
    host.set("AvionicsElecPower", 1.0);
    frame();
    const int32_t on = host.clockMs;
    // The COM kept its flag clear while the bus was off and is restarted by the bus coming back.
    EXPECT_EQ(host.get("Com1FailFlag"), 1.0);
    runFor(1890);
    frameAt(on + 1900);
    EXPECT_EQ(host.get("Nav1FailFlag"), 1.0);
    frameAt(on + 1901);
    EXPECT_EQ(host.get("Nav1FailFlag"), 0.0);
    EXPECT_EQ(host.get("Com1FailFlag"), 1.0);
    // With 10 ms frames the COM's first stage ends at 1010 ms, so the flag clears on the first
    // frame past 2210 ms. The frames from here fall at 1911, 1921 and so on, and the one at 2211
    // ms clears it.
    runFor(400);
    EXPECT_EQ(host.get("Com1FailFlag"), 0.0);
}

// ---------------------------------------------------------------- knob and button events

struct KnobCase {
    const char* control; // pattern with %d
    int radio;
    double detents;
    bool pulled;
    // Chooses whether the pull switch to set is the NAV's or the COM's; the control pattern itself
    // already names the radio's kind.
    bool nav;
    std::vector<uint32_t> expected;
};

class RadioKnobs : public RadiosThroughTheModule, public ::testing::WithParamInterface<KnobCase> {};

TEST_P(RadioKnobs, OneDetentSendsItsClientEvents) {
    const KnobCase& c = GetParam();
    start();
    // The pull is set and seen in a frame of its own, and the log is cleared after it, so that the
    // events checked come from the detent alone.
    host.set(numbered(c.nav ? "Nav%dInnerKnobPull" : "Com%dInnerKnobPull", c.radio), c.pulled ? 1.0 : 0.0);
    frame();
    host.transmissions.clear();
    turn(numbered(c.control, c.radio), c.detents);
    EXPECT_EQ(sentIds(), c.expected);
    for (const auto& t : radioTransmissions()) {
        // The remaining arguments of a step event are zero; only the event id carries meaning.
        EXPECT_EQ(t.object, 0u);
        EXPECT_EQ(t.data, 0u);
        EXPECT_EQ(t.group, 0u);
        EXPECT_EQ(t.flags, 0u);
    }
}

// The rows show the difference between the radios: a pulled inner knob doubles the step event of a
// COM, {65639, 65639}, but leaves a NAV at one, {65643}. The pull has no effect on the outer knob.
INSTANTIATE_TEST_SUITE_P(Table, RadioKnobs,
                         ::testing::Values(KnobCase{"Com%dFreqInnerKnob", 1, 1, false, false, {65639}},
                                           KnobCase{"Com%dFreqInnerKnob", 1, 1, true, false, {65639, 65639}},
                                           KnobCase{"Com%dFreqInnerKnob", 1, -1, false, false, {65638}},
                                           KnobCase{"Com%dFreqInnerKnob", 1, -1, true, false, {65638, 65638}},
                                           KnobCase{"Com%dFreqOuterKnob", 1, 1, false, false, {65637}},
                                           KnobCase{"Com%dFreqOuterKnob", 1, 1, true, false, {65637}},
                                           KnobCase{"Com%dFreqOuterKnob", 1, -1, true, false, {65636}},
                                           KnobCase{"Com%dFreqInnerKnob", 2, 1, true, false, {66440, 66440}},
                                           KnobCase{"Com%dFreqInnerKnob", 2, -1, false, false, {66438}},
                                           KnobCase{"Com%dFreqOuterKnob", 2, 1, false, false, {66437}},
                                           KnobCase{"Com%dFreqOuterKnob", 2, -1, true, false, {66436}},
                                           KnobCase{"Nav%dFreqInnerKnob", 1, 1, false, true, {65643}},
                                           KnobCase{"Nav%dFreqInnerKnob", 1, 1, true, true, {65643}},
                                           KnobCase{"Nav%dFreqInnerKnob", 1, -1, false, true, {65642}},
                                           KnobCase{"Nav%dFreqOuterKnob", 1, 1, false, true, {65641}},
                                           KnobCase{"Nav%dFreqOuterKnob", 1, -1, true, true, {65640}},
                                           KnobCase{"Nav%dFreqInnerKnob", 2, 1, true, true, {65647}},
                                           KnobCase{"Nav%dFreqInnerKnob", 2, -1, false, true, {65646}},
                                           KnobCase{"Nav%dFreqOuterKnob", 2, 1, false, true, {65645}},
                                           KnobCase{"Nav%dFreqOuterKnob", 2, -1, false, true, {65644}}));

TEST_F(RadiosThroughTheModule, FlipFlopsSwapOnReleaseOnly) {
    start();
    const std::pair<const char*, uint32_t> buttons[] = {{"Com1StbySwitch", 66372},
                                                        {"Com2StbySwitch", 66444},
                                                        {"Nav1StbySwitch", 66448},
                                                        {"Nav2StbySwitch", 66452}};
    for (const auto& [button, swap] : buttons) {
        host.transmissions.clear();
        press(button);
        EXPECT_TRUE(sentIds().empty()) << button;
        release(button);
        EXPECT_EQ(sentIds(), std::vector<uint32_t>{swap}) << button;
    }
}

// A flip-flop held exactly 2000 ms is still a short press; one frame later it is direct-tune.
struct HoldCase {
    int32_t heldMs;
    // Also used by the two timeout tests, where it means that the time limit has passed rather
    // than direct-tune.
    bool directTune;
};
class ComFlipFlopHold : public RadiosThroughTheModule, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(ComFlipFlopHold, DirectTuneStartsOnlyPastTwoSeconds) {
    start();
    press("Com1StbySwitch");
    const int32_t pressed = host.clockMs;
    // One frame at the chosen time, followed by a release at the same tick, makes the hold last
    // exactly heldMs. With 10 ms steps the limit between 2000 and 2001 could not be tested.
    frameAt(pressed + GetParam().heldMs);
    host.transmissions.clear();
    release("Com1StbySwitch", 0);
    const std::vector<uint32_t> swap{66372};
    if (!GetParam().directTune) {
        EXPECT_EQ(sentIds(), swap);
        return;
    }
    EXPECT_TRUE(sentIds().empty()) << "a release after the hold sends nothing";
    repaint();
    EXPECT_FALSE(lit(COM_STANDBY)) << "the standby window is blank in direct-tune";
    EXPECT_TRUE(lit(COM_ACTIVE));
    turn("Com1FreqInnerKnob");
    // The step events act on the standby frequency, so direct-tune wraps each detent in two swaps:
    // active goes to standby, is stepped there, and goes back.
    EXPECT_EQ(sentIds(), (std::vector<uint32_t>{66372, 65639, 66372}));
    host.transmissions.clear();
    host.set("Com1InnerKnobPull", 1.0);
    turn("Com1FreqInnerKnob", -1);
    // The pulled knob still doubles the step, but both steps share one pair of swaps.
    EXPECT_EQ(sentIds(), (std::vector<uint32_t>{66372, 65638, 65638, 66372}));
    host.transmissions.clear();
    turn("Com1FreqOuterKnob");
    EXPECT_EQ(sentIds(), (std::vector<uint32_t>{66372, 65637, 66372}));
    // The next press only ends direct-tune.
    host.transmissions.clear();
    shortPress("Com1StbySwitch");
    EXPECT_TRUE(sentIds().empty());
    repaint();
    EXPECT_TRUE(lit(COM_STANDBY));
    host.set("Com1InnerKnobPull", 0.0);
    turn("Com1FreqInnerKnob");
    // A single step without swaps shows that the earlier press really ended direct-tune and not
    // just the blanking of the window.
    EXPECT_EQ(sentIds(), std::vector<uint32_t>{65639});
}

INSTANTIATE_TEST_SUITE_P(Table, ComFlipFlopHold,
                         ::testing::Values(HoldCase{2000, false}, HoldCase{2001, true}));

TEST_F(RadiosThroughTheModule, DirectTuneSurvivesSwitchingTheRadioOffAndOn) {
    start();
    longPress("Com1StbySwitch");
    host.set("Com1OnOff", 0.0);
    frame();
    host.set("Com1OnOff", 1.0);
    frame();
    // Covers the whole COM power-up, about 2.2 s; a turn before that would be ignored and the test
    // would see no events.
    runFor(2300);
    host.transmissions.clear();
    turn("Com1FreqInnerKnob");
    EXPECT_EQ(sentIds(), (std::vector<uint32_t>{66372, 65639, 66372}));
}

// ---------------------------------------------------------------- channel mode

TEST_F(RadiosThroughTheModule, ChannelModeRecallsAndSearchesStoredChannelsBothWays) {
    writeChannels(1, channelFile({{3, "121.500"}, {7, "118.275"}}));
    // The standby tuned before Channel mode, 123.45 MHz: four decimal digits, with the leading 1
    // left out. It differs from both stored channels so that restoring it can be recognised.
    host.setSimVar("COM STANDBY FREQUENCY", "Frequency BCD16", 1, 0x2345);
    start();
    shortPress("Com1ChanSwitch"); // channel 1 is empty: the next stored one, 3, is selected
    auto sets = radioTransmissions();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].eventId, 66371u);
    // The event carries four BCD digits without the leading 1 and without the third decimal:
    // 121.500 becomes 0x2150, and 118.275 becomes 0x1827.
    EXPECT_EQ(sets[0].data, 0x2150u);
    repaint();
    EXPECT_TRUE(lit(COM_CH));
    EXPECT_FALSE(lit(COM_PG));
    EXPECT_TRUE(lit(COM_CHANNEL));
    const struct {
        const char* knob;
        double detents;
        uint32_t bcd;
    } steps[] = {{"Com1FreqInnerKnob", 1, 0x1827},  // 3 -> 7
                 {"Com1FreqInnerKnob", 1, 0x2150},  // 7 -> 3, wrapping
                 {"Com1FreqInnerKnob", -1, 0x1827}, // 3 -> 7, wrapping down
                 {"Com1FreqOuterKnob", -1, 0x2150}, // the outer knob searches too
                 {"Com1FreqOuterKnob", 1, 0x1827}};
    // With two stored channels, each detent in either direction lands on the other one, so the
    // expected data alternates. Empty channels in between are passed over within one detent.
    for (const auto& step : steps) {
        host.transmissions.clear();
        turn(step.knob, step.detents);
        sets = radioTransmissions();
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].eventId, 66371u);
        EXPECT_EQ(sets[0].data, step.bcd);
    }
    // A second short press returns to Normal and restores the standby tuned before.
    host.transmissions.clear();
    shortPress("Com1ChanSwitch");
    sets = radioTransmissions();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].eventId, 66371u);
    EXPECT_EQ(sets[0].data, 0x2345u);
    repaint();
    EXPECT_FALSE(lit(COM_CH));
    EXPECT_FALSE(lit(COM_CHANNEL));
}

TEST_F(RadiosThroughTheModule, ChannelModeFlipFlopPressSwapsAndReturnsToNormal) {
    writeChannels(2, channelFile({{5, "130.000"}}));
    start();
    shortPress("Com2ChanSwitch");
    host.transmissions.clear();
    press("Com2StbySwitch");
    // Normal mode swaps on the release, Channel mode on the press. The release afterwards must not
    // add a second swap, although the radio is back in Normal by then.
    EXPECT_EQ(sentIds(), std::vector<uint32_t>{66444}) << "in Channel mode the press swaps";
    release("Com2StbySwitch");
    EXPECT_EQ(sentIds(), std::vector<uint32_t>{66444});
    repaint();
    EXPECT_FALSE(lit(below(COM_CH, 2)));
}

// Channel mode ends 5000 ms after it began (or after the last knob step): still on at 5000 ms, off
// one frame later. A flip-flop press tells the two apart: it swaps at once only in Channel mode.
class ChannelTimeout : public RadiosThroughTheModule, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(ChannelTimeout, EndsOnTheFirstFramePastFiveSeconds) {
    writeChannels(1, channelFile({{2, "124.100"}, {9, "125.000"}}));
    start();
    shortPress("Com1ChanSwitch");
    // The turn comes 3 s after entry, so the check at 5000 ms is more than 8 s into Channel mode.
    // It can succeed only if the turn restarted the timeout.
    runFor(3000);
    turn("Com1FreqInnerKnob"); // restarts the timeout
    const int32_t stepped = host.clockMs;
    frameAt(stepped + GetParam().heldMs);
    host.transmissions.clear();
    // A step of 0 reads the press at the same tick as the frame above, so the answer tells the
    // mode at exactly heldMs.
    press("Com1StbySwitch", 0);
    if (GetParam().directTune) { // here: the timeout has ended Channel mode
        EXPECT_TRUE(sentIds().empty());
    } else {
        EXPECT_EQ(sentIds(), std::vector<uint32_t>{66372});
    }
    release("Com1StbySwitch");
}

INSTANTIATE_TEST_SUITE_P(Table, ChannelTimeout,
                         ::testing::Values(HoldCase{5000, false}, HoldCase{5001, true}));

TEST_F(RadiosThroughTheModule, ChannelModeWithoutStoredChannelsShowsDashesAndSendsNothing) {
    writeChannels(1, channelFile({}));
    start();
    shortPress("Com1ChanSwitch");
    turn("Com1FreqInnerKnob");
    turn("Com1FreqOuterKnob", -1);
    EXPECT_TRUE(sentIds().empty());
    repaint();
    EXPECT_TRUE(lit(COM_CH));
    // A row of dashes lights far fewer pixels than six digits, so comparing it with the active
    // window tells dashes from a frequency without knowing the glyphs.
    const int litDashes = count(COM_STANDBY, LIT);
    EXPECT_GT(litDashes, 0) << "the dashes";
    EXPECT_LT(litDashes, count(COM_ACTIVE, LIT) / 2) << "only the middle segments, not digits";
    // Longer than the 5000 ms timeout even if counted from the last knob turn.
    runFor(5100);
    repaint();
    EXPECT_FALSE(lit(COM_CH));
    EXPECT_TRUE(sentIds().empty()) << "leaving by time sends nothing";
}

// ---------------------------------------------------------------- program mode and the file

TEST_F(RadiosThroughTheModule, ProgramModeEditsAndSavesTheFileWithCrLf) {
    writeChannels(1, channelFile({{3, "121.500"}, {32, "125.000"}}));
    start();
    press("Com1ChanSwitch");
    const int32_t pressed = host.clockMs;
    // The first repaint runs from 1998 to 2000 ms, where the hold is not yet long enough; the
    // second begins at 2001 ms, where it is.
    frameAt(pressed + 1997);
    repaint();
    EXPECT_FALSE(lit(COM_PG));
    repaint();
    EXPECT_TRUE(lit(COM_PG)) << "CHAN held past 2 s enters Program mode";
    EXPECT_FALSE(lit(COM_CH));
    release("Com1ChanSwitch");
    // Unlike the search in Channel mode, choosing a channel in Program mode moves one number at a
    // time, empty channels included: 1, 2, 3.
    turn("Com1FreqInnerKnob");
    turn("Com1FreqInnerKnob");    // channel 3
    shortPress("Com1StbySwitch"); // edit its frequency
    turn("Com1FreqInnerKnob");    // 121.525
    turn("Com1FreqInnerKnob");    // 121.550
    // The pull changes the inner knob's step from 25 kHz to 50 kHz, hence 121.550 to 121.600. The
    // outer knob steps whole MHz either way.
    host.set("Com1InnerKnobPull", 1.0);
    turn("Com1FreqInnerKnob"); // 121.600
    turn("Com1FreqOuterKnob"); // 122.600
    host.set("Com1InnerKnobPull", 0.0);
    shortPress("Com1StbySwitch"); // back to choosing the channel
    turn("Com1FreqInnerKnob", -1);
    turn("Com1FreqInnerKnob", -1);
    turn("Com1FreqInnerKnob", -1); // 3 -> 2 -> 1 -> 32
    shortPress("Com1StbySwitch");
    turn("Com1FreqOuterKnob", -1); // 124.000
    EXPECT_TRUE(sentIds().empty()) << "edits are not sent to the host";
    host.transmissions.clear();
    // A short CHAN press is what saves and leaves Program mode. The edits up to this point exist
    // in memory only.
    shortPress("Com1ChanSwitch");
    EXPECT_TRUE(sentIds().empty());
    EXPECT_EQ(readChannels(1), channelFile({{3, "122.600"}, {32, "124.000"}}));
    repaint();
    EXPECT_FALSE(lit(COM_PG));
}

TEST_F(RadiosThroughTheModule, ProgramModeChannelNumberWrapsBothWays) {
    writeChannels(1, channelFile({{1, "121.000"}, {32, "125.000"}}));
    start();
    longPress("Com1ChanSwitch");
    // The outer knob chooses channels just like the inner one. In frequency editing the same knob
    // steps MHz, so the flip-flop presses between the turns decide what each turn means.
    turn("Com1FreqOuterKnob", -1); // 1 -> 32
    shortPress("Com1StbySwitch");
    turn("Com1FreqOuterKnob"); // 126.000
    shortPress("Com1StbySwitch");
    turn("Com1FreqOuterKnob"); // 32 -> 1
    shortPress("Com1StbySwitch");
    turn("Com1FreqOuterKnob"); // 122.000
    shortPress("Com1ChanSwitch");
    EXPECT_EQ(readChannels(1), channelFile({{1, "122.000"}, {32, "126.000"}}));
}

struct EditCase {
    const char* start;
    const char* knob;
    double detents;
    // The file text of channel 1 after the first round, and below after the second. The second
    // round continues from the first one's result without a new install.
    const char* afterFirst; // "" = the channel is made empty
    const char* afterSecond;
};
class ProgramEdit : public RadiosThroughTheModule, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ProgramEdit, EditsWrapThroughAnEmptyChannel) {
    const EditCase& c = GetParam();
    writeChannels(1, channelFile({{1, c.start}}));
    start();
    longPress("Com1ChanSwitch");
    shortPress("Com1StbySwitch");
    turn(c.knob, c.detents);
    shortPress("Com1ChanSwitch");
    EXPECT_EQ(readChannels(1), channelFile({{1, c.afterFirst}}));
    // Saving left Program mode, so it must be entered again. It then starts with choosing the
    // channel, which is why the flip-flop is pressed before the knob works on the frequency.
    longPress("Com1ChanSwitch");
    shortPress("Com1StbySwitch");
    turn(c.knob, c.detents);
    shortPress("Com1ChanSwitch");
    EXPECT_EQ(readChannels(1), channelFile({{1, c.afterSecond}}));
}

// The knobs wrap separately, with an empty channel as one extra place in the cycle. The inner knob
// keeps the MHz: 118.975 up is empty, then 118.000. The outer knob keeps the kHz and runs from 118
// to 136: 136.500 up is empty, then 118.500.
INSTANTIATE_TEST_SUITE_P(Table, ProgramEdit,
                         ::testing::Values(EditCase{"118.975", "Com1FreqInnerKnob", 1, "", "118.000"},
                                           EditCase{"118.000", "Com1FreqInnerKnob", -1, "", "118.975"},
                                           EditCase{"136.500", "Com1FreqOuterKnob", 1, "", "118.500"},
                                           EditCase{"118.500", "Com1FreqOuterKnob", -1, "", "136.500"},
                                           EditCase{"119.950", "Com1FreqInnerKnob", 1, "119.975", ""},
                                           EditCase{"129.500", "Com1FreqOuterKnob", 1, "130.500", "131.500"},
                                           EditCase{"130.025", "Com1FreqInnerKnob", -1, "130.000", ""},
                                           EditCase{"130.500", "Com1FreqOuterKnob", -1, "129.500",
                                                    "128.500"}));

TEST_F(RadiosThroughTheModule, AnEmptyChannelWithNothingWrappedStartsAtTheBandEdges) {
    // What a wrap leaves behind is module memory: this holds in a process in which no edit has
    // wrapped a channel yet (ctest runs every test in a process of its own).
    writeChannels(2, channelFile({}));
    start();
    longPress("Com2ChanSwitch");
    shortPress("Com2StbySwitch");
    // From an empty channel an upward step gives the bottom of the band. The downward step on
    // channel 2 below gives the top MHz, 136.000.
    turn("Com2FreqInnerKnob"); // channel 1: 118.000
    shortPress("Com2StbySwitch");
    turn("Com2FreqInnerKnob"); // channel 2
    shortPress("Com2StbySwitch");
    turn("Com2FreqOuterKnob", -1); // 136.000
    shortPress("Com2ChanSwitch");
    EXPECT_EQ(readChannels(2), channelFile({{1, "118.000"}, {2, "136.000"}}));
}

TEST_F(RadiosThroughTheModule, ProgramModeBlinksTheFieldBeingEdited) {
    writeChannels(1, channelFile({{1, "127.500"}}));
    start();
    press("Com1ChanSwitch");
    // Ends at exactly 2000 ms of hold, still too short. The 1 ms frame after it crosses the limit,
    // so the clock read there is the moment the blink starts.
    runFor(2000, 10);
    frame(1); // the hold is acted on here: Program mode, blink phase on
    const int32_t entered = host.clockMs;
    release("Com1ChanSwitch");
    // Choosing the channel: its number blinks, the standby window shows the channel steadily.
    const struct {
        // The samples lie in the middle of phases of 500 ms, on, off, on, so the few milliseconds
        // a repaint adds cannot move them across an edge.
        int32_t at;
        bool on;
    } phases[] = {{250, true}, {750, false}, {1250, true}};
    for (const auto& phase : phases) {
        frameAt(entered + phase.at);
        repaint();
        EXPECT_EQ(lit(COM_CHANNEL), phase.on) << phase.at;
        EXPECT_TRUE(lit(COM_STANDBY)) << phase.at;
        EXPECT_TRUE(lit(COM_PG));
    }
    // Editing the frequency: now the standby window blinks, from the flip-flop press on.
    shortPress("Com1StbySwitch", 0);
    // The blink has to start anew here. This is about 1253 ms after entry, so without a restart
    // the first sample would fall at 1503 ms, in a dark phase, where a lit window is expected.
    const int32_t editing = host.clockMs;
    for (const auto& phase : phases) {
        frameAt(editing + phase.at);
        repaint();
        EXPECT_EQ(lit(COM_STANDBY), phase.on) << phase.at;
        EXPECT_TRUE(lit(COM_CHANNEL)) << phase.at;
    }
    // A knob step shows the field at once and restarts its blink.
    turn("Com1FreqOuterKnob");
    repaint();
    EXPECT_TRUE(lit(COM_STANDBY));
}

TEST_F(RadiosThroughTheModule, ChanHeldInChannelModeEntersProgramMode) {
    writeChannels(1, channelFile({{4, "119.100"}}));
    start();
    shortPress("Com1ChanSwitch");
    longPress("Com1ChanSwitch");
    repaint();
    EXPECT_TRUE(lit(COM_PG));
    EXPECT_FALSE(lit(COM_CH));
    shortPress("Com1StbySwitch");
    turn("Com1FreqOuterKnob", -1); // channel 4 kept its number: 118.100
    shortPress("Com1ChanSwitch");
    EXPECT_EQ(readChannels(1), channelFile({{4, "118.100"}}));
}

TEST_F(RadiosThroughTheModule, NavDirectTuneBlanksTheStandbyUntilTheNextPress) {
    start();
    repaint();
    EXPECT_TRUE(lit(below(NAV_SECOND, 2)));
    longPress("Nav2StbySwitch");
    EXPECT_TRUE(sentIds().empty());
    repaint();
    EXPECT_FALSE(lit(below(NAV_SECOND, 2)));
    host.set("Nav2InnerKnobPull", 1.0);
    turn("Nav2FreqInnerKnob");
    // Direct-tune on the NAV also wraps the step in two swaps, but a pulled knob sends one step
    // where the COM would send two.
    EXPECT_EQ(sentIds(), (std::vector<uint32_t>{66452, 65647, 66452})) << "the pull does not double it";
    host.transmissions.clear();
    shortPress("Nav2StbySwitch");
    EXPECT_TRUE(sentIds().empty());
    repaint();
    EXPECT_TRUE(lit(below(NAV_SECOND, 2)));
}

TEST_F(RadiosThroughTheModule, ObsLabelBlinksWhileSettingAndIsSteadyWhenPulled) {
    start();
    setVor(1, 90.0);
    shortPress("Com1NavSwitch");
    int litPhases = 0;
    // Eight samples spread over about 2 s have to meet both blink phases, so the test needs no
    // knowledge of when the blink began.
    for (int i = 0; i < 8; ++i) {
        runFor(250);
        repaint();
        litPhases += lit(NAV_OBS) ? 1 : 0;
    }
    EXPECT_GT(litPhases, 0);
    EXPECT_LT(litPhases, 8) << "the OBS label blinks";
    host.set("Nav1InnerKnobPull", 1.0);
    for (int i = 0; i < 4; ++i) {
        runFor(250);
        repaint();
        EXPECT_TRUE(lit(NAV_OBS)) << "steady while pulled";
    }
    shortPress("Com1NavSwitch");
    repaint();
    EXPECT_FALSE(lit(NAV_OBS)) << "only in Cdi";
}

// Program mode ends 20000 ms after the last knob step or flip-flop action, without writing.
class ProgramTimeout : public RadiosThroughTheModule, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(ProgramTimeout, EndsOnTheFirstFramePastTwentySecondsWithoutWriting) {
    const std::string before = channelFile({{1, "121.000"}});
    writeChannels(1, before);
    start();
    longPress("Com1ChanSwitch");
    shortPress("Com1StbySwitch");
    turn("Com1FreqOuterKnob"); // 122.000, in memory
    const int32_t stepped = host.clockMs;
    // Coarse frames up to 10 ms before the limit, then one frame exactly on it. For 20000 this
    // runs to 19990 ms and then to 20000 ms.
    runFor(GetParam().heldMs - 10, 100);
    frameAt(stepped + GetParam().heldMs);
    // The same press tells the modes apart: in Program mode it saves the file, while after the
    // timeout the radio is in Normal mode, where it enters Channel mode and writes nothing.
    shortPress("Com1ChanSwitch", 0);
    if (!GetParam().directTune) { // still Program: the press saved
        EXPECT_EQ(readChannels(1), channelFile({{1, "122.000"}}));
        return;
    }
    EXPECT_EQ(readChannels(1), before) << "the timeout does not write the file";
    shortPress("Com1ChanSwitch"); // leave the Channel mode that the press entered
    longPress("Com1ChanSwitch");
    shortPress("Com1ChanSwitch");
    EXPECT_EQ(readChannels(1), channelFile({{1, "122.000"}})) << "the edit was kept in memory";
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramTimeout,
                         ::testing::Values(HoldCase{20000, false}, HoldCase{20001, true}));

// What is loaded and what the file holds after entering Program mode and leaving it again without
// an edit, which writes the channels as the module understood them.
struct FileCase {
    std::string file;
    std::string saved;
};
class ChannelFileLoad : public RadiosThroughTheModule, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ChannelFileLoad, LoadedChannelsAreSavedBack) {
    writeChannels(1, GetParam().file);
    start();
    longPress("Com1ChanSwitch");
    shortPress("Com1ChanSwitch");
    EXPECT_EQ(readChannels(1), GetParam().saved);
}

std::string thirtyThreeWords() {
    std::string bytes;
    for (int i = 0; i < 33; ++i) {
        // The last of the 33 lines carries a different frequency, so it would show in the saved
        // file if it had replaced or shifted one of the 32 channels.
        bytes += i == 32 ? "135.000\r\n" : "120.000\r\n";
    }
    return bytes;
}

// The second case keeps one entry of eight. The others lie outside the band (137.000, 117.995),
// lack a digit, end in 3, or hold a letter, a comma or a space. 121.510 is kept although it is not
// on a 25 kHz step, and it keeps its number, 4.
INSTANTIATE_TEST_SUITE_P(
    Table, ChannelFileLoad,
    ::testing::Values(
        FileCase{channelFile({{1, "121.500"}, {2, "118.000"}, {17, "136.975"}, {32, "130.050"}}),
                 channelFile({{1, "121.500"}, {2, "118.000"}, {17, "136.975"}, {32, "130.050"}})},
        FileCase{channelFile({{1, "137.000"},
                              {2, "121.51"},
                              {3, "121.513"},
                              {4, "121.510"},
                              {5, "117.995"},
                              {6, "12a.500"},
                              {7, "121,500"},
                              {8, " 21.500"}}),
                 channelFile({{4, "121.510"}})},
        FileCase{thirtyThreeWords(), [] {
                     std::vector<std::pair<int, std::string>> all;
                     for (int i = 1; i <= 32; ++i) {
                         all.emplace_back(i, "120.000");
                     }
                     return channelFile(all);
                 }()}));

TEST_F(RadiosThroughTheModule, AShortFileFillsTheFirstChannelsInOrder) {
    // The blank line in this short file does not count as a channel, so 122.800 becomes channel 2
    // rather than 3. In a full file of 32 lines the empty ones do keep their place.
    writeChannels(1, "121.500\r\n\r\n122.800\r\n");
    start();
    longPress("Com1ChanSwitch");
    shortPress("Com1ChanSwitch");
    EXPECT_EQ(readChannels(1), channelFile({{1, "121.500"}, {2, "122.800"}}));
}

// ---------------------------------------------------------------- COM display

TEST_F(RadiosThroughTheModule, ActiveWindowBlanksTheThirdDecimal) {
    start();
    setComFrequencies(1, 118.275, 121.5);
    repaint();
    // The picture is the reference: 118.270 must give the same pixels, while 118.285, which shows
    // 118.28, must not. The standby window is then checked in the same way with 121.525 and
    // 121.520.
    const auto shown = copyOf(COM_ACTIVE);
    setComFrequencies(1, 118.270, 121.5);
    repaint();
    EXPECT_EQ(copyOf(COM_ACTIVE), shown) << "118.275 and 118.270 both show 118.27";
    setComFrequencies(1, 118.285, 121.5);
    repaint();
    EXPECT_NE(copyOf(COM_ACTIVE), shown);
    setComFrequencies(1, 118.285, 121.525);
    repaint();
    const auto standby = copyOf(COM_STANDBY);
    setComFrequencies(1, 118.285, 121.520);
    repaint();
    EXPECT_EQ(copyOf(COM_STANDBY), standby);
}

struct TransmitCase {
    double microphone;
    double transmit;
    bool shown;
};
class TransmitAnnunciator : public RadiosThroughTheModule,
                            public ::testing::WithParamInterface<TransmitCase> {};

TEST_P(TransmitAnnunciator, ShowsOnlyWhileTheMicrophoneKeysThisRadio) {
    start();
    host.set("MicrophoneSwitch", GetParam().microphone);
    host.setSimVar("COM TRANSMIT", "bool", 2, GetParam().transmit);
    repaint();
    EXPECT_EQ(lit(below(COM_TRANSMIT, 2)), GetParam().shown);
    EXPECT_FALSE(lit(COM_TRANSMIT)) << "COM 1 does not transmit";
    EXPECT_GT(count(COM_TRANSMIT, UNLIT), 0);
}

// The microphone has to read more than 0.5, so 0.5 itself and NaN, which fails each ordered
// comparison, do not key the radio. For the transmit variable NaN counts as set, as it does in a
// test against zero.
INSTANTIATE_TEST_SUITE_P(Table, TransmitAnnunciator,
                         ::testing::Values(TransmitCase{0.0, 1.0, false}, TransmitCase{0.5, 1.0, false},
                                           TransmitCase{0.51, 1.0, true}, TransmitCase{1.0, 0.0, false},
                                           TransmitCase{1.0, NaN, true}, TransmitCase{NaN, 1.0, false}));

TEST_F(RadiosThroughTheModule, HostValuesThatAreNotNumbersKeepTheRadiosWorking) {
    start();
    // Not a number, infinite, and too large for an integer: values that would cause trouble if
    // converted to digits, angles or BCD without a check.
    for (double odd : {NaN, std::numeric_limits<double>::infinity(), -1e300, 1e12}) {
        setComFrequencies(1, odd, odd);
        setNavFrequencies(1, odd, odd);
        host.setSimVar("COM STANDBY FREQUENCY", "Frequency BCD16", 1, odd);
        host.setSimVar("NAV RADIAL", "degrees", 1, odd);
        host.setSimVar("NAV CDI", "number", 1, odd);
        host.setSimVar("NAV HAS NAV", "bool", 1, odd);
        host.setSimVar("NAV HAS LOCALIZER", "bool", 1, odd);
        host.set("Nav1SecondaryObs", odd);
        // Five presses go once around the NAV modes, so each of them meets the odd values with a
        // knob turn and a repaint, and the next round starts from the same mode.
        for (int mode = 0; mode < 5; ++mode) {
            shortPress("Com1NavSwitch");
            turn("Nav1FreqInnerKnob");
            repaint();
        }
        // The first press enters Channel mode and the second leaves it, which takes the radio
        // through the odd BCD16 standby value.
        shortPress("Com1ChanSwitch");
        shortPress("Com1ChanSwitch");
        repaint();
    }
    setComFrequencies(1, 118.0, 121.5);
    host.transmissions.clear();
    // After sensible values return, an ordinary detent must still give one ordinary step, with
    // both radios ready.
    turn("Com1FreqInnerKnob");
    EXPECT_EQ(sentIds(), std::vector<uint32_t>{65639});
    EXPECT_EQ(host.get("Com1FailFlag"), 0.0);
    EXPECT_EQ(host.get("Nav1FailFlag"), 0.0);
}

// ---------------------------------------------------------------- NAV modes

struct ModeCase {
    // Presses of the mode button from Frequency. The order is Frequency, Cdi, BearingTo,
    // RadialFrom, Timer, and the fifth press returns to Frequency.
    int presses;
    bool to, fr, et, cdi;
};
class NavModes : public RadiosThroughTheModule, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(NavModes, ModeButtonCyclesTheModesAndTheirLabels) {
    const ModeCase& c = GetParam();
    start();
    setVor(1, 90.0);
    for (int i = 0; i < c.presses; ++i) {
        shortPress("Com1NavSwitch");
    }
    repaint();
    EXPECT_EQ(lit(NAV_TO), c.to);
    EXPECT_EQ(lit(NAV_FR), c.fr);
    EXPECT_EQ(lit(NAV_ET), c.et);
    EXPECT_EQ(lit(NAV_CDI), c.cdi) << "the CDI line shows in Cdi mode only";
    EXPECT_TRUE(lit(NAV_ACTIVE));
    // The knobs: plain steps in Frequency; swap, step, swap in every other mode (the pulled inner
    // knob in Cdi, whose unpulled turn is the OBS).
    host.set("Nav1InnerKnobPull", 1.0);
    host.transmissions.clear();
    turn("Nav1FreqInnerKnob");
    turn("Nav1FreqOuterKnob", -1);
    const bool frequency = c.presses % 5 == 0;
    const std::vector<uint32_t> plain{65643, 65640};
    // Two turns, each with its own pair of swaps around the step: 65643 for the inner knob up and
    // 65640 for the outer knob down.
    const std::vector<uint32_t> swapped{66448, 65643, 66448, 66448, 65640, 66448};
    EXPECT_EQ(sentIds(), frequency ? plain : swapped);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NavModes,
    ::testing::Values(ModeCase{0, false, false, false, false}, ModeCase{1, false, false, false, true},
                      ModeCase{2, true, false, false, false}, ModeCase{3, false, true, false, false},
                      ModeCase{4, false, false, true, false}, ModeCase{5, false, false, false, false}));

TEST_F(RadiosThroughTheModule, NavFlipFlopSwapsOnReleaseInTheCourseModes) {
    start();
    for (int mode = 1; mode <= 3; ++mode) {
        // One press per pass moves from Cdi to BearingTo to RadialFrom. The flip-flop is held past
        // 2 s in each to show that a long hold still ends in a plain swap.
        shortPress("Com2NavSwitch");
        host.transmissions.clear();
        press("Nav2StbySwitch");
        EXPECT_TRUE(sentIds().empty());
        runFor(2100); // no hold in these modes
        release("Nav2StbySwitch");
        EXPECT_EQ(sentIds(), std::vector<uint32_t>{66452}) << "mode " << mode;
    }
}

TEST_F(RadiosThroughTheModule, ObsKnobStepsAccelerateAndWrap) {
    start();
    shortPress("Com1NavSwitch"); // Cdi
    host.set("Nav1SecondaryObs", 100.0);
    // More than 500 ms without a step, so the first turn below starts a new run.
    runFor(600);
    host.transmissions.clear();
    std::vector<double> seen;
    for (int i = 0; i < 12; ++i) {
        turn("Nav1FreqInnerKnob"); // 10 ms apart
        seen.push_back(host.get("Nav1SecondaryObs"));
    }
    // The first ten steps of a quick run move the OBS by 1 and those after it by 10: 100 rises to
    // 110, then to 120 and 130.
    EXPECT_EQ(seen, (std::vector<double>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 120, 130}));
    EXPECT_TRUE(sentIds().empty()) << "the OBS knob tunes nothing";
    // Steps exactly 500 ms apart keep the run going; 501 ms starts a new one.
    frameAt(host.clockMs + 490);
    turn("Nav1FreqInnerKnob", -1);
    EXPECT_EQ(host.get("Nav1SecondaryObs"), 120.0);
    frameAt(host.clockMs + 491);
    turn("Nav1FreqInnerKnob", -1);
    EXPECT_EQ(host.get("Nav1SecondaryObs"), 119.0);
    // Wraps: 359 + 1 is 0, 0 - 1 is 359, and an overshoot does not carry.
    runFor(600);
    host.set("Nav1SecondaryObs", 359.0);
    turn("Nav1FreqInnerKnob");
    EXPECT_EQ(host.get("Nav1SecondaryObs"), 0.0);
    turn("Nav1FreqInnerKnob", -1);
    EXPECT_EQ(host.get("Nav1SecondaryObs"), 359.0);
    // The two wrapping turns and these eight make ten steps of one run, a change of direction not
    // ending it, so the next turn is the first to move by 10.
    for (int i = 0; i < 8; ++i) {
        turn("Nav1FreqInnerKnob", -1);
    }
    host.set("Nav1SecondaryObs", 355.0);
    turn("Nav1FreqInnerKnob"); // eleventh quick step: +10
    // 355 + 10 passes 359 and gives 0, not 5; likewise 5 - 10 below gives 359, not 355.
    EXPECT_EQ(host.get("Nav1SecondaryObs"), 0.0);
    host.set("Nav1SecondaryObs", 5.0);
    turn("Nav1FreqInnerKnob", -1);
    EXPECT_EQ(host.get("Nav1SecondaryObs"), 359.0);
}

struct ModeHoldCase {
    int32_t heldMs;
    double hasNav;
    double expectedObs; // after the hold
    bool advanced;      // the release moved on to BearingTo
};
class NavModeHold : public RadiosThroughTheModule, public ::testing::WithParamInterface<ModeHoldCase> {};

TEST_P(NavModeHold, HoldingTheModeButtonInCdiSetsTheBearingToTheStation) {
    const ModeHoldCase& c = GetParam();
    start();
    setVor(1, 90.0);
    host.setSimVar("NAV HAS NAV", "bool", 1, c.hasNav);
    shortPress("Com1NavSwitch"); // Cdi
    host.set("Nav1SecondaryObs", 45.0);
    press("Com1NavSwitch");
    // Jumps over the hold in one frame and releases at that same tick, so the button is held for
    // exactly heldMs.
    frameAt(host.clockMs + c.heldMs);
    release("Com1NavSwitch", 0);
    EXPECT_EQ(host.get("Nav1SecondaryObs"), c.expectedObs);
    // Lets a quick run of steps lapse so that the turn moves the OBS by exactly 1, if it moves it
    // at all.
    runFor(600);
    turn("Nav1FreqInnerKnob");
    EXPECT_EQ(host.get("Nav1SecondaryObs"), c.advanced ? c.expectedObs : c.expectedObs + 1)
        << "the OBS knob works only while still in Cdi";
}

// At 2000 ms the press is a short one: the mode moves on and the OBS stays at 45. At 2001 ms the
// OBS becomes the reciprocal of the radial, 90 + 180 = 270, and the mode stays. Without a station
// a long hold changes neither.
INSTANTIATE_TEST_SUITE_P(Table, NavModeHold,
                         ::testing::Values(ModeHoldCase{2000, 1.0, 45.0, true},
                                           ModeHoldCase{2001, 1.0, 270.0, false},
                                           ModeHoldCase{2500, 0.0, 45.0, false}));

TEST_F(RadiosThroughTheModule, SecondWindowShowsBearingAndRadialAsThreeDigits) {
    start();
    // Chosen for its rounding: the radial 359.6 rounds to 360 and is shown as 000, and its
    // reciprocal 179.6 is shown as 180. The OBS pictures taken below serve as references for both.
    setVor(1, 359.6);
    shortPress("Com1NavSwitch"); // Cdi: the OBS
    host.set("Nav1SecondaryObs", 180.0);
    repaint();
    const auto obs180 = copyOf(NAV_SECOND);
    host.set("Nav1SecondaryObs", 0.0);
    repaint();
    const auto obs000 = copyOf(NAV_SECOND);
    EXPECT_NE(obs180, obs000);
    shortPress("Com1NavSwitch"); // BearingTo: reciprocal of 359.6 is 180
    repaint();
    EXPECT_EQ(copyOf(NAV_SECOND), obs180);
    shortPress("Com1NavSwitch"); // RadialFrom: 000
    repaint();
    EXPECT_EQ(copyOf(NAV_SECOND), obs000);
    // No station, or a localizer: dashes in both.
    host.setSimVar("NAV HAS NAV", "bool", 1, 0.0);
    repaint();
    const auto dashes = copyOf(NAV_SECOND);
    EXPECT_NE(dashes, obs000);
    host.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
    host.setSimVar("NAV HAS LOCALIZER", "bool", 1, 1.0);
    repaint();
    EXPECT_EQ(copyOf(NAV_SECOND), dashes);
}

TEST_F(RadiosThroughTheModule, CdiNeedleMovesAcrossTheScale) {
    start();
    shortPress("Com1NavSwitch");
    // The outer 60 pixels of the line at each end, where the needle shows only near full
    // deflection. A centred needle therefore leaves both ends as they look when the needle is at
    // the opposite end.
    const Region left{NAV_CDI.x0, NAV_CDI.y0, NAV_CDI.x0 + 60, NAV_CDI.y1};
    const Region right{NAV_CDI.x1 - 60, NAV_CDI.y0, NAV_CDI.x1, NAV_CDI.y1};
    host.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
    host.setSimVar("NAV HAS LOCALIZER", "bool", 1, 1.0);
    host.setSimVar("NAV CDI", "number", 1, -127.0);
    repaint();
    const auto fullLeftL = copyOf(left), fullLeftR = copyOf(right);
    host.setSimVar("NAV CDI", "number", 1, 127.0);
    repaint();
    const auto fullRightL = copyOf(left), fullRightR = copyOf(right);
    EXPECT_NE(fullLeftL, fullRightL);
    EXPECT_NE(fullLeftR, fullRightR);
    host.setSimVar("NAV CDI", "number", 1, 0.0);
    repaint();
    EXPECT_EQ(copyOf(right), fullLeftR) << "centred: the right end as with the needle far left";
    EXPECT_EQ(copyOf(left), fullRightL);
    // A VOR 10 degrees off pegs the needle at the same right end.
    setVor(1, 90.0);
    // The radial is 90, so OBS 100 is 10 degrees off: 10 * 12.7 = 127, full deflection. OBS 130
    // would be 508 and must stay at the same end.
    host.set("Nav1SecondaryObs", 100.0);
    repaint();
    EXPECT_EQ(copyOf(right), fullRightR);
    host.set("Nav1SecondaryObs", 130.0);
    repaint();
    EXPECT_EQ(copyOf(right), fullRightR) << "deflection is limited";
    // No station: the flag, lit.
    host.setSimVar("NAV HAS NAV", "bool", 1, 0.0);
    repaint();
    EXPECT_TRUE(lit(NAV_CDI));
    EXPECT_NE(copyOf(right), fullRightR);
}

TEST_F(RadiosThroughTheModule, ComSwitchOffDarkensTheDisplayAndARisingSwitchKeepsItReady) {
    start();
    host.set("Com1OnOff", 2.0); // rising while on: the timer restarts, the radio stays ready
    frame();
    EXPECT_EQ(host.get("Com1FailFlag"), 0.0);
    turn("Com1FreqInnerKnob");
    EXPECT_EQ(sentIds(), std::vector<uint32_t>{65639});
    host.set("Com1OnOff", 0.0);
    frame();
    EXPECT_EQ(host.get("Com1FailFlag"), 1.0);
    EXPECT_EQ(host.get("Nav1FailFlag"), 1.0) << "the NAV shares the COM's switch";
    EXPECT_EQ(host.get("Com2FailFlag"), 0.0);
    repaint();
    for (Region field : {COM_ACTIVE, COM_STANDBY, COM_SEPARATOR, NAV_ACTIVE, NAV_SECOND}) {
        EXPECT_FALSE(lit(field)) << field.x0;
    }
    // Radio 2 has its own switch and must stay lit while both halves of radio 1 are dark.
    EXPECT_TRUE(lit(below(COM_ACTIVE, 2)));
}

TEST_F(RadiosThroughTheModule, ChannelModeEndsDirectTuneAndUsesTheSecondRadiosEvents) {
    writeChannels(2, channelFile({{2, "131.125"}}));
    host.setSimVar("COM STANDBY FREQUENCY", "Frequency BCD16", 2, 0x3005);
    start();
    longPress("Com2StbySwitch"); // direct-tune
    host.transmissions.clear();
    shortPress("Com2ChanSwitch");
    auto sets = radioTransmissions();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].eventId, 66443u);
    // 131.125 in four BCD digits, without the leading 1 and the last decimal. The standby restored
    // later, 0x3005, stands for 130.05.
    EXPECT_EQ(sets[0].data, 0x3112u);
    host.transmissions.clear();
    turn("Com2FreqInnerKnob"); // the only stored channel again: sent again
    sets = radioTransmissions();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].data, 0x3112u);
    host.transmissions.clear();
    shortPress("Com2ChanSwitch");
    sets = radioTransmissions();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].eventId, 66443u);
    EXPECT_EQ(sets[0].data, 0x3005u);
    host.transmissions.clear();
    turn("Com2FreqInnerKnob");
    EXPECT_EQ(sentIds(), std::vector<uint32_t>{66440}) << "direct-tune ended with Channel mode";
}

TEST_F(RadiosThroughTheModule, VorNeedleMatchesTheLocalizerNeedleOutsideTheCentreCell) {
    start();
    shortPress("Com1NavSwitch");
    // The line without its centre cell, which holds the marker (localizer, TO or FROM).
    const Region left{NAV_CDI.x0, NAV_CDI.y0, 505, NAV_CDI.y1};
    const Region right{540, NAV_CDI.y0, NAV_CDI.x1, NAV_CDI.y1};
    // Both sides of the line as one value, so a single comparison covers the needle wherever it
    // stands outside the centre cell.
    auto needle = [&] { return std::make_pair(copyOf(left), copyOf(right)); };
    auto localizer = [&](double cdi) {
        host.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
        host.setSimVar("NAV HAS LOCALIZER", "bool", 1, 1.0);
        host.setSimVar("NAV CDI", "number", 1, cdi);
        repaint();
        return needle();
    };
    // The deviation is the OBS less the radial, so (90, 95) is +5 degrees and (5, 0) is -5. With
    // OBS 265 the setting is 175 degrees from the radial, and TO mirrors that to 180 - 175 = +5.
    auto vor = [&](double radial, double obs) {
        setVor(1, radial);
        host.set("Nav1SecondaryObs", obs);
        repaint();
        return needle();
    };
    // 12.7 units of deflection per degree: 5 degrees is the localizer's 63.5.
    const auto plusFive = localizer(63.5);
    const auto minusFive = localizer(-63.5);
    EXPECT_NE(plusFive, minusFive);
    EXPECT_EQ(vor(90, 95), plusFive) << "FROM, OBS above the radial";
    EXPECT_EQ(vor(90, 85), minusFive);
    EXPECT_EQ(vor(90, 265), plusFive) << "TO: the deviation is mirrored";
    EXPECT_EQ(vor(350, 355), plusFive) << "across north";
    EXPECT_EQ(vor(5, 0), minusFive);
    EXPECT_EQ(vor(90, 90), localizer(0.0)) << "centred";
    // The centre cell tells TO from FROM.
    const Region centre{505, NAV_CDI.y0, 540, NAV_CDI.y1};
    // OBS 90 and 270 both centre the needle on this radial, so a difference in the centre cell can
    // only come from the marker.
    vor(90, 90);
    const auto from = copyOf(centre);
    vor(90, 270);
    EXPECT_NE(copyOf(centre), from);
}

// ---------------------------------------------------------------- NAV timer

TEST_F(RadiosThroughTheModule, TimerCountDownEndsInTheLoopedAlarmForFifteenSeconds) {
    start();
    // Four presses from Frequency reach Timer.
    for (int i = 0; i < 4; ++i) {
        shortPress("Com1NavSwitch");
    }
    longPress("Nav1StbySwitch"); // set mode, from the seconds counted since power-up
    int litPhases = 0;
    for (int i = 0; i < 8; ++i) {
        runFor(250);
        repaint();
        litPhases += lit(NAV_ET) ? 1 : 0;
        EXPECT_TRUE(lit(NAV_SECOND)) << "the time itself is steady while being set";
    }
    EXPECT_GT(litPhases, 0) << "the ET label blinks while the time is set";
    EXPECT_LT(litPhases, 8);
    // Only a few seconds have been counted when the long press stops the time, so six steps are
    // enough to reach 0, and the surplus steps must not go below it. The three steps up then give
    // a known 3 s.
    for (int i = 0; i < 6; ++i) {
        turn("Nav1FreqInnerKnob", -1); // down to 0, then ignored
    }
    for (int i = 0; i < 3; ++i) {
        turn("Nav1FreqInnerKnob");
    }
    EXPECT_TRUE(sentIds().empty()) << "setting the timer tunes nothing";
    host.soundCalls.clear();
    press("Nav1StbySwitch"); // count-down from 3 s starts here
    const int32_t started = host.clockMs;
    release("Nav1StbySwitch");
    // Each count from 3 down to 0 stands for a full second, so the alarm is due after 4000 ms, not
    // 3000. Nothing may sound at exactly 4000 ms; the next frame starts it.
    runFor(started + 4000 - host.clockMs);
    EXPECT_TRUE(host.soundCalls.empty()) << ":03 :02 :01 :00, no alarm yet";
    frame(10);
    ASSERT_EQ(host.soundCalls.size(), 2u);
    EXPECT_EQ(host.soundCalls[0].call, "create");
    EXPECT_EQ(host.soundCalls[0].value, 8002);
    EXPECT_NE(host.soundCalls[0].loop, 0);
    EXPECT_EQ(host.soundCalls[1].call, "play");
    // Kept to check that the sound stopped at the end is the one that was started.
    const int32_t handle = host.soundCalls[1].value;
    // While the alarm sounds the time blinks.
    litPhases = 0;
    for (int i = 0; i < 8; ++i) {
        runFor(250);
        repaint();
        // The roles are now reversed: while the time was being set the ET label blinked and the
        // time was steady; during the alarm the time blinks and the label is steady.
        litPhases += lit(NAV_SECOND) ? 1 : 0;
        EXPECT_TRUE(lit(NAV_ET));
    }
    EXPECT_GT(litPhases, 0);
    EXPECT_LT(litPhases, 8);
    // The alarm began just past 4000 ms and runs for 15 s, so it is still on at 19000 ms and is
    // stopped by the frame after that.
    runFor(started + 19000 - host.clockMs);
    EXPECT_EQ(host.soundCalls.size(), 2u) << "the alarm lasts 15 counted seconds";
    frame(10);
    ASSERT_EQ(host.soundCalls.size(), 3u);
    EXPECT_EQ(host.soundCalls[2].call, "stop");
    EXPECT_EQ(host.soundCalls[2].value, handle);
}

TEST_F(RadiosThroughTheModule, AlarmStopsWhenTheAvionicsBusGoesOff) {
    start();
    for (int i = 0; i < 4; ++i) {
        shortPress("Com2NavSwitch");
    }
    longPress("Nav2StbySwitch");
    host.set("Nav2InnerKnobPull", 1.0);
    // A pulled detent is worth 10 s. A step that would pass below 0 is refused as a whole, not cut
    // down to 0, and the six single steps then bring the time to 0.
    turn("Nav2FreqInnerKnob", -1); // less than 10 s counted: ignored
    host.set("Nav2InnerKnobPull", 0.0);
    for (int i = 0; i < 6; ++i) {
        turn("Nav2FreqInnerKnob", -1);
    }
    shortPress("Nav2StbySwitch"); // count-down from 0: the alarm at the first second
    host.soundCalls.clear();
    runFor(1100);
    ASSERT_EQ(host.soundCalls.size(), 2u);
    const int32_t handle = host.soundCalls[1].value;
    host.set("AvionicsElecPower", 0.0);
    frame();
    ASSERT_EQ(host.soundCalls.size(), 3u);
    EXPECT_EQ(host.soundCalls[2].call, "stop");
    EXPECT_EQ(host.soundCalls[2].value, handle);
}

TEST_F(RadiosThroughTheModule, TimerStandsStillWhilePaused) {
    start();
    for (int i = 0; i < 4; ++i) {
        shortPress("Com1NavSwitch");
    }
    longPress("Nav1StbySwitch");
    turn("Nav1FreqOuterKnob"); // 60 s
    host.set("Paused", 1.0);
    shortPress("Nav1StbySwitch");
    // Longer than the time that was set, so the alarm would sound here if the count ran during the
    // pause.
    runFor(65000, 100);
    EXPECT_TRUE(host.soundCalls.empty());
    host.set("Paused", 0.0);
    // Also checks that the paused time is not made up afterwards: with those 65 s deducted, the
    // alarm would come at once. At least 60 s were set, so 59 s must still be silent.
    runFor(59000, 100);
    EXPECT_TRUE(host.soundCalls.empty());
    runFor(3000, 100);
    EXPECT_FALSE(host.soundCalls.empty()) << "the count-down ended once it was allowed to run";
}

TEST_F(RadiosThroughTheModule, AShortFlipFlopPressInTimerModeZeroesTheTimer) {
    start();
    for (int i = 0; i < 4; ++i) {
        shortPress("Com1NavSwitch");
    }
    runFor(5000);                 // five seconds counted since power-up
    shortPress("Nav1StbySwitch"); // zero, counting up again
    // The hold itself adds the two seconds that the two steps down remove. Had the short press not
    // zeroed the timer, more than 5 s would remain and no alarm could come within the 1100 ms
    // below.
    longPress("Nav1StbySwitch");  // set mode after two counted seconds
    turn("Nav1FreqInnerKnob", -1);
    turn("Nav1FreqInnerKnob", -1); // back to 0
    host.soundCalls.clear();
    shortPress("Nav1StbySwitch"); // a count-down from 0: the alarm at the first second
    runFor(1100);
    ASSERT_FALSE(host.soundCalls.empty());
    EXPECT_EQ(host.soundCalls[0].value, 8002);
}

TEST_F(RadiosThroughTheModule, ASaveIntoAMissingFolderIsLostButTheChannelsStay) {
    writeChannels(1, channelFile({{6, "122.950"}}));
    start();
    std::filesystem::remove_all(folder());
    // Entering and leaving Program mode is the save. It fails here for want of a folder, and the
    // radio has to keep its channels in memory, as the second save into the new folder shows.
    longPress("Com1ChanSwitch");
    shortPress("Com1ChanSwitch");
    EXPECT_FALSE(std::filesystem::exists(folder())) << "folders are never created";
    std::filesystem::create_directories(folder());
    longPress("Com1ChanSwitch");
    shortPress("Com1ChanSwitch");
    EXPECT_EQ(readChannels(1), channelFile({{6, "122.950"}}));
    // Lists the folder after a successful save, so a helper file used for writing would appear
    // next to the channel file.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Com_1.txt"}) << "no temporary file is left behind";
}

// The timer's minutes and seconds sit in the same digit cells as the OBS's three digits, on either
// side of the colon (an unlit decimal point for the OBS), so the two windows can be compared cell by
// cell.
TEST_F(RadiosThroughTheModule, TimerShowsMinutesAndSecondsInTheDigitCells) {
    const Region leftCells{548, 4, 617, 40};  // three cells before the colon
    const Region rightCells{628, 4, 684, 40}; // two cells after it
    start();
    shortPress("Com1NavSwitch"); // Cdi
    host.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
    // 205 puts the digits where the timer shows 2:05, and 45 puts the last two where it shows :45,
    // so the OBS pictures can stand as references for the timer's.
    host.set("Nav1SecondaryObs", 205.0);
    repaint();
    const auto obs205Left = copyOf(leftCells), obs205Right = copyOf(rightCells);
    host.set("Nav1SecondaryObs", 45.0);
    repaint();
    const auto obs45Right = copyOf(rightCells);
    for (int i = 0; i < 3; ++i) {
        shortPress("Com1NavSwitch"); // BearingTo, RadialFrom, Timer
    }
    longPress("Nav1StbySwitch"); // set mode: the time stands still and is steady
    for (int i = 0; i < 10; ++i) {
        turn("Nav1FreqInnerKnob", -1); // down to 0
    }
    host.set("Nav1InnerKnobPull", 1.0);
    // Four pulled steps of 10 s and five plain ones of 1 s give 45 s, starting from the 0 reached
    // above.
    for (int i = 0; i < 4; ++i) {
        turn("Nav1FreqInnerKnob"); // 10 s each
    }
    host.set("Nav1InnerKnobPull", 0.0);
    for (int i = 0; i < 5; ++i) {
        turn("Nav1FreqInnerKnob");
    }
    repaint();
    EXPECT_EQ(copyOf(rightCells), obs45Right) << "45 s: :45";
    EXPECT_FALSE(lit(leftCells)) << "no minutes: three blank cells";
    EXPECT_TRUE(lit(Region{617, 4, 628, 40})) << "the colon";
    turn("Nav1FreqOuterKnob");
    // The outer knob adds a minute for each detent: 45 + 120 = 165 s. Four pulled steps back make
    // it 125 s, which is 2:05.
    turn("Nav1FreqOuterKnob"); // 165 s
    host.set("Nav1InnerKnobPull", 1.0);
    for (int i = 0; i < 4; ++i) {
        turn("Nav1FreqInnerKnob", -1); // 125 s
    }
    repaint();
    EXPECT_EQ(copyOf(leftCells), obs205Left) << "125 s: 2:05";
    EXPECT_EQ(copyOf(rightCells), obs205Right);
    // The limits: 59:59 is the longest count-down that can be set.
    for (int i = 0; i < 70; ++i) {
        turn("Nav1FreqOuterKnob");
    }
    host.set("Nav1InnerKnobPull", 0.0);
    repaint();
    const auto top = copyOf(NAV_SECOND);
    turn("Nav1FreqInnerKnob");
    repaint();
    EXPECT_NE(copyOf(NAV_SECOND), top) << "3545 s + 60 would pass 3599 and was refused; +1 is taken";
}

TEST_F(RadiosThroughTheModule, TimerPastAnHourShowsHoursAndMinutes) {
    const Region leftCells{548, 4, 617, 40};
    const Region rightCells{628, 4, 684, 40};
    start();
    shortPress("Com1NavSwitch"); // Cdi
    host.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
    // 102 has the same digits as 1:02, the hours and minutes of 3725 s (3600 + 120 + 5).
    host.set("Nav1SecondaryObs", 102.0);
    repaint();
    const auto obs102Left = copyOf(leftCells), obs102Right = copyOf(rightCells);
    for (int i = 0; i < 3; ++i) {
        shortPress("Com1NavSwitch");
    }
    shortPress("Nav1StbySwitch", 0); // zero: counting up from this tick
    // The extra 500 ms puts the reading in the middle of a second, away from the moment the count
    // changes.
    runFor(3725 * 1000 + 500, 500);  // one second counted per second
    repaint();
    EXPECT_EQ(copyOf(leftCells), obs102Left) << "3725 s: 1:02, hours and minutes";
    EXPECT_EQ(copyOf(rightCells), obs102Right);
}

TEST_F(RadiosThroughTheModule, TheTimerCountsUpFromTheNavsPowerUp) {
    const Region leftCells{548, 4, 617, 40};
    const Region rightCells{628, 4, 684, 40};
    start();
    shortPress("Com1NavSwitch"); // Cdi: the OBS's cells as the reference
    host.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
    host.set("Nav1SecondaryObs", 45.0);
    repaint();
    const auto obs45Right = copyOf(rightCells);
    shortPress("Com1NavSwitch");
    shortPress("Com1NavSwitch");
    shortPress("Com1NavSwitch"); // Timer
    // Switching the COM off and on restarts the NAV that shares its switch, which gives the count
    // a known starting point.
    host.set("Com1OnOff", 0.0);
    frame();
    host.set("Com1OnOff", 1.0);
    frame();
    const int32_t on = host.clockMs;
    // With 10 ms frames the NAV is ready at 1910 ms, so at 47400 ms it has counted 45.49 s and
    // shows 45, half a second from either change.
    runFor(1900 + 45000 + 500 - (host.clockMs - on)); // ready at on + 1901, then 45 s
    // This press and the three in the loop make the four that lead from Frequency to Timer. They
    // take no time, so the count stays within the same second.
    shortPress("Com1NavSwitch", 0);
    for (int i = 0; i < 3; ++i) {
        shortPress("Com1NavSwitch", 0); // the reset chose Frequency: back to Timer
    }
    repaint();
    EXPECT_EQ(copyOf(rightCells), obs45Right) << ":45";
    EXPECT_FALSE(lit(leftCells));
}

TEST_F(RadiosThroughTheModule, ChanHeldInProgramModeGoesBackToChoosingTheChannel) {
    writeChannels(1, channelFile({{1, "120.000"}}));
    start();
    longPress("Com1ChanSwitch");
    shortPress("Com1StbySwitch"); // editing channel 1
    // The second long hold enters Program mode again without saving and drops back from the
    // frequency to the channel number, which is what the next turn has to act on.
    longPress("Com1ChanSwitch");  // Program re-entered: choosing the channel again
    turn("Com1FreqOuterKnob");    // channel 2, not 121.000
    shortPress("Com1StbySwitch");
    turn("Com1FreqOuterKnob"); // channel 2, empty: the band's bottom edge or what a wrap left
    shortPress("Com1ChanSwitch");
    const std::string saved = readChannels(1);
    EXPECT_EQ(saved.substr(0, 9), "120.000\r\n") << "channel 1 untouched";
    EXPECT_NE(saved.substr(9, 2), "\r\n") << "channel 2 was given a frequency";
}

} // namespace
