/*
 * Publishes the outside air temperature as a settable variable. Reading and writing apply the same
 * height term, so a written value reads back at that height.
 */
#include "tools/gaugehost/world/Environment.h"

#include <cmath>

namespace gaugehost::world {

Environment::Environment(SimState& state) : state_(state) {
    state_.addVariable(
        "AMBIENT TEMPERATURE", Dimension::Temperature, "celsius", 0,
        [this](int) { return temperatureCelsius(); },
        [this](int, double celsius) {
            // From the coldest to the hottest air ever measured, with a margin.
            if (!(celsius >= -100.0 && celsius <= 70.0)) {
                return false;
            }
            // Setting 10 at 5000 feet stores 10 + 1.98 x 5 = 19.9.
            seaLevelCelsius_ = celsius + lapseCelsiusPerThousandFeet * state_.altitudeFeet / 1000.0;
            return true;
        });
}

double Environment::temperatureCelsius() const noexcept {
    return seaLevelCelsius_ - lapseCelsiusPerThousandFeet * state_.altitudeFeet / 1000.0;
}

} // namespace gaugehost::world
