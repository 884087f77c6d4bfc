/*
 * Keeps two copies of the bus voltage equal by remembering both after each step and copying over
 * the one that has changed since.
 */
#include "tools/gaugehost/world/ElectricalSystem.h"

namespace gaugehost::world {

ElectricalSystem::ElectricalSystem(SimState& state, NamedVariables& named) : named_(named) {
    hostBus_ = state.storage("ELECTRICAL MAIN BUS VOLTAGE", 0);
    // A voltage variable the host already has keeps its value; 28 volts applies only when it is
    // created here.
    if (hostBus_ == nullptr) {
        state.addStoredVariable("ELECTRICAL MAIN BUS VOLTAGE", Dimension::Voltage, "volts", 0, nominalVolts);
        hostBus_ = state.storage("ELECTRICAL MAIN BUS VOLTAGE", 0);
    }
    busId_ = named_.registerName("FSXBusVoltage");
    avionicsId_ = named_.registerName("AvionicsElecPower");
    named_.set(busId_, *hostBus_);
    named_.set(avionicsId_, 1.0);
    named_.set(named_.registerName("Interior"), 1.0);
    seenNamed_ = seenHost_ = *hostBus_;
}

void ElectricalSystem::step() noexcept {
    // The named variable is checked first and wins if both changed: named 24 and host 26 leave
    // both at 24.
    const double named = named_.get(busId_);
    const double host = *hostBus_;
    // Exact comparisons: a value that is not a number is never "seen", so it is copied each time.
    if (!(named == seenNamed_)) {
        *hostBus_ = named;
    } else if (!(host == seenHost_)) {
        named_.set(busId_, host);
    }
    // Read again after copying, so the copy is not taken for a change next time.
    seenNamed_ = named_.get(busId_);
    seenHost_ = *hostBus_;
}

} // namespace gaugehost::world
