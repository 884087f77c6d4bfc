// A gauge's surface compared with its reference picture, as a run judges a screenshot expectation:
// neither is in the cache (the reference was read before the frames; the modules' repaints move
// megabytes a frame). The pictures are the built-in scenario's. On a shared machine the figures move
// with the neighbours' use of memory: compare the two benchmarks of one run, alternating runs.
//   BM_ReferenceComparison/<picture>  ScreenshotComparison::compare of a surface like its reference
//   BM_WholePictureMemcmp/<picture>   a comparison that reads the whole decoded reference: a memcmp
//                                     of each of the surface's rows against the reference's
#include "tools/gaugehost/host/Surface.h"
#include "tools/gaugehost/scenario/ScreenshotComparison.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using gaugehost::ScreenshotComparison;
using gaugehost::Surface;

const char* const pictures[] = {"03-radios_avionics.png", "02-powering-up_c1.png"};

// Larger than every cache of the machine: written between two comparisons, it leaves the reference
// in memory only.
std::vector<unsigned char>& evictionBuffer() {
    static std::vector<unsigned char> buffer(48u << 20);
    return buffer;
}

void evictCaches() {
    std::vector<unsigned char>& buffer = evictionBuffer();
    for (size_t i = 0; i < buffer.size(); i += 64) {
        buffer[i] = static_cast<unsigned char>(buffer[i] + 1);
    }
    benchmark::ClobberMemory();
}

void paint(Surface& surface, const gaugehost::os::PngPicture& picture) {
    auto* bytes = reinterpret_cast<unsigned char*>(surface.pixels());
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(bytes + static_cast<size_t>(y) * static_cast<size_t>(surface.stride()),
                    picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width),
                    static_cast<size_t>(picture.width) * sizeof(uint32_t));
    }
    benchmark::ClobberMemory();
}

template <class Compare> void comparison(benchmark::State& state, Compare&& compare) {
    const std::string name = pictures[state.range(0)];
    const ScreenshotComparison::Reference reference =
        ScreenshotComparison::read(std::string(GAUGEHOST_REFERENCE_DIR) + "/" + name);
    if (reference.picture() == nullptr) {
        state.SkipWithError(reference.problem().c_str());
        return;
    }
    const gaugehost::os::PngPicture& picture = *reference.picture();
    Surface surface(picture.width, picture.height);
    state.SetLabel(name);
    for (auto _ : state) {
        state.PauseTiming();
        paint(surface, picture);
        evictCaches(); // the surface drawn, the pictures gone from the cache
        state.ResumeTiming();
        benchmark::DoNotOptimize(compare(surface, reference));
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(picture.pixels.size() * sizeof(uint32_t)));
}

void BM_ReferenceComparison(benchmark::State& state) {
    comparison(state, [](const Surface& surface, const ScreenshotComparison::Reference& reference) {
        return ScreenshotComparison::compare(surface, reference, 8).identical;
    });
}
BENCHMARK(BM_ReferenceComparison)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

void BM_WholePictureMemcmp(benchmark::State& state) {
    comparison(state, [](const Surface& surface, const ScreenshotComparison::Reference& reference) {
        const gaugehost::os::PngPicture& picture = *reference.picture();
        bool same = true;
        for (int y = 0; y < picture.height; ++y) {
            same = same && std::memcmp(reinterpret_cast<const unsigned char*>(surface.pixels()) +
                                           static_cast<size_t>(y) * static_cast<size_t>(surface.stride()),
                                       picture.pixels.data() +
                                           static_cast<size_t>(y) * static_cast<size_t>(picture.width),
                                       static_cast<size_t>(picture.width) * sizeof(uint32_t)) == 0;
        }
        return same;
    });
}
BENCHMARK(BM_WholePictureMemcmp)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

} // namespace
