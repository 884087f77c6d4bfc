#pragma once
// Turns cockpit writes to named variables into device calls: once per frame every watched variable is
// read, and each one that differs from the value seen at the previous poll is reported to its owner.
#include "avionics/core/InputMonitorListener.h"
#include "host/NamedVariable.h"

#include <vector>

namespace avionics {

struct Watch {
    host::NamedVariable variable;
    double lastValue = 0.0;
    InputMonitorListener* listener = nullptr; // not owned
    int32_t listenerId = 0;
    bool resetToZero = false;
};

class InputMonitor {
public:
    using ChangeHook = void (*)();

    static InputMonitor& instance();

    InputMonitor() = default;
    virtual ~InputMonitor() = default;
    InputMonitor(const InputMonitor&) = delete;
    InputMonitor& operator=(const InputMonitor&) = delete;

    // Registers the variable and remembers its current value; that value is not reported.
    void watch(InputMonitorListener* listener, const char* name, int32_t listenerId, bool resetToZero);
    void poll();
    // Forgets every watch (their names included) but keeps the storage for the next install.
    void clear() noexcept;

    const std::vector<Watch>& watches() const noexcept { return watches_; }

    ChangeHook changeHook = nullptr;

private:
    std::vector<Watch> watches_;
};

} // namespace avionics
