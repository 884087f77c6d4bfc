// Loads the built avionics module the way a host does: dlopen, read Linkage, store PANELS in
// ImportTable, then drive the gauges through their headers and callbacks.
#include "host/HostRecords.h"
#include "platform/GaugeHostDC.h"
#include "tests/support/FakeHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using host::ELEMENT_STATIC_IMAGE;

// The host records are packed to 4, so their pointers may sit at addresses that are not 8-aligned;
// assertions take references, so each such field is copied out first.
template <typename T> T copyOf(T value) { return value; }
using host::GAUGEHDR;

// The module is loaded once for the suite, while the fake host, the pixels and the surface are new
// for each test. Element flags and whatever the module created therefore carry over from test to
// test, and a test that sets flags or installs has to put the module back with a kill or by
// clearing the bits.
class ZarnModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // RTLD_NOW resolves every function symbol during the load, so a missing one fails here
        // with a message from dlerror instead of in the middle of a later test.
        library = dlopen(ZARN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        linkage = static_cast<host::LinkageRecord<2>*>(dlsym(library, "Linkage"));
        imports = static_cast<host::ImportTable*>(dlsym(library, "ImportTable"));
    }
    // The module stays loaded until the program ends, so that leak reports at exit can still name
    // the module's frames.
    void SetUp() override {
        // An ASSERT leaves just the function it stands in, so a failed load is caught again here,
        // before the import table is dereferenced.
        ASSERT_NE(linkage, nullptr);
        ASSERT_NE(imports, nullptr);
        host.attach(*imports);
    }
    // The import table belongs to the module and outlives this test's host, so its pointer is
    // cleared before the host member is destroyed.
    void TearDown() override { imports->tablePointer = nullptr; }

    GAUGEHDR* avionics() const { return linkage->gauges[0]; }
    GAUGEHDR* lightmap() const { return linkage->gauges[1]; }
    static ELEMENT_STATIC_IMAGE* element(GAUGEHDR* header) { return header->elementList[0]; }
    static void service(GAUGEHDR* header, int32_t id) { header->gaugeCallback(header, id, nullptr); }

    // The device context has to be stored in the element before the post-install service, which
    // reads it there; with a null one the service creates nothing.
    void giveSurface(GAUGEHDR* header, platform::GaugeHostDC& dc) {
        element(header)->deviceContext = &dc;
        service(header, host::PANEL_SERVICE_POST_INSTALL);
    }

    static inline void* library = nullptr;
    static inline host::LinkageRecord<2>* linkage = nullptr;
    static inline host::ImportTable* imports = nullptr;
    testing_host::FakeHost host;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(std::size_t{1024} * 447, 0);
    // Must stay declared after the pixels: members are initialised in declaration order, and this
    // one takes the address of their buffer. A row is 1024 pixels of 4 bytes, so 4096 bytes.
    platform::GaugeHostDC surface{platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels.data()};
};

TEST_F(ZarnModule, ExportsExactlyTheHostRecordsWithTheirValues) {
    EXPECT_EQ(imports->importId, 0x0F);
    EXPECT_EQ(imports->endEntryId, 0);
    EXPECT_EQ(copyOf(imports->endEntryPointer), nullptr);
    EXPECT_EQ(linkage->moduleId, 0x13);
    ASSERT_NE(copyOf(linkage->moduleInit), nullptr);
    // Init and deinit are one and the same function, so a change to either affects both.
    EXPECT_EQ(copyOf(linkage->moduleInit), copyOf(linkage->moduleDeinit));
    linkage->moduleInit(); // does nothing, must not fail
    EXPECT_EQ(linkage->flags, 0u);
    EXPECT_EQ(linkage->status, 0u);
    EXPECT_EQ(linkage->moduleVersion, 0x900);
    ASSERT_NE(avionics(), nullptr);
    ASSERT_NE(lightmap(), nullptr);
    EXPECT_EQ(copyOf(linkage->gauges[2]), nullptr);
    EXPECT_STREQ(avionics()->gaugeName, "avionics");
    EXPECT_STREQ(lightmap()->gaugeName, "lightmap");
}

TEST_F(ZarnModule, HeadersElementsAndMouseListsHoldTheHostValues) {
    for (GAUGEHDR* header : {avionics(), lightmap()}) {
        EXPECT_EQ(header->gaugeHeaderVersion, 1000);
        EXPECT_EQ(header->defaultSizeX, 1024);
        EXPECT_EQ(header->defaultSizeY, 0);
        EXPECT_EQ(copyOf(header->userData), nullptr);
        ELEMENT_STATIC_IMAGE* e = element(header);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->elementType, 0);
        EXPECT_EQ(e->resourceId, 4104);
        EXPECT_EQ(e->imageFlags, 0x24u);
        EXPECT_EQ(copyOf(e->gaugeHeader), avionics()) << "both elements name the avionics header";
        EXPECT_EQ(copyOf(e->previousElement), nullptr);
        EXPECT_EQ(copyOf(e->nextElementList), nullptr);
        auto* mouse = static_cast<host::MOUSERECT*>(header->mouseRectangleList);
        ASSERT_NE(mouse, nullptr);
        const int32_t types[] = {1, 3, 0};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(mouse[i].rectangleType, types[i]);
            EXPECT_EQ(mouse[i].cursor, -1);
            // The OR of the four box values is 0 exactly when each of them is 0.
            EXPECT_EQ(mouse[i].box[0] | mouse[i].box[1] | mouse[i].box[2] | mouse[i].box[3], 0);
            EXPECT_EQ(mouse[i].eventId, 0);
            EXPECT_EQ(copyOf(mouse[i].function), nullptr);
        }
    }
    EXPECT_EQ(copyOf(avionics()->elementList[1]), nullptr);
    EXPECT_NE(copyOf(avionics()->mouseRectangleList), copyOf(lightmap()->mouseRectangleList));
    EXPECT_NE(copyOf(avionics()->gaugeCallback), copyOf(lightmap()->gaugeCallback));
    // The two 16-byte ids agree in their first 15 bytes and differ in the last, which is data4[7].
    EXPECT_EQ(std::memcmp(&avionics()->guid, &lightmap()->guid, 15), 0);
    EXPECT_NE(avionics()->guid.data4[7], lightmap()->guid.data4[7]);
}

TEST_F(ZarnModule, EveryForwarderOfBothHeadersPassesTheAvionicsElement) {
    // The lightmap header's routines pass the avionics element too, so one expected pointer serves
    // both rounds of the loop.
    void* expected = element(avionics());
    for (GAUGEHDR* header : {avionics(), lightmap()}) {
        host.elementCalls.clear();
        EXPECT_EQ(header->queryRoutine(), host.queryResult);
        header->installRoutine(reinterpret_cast<void*>(uintptr_t{0xABC}));
        header->initializeRoutine();
        header->updateRoutine();
        header->generateRoutine(17);
        header->drawRoutine();
        header->killRoutine();
        // The calls in the order made above, under the host's names for them: drawRoutine arrives
        // as "plot". Routines without an argument are recorded with 0.
        const std::vector<std::pair<std::string, uintptr_t>> calls = {
            {"query", 0},     {"install", 0xABC}, {"initialize", 0}, {"update", 0},
            {"generate", 17}, {"plot", 0},        {"kill", 0}};
        ASSERT_EQ(host.elementCalls.size(), calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(host.elementCalls[i].routine, calls[i].first);
            EXPECT_EQ(host.elementCalls[i].element, expected) << calls[i].first;
            EXPECT_EQ(host.elementCalls[i].argument, calls[i].second) << calls[i].first;
        }
    }
}

TEST_F(ZarnModule, PreDrawBeforeAnySurfaceLeavesTheFlagsAlone) {
    // Must run before any post-install of the process: the surfaces live until unload.
    element(avionics())->imageFlags |= host::IMAGE_CHANGED_BIT;
    element(lightmap())->imageFlags |= host::IMAGE_CHANGED_BIT;
    element(avionics())->deviceContext = nullptr;
    service(avionics(), host::PANEL_SERVICE_POST_INSTALL); // a null device context creates nothing
    service(avionics(), host::PANEL_SERVICE_PRE_DRAW);
    service(lightmap(), host::PANEL_SERVICE_PRE_DRAW);
    EXPECT_EQ(element(avionics())->imageFlags & host::IMAGE_CHANGED_BIT, host::IMAGE_CHANGED_BIT);
    EXPECT_EQ(element(lightmap())->imageFlags & host::IMAGE_CHANGED_BIT, host::IMAGE_CHANGED_BIT);
    // The flags live in the module, which stays loaded, and other tests compare them with exactly
    // 0x24; the bits set above must not remain.
    element(avionics())->imageFlags &= ~host::IMAGE_CHANGED_BIT;
    element(lightmap())->imageFlags &= ~host::IMAGE_CHANGED_BIT;
}

TEST_F(ZarnModule, PreDrawWithASurfaceClearsTheChangedBitEvenWithoutARepaint) {
    service(avionics(), host::PANEL_SERVICE_PRE_INSTALL);
    giveSurface(avionics(), surface);
    giveSurface(lightmap(), surface);
    for (GAUGEHDR* header : {avionics(), lightmap()}) {
        // The bit is set by hand, as a host would find it after a change. Pre-draw has to take it
        // out and leave the other bits, so the result is 0x24 again.
        element(header)->imageFlags |= host::IMAGE_CHANGED_BIT;
        service(header, host::PANEL_SERVICE_PRE_DRAW);
        EXPECT_EQ(element(header)->imageFlags, 0x24u) << header->gaugeName;
    }
    service(avionics(), host::PANEL_SERVICE_PRE_KILL);
}

TEST_F(ZarnModule, KillClosesSimConnectOnceAndInstallOpensItAgain) {
    service(avionics(), host::PANEL_SERVICE_PRE_INSTALL);
    // The number of opens in one install is measured instead of assumed. The second install must
    // add the same number, hence twice this value below, while two kills in a row still give a
    // single close.
    const int opened = host.openCount;
    service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    ASSERT_GT(opened, 0);
    EXPECT_EQ(host.closeCount, 1);
    service(avionics(), host::PANEL_SERVICE_PRE_INSTALL);
    EXPECT_EQ(host.openCount, 2 * opened);
    service(avionics(), host::PANEL_SERVICE_PRE_KILL);
}

TEST_F(ZarnModule, KillThenInstallGivesNoDuplicateWatches) {
    host.set("AvionicsElecPower", 1.0);
    host.set("Com1OnOff", 1.0);
    service(avionics(), host::PANEL_SERVICE_PRE_INSTALL);
    service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    service(avionics(), host::PANEL_SERVICE_PRE_INSTALL);
    // Past the radio's power-up, then one detent of the COM 1 inner knob.
    for (int frame = 0; frame < 120; ++frame) {
        // 120 frames of 33 ms make 3960 ms of host time.
        host.advanceMs(33);
        service(avionics(), host::PANEL_SERVICE_PRE_UPDATE);
    }
    // Whatever was sent during the power-up is dropped, so the count below covers the one knob
    // step alone.
    host.transmissions.clear();
    // The step is added to the current value because the watch compares with what it last saw; a
    // fixed value might equal it and give no change.
    host.set("Com1FreqInnerKnob", host.get("Com1FreqInnerKnob") + 1.0);
    service(avionics(), host::PANEL_SERVICE_PRE_UPDATE);
    size_t steps = 0;
    for (const auto& sent : host.transmissions) {
        steps += sent.eventId == 65639 ? 1 : 0; // COM_RADIO_FRACT_INC
    }
    EXPECT_EQ(steps, 1u) << "one watch, one step: a second install must not add its watches again";
    service(avionics(), host::PANEL_SERVICE_PRE_KILL);
}

TEST_F(ZarnModule, UnknownServicesAndNullArgumentsChangeNothing) {
    const uint32_t avionicsFlags = element(avionics())->imageFlags;
    // The ids missing between 0 and 17, namely 2, 3, 6, 10 and 12, are the five services that the
    // other tests drive.
    for (int32_t id : {0, 1, 4, 5, 7, 8, 9, 11, 13, 14, 15, 16, 17, 99, -1}) {
        service(avionics(), id);
        service(lightmap(), id);
    }
    EXPECT_EQ(element(avionics())->imageFlags, avionicsFlags);
    EXPECT_TRUE(host.keyEvents.empty());
    EXPECT_TRUE(host.transmissions.empty());
    // The host may hand a null header: the callbacks still return quietly.
    avionics()->gaugeCallback(nullptr, host::PANEL_SERVICE_PRE_DRAW, nullptr);
    lightmap()->gaugeCallback(nullptr, host::PANEL_SERVICE_POST_INSTALL, nullptr);
}

TEST_F(ZarnModule, AHostWithoutAPanelsTableCannotCrashTheModule) {
    // SetUp has already attached the host, so the table is taken away again here. A whole life
    // from install to kill then runs without it: the query falls back to 0 and the fake host
    // records no element call.
    imports->tablePointer = nullptr;
    service(avionics(), host::PANEL_SERVICE_PRE_INSTALL);
    giveSurface(avionics(), surface);
    giveSurface(lightmap(), surface);
    for (int frame = 0; frame < 6; ++frame) {
        service(avionics(), host::PANEL_SERVICE_PRE_UPDATE);
        service(avionics(), host::PANEL_SERVICE_PRE_DRAW);
        service(lightmap(), host::PANEL_SERVICE_PRE_DRAW);
    }
    EXPECT_EQ(avionics()->queryRoutine(), 0);
    avionics()->drawRoutine();
    service(avionics(), host::PANEL_SERVICE_PRE_KILL);
    EXPECT_TRUE(host.elementCalls.empty());
    EXPECT_TRUE(host.keyEvents.empty());
}

TEST_F(ZarnModule, AWrongMagicDeviceContextIsNeverDrawnInto) {
    platform::GaugeHostDC bogus = surface;
    // The copy keeps the real size and pixel pointer, so drawing in spite of the wrong magic would
    // show up in the buffer.
    bogus.magic = 0xDEADBEEF;
    // A fill value other than 0 also reveals a plain clear to black or to transparent.
    std::fill(pixels.begin(), pixels.end(), 0x12345678u);
    service(avionics(), host::PANEL_SERVICE_PRE_INSTALL);
    giveSurface(avionics(), bogus);
    for (int frame = 0; frame < 6; ++frame) {
        service(avionics(), host::PANEL_SERVICE_PRE_UPDATE);
        service(avionics(), host::PANEL_SERVICE_PRE_DRAW);
    }
    EXPECT_EQ(pixels[0], 0x12345678u);
    EXPECT_EQ(pixels[pixels.size() - 1], 0x12345678u);
    service(avionics(), host::PANEL_SERVICE_PRE_KILL);
}

} // namespace
