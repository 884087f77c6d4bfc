#pragma once
// Identities for drawing objects that a recorded drawing refers to. Each call gives a number never
// given before in this process, so that an identity seen in an earlier record names the same object
// in the same state; a raw address would not, as a new object may take over a freed one's memory.
#include <cstdint>

namespace gfx {

// Never 0 (0 stands for "no object").
uint64_t newObjectIdentity() noexcept;

} // namespace gfx
