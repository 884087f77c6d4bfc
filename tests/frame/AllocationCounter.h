#pragma once
// Counts the program's heap allocations through operator new, which AllocationCounter.cpp replaces
// for the whole program it is linked into.
#include <cstdint>

namespace frame_tests {

// Allocations made through any form of operator new since the program started.
uint64_t allocationCount() noexcept;

} // namespace frame_tests
