#include "avionics/core/InputMonitor.h"

namespace avionics {

InputMonitor& InputMonitor::instance() {
    static InputMonitor monitor;
    return monitor;
}

void InputMonitor::watch(InputMonitorListener* listener, const char* name, int32_t listenerId,
                         bool resetToZero) {
    Watch entry;
    entry.variable.registerName(name);
    entry.lastValue = entry.variable.get();
    entry.listener = listener;
    entry.listenerId = listenerId;
    entry.resetToZero = resetToZero;
    watches_.push_back(std::move(entry));
}

void InputMonitor::poll() {
    // Indexing rather than iterators: a listener may not add watches, but indexing stays correct even
    // if the vector were to move.
    for (size_t i = 0; i < watches_.size(); ++i) {
        Watch& entry = watches_[i];
        const double value = entry.variable.get();
        if (value == entry.lastValue) {
            continue; // NaN never compares equal, so a NaN is reported at every poll
        }
        const double previous = entry.lastValue;
        if (entry.listener != nullptr) {
            entry.listener->onInputChanged(entry.listenerId, value, previous);
        }
        Watch& current = watches_[i];
        current.lastValue = value;
        if (current.resetToZero) {
            current.variable.set(0.0);
            current.lastValue = 0.0;
        }
        if (changeHook != nullptr) {
            changeHook();
        }
    }
}

void InputMonitor::clear() noexcept { watches_.clear(); }

} // namespace avionics
