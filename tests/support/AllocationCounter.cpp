/*
 * Replaces the C allocation functions and the global new and delete operators with wrappers that
 * count a call and then forward it to the next definition in the dynamic linker's search order.
 * The operators hold no counting of their own: they go through malloc, posix_memalign and free,
 * which bump the shared counters. The first call that needs the real functions looks them up
 * through resolve(). Requests that arrive from inside that lookup see it in progress and fall back
 * to a static arena or fail. From then on, realloc and free must still recognise arena pointers,
 * because the real allocator has never heard of them.
 */
#include "tests/support/AllocationCounter.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// NOLINTBEGIN(cppcoreguidelines-no-malloc, cppcoreguidelines-owning-memory)
namespace {

// Relaxed order is enough because these are plain tallies: no other data is published through
// them.
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gReleases{0};
// Constant-initialised, so reading it from inside the allocator needs no allocation of its own.
thread_local uint64_t tAllocations = 0;

void noteAllocation() noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    ++tAllocations;
}
void noteRelease(const void* memory) noexcept {
    if (memory != nullptr) {
        gReleases.fetch_add(1, std::memory_order_relaxed);
    }
}

// Looking up the real functions may itself allocate (dlsym keeps an error buffer): those few early
// requests are served from a small static arena whose blocks are never given back.
constexpr std::size_t ARENA_ALIGNMENT = 64;
alignas(ARENA_ALIGNMENT) unsigned char gArena[64 * 1024];
std::size_t gArenaUsed = 0;

// Sits directly before each arena block and remembers the requested size, which realloc needs to
// know how much to copy. The padding makes it exactly ARENA_ALIGNMENT bytes, so the block behind
// it is aligned as well.
struct ArenaHeader {
    std::size_t size;
    unsigned char padding[ARENA_ALIGNMENT - sizeof(std::size_t)];
};

bool inArena(const void* memory) noexcept {
    const auto* bytes = static_cast<const unsigned char*>(memory);
    return bytes >= gArena && bytes < gArena + sizeof gArena;
}

void* arenaAllocate(std::size_t size) noexcept {
    // Rounds up to a multiple of 64 so that the next header stays aligned: a request of 100
    // becomes 128 and, with its header, uses 192 bytes of the arena.
    const std::size_t rounded = (size + ARENA_ALIGNMENT - 1) / ARENA_ALIGNMENT * ARENA_ALIGNMENT;
    if (sizeof(ArenaHeader) + rounded > sizeof gArena - gArenaUsed) {
        return nullptr;
    }
    auto* header = reinterpret_cast<ArenaHeader*>(gArena + gArenaUsed);
    header->size = size;
    gArenaUsed += sizeof(ArenaHeader) + rounded;
    return header + 1;
}

// Only valid for a pointer that arenaAllocate returned, since it reads the header just in front of
// it.
std::size_t arenaSize(const void* memory) noexcept {
    return (static_cast<const ArenaHeader*>(memory) - 1)->size;
}

using MallocFunction = void* (*)(std::size_t);
using CallocFunction = void* (*)(std::size_t, std::size_t);
using ReallocFunction = void* (*)(void*, std::size_t);
using FreeFunction = void (*)(void*);
using AlignedFunction = void* (*)(std::size_t, std::size_t);
using PosixMemalignFunction = int (*)(void**, std::size_t, std::size_t);

struct RealAllocator {
    MallocFunction malloc = nullptr;
    CallocFunction calloc = nullptr;
    ReallocFunction realloc = nullptr;
    FreeFunction free = nullptr;
    AlignedFunction alignedAlloc = nullptr;
    PosixMemalignFunction posixMemalign = nullptr;
    AlignedFunction memalign = nullptr;
    MallocFunction valloc = nullptr;
    MallocFunction pvalloc = nullptr;
};

RealAllocator gReal;
std::atomic<bool> gResolved{false};
bool gResolving = false;

// RTLD_NEXT starts the search after the object that holds this code. A default lookup could find
// the replacement itself, and forwarding to that would recurse without end.
template <typename Function> Function next(const char* name) noexcept {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// False while the lookup is under way (the caller then uses the arena).
bool resolve() noexcept {
    if (gResolved.load(std::memory_order_acquire)) {
        return true;
    }
    // Reached when dlsym allocates and so re-enters a wrapper. Starting a second lookup here would
    // recurse.
    if (gResolving) {
        return false;
    }
    gResolving = true;
    RealAllocator real;
    real.malloc = next<MallocFunction>("malloc");
    real.calloc = next<CallocFunction>("calloc");
    real.realloc = next<ReallocFunction>("realloc");
    real.free = next<FreeFunction>("free");
    real.alignedAlloc = next<AlignedFunction>("aligned_alloc");
    real.posixMemalign = next<PosixMemalignFunction>("posix_memalign");
    real.memalign = next<AlignedFunction>("memalign");
    real.valloc = next<MallocFunction>("valloc");
    real.pvalloc = next<MallocFunction>("pvalloc");
    // The table is filled in a local first and copied over whole. The release store below pairs
    // with the acquire load above, so a thread that sees gResolved as true also sees every
    // pointer.
    gReal = real;
    gResolving = false;
    gResolved.store(true, std::memory_order_release);
    return true;
}

// A size of zero is raised to one because malloc(0) may return null, while operator new must
// return a non-null pointer or throw.
void* newMemory(std::size_t size) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* newAligned(std::size_t size, std::align_val_t alignment) {
    void* memory = nullptr;
    // posix_memalign rejects alignments smaller than a pointer, so with 8-byte pointers a request
    // for 4 is raised to 8.
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (posix_memalign(&memory, align, size == 0 ? 1 : size) == 0) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

namespace testing_support {
uint64_t allocationCount() noexcept { return gAllocations.load(std::memory_order_relaxed); }
uint64_t allocationCountOnThisThread() noexcept { return tAllocations; }
uint64_t releaseCount() noexcept { return gReleases.load(std::memory_order_relaxed); }
} // namespace testing_support

extern "C" {

// Counts before the outcome is known, so a request that fails is included too. The other wrappers
// that call noteAllocation do the same.
void* malloc(std::size_t size) noexcept {
    noteAllocation();
    return resolve() ? gReal.malloc(size) : arenaAllocate(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    noteAllocation();
    if (!resolve()) {
        // Dividing avoids the overflow that count * size could hit. The real calloc makes this
        // check itself, so only the arena path needs it.
        if (size != 0 && count > SIZE_MAX / size) {
            return nullptr;
        }
        return arenaAllocate(count * size); // the arena is static memory, zero from the start
    }
    return gReal.calloc(count, size);
}

void* realloc(void* memory, std::size_t size) noexcept {
    noteAllocation();
    if (!resolve()) {
        void* moved = arenaAllocate(size);
        if (moved != nullptr && memory != nullptr) {
            // Copies no more than both blocks hold: growing from 100 to 200 bytes copies 100,
            // shrinking to 40 copies 40.
            std::memcpy(moved, memory, std::min(size, arenaSize(memory)));
        }
        return moved;
    }
    // The real realloc cannot take an arena pointer, so the contents move to a real block and the
    // arena copy is simply abandoned. Null is not in the arena and goes on to the real realloc,
    // which treats it as malloc.
    if (inArena(memory)) {
        void* moved = gReal.malloc(size);
        if (moved != nullptr) {
            std::memcpy(moved, memory, std::min(size, arenaSize(memory)));
        }
        return moved;
    }
    return gReal.realloc(memory, size);
}

void* reallocarray(void* memory, std::size_t count, std::size_t size) noexcept {
    // Rejected before realloc is reached, so an overflowing request is not counted and the old
    // block stays valid. Otherwise realloc does the counting.
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(memory, count * size);
}

void free(void* memory) noexcept {
    // Arena blocks leave before noteRelease, so an allocation served from the arena never gets a
    // matching release in the counts.
    if (memory == nullptr || inArena(memory)) {
        return;
    }
    noteRelease(memory);
    if (resolve()) {
        gReal.free(memory);
    }
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    noteAllocation();
    // There is no arena fallback for the aligned functions: during the lookup they report failure.
    return resolve() ? gReal.alignedAlloc(alignment, size) : nullptr;
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    noteAllocation();
    if (!resolve()) {
        // The error is the return value, as POSIX specifies for this function, and *result is left
        // untouched.
        return ENOMEM;
    }
    return gReal.posixMemalign(result, alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    noteAllocation();
    return resolve() ? gReal.memalign(alignment, size) : nullptr;
}

void* valloc(std::size_t size) noexcept {
    noteAllocation();
    return resolve() ? gReal.valloc(size) : nullptr;
}

void* pvalloc(std::size_t size) noexcept {
    noteAllocation();
    return resolve() ? gReal.pvalloc(size) : nullptr;
}

} // extern "C"

// Each operator new is one allocation, counted by the C function it calls.
void* operator new(std::size_t size) { return newMemory(size); }
void* operator new[](std::size_t size) { return newMemory(size); }
// Calls malloc directly rather than newMemory, so failure comes back as null with no exception
// involved.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment) { return newAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return newAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    // newAligned reports failure by throwing, and an exception leaving this noexcept function
    // would terminate the program.
    try {
        return newAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return newAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
// All forms of delete can ignore size and alignment, because blocks from malloc and from
// posix_memalign are both released with free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
// NOLINTEND(cppcoreguidelines-no-malloc, cppcoreguidelines-owning-memory)
