#pragma once
// The air around the aircraft: the outside air temperature falls with height at the standard lapse
// rate from a sea-level temperature. Setting "AMBIENT TEMPERATURE" sets the air mass so that the
// present height reads that temperature; the reading then follows the aircraft up and down.
#include "tools/gaugehost/host/SimState.h"

namespace gaugehost::world {

class Environment {
public:
    static constexpr double lapseCelsiusPerThousandFeet = 1.98;
    static constexpr double standardSeaLevelCelsius = 15.0;

    explicit Environment(SimState& state);
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    double temperatureCelsius() const noexcept;

private:
    SimState& state_;
    double seaLevelCelsius_ = standardSeaLevelCelsius;
};

} // namespace gaugehost::world
