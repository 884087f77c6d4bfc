#pragma once
// The aircraft's electrical system as the modules see it: the main bus voltage, which the aircraft
// publishes as the named variable "FSXBusVoltage" and the host as "ELECTRICAL MAIN BUS VOLTAGE", and
// the avionics bus ("AvionicsElecPower", with the host's circuit "CIRCUIT AVIONICS ON" kept apart:
// the radio lighting can lose its circuit while the avionics keep power).
//
// The aircraft starts powered (28 V, avionics on, as the host's own variables start) and in the
// cockpit ("Interior" 1), unless the scenario says otherwise. The two views of the bus voltage are
// kept equal: whichever the scenario sets or steps last is copied to the other.
#include "tools/gaugehost/host/NamedVariables.h"
#include "tools/gaugehost/host/SimState.h"

#include <cstdint>

namespace gaugehost::world {

class ElectricalSystem {
public:
    static constexpr double nominalVolts = 28.0;

    ElectricalSystem(SimState& state, NamedVariables& named);
    ElectricalSystem(const ElectricalSystem&) = delete;
    ElectricalSystem& operator=(const ElectricalSystem&) = delete;

    void step() noexcept;

    double busVolts() const noexcept { return named_.get(busId_); }
    bool avionicsPowered() const noexcept { return named_.get(avionicsId_) > 0.5; }

private:
    NamedVariables& named_;
    double* hostBus_ = nullptr; // "ELECTRICAL MAIN BUS VOLTAGE"
    int32_t busId_ = 0;         // "FSXBusVoltage"
    int32_t avionicsId_ = 0;    // "AvionicsElecPower"
    double seenNamed_ = 0.0;
    double seenHost_ = 0.0;
};

} // namespace gaugehost::world
