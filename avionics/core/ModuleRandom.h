#pragma once
// The one pseudo-random source of the avionics module (the ADF needle's wander, the transponder's
// reply pauses), seeded once with 1 so that every run and both builds draw the same sequence.
#include "host/Numeric.h"

namespace avionics {

// A value in 0..32767, as the C library's rand() gives on the shipping platform.
int32_t moduleRandom() noexcept;

} // namespace avionics
