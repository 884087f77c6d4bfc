#pragma once
// The autopilot's alert tones. They are heard only inside the cockpit: a tone starts only while
// "Interior" reads above 0.5, and then plays once from the sound library.
#include "host/NamedVariable.h"

#include <cstdint>

namespace avionics {

class AutopilotTone {
public:
    static constexpr int32_t DISCONNECT = 8000; // disconnect and self-test tone
    static constexpr int32_t ALTITUDE = 8001;   // altitude alerter

    // Starts sound `soundId` once and gives its handle; 0 (nothing sounds) outside the cockpit.
    // "Interior" is registered at the first call.
    int32_t play(int32_t soundId);

private:
    host::NamedVariable interior_;
    bool registered_ = false;
};

} // namespace avionics
