#pragma once
// The sound library stand-in: sounds are created from their numeric id and played or stopped by
// handle, exactly as the modules call them; nothing is ever heard. The host logs every start and
// stop with its time.
#include <cstdint>
#include <vector>

namespace gaugehost {

class SoundStandIn {
public:
    struct Sound {
        int32_t soundId = 0;
        bool loop = false;
        bool playing = false;
        int64_t starts = 0;
    };

    // A new handle (1, 2, ...) for a sound id; handles are never reused.
    int32_t create(int32_t soundId, bool loop);
    // The sound behind a handle, or null for 0 or a handle never given out.
    Sound* find(int32_t handle) noexcept;
    int playingCount() const noexcept;
    const std::vector<Sound>& sounds() const noexcept { return sounds_; }

private:
    std::vector<Sound> sounds_;
};

} // namespace gaugehost
