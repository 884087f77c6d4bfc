#pragma once
// Publishes the heading the cockpit's heading indicator shows: the host's magnetic heading plus the
// gyro drift that another part of the aircraft keeps in "GyroDriftAngle".
#include "host/NamedVariable.h"

namespace avionics {

class HeadingDriver {
public:
    // Registers the two variables and binds the host's heading (at every install).
    void bind();
    // Writes "HsiHeading" when it is a finite number; runs at every draw of the avionics gauge, powered
    // or not.
    void update() const noexcept;

private:
    host::NamedVariable output_; // "HsiHeading", degrees
    host::NamedVariable drift_;  // "GyroDriftAngle", degrees
    host::SimVarBinding heading_;
};

} // namespace avionics
