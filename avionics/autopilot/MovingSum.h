#pragma once
// A fixed-length ring of doubles with a running total: the sum of the last N values pushed, zeros
// counting for the slots not yet written. The running total is recounted from the buffer every 1080
// pushes so that the rounding of the incremental updates cannot drift without bound.
#include <cstdint>
#include <memory>

namespace avionics {

class MovingSum {
public:
    static constexpr uint32_t RECOUNT_PUSHES = 1080;

    // `length` is at least 1 (0 is taken as 1). The buffer is allocated here, once.
    explicit MovingSum(uint32_t length);
    MovingSum(const MovingSum&) = delete;
    MovingSum& operator=(const MovingSum&) = delete;

    // Overwrites the oldest value with `v` and returns the sum of the last `length()` values.
    double push(double v) noexcept;
    // Zeroes every slot and the sum; the ring position and the recount count stay where they are.
    void clear() noexcept;

    uint32_t length() const noexcept { return length_; }
    uint32_t index() const noexcept { return index_; }
    uint32_t pushes() const noexcept { return pushes_; }
    double sum() const noexcept { return sum_; }
    double at(uint32_t slot) const noexcept { return buffer_[slot]; }

private:
    uint32_t length_;
    std::unique_ptr<double[]> buffer_;
    uint32_t index_ = 0;
    double sum_ = 0.0;
    uint32_t pushes_ = 0;
};

} // namespace avionics
