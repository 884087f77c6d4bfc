// The pixel work of a dimmable bitmap on a 1024 x 1024 texture, each beside a memcpy in the same run
// that moves as many bytes as the operation reads and writes:
//   setLevel    reads 6 MiB of lanes, writes 6 MiB    -> memcpy of 6 MiB
//   present     reads 6 MiB, writes 3 MiB             -> memcpy of 4.5 MiB
//   presentSum  reads 12 MiB, writes 3 MiB            -> memcpy of 7.5 MiB
// and the one-pass operations the gauges run when a level changes (scaling and presenting together,
// from the file's pixel bytes):
//   presentAtLevel      reads 3 MiB of pixel bytes, writes 3 MiB    -> memcpy of 3 MiB
//   presentSumAtLevels  reads 6 MiB of pixel bytes, writes 3 MiB    -> memcpy of 4.5 MiB
// and the gauge's copy of the picture into the host's 32-bit surface (on Linux, the GDI stand-in):
//   bitBltCopy  reads 3 MiB, writes 4 MiB             -> memcpy of 3.5 MiB
// The goal is each operation within 1.3 times its memcpy.
#include "bench/support/TemporaryFolder.h"
#include "illumination/DimLanes.h"
#include "illumination/DimmableBitmap.h"
#include "platform/GaugeHostDC.h"
#include "platform/Platform.h"
#include "platform/gdi/Gdi.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr size_t TEXTURE_BYTES = 1024 * 1024 * 3;
constexpr size_t MiB = 1024 * 1024;

// A 1024 x 1024 24-bit texture file with varied bytes, written once for the whole run.
std::u16string textureFile(const char* name, unsigned seed) {
    // The files are read once, at the textures' load; the folder goes when the program ends.
    static const bench_support::TemporaryFolder folder("illumination-bench");
    if (folder.path().empty()) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    std::string path = (folder.path() / name).string();
    std::vector<uint8_t> bytes(54 + TEXTURE_BYTES, 0);
    const uint16_t type = 0x4D42;
    const uint32_t offset = 54, infoSize = 40, width = 1024, height = 1024;
    const uint16_t planes = 1, bits = 24;
    std::memcpy(&bytes[0], &type, 2);
    std::memcpy(&bytes[10], &offset, 4);
    std::memcpy(&bytes[14], &infoSize, 4);
    std::memcpy(&bytes[18], &width, 4);
    std::memcpy(&bytes[22], &height, 4);
    std::memcpy(&bytes[26], &planes, 2);
    std::memcpy(&bytes[28], &bits, 2);
    for (size_t n = 0; n < TEXTURE_BYTES; ++n) {
        bytes[54 + n] = static_cast<uint8_t>((n * 2654435761u + seed) >> 13);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        throw std::runtime_error("cannot write " + path);
    }
    std::fclose(file);
    return platform::fromUtf8(path);
}

struct Textures {
    Textures() {
        if (!first.load(textureFile("tovi_bench_a.bmp", 1)) ||
            !second.load(textureFile("tovi_bench_b.bmp", 7))) {
            throw std::runtime_error("textures did not load");
        }
        first.setLevel(100);
        second.setLevel(90);
    }
    illumination::DimmableBitmap first;
    illumination::DimmableBitmap second;
};

Textures& textures() {
    static Textures instance;
    return instance;
}

// Two buffers of `bytes`, touched once so that page faults stay out of the timing.
struct CopyBuffers {
    explicit CopyBuffers(size_t bytes) : from(bytes, 1), to(bytes, 2) {}
    std::vector<uint8_t> from;
    std::vector<uint8_t> to;
};

void copyBench(benchmark::State& state, size_t bytes) {
    CopyBuffers buffers(bytes);
    for (auto _ : state) {
        std::memcpy(buffers.to.data(), buffers.from.data(), bytes);
        benchmark::DoNotOptimize(buffers.to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(2 * bytes));
}

void BM_SetLevel(benchmark::State& state) {
    Textures& t = textures();
    int32_t level = 100;
    for (auto _ : state) {
        t.first.setLevel(level);
        level = level == 100 ? 101 : 100;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 12 * MiB);
}
void BM_MemcpySetLevel6MiB(benchmark::State& state) { copyBench(state, 6 * MiB); }

void BM_Present(benchmark::State& state) {
    Textures& t = textures();
    for (auto _ : state) {
        t.first.present();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 9 * MiB);
}
void BM_MemcpyPresent4_5MiB(benchmark::State& state) { copyBench(state, 9 * MiB / 2); }

void BM_PresentSum(benchmark::State& state) {
    Textures& t = textures();
    for (auto _ : state) {
        t.first.presentSum(t.second);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 15 * MiB);
}
void BM_MemcpyPresentSum7_5MiB(benchmark::State& state) { copyBench(state, 15 * MiB / 2); }

void BM_PresentAtLevel(benchmark::State& state) {
    Textures& t = textures();
    int32_t level = 100;
    for (auto _ : state) {
        t.first.presentAtLevel(level);
        level = level == 100 ? 101 : 100;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 6 * MiB);
}
void BM_MemcpyPresentAtLevel3MiB(benchmark::State& state) { copyBench(state, 3 * MiB); }

void BM_PresentSumAtLevels(benchmark::State& state) {
    Textures& t = textures();
    int32_t level = 100;
    for (auto _ : state) {
        t.first.presentSumAtLevels(level, t.second, 90);
        level = level == 100 ? 101 : 100;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 9 * MiB);
}

// The host's 1024 x 1024 surface, touched once.
struct HostSurface {
    HostSurface() : pixels(1024 * 1024, 0u) {
        record = {platform::GAUGE_HOST_DC_MAGIC, 1024, 1024, 1024 * 4, pixels.data()};
    }
    std::vector<uint32_t> pixels;
    platform::GaugeHostDC record{};
};

void BM_BitBltCopy(benchmark::State& state) {
    Textures& t = textures();
    HostSurface target;
    for (auto _ : state) {
        if (!platform::gdi::bitBltCopy(&target.record, 0, 0, 1024, 1024, t.first.deviceContext(), 0, 0)) {
            state.SkipWithError("the copy failed");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 7 * MiB);
}
void BM_MemcpyBitBlt3_5MiB(benchmark::State& state) { copyBench(state, 7 * MiB / 2); }

// The portable forms on the same sizes, for the builds without SSE2.
struct PortableLanes {
    PortableLanes()
        : a(static_cast<int16_t*>(::operator new[](TEXTURE_BYTES * 2, std::align_val_t{16}))),
          b(static_cast<int16_t*>(::operator new[](TEXTURE_BYTES * 2, std::align_val_t{16}))),
          out(static_cast<int16_t*>(::operator new[](TEXTURE_BYTES * 2, std::align_val_t{16}))),
          bytes(TEXTURE_BYTES) {
        for (size_t n = 0; n < TEXTURE_BYTES; ++n) {
            a[n] = static_cast<int16_t>(n % 257);
            b[n] = static_cast<int16_t>((n * 7) % 257);
            out[n] = 0;
        }
    }
    int16_t* a;
    int16_t* b;
    int16_t* out;
    std::vector<uint8_t> bytes;
};

PortableLanes& portable() {
    static PortableLanes instance;
    return instance;
}

void BM_SetLevelPortable(benchmark::State& state) {
    PortableLanes& p = portable();
    for (auto _ : state) {
        illumination::lanes::scalePortable(p.a, p.out, TEXTURE_BYTES, 100);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 12 * MiB);
}

void BM_PresentPortable(benchmark::State& state) {
    PortableLanes& p = portable();
    for (auto _ : state) {
        illumination::lanes::narrowPortable(p.a, p.bytes.data(), TEXTURE_BYTES);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 9 * MiB);
}

void BM_PresentSumPortable(benchmark::State& state) {
    PortableLanes& p = portable();
    for (auto _ : state) {
        illumination::lanes::narrowSumPortable(p.a, p.b, p.bytes.data(), TEXTURE_BYTES);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 15 * MiB);
}

} // namespace

BENCHMARK(BM_SetLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpySetLevel6MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyPresent4_5MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyPresentSum7_5MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentAtLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyPresentAtLevel3MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSumAtLevels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitBltCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyBitBlt3_5MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetLevelPortable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentPortable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSumPortable)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
