#pragma once
// One loaded copy of the built module, driven as the host contract says: loaded with dlopen, its
// Linkage and ImportTable found by name, its gauges called with service codes. For tests that judge
// the module from outside, as any host does.
#include "host/HostRecords.h"
#include "platform/GaugeHostDC.h"
#include "tests/support/FakeHost.h"

#include <dlfcn.h>

#include <string>

namespace testing_host {

class HostedModule {
public:
    explicit HostedModule(const std::string& path) {
        library_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) {
            error_ = ::dlerror();
            return;
        }
        linkage_ = static_cast<host::LinkageRecord<2>*>(::dlsym(library_, "Linkage"));
        imports_ = static_cast<host::ImportTable*>(::dlsym(library_, "ImportTable"));
    }
    bool loaded() const { return linkage_ != nullptr && imports_ != nullptr; }
    const std::string& error() const { return error_; }
    void attach(FakeHost& host) { host.attach(*imports_); }
    void detach() { imports_->tablePointer = nullptr; }
    int unload() {
        void* library = library_;
        library_ = nullptr;
        linkage_ = nullptr;
        imports_ = nullptr;
        return library == nullptr ? -1 : ::dlclose(library);
    }

    // The module's own init and deinit, which a host calls after load and before unload.
    void init() const { linkage_->moduleInit(); }
    void deinit() const { linkage_->moduleDeinit(); }

    host::GAUGEHDR* avionics() const { return linkage_->gauges[0]; }
    host::GAUGEHDR* lightmap() const { return linkage_->gauges[1]; }
    static void service(host::GAUGEHDR* header, int32_t id) { header->gaugeCallback(header, id, nullptr); }
    // One simulation frame's services as a host calls them: the avionics update (with the poll), then
    // the draws of both gauges.
    void frameServices() const {
        service(avionics(), host::PANEL_SERVICE_PRE_UPDATE);
        service(avionics(), host::PANEL_SERVICE_PRE_DRAW);
        service(lightmap(), host::PANEL_SERVICE_PRE_DRAW);
    }
    // The end of a flight before unload: both gauges killed, then the module's deinit.
    void killGaugesAndDeinit() const {
        for (host::GAUGEHDR* gauge : {avionics(), lightmap()}) {
            service(gauge, host::PANEL_SERVICE_PRE_KILL);
            gauge->killRoutine();
        }
        deinit();
    }
    static void giveSurface(host::GAUGEHDR* header, platform::GaugeHostDC& dc) {
        header->elementList[0]->deviceContext = &dc;
        service(header, host::PANEL_SERVICE_POST_INSTALL);
    }

private:
    void* library_ = nullptr;
    host::LinkageRecord<2>* linkage_ = nullptr;
    host::ImportTable* imports_ = nullptr;
    std::string error_;
};

} // namespace testing_host
