// The avionics module's face to the host: the two exported records, the "avionics" and "lightmap"
// gauges, the load-time objects and the gauge callbacks.
#include "avionics/core/ZarnModule.h"

#include "avionics/core/Avionics.h"
#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
#include "host/Panels.h"
#include "platform/Platform.h"

#if defined(_WIN32)
#define ZARN_EXPORT
#else
// Hidden default visibility would otherwise keep both records out of the module's exported
// symbols; on Windows the macro expands to nothing.
#define ZARN_EXPORT __attribute__((visibility("default")))
#endif

using host::ELEMENT_STATIC_IMAGE;
using host::GAUGEHDR;

namespace {

// A callable with no effect, for the two function slots in Linkage and for the InputMonitor change
// hook set at pre-install.
void doNothing() {}

} // namespace

extern "C" {
ZARN_EXPORT host::ImportTable ImportTable = {host::PANELS_IMPORT_ID, nullptr, 0, nullptr};
// The gauge list ends with a null entry after the two headers. Only their addresses are taken
// here, so it does not matter that the headers are filled in later in this file.
ZARN_EXPORT host::LinkageRecord<2> Linkage = {host::MODULE_ID,
                                              &doNothing,
                                              &doNothing,
                                              0,
                                              0,
                                              host::MODULE_VERSION,
                                              {&zarn::avionicsHeader, &zarn::lightmapHeader, nullptr}};
}

namespace zarn {
namespace {

// The element every forwarder passes on: the first element of the first header in Linkage, which is
// the "avionics" element whichever header the host called through.
void* forwardedElement() noexcept {
    // Read from Linkage at each call. A missing header or element list gives null instead of being
    // dereferenced, and the calls below pass that null on as it is.
    GAUGEHDR* first = Linkage.gauges[0];
    if (first == nullptr || first->elementList == nullptr) {
        return nullptr;
    }
    return first->elementList[0];
}

// These routines get no header argument, so they cannot tell which gauge the host called them for;
// one set therefore serves both headers.
int32_t queryForwarder() { return host::panels::element_list_query(forwardedElement()); }
void installForwarder(void* resourceHandle) {
    host::panels::element_list_install(forwardedElement(), resourceHandle);
}
void initializeForwarder() { host::panels::element_list_initialize(forwardedElement()); }
void updateForwarder() { host::panels::element_list_update(forwardedElement()); }
void generateForwarder(uint32_t phase) { host::panels::element_list_generate(forwardedElement(), phase); }
void drawForwarder() { host::panels::element_list_plot(forwardedElement()); }
void killForwarder() { host::panels::element_list_kill(forwardedElement()); }

void avionicsCallback(GAUGEHDR* header, int32_t serviceId, void* extraData) noexcept;
void lightmapCallback(GAUGEHDR* header, int32_t serviceId, void* extraData) noexcept;

constexpr uint32_t elementImageFlags = host::IMAGE_CREATE_DIBSECTION | 0x04;

// The header is value-initialised first, so fields not assigned below keep their zero or default
// value. `mouse` is dereferenced here, so the mouse lists must be defined above the headers:
// objects at namespace scope in one file are initialised in the order of their definitions.
GAUGEHDR makeHeader(const char* name, ELEMENT_STATIC_IMAGE** elements, host::MouseList* mouse,
                    host::GaugeCallback callback, uint8_t guidLastByte) {
    GAUGEHDR header{};
    header.gaugeHeaderVersion = host::GAUGE_HEADER_VERSION;
    header.gaugeName = name;
    header.elementList = elements;
    header.queryRoutine = &queryForwarder;
    header.installRoutine = &installForwarder;
    header.initializeRoutine = &initializeForwarder;
    header.updateRoutine = &updateForwarder;
    header.generateRoutine = &generateForwarder;
    header.drawRoutine = &drawForwarder;
    header.killRoutine = &killForwarder;
    header.defaultSizeX = 1024;
    header.defaultSizeY = 0;
    header.mouseRectangleList = mouse->records;
    header.gaugeCallback = callback;
    // Fixed for the life of the product: {5A41524E-7A61-4176-696F-6E6963730101}, lightmap ...02.
    header.guid = {0x5A41524E, 0x7A61, 0x4176, {0x69, 0x6F, 0x6E, 0x69, 0x63, 0x73, 0x01, guidLastByte}};
    return header;
}

// Both gauges' elements are made here, so they start with the same resource, flags and gauge
// header. Only the address of avionicsHeader is taken, which is why that header may be initialised
// after the elements.
ELEMENT_STATIC_IMAGE makeElement() {
    ELEMENT_STATIC_IMAGE element{};
    element.elementType = 0;
    element.resourceId = 4104;
    element.gaugeHeader = &avionicsHeader;
    element.imageFlags = elementImageFlags;
    return element;
}

host::MouseList avionicsMouse = host::makeEmptyMouseList();
host::MouseList lightmapMouse = host::makeEmptyMouseList();

} // namespace

ELEMENT_STATIC_IMAGE avionicsElement = makeElement();
ELEMENT_STATIC_IMAGE lightmapElement = makeElement();
ELEMENT_STATIC_IMAGE* avionicsElements[2] = {&avionicsElement, nullptr};
ELEMENT_STATIC_IMAGE* lightmapElements[1] = {&lightmapElement};
GAUGEHDR avionicsHeader = makeHeader("avionics", avionicsElements, &avionicsMouse, &avionicsCallback, 0x01);
GAUGEHDR lightmapHeader = makeHeader("lightmap", lightmapElements, &lightmapMouse, &lightmapCallback, 0x02);

namespace {

// Load-time construction, in order: the PANELS table is reached through our own ImportTable; the module
// handle is chosen by file name; then the one Avionics object is built with it.
struct ImportBinding {
    ImportBinding() { host::bindImportTable(&ImportTable); }
} importBinding;

// The second name is looked up only when the first gives no handle, and its result is returned as
// it is, a null one included.
platform::ModuleHandle chooseModuleHandle() noexcept {
    if (platform::ModuleHandle zarn = platform::loadedModuleByFileName("Zarn.dll")) {
        return zarn;
    }
    return platform::loadedModuleByFileName("Tovi.dll");
}

platform::ModuleHandle moduleHandle = chooseModuleHandle();
avionics::Avionics theAvionics(moduleHandle);

// Follows the header the host passed in rather than forwardedElement(), so each gauge gets the
// device context of its own element. A missing link on the way gives null.
void* firstElementDeviceContext(GAUGEHDR* header) noexcept {
    if (header == nullptr || header->elementList == nullptr || header->elementList[0] == nullptr) {
        return nullptr;
    }
    return header->elementList[0]->deviceContext;
}

void clearImageChanged(GAUGEHDR* header) noexcept {
    if (header != nullptr && header->elementList != nullptr && header->elementList[0] != nullptr) {
        header->elementList[0]->imageFlags &= ~host::IMAGE_CHANGED_BIT;
    }
}

void avionicsCallback(GAUGEHDR* header, int32_t serviceId, void*) noexcept {
    try {
        switch (serviceId) {
        case host::PANEL_SERVICE_PRE_INSTALL:
            avionics::InputMonitor::instance().changeHook = &doNothing;
            theAvionics.install();
            break;
        case host::PANEL_SERVICE_POST_INSTALL:
            theAvionics.createSurface(avionics::GaugeSurface::Avionics, firstElementDeviceContext(header));
            break;
        case host::PANEL_SERVICE_PRE_UPDATE:
            // The update comes before the poll, so an input change found by this poll first
            // reaches update() in the next cycle.
            theAvionics.update();
            avionics::InputMonitor::instance().poll();
            break;
        case host::PANEL_SERVICE_PRE_DRAW:
            // Before a surface exists the draw is skipped and the element's flags stay untouched.
            if (theAvionics.hasSurface(avionics::GaugeSurface::Avionics)) {
                theAvionics.drawAvionics();
                clearImageChanged(header);
            }
            break;
        case host::PANEL_SERVICE_PRE_KILL:
            // theAvionics is not destroyed here: it is a static object that lives until the module
            // unloads. Only the shared monitor and event bridge are wound down.
            avionics::InputMonitor::instance().clear();
            avionics::SimEventBridge::instance().close();
            break;
        default:
            break;
        }
    } catch (...) {
        // Nothing may escape into the host; a failed service leaves the module as it was.
    }
}

// Handles only the lightmap's surface and drawing. Install, update and kill work on objects both
// gauges share, so they are left to avionicsCallback and are not done a second time for this
// gauge.
void lightmapCallback(GAUGEHDR* header, int32_t serviceId, void*) noexcept {
    try {
        switch (serviceId) {
        case host::PANEL_SERVICE_POST_INSTALL:
            theAvionics.createSurface(avionics::GaugeSurface::Lightmap, firstElementDeviceContext(header));
            break;
        case host::PANEL_SERVICE_PRE_DRAW:
            if (theAvionics.hasSurface(avionics::GaugeSurface::Lightmap)) {
                theAvionics.drawLightmap();
                clearImageChanged(header);
            }
            break;
        default:
            break;
        }
    } catch (...) {
    }
}

} // namespace

// Usable once this file's load-time objects are built; a static initialiser elsewhere could get
// the reference before the object exists.
avionics::Avionics& moduleAvionics() noexcept { return theAvionics; }

} // namespace zarn
