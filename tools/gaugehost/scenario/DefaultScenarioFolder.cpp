/*
 * Returns the folder the build passes in as the GAUGEHOST_SCENARIOS_DIR macro.
 */
#include "tools/gaugehost/scenario/DefaultScenario.h"

namespace gaugehost {

const char* defaultScenarioFolder() noexcept { return GAUGEHOST_SCENARIOS_DIR; }

} // namespace gaugehost
