// A gauge module that crashes, for the Windows host simulator's crash report: the gauge "boom"
// writes through a null pointer at its first pre-draw, or, with GAUGEHOST_CRASH=abort in the
// environment, the module init aborts. gaugehost.exe must name the module, gauge, call and frame
// and end with exit status 3.
#include "host/HostRecords.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace host;

namespace {

GAUGEHDR header{};
ELEMENT_STATIC_IMAGE element{};
ELEMENT_STATIC_IMAGE* elements[] = {&element, nullptr};

void moduleInit() {
    const char* kind = std::getenv("GAUGEHOST_CRASH");
    if (kind != nullptr && std::strcmp(kind, "abort") == 0) {
        std::abort();
    }
}

void moduleDeinit() {}

void callback(GAUGEHDR*, int32_t service, void*) {
    if (service == PANEL_SERVICE_PRE_DRAW) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
}

GAUGEHDR* gauge() {
    header.gaugeHeaderVersion = GAUGE_HEADER_VERSION;
    header.gaugeName = "boom";
    header.elementList = elements;
    header.defaultSizeX = 16;
    header.defaultSizeY = 16;
    header.gaugeCallback = callback;
    element.gaugeHeader = &header;
    return &header;
}

} // namespace

extern "C" {
__declspec(dllexport) host::ImportTable ImportTable = {PANELS_IMPORT_ID, nullptr, 0, nullptr};
__declspec(dllexport) LinkageRecord<1> Linkage = {MODULE_ID, moduleInit,     moduleDeinit,      0,
                                                  0,         MODULE_VERSION, {gauge(), nullptr}};
}
