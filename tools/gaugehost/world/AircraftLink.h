#pragma once
// The aircraft in the host's state: the flight model and the flight-control code bound to the host's
// simulation variables and to the autopilot's servo variables. Each step it takes over whatever the
// scenario changed since the last step (position, heading, speed, attitude), works the controls
// (the autopilot's servos while "ApDisableAileron" / "ApDisableElevator" are 1, the pilot's
// "AILERON POSITION" / "ELEVATOR POSITION" otherwise, and the trim), flies, and publishes the result.
//
// Host sign conventions kept in the published variables: "PLANE BANK DEGREES" is positive for a
// left bank and "PLANE PITCH DEGREES" positive nose down (the model itself counts right bank and
// nose up positive); "DELTA HEADING RATE" is positive turning right; "AILERON LEFT DEFLECTION"
// positive with the left aileron down (rolling right); "ELEVATOR DEFLECTION" positive trailing
// edge down (nose down).
#include "tools/gaugehost/host/NamedVariables.h"
#include "tools/gaugehost/host/SimState.h"
#include "tools/gaugehost/world/FlightControls.h"
#include "tools/gaugehost/world/FlightModel.h"
#include "tools/gaugehost/world/NavReceiver.h"

#include <cstdint>

namespace gaugehost::world {

class AircraftLink {
public:
    AircraftLink(SimState& state, NamedVariables& named);
    AircraftLink(const AircraftLink&) = delete;
    AircraftLink& operator=(const AircraftLink&) = delete;

    void configure(const FlightModel::Parameters& parameters, const Wind& wind);
    void step(double dt) noexcept;

    const AircraftState& aircraft() const noexcept { return model_.state(); }
    const ControlSurfaces& surfaces() const noexcept { return surfaces_; }
    double trimChange() const noexcept { return controls_.trimChangeLastFrame(); }
    double gyroDriftDegrees() const noexcept { return gyroDrift_; }
    double gyroHeadingDegrees() const noexcept;
    AircraftPosition position() const noexcept;
    // The same for the receivers, with the latitude's trigonometry the flight model keeps.
    AircraftFix fix() const noexcept;

private:
    void registerVariables();
    void registerAttitudeVariables();
    void registerControlVariables();
    void registerGyroVariables();
    // Setters of the host's own fields keep the model, the field and the last written value equal.
    void setAltitude(double feet) noexcept;
    void setHeading(double trueDegrees) noexcept;
    void adoptHostFields() noexcept;
    void publish() noexcept;
    double namedValue(int32_t id) const noexcept { return named_.get(id); }
    bool namedOn(int32_t id) const noexcept { return named_.get(id) > 0.5; }

    SimState& state_;
    NamedVariables& named_;
    FlightModel model_;
    FlightControls controls_;
    ControlSurfaces surfaces_;
    Wind wind_;
    double pilotAileron_ = 0.0;
    double pilotElevator_ = 0.0;
    double gyroDrift_ = 0.0;     // degrees the heading indicator reads above the magnetic heading
    double gyroDriftRate_ = 0.0; // degrees per second
    double driftWritten_ = 0.0;  // "GyroDriftAngle" as last written

    struct NamedIds {
        int32_t apAileron = 0;
        int32_t apElevator = 0;
        int32_t aileronPosition = 0;
        int32_t elevatorPosition = 0;
        int32_t trimChange = 0;
        int32_t gyroDriftAngle = 0;
        int32_t paused = 0;
    } ids_;

    // The host's own fields as last written, to see what the scenario changed in between.
    struct Written {
        double latitude = 0.0;
        double longitude = 0.0;
        double altitude = 0.0;
        double heading = 0.0;
    } written_;
};

} // namespace gaugehost::world
