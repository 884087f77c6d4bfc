/*
 * Counts heap allocations by standing in for the allocator entry points of the program it is
 * linked into. Where the C allocator is replaced, each entry adds one to a shared atomic counter
 * and forwards to glibc's __libc_ function, so operator new is counted through the malloc or
 * aligned_alloc it calls. Otherwise operator new adds the one itself. Releases go to the ordinary
 * free and are not counted.
 */
#include "tests/frame/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Without the address sanitizer (which owns the C allocator itself) the C allocator's entries are
// replaced too, so that what cairo, FreeType or a standard container gets from malloc is counted, and
// operator new is counted there.
#if defined(__SANITIZE_ADDRESS__)
#define ZARN_COUNTS_C_ALLOCATOR 0
#else
#define ZARN_COUNTS_C_ALLOCATOR 1
#endif

// NOLINTBEGIN(bugprone-reserved-identifier)
#if ZARN_COUNTS_C_ALLOCATOR
extern "C" {
// The replacements forward to these because calling malloc from inside malloc would recurse
// without end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}
#endif
// NOLINTEND(bugprone-reserved-identifier)

namespace {

std::atomic<uint64_t> gAllocations{0};

// Relaxed order is enough, as no other data is published through the counter. This must not
// allocate: malloc itself calls it.
void note() noexcept { gAllocations.fetch_add(1, std::memory_order_relaxed); }

void* allocate(std::size_t size) {
    // With malloc replaced, the call below counts itself; noting here too would make one new count
    // as two.
    if (!ZARN_COUNTS_C_ALLOCATOR) {
        note();
    }
    // malloc(0) may return null, which would look like a failure here, while operator new owes its
    // caller a non-null pointer.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (!ZARN_COUNTS_C_ALLOCATOR) {
        note();
    }
    const auto align = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment, as C11 asked of aligned_alloc: 100 bytes at 64
    // gives 163 / 64 * 64 = 128. Size 0 stays 0 and takes one alignment unit instead.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* memory = std::aligned_alloc(align, rounded == 0 ? align : rounded)) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

#if ZARN_COUNTS_C_ALLOCATOR
extern "C" {
void* malloc(std::size_t size) {
    note();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    note();
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    note();
    return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    note();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    note();
    *result = __libc_memalign(alignment, size);
    return *result != nullptr ? 0 : 12;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    note();
    return __libc_memalign(alignment, size);
}
}
#endif

namespace frame_tests {
bool countsCAllocator() noexcept { return ZARN_COUNTS_C_ALLOCATOR != 0; }
uint64_t allocationCount() noexcept { return gAllocations.load(std::memory_order_relaxed); }
} // namespace frame_tests

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // A noexcept function may not let bad_alloc out, so a failure becomes the null that nothrow
    // callers test for.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
// Both allocate paths take their memory from the C allocator, so free suits the aligned forms
// below as well.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
