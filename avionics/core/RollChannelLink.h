#pragma once
// What the event bridge asks of the autopilot's roll channel when the host raises a heading-bug or
// lateral-mode event. The roll channel implements it; the bridge holds it without owning it.
#include <cstdint>

namespace avionics {

class RollChannelLink {
public:
    // One bug detent, +1 or -1 (the channel decides the step size).
    virtual void bugStep(int32_t direction) = 0;
    // Moves the bug by whole degrees.
    virtual void moveBug(int32_t deltaDegrees) = 0;
    // The heading bug as the channel holds it ("AutopilotHeadingBug"), degrees.
    virtual double headingBug() const = 0;
    virtual void navButton() = 0;
    virtual void hdgButton() = 0;
    virtual void revButton() = 0;
    virtual void aprButton() = 0;

protected:
    ~RollChannelLink() = default;
};

} // namespace avionics
