#pragma once
// What the event bridge asks of the autopilot itself when the host raises an altitude event.
namespace avionics {

class AutopilotLink {
public:
    virtual void altButton() = 0;
    // One step of the altitude-select inner knob.
    virtual void innerKnob(bool increase) = 0;
    // The pre-selected altitude ("AutopilotAltAlerter"), feet.
    virtual double selectedAltitude() const = 0;

protected:
    ~AutopilotLink() = default;
};

} // namespace avionics
