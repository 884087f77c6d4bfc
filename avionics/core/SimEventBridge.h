#pragma once
// The module's one SimConnect client: names the host events the devices send, takes over the host's
// autopilot and heading-bug events, and collects the VOR stations the host reports.
#include <cstdint>

namespace avionics {

class SimEventBridge {
public:
    // The handle value of a connection that is not open (all bits set).
    static inline void* const notOpen = reinterpret_cast<void*>(~uintptr_t{0});

    static SimEventBridge& instance();

    SimEventBridge() = default;
    virtual ~SimEventBridge();
    SimEventBridge(const SimEventBridge&) = delete;
    SimEventBridge& operator=(const SimEventBridge&) = delete;

    bool isOpen() const noexcept { return handle_ != notOpen; }
    // Closes the connection when it is open and marks it not open.
    void close() noexcept;

    void* handle() const noexcept { return handle_; }

private:
    void* handle_ = notOpen;
};

} // namespace avionics
