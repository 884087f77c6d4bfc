/*
 * Keeps the sounds in a vector in creation order, where a sound's handle is its position plus one
 * and 0 stands for none.
 */
#include "tools/gaugehost/host/SoundStandIn.h"

#include <algorithm>

namespace gaugehost {

int32_t SoundStandIn::create(int32_t soundId, bool loop) {
    sounds_.push_back(Sound{soundId, loop, false, 0});
    return static_cast<int32_t>(sounds_.size());
}

// The pointer leads into the vector, so a later create may invalidate it.
SoundStandIn::Sound* SoundStandIn::find(int32_t handle) noexcept {
    if (handle <= 0 || static_cast<size_t>(handle) > sounds_.size()) {
        return nullptr;
    }
    return &sounds_[static_cast<size_t>(handle) - 1];
}

int SoundStandIn::playingCount() const noexcept {
    return static_cast<int>(
        std::count_if(sounds_.begin(), sounds_.end(), [](const Sound& s) { return s.playing; }));
}

} // namespace gaugehost
