#pragma once
// Counts the program's heap allocations: the C allocator (malloc, calloc, realloc and the aligned
// forms) and operator new, which AllocationCounter.cpp replaces for the whole program it is linked
// into. Under the address sanitizer, which owns the C allocator, only operator new is counted.
#include <cstdint>

namespace frame_tests {

// Allocations made since the program started.
uint64_t allocationCount() noexcept;
// Whether allocationCount() includes the C allocator's own entries.
bool countsCAllocator() noexcept;

} // namespace frame_tests
