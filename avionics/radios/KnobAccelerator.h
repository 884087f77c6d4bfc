#pragma once
// Step size of a knob that speeds up while it is turned quickly: in a run of steps each at most
// `window` milliseconds after the previous one, the first `threshold` steps move 1 and every later step
// moves `fastStep`. A pause longer than the window starts a new run.
#include <cstdint>

namespace avionics {

class KnobAccelerator {
public:
    // The step for a detent turned now (the run-time clock() tick).
    int32_t step() noexcept;
    // The same, with the tick given (what step() does with clock()).
    int32_t stepAt(int32_t now) noexcept;

    int32_t lastTick = 0; // tick of the previous step
    int32_t fastStep = 10;
    int32_t window = 500; // ms
    int32_t streak = 0;   // steps in the present run
    int32_t threshold = 10;
};

} // namespace avionics
