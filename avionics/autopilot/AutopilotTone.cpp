/*
 * Creates a new sound for each tone let through and hands its handle to the caller, keeping no
 * copy.
 */
#include "avionics/autopilot/AutopilotTone.h"

#include "host/HostServices.h"

namespace avionics {

int32_t AutopilotTone::play(int32_t soundId) {
    if (!registered_) {
        interior_.registerName("Interior");
        registered_ = true;
    }
    // The negated comparison also keeps a NaN reading silent.
    if (!(interior_.get() > 0.5)) {
        return 0;
    }
    const int32_t handle = host::S_CreateSoundOgg(soundId, 0);
    host::S_Play(handle);
    return handle;
}

} // namespace avionics
