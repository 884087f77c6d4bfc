/*
 * Hands screenshots to a pool of threads that write them as PNG files, so the caller pays for a
 * copy of the pixels and not for the compression. Jobs pass through a bounded queue; pixel buffers
 * return to a spare list for later use. The queue, the spare list, the busy count and the first
 * error are shared under one mutex: ready_ wakes the workers, done_ wakes callers waiting for room
 * or for the end.
 */
#include "tools/gaugehost/outputs/ScreenshotWriter.h"

#include "tools/gaugehost/outputs/PngFile.h"

#include <algorithm>
#include <cstring>

namespace gaugehost {

ScreenshotWriter::ScreenshotWriter(unsigned threads) {
    if (threads == 0) {
        // hardware_concurrency() may return 0 when it is unknown; the clamp then gives one thread.
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    }
    for (unsigned i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

ScreenshotWriter::~ScreenshotWriter() {
    finish();
    {
        // Set under the lock, so a worker between testing its condition and going to sleep cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void ScreenshotWriter::write(std::string path, const uint32_t* pixels, int width, int height, int stride,
                             std::string context) {
    Job job{std::move(path), {}, nullptr, width, height, std::move(context)};
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    job.pixels = takeSpare(pixelCount);
    // Rows packed, whatever the surface's stride.
    job.pixels.resize(pixelCount);
    const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
    if (stride == width * 4) {
        std::memcpy(job.pixels.data(), pixels, job.pixels.size() * sizeof(uint32_t));
    } else {
        // With width 100 and stride 448, row 2 is read from byte 896 and lands at pixel 200.
        for (int y = 0; y < height; ++y) {
            std::memcpy(job.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                        bytes + static_cast<ptrdiff_t>(y) * stride,
                        static_cast<size_t>(width) * sizeof(uint32_t));
        }
    }
    enqueue(std::move(job));
}

// The pixels are not copied: they must stay alive and unchanged until the file is written, which
// finish() waits for, and their rows must be packed.
void ScreenshotWriter::writeUnchanging(std::string path, const uint32_t* pixels, int width, int height,
                                       std::string context) {
    enqueue(Job{std::move(path), {}, pixels, width, height, std::move(context)});
}

void ScreenshotWriter::enqueue(Job job) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return jobs_.size() < mostWaiting; });
    jobs_.push_back(std::move(job));
    lock.unlock();
    ready_.notify_one();
}

// Picks the smallest buffer that fits, else the largest of those too small. From capacities 100,
// 400 and 250, a request for 200 takes 250 and one for 500 takes 400.
std::vector<uint32_t> ScreenshotWriter::takeSpare(size_t pixels) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto best = spare_.end();
    for (auto it = spare_.begin(); it != spare_.end(); ++it) {
        const bool fits = it->capacity() >= pixels;
        if (best == spare_.end() ||
            (fits && (best->capacity() < pixels || it->capacity() < best->capacity())) ||
            (!fits && best->capacity() < pixels && it->capacity() > best->capacity())) {
            best = it;
        }
    }
    if (best == spare_.end()) {
        return {};
    }
    std::vector<uint32_t> taken = std::move(*best);
    spare_.erase(best);
    return taken;
}

void ScreenshotWriter::reserve(size_t pixels) {
    std::vector<uint32_t> buffer(pixels);
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.size() < mostSpare) {
        spare_.push_back(std::move(buffer));
    }
}

std::string ScreenshotWriter::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    return error_;
}

void ScreenshotWriter::work() {
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return; // closing, nothing left
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Raised under the same lock as the pop, so finish() cannot see an empty queue and no busy
        // worker while this job is still unwritten.
        ++busy_;
        lock.unlock();
        std::string error;
        const uint32_t* pixels = job.unchanging != nullptr ? job.unchanging : job.pixels.data();
        const bool ok = PngFile::write(job.path, pixels, job.width, job.height, job.width * 4, error);
        lock.lock();
        if (!ok && error_.empty()) {
            error_ = job.context + ": " + error;
        }
        // Jobs from writeUnchanging() own no buffer and add nothing here.
        if (job.pixels.capacity() > 0 && spare_.size() < mostSpare) {
            spare_.push_back(std::move(job.pixels));
        }
        --busy_;
        lock.unlock();
        done_.notify_all();
    }
}

} // namespace gaugehost
