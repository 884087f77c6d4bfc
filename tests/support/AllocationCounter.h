#pragma once
// Counts every call into the C allocator of the program it is linked into: malloc, calloc, realloc,
// reallocarray, aligned_alloc, posix_memalign, memalign, valloc, pvalloc and free, and every form of
// operator new and delete, which go through them. The replacements sit in front of the real allocator
// (the C library's, or the sanitizer's in a sanitized build), so every library of the process (cairo,
// pixman, FreeType, the C++ library) is seen, not only the code that uses new.
#include <cstdint>

namespace testing_support {

// Calls that handed out or moved memory since the program started.
uint64_t allocationCount() noexcept;
// The calls of allocationCount() made by the calling thread: for code that hands work to threads
// of its own (a file written in the background), whose allocations are not the caller's.
uint64_t allocationCountOnThisThread() noexcept;
// Calls that gave memory back (free of a non-null pointer, delete) since the program started.
uint64_t releaseCount() noexcept;

} // namespace testing_support
