#pragma once
// Writes screenshots off the frame loop: a frame hands over a copy of the surface's pixels (one
// memcpy) and goes on; worker threads compress and write the files. `finish()` waits for them all.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gaugehost {

class ScreenshotWriter {
public:
    // Copies waiting beyond this many make a frame wait, so memory stays bounded on a fast loop.
    static constexpr size_t mostWaiting = 64;
    // Written pictures' buffers kept for the next ones (a 1024 x 1024 surface is 4 MB).
    static constexpr size_t mostSpare = 16;

    explicit ScreenshotWriter(unsigned threads = 0); // 0: as many as the machine has, at most 8
    ~ScreenshotWriter();
    ScreenshotWriter(const ScreenshotWriter&) = delete;
    ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

    // `context` goes with an error ("run.toml:12"); `stride` in bytes.
    void write(std::string path, const uint32_t* pixels, int width, int height, int stride,
               std::string context);
    // The same for pixels that stay as they are until finish() (rows packed): not copied.
    void writeUnchanging(std::string path, const uint32_t* pixels, int width, int height,
                         std::string context);
    // Waits until every file is written; the first error (context: what), or empty.
    std::string finish();
    // A buffer for a picture of `pixels` pixels, made (and its memory touched) now instead of in the
    // frame that hands the picture over; up to mostSpare.
    void reserve(size_t pixels);

private:
    struct Job {
        std::string path;
        std::vector<uint32_t> pixels;
        const uint32_t* unchanging = nullptr; // instead of `pixels`
        int width = 0;
        int height = 0;
        std::string context;
    };
    void work();
    void enqueue(Job job);
    // The spare buffer that fits `pixels` best (the smallest big enough, else the largest), or none.
    std::vector<uint32_t> takeSpare(size_t pixels);

    std::mutex mutex_;
    std::condition_variable ready_; // a job is waiting, or the writer closes
    std::condition_variable done_;  // a job finished
    std::deque<Job> jobs_;
    size_t busy_ = 0;
    bool closing_ = false;
    std::string error_;
    // Buffers of written pictures, used again: a fresh 4 MB buffer per picture costs the frame more
    // in page faults than the copy itself.
    std::vector<std::vector<uint32_t>> spare_;
    std::vector<std::thread> threads_;
};

} // namespace gaugehost
