// The built Tovi_Illumination module, loaded from an aircraft folder and driven exactly as a host drives
// it: Linkage and ImportTable found by name, the PANELS table stored, module init, the install sequence,
// then frames of pre-update and pre-draw; the test reads the pixels each element receives and the boxes.
#include "FakeHost.h"
#include "TestFiles.h"
#include "host/HostRecords.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

namespace illumination_test {
namespace {

using Colour = std::array<uint8_t, 3>; // blue, green, red
using Linkage = host::LinkageRecord<6>;

const char* const GAUGE_NAMES[6] = {"c2", "c1", "c5", "c7", "vc_gxml", "c9"};
// The enumerators index GAUGE_NAMES, the file name tables and the linkage's gauge list alike, so
// the order must stay the same in all of them.
enum Gauge { C2, C1, C5, C7, GXML, C9 };

// The textures of the six gauges: first file, second file (empty for one-bitmap gauges).
const char* const FIRST_FILES[6] = {"tovi_c2_l.bmp", "tovi_c1_l.bmp",  "tovi_c5_l.bmp",
                                    "tovi_c7_l.bmp", "vc_gxml_l1.bmp", "tovi_c9_l.bmp"};
const char* const SECOND_FILES[6] = {
    "tovi_c2_l_fuelselector.bmp", "", "", "tovi_c7_l_radiostack.bmp", "vc_gxml_l2.bmp", "tovi_c9_l2.bmp"};

// Blue runs from 20 for C2 to 170 for C9 in steps of 30, so a gauge that shows another gauge's
// first texture fails the pixel comparison. The second colours differ in green for the same
// reason.
Colour firstColour(int gauge) { return {static_cast<uint8_t>(20 + 30 * gauge), 200, 255}; }
Colour secondColour(int gauge) { return {90, static_cast<uint8_t>(10 + 7 * gauge), 40}; }
const Colour VARIANT_COLOUR{250, 250, 250};
const Colour TOP_ROW{0, 255, 0};

// A level of 128 is full brightness. 255 counts as 256, so at level 72 it gives 256 * 72 / 128 =
// 144, while 200 gives 112 after the fraction is cut off.
int dimmed(int byte, int level) { return ((byte == 255 ? 256 : byte) * level) >> 7; }
// The sum of both bitmaps is clipped per channel: a red of 255 and one of 40, both at level 128,
// make 256 + 40 = 296 and are stored as 255. The top byte is 0xFF in each result, which lets the
// tests use 0 as the mark of a pixel nobody wrote.
uint32_t litPixel(Colour first, int level, Colour second = {0, 0, 0}, int secondLevel = 0) {
    uint32_t pixel = 0xFF000000u;
    for (int channel = 0; channel < 3; ++channel) {
        pixel |= static_cast<uint32_t>(
                     std::min(255, dimmed(first[channel], level) + dimmed(second[channel], secondLevel)))
                 << (8 * channel);
    }
    return pixel;
}

// An aircraft folder with the module copied into its "panel" folder, loaded like a host loads a gauge
// module. Each copy is a module of its own, with its own static objects.
class LoadedModule {
public:
    // If loading fails, the failure is recorded and both record pointers stay null. A constructor
    // cannot stop the test, so tests ask ok() before they touch a record.
    explicit LoadedModule(const std::filesystem::path& aircraft, const std::string& panelFolder = "panel") {
        const auto panel = aircraft / panelFolder;
        std::filesystem::create_directories(panel);
        modulePath_ = panel / "Tovi_Illumination.so";
        std::filesystem::copy_file(TOVI_MODULE_PATH, modulePath_);
        // RTLD_NOW makes an unresolved function fail here rather than at its first call, and
        // RTLD_LOCAL keeps the symbols of this copy from resolving those of another one.
        library_ = dlopen(modulePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) {
            ADD_FAILURE() << dlerror();
            return;
        }
        linkage_ = static_cast<Linkage*>(dlsym(library_, "Linkage"));
        importTable_ = static_cast<host::ImportTable*>(dlsym(library_, "ImportTable"));
    }
    // The deinit routine lives in the library, so it has to run before dlclose. The surfaces are
    // members and are destroyed after this body, so the device contexts handed to the elements
    // still exist while it runs.
    ~LoadedModule() {
        if (library_ != nullptr) {
            if (linkage_ != nullptr && linkage_->moduleDeinit != nullptr) {
                linkage_->moduleDeinit();
            }
            dlclose(library_);
        }
    }
    bool ok() const { return linkage_ != nullptr && importTable_ != nullptr; }
    Linkage& linkage() { return *linkage_; }
    host::ImportTable& importTable() { return *importTable_; }
    host::GAUGEHDR& header(int gauge) { return *linkage_->gauges[gauge]; }
    // The element list holds pointers, and the tests work with the first entry only.
    host::ELEMENT_STATIC_IMAGE& element(int gauge) { return *header(gauge).elementList[0]; }
    const std::filesystem::path& modulePath() const { return modulePath_; }

    // The host's start: table pointer, module init, then per gauge pre-install, install, a surface,
    // post-install and connect-to-window.
    void start(FakeHost& host) {
        // The table pointer goes in before module init, so the host's functions can be reached
        // from the module's first call on.
        importTable_->tablePointer = host.table();
        linkage_->moduleInit();
        for (int gauge = 0; gauge < 6; ++gauge) {
            host::GAUGEHDR& h = header(gauge);
            h.gaugeCallback(&h, host::PANEL_SERVICE_PRE_INSTALL, nullptr);
            h.installRoutine(reinterpret_cast<void*>(0x5000));
            // The surface has the 1024 by 1024 size of the test textures. surfaces_ holds null
            // pointers until this point, so surface(), fillSurfaces() and a frame that is to be
            // looked at need start() first.
            surfaces_[gauge] = std::make_unique<HostSurface>(1024, 1024);
            // The device context is set between install and post-install, so a gauge finds its
            // surface in place when the post-install call arrives.
            element(gauge).deviceContext = surfaces_[gauge]->deviceContext();
            h.gaugeCallback(&h, host::PANEL_SERVICE_POST_INSTALL, nullptr);
            h.gaugeCallback(&h, host::PANEL_SERVICE_CONNECT_TO_WINDOW, nullptr);
        }
    }
    // One frame: pre-update of every gauge, then pre-draw of every gauge in `order`.
    void frame(const std::vector<int>& order = {C2, C1, C5, C7, GXML, C9}) {
        for (int gauge = 0; gauge < 6; ++gauge) {
            header(gauge).gaugeCallback(&header(gauge), host::PANEL_SERVICE_PRE_UPDATE, nullptr);
        }
        // The order counts because C2 works out the first bitmaps' level in its own pre-draw. A
        // gauge drawn ahead of it still uses the level of the previous frame.
        for (int gauge : order) {
            header(gauge).gaugeCallback(&header(gauge), host::PANEL_SERVICE_PRE_DRAW, nullptr);
        }
    }
    HostSurface& surface(int gauge) { return *surfaces_[gauge]; }
    void fillSurfaces(uint32_t value) {
        for (auto& s : surfaces_) {
            s->fill(value);
        }
    }

private:
    std::filesystem::path modulePath_;
    void* library_ = nullptr;
    Linkage* linkage_ = nullptr;
    host::ImportTable* importTable_ = nullptr;
    std::array<std::unique_ptr<HostSurface>, 6> surfaces_;
};

// Copies the bytes instead of casting the address, because the records are packed: an 8-byte
// pointer at offset 0x04 is not aligned for a direct read.
template <typename Value> Value at(const void* record, size_t offset) {
    Value value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// Reads by raw offset rather than through the record types. A changed field size or packing would
// move the module and the types together, and a test written with the types would not notice.
TEST(IlluminationModule, RecordsAsTheHostReadsThem) {
    TempFolder aircraft;
    LoadedModule module(aircraft.path());
    ASSERT_TRUE(module.ok());
    const void* table = &module.importTable();
    EXPECT_EQ(at<int32_t>(table, 0x00), 0x0F);
    EXPECT_EQ(at<void*>(table, 0x04), nullptr);
    EXPECT_EQ(at<int32_t>(table, 0x0C), 0);
    EXPECT_EQ(at<void*>(table, 0x10), nullptr);

    const void* linkage = &module.linkage();
    EXPECT_EQ(at<int32_t>(linkage, 0x00), 0x13);
    EXPECT_NE(at<void*>(linkage, 0x04), nullptr);
    EXPECT_NE(at<void*>(linkage, 0x0C), nullptr);
    EXPECT_NE(at<void*>(linkage, 0x04), at<void*>(linkage, 0x0C));
    EXPECT_EQ(at<uint32_t>(linkage, 0x14), 0u);
    EXPECT_EQ(at<uint32_t>(linkage, 0x18), 0u);
    EXPECT_EQ(at<int32_t>(linkage, 0x1C), 0x900);
    // The gauge pointers start at 0x20 and take 8 bytes each, so 0x20 + 6 * 8 = 0x50 is the slot
    // after the sixth. It must be null to end the list.
    EXPECT_EQ(at<void*>(linkage, 0x50), nullptr);

    // Sets drop duplicates, so a size of six at the end proves that no two gauges share an
    // identifier or a user data pointer.
    std::set<std::string> guids;
    std::set<const void*> userData;
    // The mouse records of the first gauge; the loop expects the other headers to point at the
    // same ones.
    const void* mouse = at<void*>(at<void*>(linkage, 0x20), 0x84);
    for (int gauge = 0; gauge < 6; ++gauge) {
        const void* header = at<void*>(linkage, 0x20 + 8 * gauge);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(at<int32_t>(header, 0x000), 1000);
        EXPECT_STREQ(at<const char*>(header, 0x004), GAUGE_NAMES[gauge]);
        // Each routine is compared with the one in the first header, since the six gauges share
        // one set of functions.
        for (size_t routine : {0x014, 0x01C, 0x02C, 0x03C, 0x044}) {
            EXPECT_NE(at<void*>(header, routine), nullptr) << GAUGE_NAMES[gauge] << " " << routine;
            EXPECT_EQ(at<void*>(header, routine), at<void*>(at<void*>(linkage, 0x20), routine)); // shared
        }
        EXPECT_EQ(at<void*>(header, 0x024), nullptr);
        EXPECT_EQ(at<void*>(header, 0x034), nullptr);
        EXPECT_EQ(at<int32_t>(header, 0x054), 1024);
        EXPECT_EQ(at<int32_t>(header, 0x058), 0);
        EXPECT_EQ(at<void*>(header, 0x084), mouse);
        EXPECT_NE(at<void*>(header, 0x08C), nullptr);
        userData.insert(at<void*>(header, 0x094));
        // The length is given explicitly because the 16 bytes are binary, and a zero among them
        // would otherwise end the string early.
        guids.insert(std::string(static_cast<const char*>(header) + 0x11C, 16));

        // Two steps: the header field holds the address of the list, and the list's first entry
        // holds the address of the element.
        const void* element = at<void*>(at<void*>(header, 0x00C), 0);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(at<int32_t>(element, 0x00), 0);
        EXPECT_EQ(at<int32_t>(element, 0x04), 101);
        EXPECT_EQ(at<void*>(element, 0x20), header);
        EXPECT_EQ(at<void*>(element, 0x28), nullptr);
        EXPECT_EQ(at<uint32_t>(element, 0x40), 0x20u);
        EXPECT_EQ(at<uint32_t>(element, 0x44), 0u);
        EXPECT_EQ(at<void*>(element, 0x74), nullptr);
    }
    EXPECT_EQ(guids.size(), 6u);
    EXPECT_EQ(userData.size(), 6u);
    EXPECT_EQ(userData.count(nullptr), 0u);

    const int32_t types[3] = {1, 3, 0};
    for (int record = 0; record < 3; ++record) {
        // The records lie 52 bytes apart, so the third one starts at byte 104.
        const auto* r = static_cast<const uint8_t*>(mouse) + std::ptrdiff_t{52} * record;
        EXPECT_EQ(at<int32_t>(r, 0x00), types[record]);
        EXPECT_EQ(at<int32_t>(r, 0x14), -1);
        for (size_t offset : {0x04, 0x08, 0x0C, 0x10, 0x18, 0x1C, 0x20}) {
            EXPECT_EQ(at<int32_t>(r, offset), 0) << record << " " << offset;
        }
        EXPECT_EQ(at<void*>(r, 0x24), nullptr);
        EXPECT_EQ(at<void*>(r, 0x2C), nullptr);
    }
}

// The headers share their routines, and these get no argument that names a gauge, so each call
// ends at the same element whichever header it came through. Module init is not run here; the
// table pointer alone is enough for the routines to forward.
TEST(IlluminationModule, EveryHeadersRoutinesPassTheC2Element) {
    TempFolder aircraft;
    LoadedModule module(aircraft.path());
    ASSERT_TRUE(module.ok());
    FakeHost host;
    module.importTable().tablePointer = host.table();
    void* c2Element = &module.element(C2);
    void* resource = reinterpret_cast<void*>(0x1234);
    for (int gauge = 0; gauge < 6; ++gauge) {
        // Emptied per gauge, so the count of five and the positions below belong to this header
        // alone.
        host.elementCalls.clear();
        host::GAUGEHDR& h = module.header(gauge);
        EXPECT_EQ(h.queryRoutine(), 7); // the host's answer, unchanged
        h.installRoutine(resource);
        h.updateRoutine();
        h.drawRoutine();
        h.killRoutine();
        ASSERT_EQ(host.elementCalls.size(), 5u);
        // The host table offsets in the order of the calls above: query, install, update, draw,
        // kill. Install is therefore entry 1, the one whose resource handle is checked below.
        const int offsets[5] = {0xB0, 0xB8, 0xC8, 0xD8, 0xE8};
        for (int call = 0; call < 5; ++call) {
            EXPECT_EQ(host.elementCalls[call].offset, offsets[call]);
            EXPECT_EQ(host.elementCalls[call].element, c2Element) << GAUGE_NAMES[gauge];
        }
        EXPECT_EQ(host.elementCalls[1].resourceHandle, resource);
    }
}

TEST(IlluminationModule, WithoutTexturesEveryGaugeReportsAndNoneDraws) {
    TempFolder aircraft;
    LoadedModule module(aircraft.path());
    ASSERT_TRUE(module.ok());
    FakeHost host;
    module.start(host);

    // Named variables first, in their order; then the circuit of c7's second level.
    const std::vector<std::string> names = {"GlareshieldLightKnob", "PedestalLightKnob", "PanelLightKnob",
                                            "RadioLightKnob", "FSXBusVoltage"};
    // Later registrations may follow the five, so only the beginning is compared. The assertion
    // also keeps begin() + 5 within the list.
    ASSERT_GE(host.registrationOrder().size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(host.registrationOrder().begin(), host.registrationOrder().begin() + 5),
        names);

    // The messages hold the path as the module puts it together, with the \"..\" left in, as in
    // panel/../texture/tovi_c2_l.bmp. Normalising it here would break the exact comparison.
    const std::string texture = (module.modulePath().parent_path() / ".." / "texture").string() + "/";
    std::vector<std::string> expected;
    // Six first files and four second ones are missing, and each brings two boxes, so twenty are
    // expected, in gauge order.
    for (int gauge = 0; gauge < 6; ++gauge) {
        for (const char* file : {FIRST_FILES[gauge], SECOND_FILES[gauge]}) {
            if (file[0] == '\0') {
                continue;
            }
            expected.push_back("Loading bitmap " + texture + file + " failed. Code 105");
            expected.push_back(std::string("Gauge ") + GAUGE_NAMES[gauge] +
                               " initialization failed. Bitmap " + file + " not found.");
        }
    }
    EXPECT_EQ(messageTexts(), expected);
    for (const MessageBoxRecord& box : messageBoxes()) {
        EXPECT_EQ(box.caption, u"ERROR");
        EXPECT_EQ(box.type, 0x10u);
    }

    // Knob and voltage are turned up so that the levels are not zero; otherwise an untouched
    // surface could simply mean that the lights are off.
    host.setNamed("GlareshieldLightKnob", 32);
    host.setNamed("FSXBusVoltage", 28);
    module.fillSurfaces(0x01020304);
    // Asks C1 for a redraw. The bit must still be set after two frames, because a gauge without
    // its textures leaves the request unanswered.
    module.element(C1).imageFlags |= host::IMAGE_CHANGED_BIT;
    module.frame();
    module.frame();
    for (int gauge = 0; gauge < 6; ++gauge) {
        EXPECT_EQ(module.surface(gauge).pixel(7, 7), 0x01020304u) << GAUGE_NAMES[gauge];
    }
    EXPECT_NE(module.element(C1).imageFlags & host::IMAGE_CHANGED_BIT, 0u);
}

// The textures are written once for the whole suite, while host and module are new for each test.
// Tests may therefore change knobs and surfaces freely but must leave the shared folder's textures
// as they are.
class FullAircraft : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        aircraft = new TempFolder;
        for (int gauge = 0; gauge < 6; ++gauge) {
            writeFile(aircraft->path() / "texture" / FIRST_FILES[gauge],
                      textureFile(firstColour(gauge), TOP_ROW));
            if (SECOND_FILES[gauge][0] != '\0') {
                writeFile(aircraft->path() / "texture" / SECOND_FILES[gauge],
                          textureFile(secondColour(gauge)));
            }
        }
        // The variant folder holds a file for C1 only. The other five gauges have to fall back to
        // the plain texture folder, and expected() relies on that.
        writeFile(aircraft->path() / "texture.night" / "tovi_c1_l.bmp", textureFile(VARIANT_COLOUR));
        // The host's title selects the section whose texture entry names the variant: \"Tovi
        // Trainer Night\" leads to \"night\" and so to texture.night.
        writeText(aircraft->path() / "aircraft.cfg",
                  "[fltsim.0]\r\ntitle=Tovi Trainer\r\ntexture=\r\n"
                  "[fltsim.1]\r\ntitle=Tovi Trainer Night\r\ntexture=night\r\n");
    }
    static void TearDownTestSuite() {
        delete aircraft;
        aircraft = nullptr;
    }

    void SetUp() override {
        host.title = "Tovi Trainer Night";
        host.setNamed("GlareshieldLightKnob", 16); // 72 at 28 V
        host.setNamed("PedestalLightKnob", 8);     // 36
        host.setNamed("RadioLightKnob", 24);       // 104
        host.setNamed("PanelLightKnob", 32);       // 128
        host.setNamed("FSXBusVoltage", 28.0);
        host.setAircraftVar("CIRCUIT AVIONICS ON", 1.0);
        // A fresh copy of the module for every test: module init runs once per load.
        module = std::make_unique<LoadedModule>(aircraft->path(), "panel" + std::to_string(copies++));
    }

    // The levels that the knobs in SetUp give the second bitmaps; the two have to be changed
    // together. C1 and C5 have no second bitmap, and a level of 0 makes their second colour add
    // nothing.
    int secondLevel(int gauge) const {
        switch (gauge) {
        case C2:
            return 36;
        case C7:
            return 104;
        case GXML:
        case C9:
            return 128;
        default:
            return 0;
        }
    }
    // Takes only the first bitmap's level and assumes the second still has its SetUp level, so
    // tests that turn another knob call litPixel directly. For C2 at 72, blue is 11 + 25 = 36,
    // green 112 + 2 = 114 and red 144 + 11 = 155, which makes 0xFF9B7224.
    uint32_t expected(int gauge, int level) const {
        const Colour first = gauge == C1 ? VARIANT_COLOUR : firstColour(gauge);
        return litPixel(first, level, secondColour(gauge), secondLevel(gauge));
    }

    static TempFolder* aircraft;
    static int copies;
    FakeHost host;
    // Declared after the host and so destroyed before it: the module's deinit runs while the host
    // table still exists.
    std::unique_ptr<LoadedModule> module;
};
TempFolder* FullAircraft::aircraft = nullptr;
int FullAircraft::copies = 0;

TEST_F(FullAircraft, AllSixGaugesShowTheirTexturesAtTheirLevels) {
    ASSERT_TRUE(module->ok());
    module->start(host);
    EXPECT_TRUE(messageBoxes().empty()) << (messageTexts().empty() ? "" : messageTexts()[0]);
    for (int gauge = 0; gauge < 6; ++gauge) {
        // The bit is set by hand so that the check after the frame shows what drawing leaves
        // behind: the flags must be exactly 0x20 again.
        module->element(gauge).imageFlags |= host::IMAGE_CHANGED_BIT;
    }
    module->frame();
    for (int gauge = 0; gauge < 6; ++gauge) {
        EXPECT_EQ(module->surface(gauge).pixel(512, 600), expected(gauge, 72)) << GAUGE_NAMES[gauge];
        EXPECT_EQ(module->element(gauge).imageFlags, 0x20u) << GAUGE_NAMES[gauge];
    }
    // The file's last row is the top of the element's image.
    EXPECT_EQ(module->surface(C2).pixel(100, 0), litPixel(TOP_ROW, 72, secondColour(C2), 36));
    EXPECT_EQ(module->surface(C2).pixel(100, 1), expected(C2, 72));
}

TEST_F(FullAircraft, EachKnobMovesOnlyItsBitmaps) {
    module->start(host);
    // This frame takes up the starting levels, so that later redraws come from the knob under test
    // alone.
    module->frame();

    host.setNamed("GlareshieldLightKnob", 32); // 128: every first bitmap
    module->fillSurfaces(0);
    module->frame();
    for (int gauge = 0; gauge < 6; ++gauge) {
        EXPECT_EQ(module->surface(gauge).pixel(3, 3), expected(gauge, 128)) << GAUGE_NAMES[gauge];
    }

    const struct {
        const char* knob;
        std::vector<int> changed;
    } cases[] = {{"PedestalLightKnob", {C2}}, {"RadioLightKnob", {C7}}, {"PanelLightKnob", {GXML, C9}}};
    // A knob stays at 2 after its round, and the next round expects its gauges not to redraw,
    // since their level has not changed again. A gauge that does redraw must write both bitmaps,
    // so the first one's 128 has to show on the cleared surface too.
    for (const auto& c : cases) {
        module->fillSurfaces(0);
        host.setNamed(c.knob, 2); // 8 at 28 V
        module->frame();
        for (int gauge = 0; gauge < 6; ++gauge) {
            const bool changes = std::count(c.changed.begin(), c.changed.end(), gauge) != 0;
            const uint32_t pixel = module->surface(gauge).pixel(3, 3);
            if (changes) {
                EXPECT_EQ(pixel, litPixel(firstColour(gauge), 128, secondColour(gauge), 8)) << c.knob;
            } else {
                EXPECT_EQ(pixel, 0u) << c.knob << " redrew " << GAUGE_NAMES[gauge];
            }
        }
    }
}

TEST_F(FullAircraft, FollowersDrawnBeforeC2SeeItsLevelOneFrameLater) {
    module->start(host);
    module->frame();
    host.setNamed("GlareshieldLightKnob", 8); // 36
    // C1 and C5 come before C2 and still draw with 72, while C7 comes after it and already has 36.
    // The second frame in the same order brings the two up to date.
    module->frame({C1, C5, C2, C7, GXML, C9});
    EXPECT_EQ(module->surface(C1).pixel(3, 3), expected(C1, 72));
    EXPECT_EQ(module->surface(C5).pixel(3, 3), expected(C5, 72));
    EXPECT_EQ(module->surface(C7).pixel(3, 3), expected(C7, 36));
    module->frame({C1, C5, C2, C7, GXML, C9});
    EXPECT_EQ(module->surface(C1).pixel(3, 3), expected(C1, 36));
    EXPECT_EQ(module->surface(C5).pixel(3, 3), expected(C5, 36));
}

TEST_F(FullAircraft, C7RadioStackGoesDarkWithTheAvionicsCircuit) {
    module->start(host);
    module->frame();
    host.setAircraftVar("CIRCUIT AVIONICS ON", 0.0);
    // The knob goes up while the circuit goes off, so the dark radio stack can only come from the
    // circuit. Once the circuit is back, the new level of 128 must appear without another knob
    // change.
    host.setNamed("RadioLightKnob", 32);
    module->frame();
    EXPECT_EQ(module->surface(C7).pixel(3, 3), litPixel(firstColour(C7), 72));
    host.setAircraftVar("CIRCUIT AVIONICS ON", 1.0);
    module->frame();
    EXPECT_EQ(module->surface(C7).pixel(3, 3), litPixel(firstColour(C7), 72, secondColour(C7), 128));
    // The other gauges have no circuit of their own.
    EXPECT_EQ(module->surface(C2).pixel(3, 3), expected(C2, 72));
}

TEST_F(FullAircraft, FrameWithoutChangesOnlyReadsTheInputs) {
    module->start(host);
    module->frame();
    module->fillSurfaces(0);
    // Per gauge: its named-variable reads and circuit reads of one pre-draw with nothing changed.
    const struct {
        int gauge;
        int namedReads;
        // A gauge makes two named reads for each level it works out itself: four for C2 with two
        // levels, two for C7, GXML and C9 with one, and none for C1 and C5, which take over C2's
        // level. Only C7 asks for a circuit.
        size_t circuitReads;
    } expectedReads[] = {{C2, 4, 0}, {C1, 0, 0}, {C5, 0, 0}, {C7, 2, 1}, {GXML, 2, 0}, {C9, 2, 0}};
    for (const auto& e : expectedReads) {
        const int namedBefore = host.namedReads;
        const size_t circuitBefore = host.varGets().size();
        module->header(e.gauge).gaugeCallback(&module->header(e.gauge), host::PANEL_SERVICE_PRE_DRAW,
                                              nullptr);
        EXPECT_EQ(host.namedReads - namedBefore, e.namedReads) << GAUGE_NAMES[e.gauge];
        EXPECT_EQ(host.varGets().size() - circuitBefore, e.circuitReads) << GAUGE_NAMES[e.gauge];
        EXPECT_EQ(module->surface(e.gauge).pixel(3, 3), 0u) << GAUGE_NAMES[e.gauge] << " copied again";
    }
}

TEST_F(FullAircraft, FailingCopyIsReportedOnceForItsGauge) {
    module->start(host);
    // Spoils the surface record of C5 after the install, so that its textures load normally and
    // only the copy to the surface fails.
    module->surface(C5).record().magic = 0;
    // Three knob positions give a new level in each frame, so C5 has a reason to draw again after
    // the failure, and still only one box may appear.
    for (double knob : {16.0, 20.0, 24.0}) {
        host.setNamed("GlareshieldLightKnob", knob);
        module->frame();
    }
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Drawing gauge c5 failed. Code 201"});
    EXPECT_EQ(module->surface(C1).pixel(3, 3), expected(C1, 104)); // the other gauges still draw
}

#if defined(TOVI_SAMPLE_AIRCRAFT)
// The sample aircraft that tools/resgen/make_lighting_textures.py makes: its files are linked into an
// aircraft folder of the test's own, beside the module's panel folder.
TEST(SampleAircraft, GeneratedTexturesLightTheCockpit) {
    TempFolder aircraft;
    for (const char* entry : {"aircraft.cfg", "texture", "texture.night"}) {
        std::filesystem::create_symlink(std::filesystem::path(TOVI_SAMPLE_AIRCRAFT) / entry,
                                        aircraft / entry);
    }
    LoadedModule module(aircraft.path());
    ASSERT_TRUE(module.ok());
    FakeHost host;
    host.title = "Zarnwing 172 Trainer";
    host.setNamed("GlareshieldLightKnob", 32);
    host.setNamed("RadioLightKnob", 32);
    host.setNamed("FSXBusVoltage", 28.0);
    host.setAircraftVar("CIRCUIT AVIONICS ON", 1.0);
    module.start(host);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{});
    module.frame();

    // Picks one channel of a pixel: shift 0 is blue, 8 is green and 16 is red. The checks below
    // use bounds instead of exact values because these images are not of one flat colour.
    const auto channel = [](uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; };
    const uint32_t c2Pool = module.surface(C2).pixel(520, 260);
    EXPECT_GT(channel(c2Pool, 16), 200u);                    // amber flood light: red ...
    EXPECT_GT(channel(c2Pool, 16), channel(c2Pool, 0) + 60); // ... well above blue
    // Opaque black shows that the bitmap was copied here too and simply has no light at this spot.
    EXPECT_EQ(module.surface(C2).pixel(900, 900), 0xFF000000u);
    const uint32_t c1Pool = module.surface(C1).pixel(260, 260); // from the variant folder: blue-white
    EXPECT_GT(channel(c1Pool, 0), channel(c1Pool, 16));
    const uint32_t radio = module.surface(C7).pixel(512, 420); // the radio stack's green on the centre stack
    EXPECT_GT(channel(radio, 8), channel(radio, 16));

    // c2Pool keeps the pixel at full level. At 36 of 128 a red of 255 falls to 72, well under half
    // of it.
    host.setNamed("GlareshieldLightKnob", 8); // 36 of 128
    module.frame();
    EXPECT_LT(channel(module.surface(C2).pixel(520, 260), 16), channel(c2Pool, 16) / 2);
}
#endif

} // namespace
} // namespace illumination_test
