#pragma once
#include <cstdint>

namespace avionics {

// What every avionics device implements to hear about its watched cockpit variables. It has no virtual
// destructor on purpose: listeners are never destroyed through it.
class InputMonitorListener {
public:
    virtual void onInputChanged(int32_t listenerId, double newValue, double oldValue) = 0;

protected:
    ~InputMonitorListener() = default;
};

} // namespace avionics
