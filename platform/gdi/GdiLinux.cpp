// Linux stand-in for the GDI calls of the illumination module. A memory device context and a DIB section
// are plain objects here; the copy target is the host's surface record behind an element's device
// context. The copy is opaque like SRCCOPY into a 32-bit DIB: every target pixel gets alpha 0xFF.
#include "platform/gdi/Gdi.h"

#include "platform/GaugeHostDC.h"
#include "platform/gdi/GdiTesting.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GDI_STAND_IN_AVX2 1
#endif

namespace platform::gdi {
namespace {

constexpr uint32_t MEMORY_DC_MAGIC = 0x3143444D;   // "MDC1"
constexpr uint32_t DIB_SECTION_MAGIC = 0x31424944; // "DIB1"

struct DibSection {
    uint32_t magic = DIB_SECTION_MAGIC;
    int32_t width = 0;
    int32_t height = 0; // as in the header: positive means bottom-up rows
    int32_t bitCount = 0;
    int32_t stride = 0;
    uint8_t* pixels = nullptr;
    void* selectedInto = nullptr;
};

struct MemoryDC {
    uint32_t magic = MEMORY_DC_MAGIC;
    DibSection* selected = nullptr;
};

bool gFailNextMemoryDC = false;
bool gFailNextDIBSection = false;
int gLiveMemoryDCs = 0;
int gLiveDIBSections = 0;

// Answers whether a failure was asked for, and forgets the request.
bool takeFailure(bool& requested) noexcept {
    const bool fail = requested;
    requested = false;
    return fail;
}

MemoryDC* asMemoryDC(void* dc) noexcept {
    auto* memory = static_cast<MemoryDC*>(dc);
    return memory != nullptr && memory->magic == MEMORY_DC_MAGIC ? memory : nullptr;
}

DibSection* asDibSection(void* bitmap) noexcept {
    auto* dib = static_cast<DibSection*>(bitmap);
    return dib != nullptr && dib->magic == DIB_SECTION_MAGIC ? dib : nullptr;
}

// Row `row` counted from the top of the picture, wherever the DIB stores it.
const uint8_t* topDownRow(const DibSection& dib, int32_t row) noexcept {
    int32_t rows = dib.height < 0 ? -dib.height : dib.height;
    int32_t stored = dib.height > 0 ? rows - 1 - row : row;
    return dib.pixels + static_cast<std::size_t>(stored) * static_cast<std::size_t>(dib.stride);
}

uint32_t opaquePixel(const uint8_t* bgr) noexcept {
    return 0xFF000000u | (uint32_t{bgr[2]} << 16) | (uint32_t{bgr[1]} << 8) | uint32_t{bgr[0]};
}

void copyRowPortable(const uint8_t* from, uint32_t* to, int64_t pixels, int bytesPerPixel) noexcept {
    for (int64_t n = 0; n < pixels; ++n) {
        to[n] = opaquePixel(from + n * bytesPerPixel);
    }
}

#if defined(GDI_STAND_IN_AVX2)

// A 24-bit row, eight pixels per step: the 32 bytes loaded are spread so that each 16-byte half holds
// four pixels (bytes 0..11 and 12..23), each pixel's three bytes are moved into its own 32-bit lane and
// the alpha byte is set. A step reads 32 bytes for its 24, so the vector loop stops while 11 pixels
// remain and never reads past the row. The first pixels are copied one by one up to a 32-byte boundary
// of the target, so that no store straddles two cache lines.
__attribute__((target("avx2"))) void copyRowAvx2(const uint8_t* from, uint32_t* to, int64_t pixels,
                                                 int bytesPerPixel) noexcept {
    if (bytesPerPixel != 3) {
        copyRowPortable(from, to, pixels, bytesPerPixel);
        return;
    }
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i toLanes = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                             0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int64_t n = 0;
    for (; n < pixels && reinterpret_cast<uintptr_t>(to + n) % 32 != 0; ++n) {
        to[n] = opaquePixel(from + n * 3);
    }
    for (; n + 11 <= pixels; n += 8) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + n * 3));
        const __m256i pixelsInLanes =
            _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(bytes, spread), toLanes);
        _mm256_store_si256(reinterpret_cast<__m256i*>(to + n), _mm256_or_si256(pixelsInLanes, alpha));
    }
    copyRowPortable(from + n * 3, to + n, pixels - n, bytesPerPixel);
}

using RowCopy = void (*)(const uint8_t*, uint32_t*, int64_t, int) noexcept;

RowCopy rowCopy() noexcept {
    static const RowCopy chosen = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? RowCopy{copyRowAvx2} : RowCopy{copyRowPortable};
    }();
    return chosen;
}

// One row of the copy: as fast as the memory moves it, since every level change copies a whole
// 1024 x 1024 texture.
void copyRow(const uint8_t* from, uint32_t* to, int64_t pixels, int bytesPerPixel) noexcept {
    rowCopy()(from, to, pixels, bytesPerPixel);
}

#else

void copyRow(const uint8_t* from, uint32_t* to, int64_t pixels, int bytesPerPixel) noexcept {
    copyRowPortable(from, to, pixels, bytesPerPixel);
}

#endif

} // namespace

namespace testing {
void failNextMemoryDC() noexcept { gFailNextMemoryDC = true; }
void failNextDIBSection() noexcept { gFailNextDIBSection = true; }
int liveMemoryDCs() noexcept { return gLiveMemoryDCs; }
int liveDIBSections() noexcept { return gLiveDIBSections; }
} // namespace testing

DeviceContext createMemoryDC() noexcept {
    if (takeFailure(gFailNextMemoryDC)) {
        return nullptr;
    }
    auto* dc = new (std::nothrow) MemoryDC;
    gLiveMemoryDCs += dc != nullptr ? 1 : 0;
    return dc;
}

BitmapHandle createDIBSection(DeviceContext dc, const BitmapInfoHeader& header, void** pixels) noexcept {
    if (pixels != nullptr) {
        *pixels = nullptr;
    }
    (void)dc; // a DIB section does not depend on the device context's format
    if (takeFailure(gFailNextDIBSection)) {
        return nullptr;
    }
    const bool supportedDepth = header.bitCount == 24 || header.bitCount == 32;
    const int64_t rows = header.height < 0 ? -int64_t{header.height} : int64_t{header.height};
    if (pixels == nullptr || header.size < sizeof(BitmapInfoHeader) || !supportedDepth ||
        header.compression != 0 || header.planes != 1 || header.width <= 0 || rows == 0) {
        return nullptr;
    }
    const int64_t stride = (int64_t{header.width} * header.bitCount + 31) / 32 * 4;
    const int64_t bytes = stride * rows;
    if (bytes > (int64_t{1} << 31)) {
        return nullptr;
    }
    auto* dib = new (std::nothrow) DibSection;
    if (dib == nullptr) {
        return nullptr;
    }
    dib->pixels = static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(bytes), 1));
    if (dib->pixels == nullptr) {
        delete dib;
        return nullptr;
    }
    dib->width = header.width;
    dib->height = header.height;
    dib->bitCount = header.bitCount;
    dib->stride = static_cast<int32_t>(stride);
    *pixels = dib->pixels;
    ++gLiveDIBSections;
    return dib;
}

BitmapHandle selectBitmap(DeviceContext dc, BitmapHandle bitmap) noexcept {
    MemoryDC* memory = asMemoryDC(dc);
    DibSection* dib = asDibSection(bitmap);
    if (memory == nullptr || dib == nullptr ||
        (dib->selectedInto != nullptr && dib->selectedInto != memory)) {
        return nullptr;
    }
    DibSection* previous = memory->selected;
    if (previous != nullptr) {
        previous->selectedInto = nullptr;
    }
    memory->selected = dib;
    dib->selectedInto = memory;
    return previous;
}

bool bitBltCopy(DeviceContext target, int32_t x, int32_t y, int32_t width, int32_t height,
                DeviceContext source, int32_t sourceX, int32_t sourceY) noexcept {
    const GaugeHostDC* surface = asGaugeHostDC(target);
    MemoryDC* memory = asMemoryDC(source);
    if (surface == nullptr || memory == nullptr || memory->selected == nullptr) {
        return false;
    }
    const DibSection& dib = *memory->selected;
    const int64_t dibRows = dib.height < 0 ? -int64_t{dib.height} : int64_t{dib.height};

    // Clip the rectangle to both pictures, as GDI does; a copy that clips to nothing still succeeds.
    int64_t left = std::max<int64_t>({0, -int64_t{x}, -int64_t{sourceX}});
    int64_t top = std::max<int64_t>({0, -int64_t{y}, -int64_t{sourceY}});
    int64_t right =
        std::min<int64_t>({int64_t{width}, int64_t{surface->width} - x, int64_t{dib.width} - sourceX});
    int64_t bottom = std::min<int64_t>({int64_t{height}, int64_t{surface->height} - y, dibRows - sourceY});
    const int bytesPerPixel = dib.bitCount / 8;
    for (int64_t row = top; row < bottom; ++row) {
        const uint8_t* from = topDownRow(dib, static_cast<int32_t>(sourceY + row));
        auto* to = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(surface->pixels) +
                                               (y + row) * int64_t{surface->stride});
        if (right > left) {
            copyRow(from + (sourceX + left) * bytesPerPixel, to + x + left, right - left, bytesPerPixel);
        }
    }
    return true;
}

bool deleteBitmap(BitmapHandle bitmap) noexcept {
    DibSection* dib = asDibSection(bitmap);
    // GDI refuses to delete a bitmap that is still selected into a device context.
    if (dib == nullptr || dib->selectedInto != nullptr) {
        return false;
    }
    std::free(dib->pixels);
    dib->magic = 0;
    delete dib;
    --gLiveDIBSections;
    return true;
}

bool deleteDC(DeviceContext dc) noexcept {
    MemoryDC* memory = asMemoryDC(dc);
    if (memory == nullptr) {
        return false;
    }
    if (memory->selected != nullptr) {
        memory->selected->selectedInto = nullptr;
    }
    memory->magic = 0;
    delete memory;
    --gLiveMemoryDCs;
    return true;
}

} // namespace platform::gdi
