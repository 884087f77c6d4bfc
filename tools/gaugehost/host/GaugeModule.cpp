/*
 * Brings one gauge module into the process, checks the two records it exports and drives its
 * gauges through their callbacks until it is unloaded. The order is load, callModuleInit,
 * installGauges, then serviceAll and preDrawAll for the frames, then killGauges and unload; unload
 * runs the module deinit but no kill routine, so killGauges has to come first. Headers and
 * elements belong to the module's memory, so no gauge may be serviced after unload. Calls into the
 * module run inside a ModuleCall scope that carries the file name, the gauge if there is one, and
 * the phase.
 */
#include "tools/gaugehost/host/GaugeModule.h"

#include "tools/gaugehost/host/CrashReporter.h"
#include "tools/gaugehost/host/Host.h"

#include "tools/gaugehost/system/System.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace gaugehost {
namespace {

// The null that ends the list must lie within these 64 slots, so a module can have at most 63
// gauges.
constexpr size_t maxGauges = 64;
// Byte offsets into packed records: the init pointer fills 0x04 to 0x0B and the deinit pointer
// follows at 0x0C. With 8-byte pointers, gauge slot 2 is at 0x20 + 2 * 8 = 0x30.
constexpr size_t linkageGaugeList = 0x20;
constexpr size_t linkageModuleInit = 0x04;
constexpr size_t linkageModuleDeinit = 0x0C;
constexpr size_t importTablePointer = 0x04;

// Copies the bytes instead of dereferencing a cast pointer, because an offset such as 0x04 is not
// aligned for an 8-byte pointer.
template <typename T> T readAt(const unsigned char* record, size_t offset) {
    T value;
    // T is often a pointer read out of a host record: the size wanted is the pointer's.
    std::memcpy(&value, record + offset, sizeof value); // NOLINT(bugprone-sizeof-expression)
    return value;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gauge names come from the module; they are read only up to a sane length.
std::string gaugeNameOf(const host::GAUGEHDR* header) {
    const char* name = header->gaugeName;
    if (name == nullptr) {
        return {};
    }
    // A name without a terminator is cut at 256 characters; a null one has become an empty string
    // above, which load() refuses.
    return std::string(name, strnlen(name, 256));
}

} // namespace

// fileName_ is made from path_, not from the parameter, which has been moved from by then; path_
// must therefore stay declared before fileName_.
GaugeModule::GaugeModule(Host& host, std::string path)
    : host_(host), path_(std::move(path)), fileName_(baseName(path_)) {}

GaugeModule::~GaugeModule() {
    // An explicit unload() leaves handle_ null, so the module is not closed twice. Unloading comes
    // before the callers are forgotten, as the deinit may still call the host and be noted under
    // this file name.
    if (handle_ != nullptr) {
        unload();
    }
    // The named variables remember callers by their file name's address, which goes now.
    host_.namedVariables().forgetCallers();
}

bool GaugeModule::isIlluminationGauge(const std::string& gaugeName) noexcept {
    static const char* const illuminationGauges[] = {"c2", "c1", "c5", "c7", "vc_gxml", "c9"};
    for (const char* name : illuminationGauges) {
        if (gaugeName == name) {
            return true;
        }
    }
    return false;
}

std::pair<int, int> GaugeModule::surfaceSize(const std::string& gaugeName, const host::GAUGEHDR& header) {
    if (gaugeName == "avionics" || gaugeName == "lightmap") {
        return {1024, 447};
    }
    if (isIlluminationGauge(gaugeName)) {
        return {1024, 1024};
    }
    // A size outside 1 to 4096 is replaced: the width by 256, the height by the width just chosen.
    // A header of 512 x 0 gives 512 x 512, and 0 x 300 gives 256 x 300.
    const int width = header.defaultSizeX > 0 && header.defaultSizeX <= 4096 ? header.defaultSizeX : 256;
    const int height = header.defaultSizeY > 0 && header.defaultSizeY <= 4096 ? header.defaultSizeY : width;
    return {width, height};
}

std::unique_ptr<GaugeModule> GaugeModule::load(const std::string& path, Host& host, std::string& error) {
    std::error_code ec;
    // With an error_code the check does not throw; a missing path and a directory both end here.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "module file not found: " + path;
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<GaugeModule> module(new GaugeModule(host, path));
    std::string reason;
    {
        ModuleCall call(module->fileName_.c_str(), nullptr, "load (static constructors)");
        module->handle_ = os::openModule(path, reason);
    }
    if (module->handle_ == nullptr) {
        error = "cannot load " + path + ": " + reason;
        return nullptr;
    }
    module->linkage_ = static_cast<unsigned char*>(os::moduleSymbol(module->handle_, "Linkage"));
    module->importTable_ = static_cast<unsigned char*>(os::moduleSymbol(module->handle_, "ImportTable"));
    if (module->linkage_ == nullptr || module->importTable_ == nullptr) {
        error = path + " is not a gauge module: it does not export both Linkage and ImportTable";
        // initialised_ is still false on the failure paths, so this unload closes the module
        // without calling its deinit.
        module->unload();
        return nullptr;
    }
    if (readAt<int32_t>(module->linkage_, 0) != host::MODULE_ID ||
        readAt<int32_t>(module->importTable_, 0) != host::PANELS_IMPORT_ID) {
        error = path + ": Linkage module id or ImportTable import id is not the host's (0x13, 0x0F)";
        module->unload();
        return nullptr;
    }
    for (size_t slot = 0;; ++slot) {
        // Tested before the slot is read, so a list with no null at its end is not followed past
        // slot 63.
        if (slot == maxGauges) {
            error = path + ": the gauge list in Linkage has no end within " + std::to_string(maxGauges) +
                    " entries";
            module->unload();
            return nullptr;
        }
        auto* header = readAt<host::GAUGEHDR*>(module->linkage_, linkageGaugeList + slot * sizeof(void*));
        if (header == nullptr) {
            break;
        }
        Gauge gauge;
        gauge.header = header;
        gauge.name = gaugeNameOf(header);
        // Only the first entry of the element list is used; its device context and image flags are
        // what the later steps work on.
        gauge.element = header->elementList != nullptr ? header->elementList[0] : nullptr;
        if (gauge.name.empty() || gauge.element == nullptr || header->gaugeCallback == nullptr) {
            error = path + ": gauge header " + std::to_string(slot + 1) +
                    " has no name, no element or no gauge callback";
            module->unload();
            return nullptr;
        }
        module->gauges_.push_back(std::move(gauge));
    }
    // The PANELS table goes in before anything of the module is called.
    void* table = host.panelsTable();
    // The module gets the table's address, not a copy, so the host must outlive the module. The
    // field at 0x04 is unaligned, hence the memcpy.
    std::memcpy(module->importTable_ + importTablePointer, &table, sizeof table);
    host.log()
        .record("module_load")
        .field("file", module->fileName_)
        .field("path", path)
        .field("gauges", static_cast<int64_t>(module->gauges_.size()));
    return module;
}

// Returns the first match in Linkage order, or null. The pointer goes into gauges_ and lasts only
// while that vector is not resized.
GaugeModule::Gauge* GaugeModule::gauge(const std::string& name) noexcept {
    for (Gauge& g : gauges_) {
        if (g.name == name) {
            return &g;
        }
    }
    return nullptr;
}

void GaugeModule::callModuleInit() {
    auto init = readAt<host::ModuleInitRoutine>(linkage_, linkageModuleInit);
    if (init != nullptr) {
        ModuleCall call(fileName_.c_str(), nullptr, "module init");
        init();
    }
    // Set even when the module has no init routine, so that unload() still calls its deinit.
    initialised_ = true;
}

void GaugeModule::service(Gauge& gauge, int32_t serviceId) {
    ModuleCall call(fileName_.c_str(), gauge.name.c_str(), "service", serviceId);
    gauge.header->gaugeCallback(gauge.header, serviceId, nullptr);
    // There is no surface yet during pre-install; from post-install on, each service call marks
    // the surface as drawn, whatever the callback did.
    if (gauge.surface) {
        gauge.surface->markDrawn();
    }
}

void GaugeModule::installGauges() {
    // All elements are named before the first gauge is installed, so that an element-list call
    // made during any install is logged with a name and not as "?".
    for (Gauge& gauge : gauges_) {
        host_.nameElement(gauge.element, fileName_ + ":" + gauge.name);
    }
    for (Gauge& gauge : gauges_) {
        service(gauge, host::PANEL_SERVICE_PRE_INSTALL);
        if (gauge.header->installRoutine != nullptr) {
            ModuleCall call(fileName_.c_str(), gauge.name.c_str(), "install routine");
            gauge.header->installRoutine(handle_);
        }
        const auto [width, height] = surfaceSize(gauge.name, *gauge.header);
        // The surface is created and its device context stored in the element before post-install,
        // so the callback finds it there from that service on.
        gauge.surface = std::make_unique<Surface>(width, height, isIlluminationGauge(gauge.name));
        gauge.element->deviceContext = gauge.surface->deviceContext();
        service(gauge, host::PANEL_SERVICE_POST_INSTALL);
        service(gauge, host::PANEL_SERVICE_CONNECT_TO_WINDOW);
        if (extraServices_) {
            service(gauge, host::PANEL_SERVICE_PRE_INITIALIZE);
            service(gauge, host::PANEL_SERVICE_POST_INITIALIZE);
            service(gauge, host::PANEL_SERVICE_PANEL_OPEN);
        }
        host_.log()
            .record("gauge_install")
            .field("module", fileName_)
            .field("gauge", gauge.name)
            .field("width", width)
            .field("height", height);
    }
    installed_ = true;
}

void GaugeModule::serviceAll(int32_t serviceId) {
    for (Gauge& gauge : gauges_) {
        service(gauge, serviceId);
    }
}

void GaugeModule::preDrawAll() {
    for (Gauge& gauge : gauges_) {
        // The host marks the image as taken; a module that draws clears the bit again.
        gauge.element->imageFlags |= host::IMAGE_CHANGED_BIT;
        service(gauge, host::PANEL_SERVICE_PRE_DRAW);
        // Checked before post-draw: a bit cleared only during post-draw is not counted, since the
        // next frame sets it again first.
        if ((gauge.element->imageFlags & host::IMAGE_CHANGED_BIT) == 0) {
            ++gauge.imageChanges;
        }
        if (extraServices_) {
            service(gauge, host::PANEL_SERVICE_POST_DRAW);
        }
    }
}

void GaugeModule::killGauges() {
    // Makes a second call, or a call without an install, do nothing.
    if (!installed_) {
        return;
    }
    for (Gauge& gauge : gauges_) {
        service(gauge, host::PANEL_SERVICE_PRE_KILL);
        if (gauge.header->killRoutine != nullptr) {
            ModuleCall call(fileName_.c_str(), gauge.name.c_str(), "kill routine");
            gauge.header->killRoutine();
        }
        if (extraServices_) {
            service(gauge, host::PANEL_SERVICE_POST_KILL);
        }
    }
    installed_ = false;
}

bool GaugeModule::unload() {
    if (handle_ == nullptr) {
        return true;
    }
    // The deinit pointer is read out of Linkage, so this must happen while the module is still
    // mapped.
    if (initialised_) {
        auto deinit = readAt<host::ModuleInitRoutine>(linkage_, linkageModuleDeinit);
        if (deinit != nullptr) {
            ModuleCall call(fileName_.c_str(), nullptr, "module deinit");
            deinit();
        }
        initialised_ = false;
    }
    for (Gauge& gauge : gauges_) {
        gauge.header = nullptr; // the records go with the module; the surfaces stay with the host
        gauge.element = nullptr;
    }
    {
        ModuleCall call(fileName_.c_str(), nullptr, "unload (static destructors)");
        os::closeModule(handle_);
    }
    handle_ = nullptr;
    linkage_ = nullptr;
    importTable_ = nullptr;
    // A Windows module handle holds no reference, so a module that asks the system for its own
    // handle still unloads when the host frees it. On Linux such a handle comes from
    // dlopen(RTLD_NOLOAD), which does hold one; the host gives those references back, as freeing
    // the module means, so that its static destructors run now and not at process exit.
    int released = 0;
    // Each release has its own ModuleCall, since the one that drops the last reference runs the
    // static destructors. The loop stops at the first refusal, or after 64 releases.
    for (; released < 64; ++released) {
        ModuleCall call(fileName_.c_str(), nullptr, "unload (static destructors)");
        if (!os::releaseSelfReference(path_)) {
            break;
        }
    }
    // handle_ is null by now whatever the answer, so a module that stayed in the process is not
    // unloaded again by the destructor.
    const bool gone = !os::moduleStillLoaded(path_);
    host_.log()
        .record("module_unload")
        .field("file", fileName_)
        .field("unloaded", gone)
        .field("self_references_released", released);
    return gone;
}

} // namespace gaugehost
