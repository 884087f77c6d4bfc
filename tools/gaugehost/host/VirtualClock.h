#pragma once
// The run's virtual time. The modules take their clock() tick and performance counter from here,
// so a run is reproducible and as fast as the machine allows. Frame n starts at n / frameRate
// seconds, computed from the frame number so that no rounding accumulates.
#include <cstdint>

namespace gaugehost {

class VirtualClock {
public:
    static constexpr int64_t counterFrequency = 10'000'000; // counts per second, as on Windows

    void setFrame(int64_t frame, double frameRate) noexcept;
    int64_t frame() const noexcept { return frame_; }
    int64_t nanoseconds() const noexcept { return nanoseconds_; }
    double seconds() const noexcept { return static_cast<double>(nanoseconds_) * 1e-9; }

    // The clock() tick in milliseconds: the start offset plus the elapsed virtual time, wrapping as
    // a 32-bit tick does.
    int32_t clockMs() const noexcept;
    int64_t performanceCounter() const noexcept { return nanoseconds_ / (1'000'000'000 / counterFrequency); }
    void setStartMs(int32_t startMs) noexcept { startMs_ = startMs; }

private:
    int64_t frame_ = 0;
    int64_t nanoseconds_ = 0;
    int32_t startMs_ = 0;
};

} // namespace gaugehost
