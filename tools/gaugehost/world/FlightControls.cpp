/*
 * Mixes autopilot or pilot commands with trim into limited surface deflections. Only the trim is
 * remembered between calls, so apply has to run once per frame: a repeat with the same trim resets
 * the reported change to 0.
 */
#include "tools/gaugehost/world/FlightControls.h"

#include "tools/gaugehost/world/Angles.h"

#include <cmath>

namespace gaugehost::world {
namespace {

double orZero(double value) noexcept { return std::isfinite(value) ? value : 0.0; }

} // namespace

ControlSurfaces FlightControls::apply(const Inputs& inputs) noexcept {
    const Parameters& p = parameters_;
    const double trim = Angles::clamp(orZero(inputs.trim), -1.0, 1.0);
    // A trim going from 0 to 0.1 reports +1 at 10 degrees of authority, while the elevator below
    // gets -1.
    trimChange_ = haveTrim_ ? (trim - lastTrim_) * p.trimAuthorityDegrees : 0.0;
    lastTrim_ = trim;
    haveTrim_ = true;

    ControlSurfaces surfaces;
    // A servo position of -50 gives +5 degrees at 10 units per degree.
    const double aileron = inputs.autopilotAileron
                               ? -orZero(inputs.aileronPosition) / p.servoUnitsPerAileronDegree
                               : Angles::clamp(orZero(inputs.pilotAileron), -1.0, 1.0) * p.maxAileronDegrees;
    surfaces.aileronLeftDegrees = Angles::clamp(aileron, -p.maxAileronDegrees, p.maxAileronDegrees);

    const double stick = inputs.autopilotElevator ? orZero(inputs.elevatorPosition)
                                                  : -Angles::clamp(orZero(inputs.pilotElevator), -1.0, 1.0) *
                                                        p.pilotElevatorDegrees;
    surfaces.elevatorDegrees =
        Angles::clamp(stick - trim * p.trimAuthorityDegrees, -p.maxElevatorDegrees, p.maxElevatorDegrees);
    return surfaces;
}

} // namespace gaugehost::world
