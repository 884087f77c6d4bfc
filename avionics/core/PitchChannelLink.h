#pragma once
// What the event bridge reads and changes in the autopilot's pitch channel: the vertical-speed target,
// which the host's vertical-speed events step by 100 feet per minute.
#include <cstdint>

namespace avionics {

class PitchChannelLink {
public:
    // Feet per minute.
    virtual int32_t vsTarget() const = 0;
    virtual void setVsTarget(int32_t feetPerMinute) = 0;

protected:
    ~PitchChannelLink() = default;
};

} // namespace avionics
