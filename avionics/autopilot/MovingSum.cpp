#include "avionics/autopilot/MovingSum.h"

namespace avionics {

MovingSum::MovingSum(uint32_t length)
    : length_(length == 0 ? 1 : length), buffer_(std::make_unique<double[]>(length_)) {}

double MovingSum::push(double v) noexcept {
    ++pushes_;
    if (pushes_ == RECOUNT_PUSHES) {
        // The recount takes the buffer as it stands, before this push's value goes in.
        double recount = 0.0;
        for (uint32_t i = 0; i < length_; ++i) {
            recount += buffer_[i];
        }
        sum_ = recount;
        pushes_ = 0;
    }
    sum_ = v - buffer_[index_] + sum_;
    buffer_[index_] = v;
    ++index_;
    if (index_ >= length_) {
        index_ = 0;
    }
    return sum_;
}

void MovingSum::clear() noexcept {
    for (uint32_t i = 0; i < length_; ++i) {
        buffer_[i] = 0.0;
    }
    sum_ = 0.0;
}

} // namespace avionics
