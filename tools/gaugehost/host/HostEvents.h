#pragma once
// The host's key events: their names and numbers (a SimConnect client event mapped to a name stands
// for the same number), and what the host itself does when one reaches it.
#include "tools/gaugehost/host/SimState.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gaugehost {

class HostEvents {
public:
    struct Definition {
        uint32_t id;
        const char* name;
    };

    // Every event the host knows, in number order.
    static std::span<const Definition> table() noexcept;
    // The number of an event name, matched without regard to case; empty when unknown.
    static std::optional<uint32_t> idOf(std::string_view name);
    // The name of an event number, or null.
    static const char* nameOf(uint32_t id) noexcept;

    // The host's own handling of an event with its 32-bit data. Returns what changed, for the log
    // ("COM1 standby 118.025 MHz"); empty when the event changed nothing (an unknown event, a set
    // event whose data the host refuses).
    std::string apply(uint32_t id, uint32_t data, SimState& state) const;

    // One step of KOHLSMAN_INC/DEC, in millibars (0.01 inch of mercury by default).
    double kohlsmanStepMb = 0.338638866667;
    // The range the altimeter setting knob turns over.
    double kohlsmanLowMb = 940.0;
    double kohlsmanHighMb = 1050.0;

private:
    std::string applyOther(uint32_t id, uint32_t data, SimState& state) const;
};

} // namespace gaugehost
