#include "avionics/core/SimEventBridge.h"

#include "host/HostServices.h"

namespace avionics {

SimEventBridge& SimEventBridge::instance() {
    static SimEventBridge bridge;
    return bridge;
}

SimEventBridge::~SimEventBridge() { close(); }

void SimEventBridge::close() noexcept {
    if (!isOpen()) {
        return;
    }
    const host::SimConnectApi& api = host::simConnect();
    if (api.close != nullptr) {
        api.close(handle_);
    }
    handle_ = notOpen;
}

} // namespace avionics
