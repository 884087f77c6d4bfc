#include "tools/gaugehost/system/BackgroundFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace gaugehost {

BackgroundFile::~BackgroundFile() { close(); }

bool BackgroundFile::open(const std::string& path, std::string& error) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // The thread writes blocks far larger than a stream buffer: they go to the system as they come.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    closing_ = false;
    failed_ = false;
    try {
        thread_ = std::thread([this] { work(); });
    } catch (const std::system_error& failure) {
        std::fclose(file_);
        file_ = nullptr;
        error = "cannot start the writer of " + path + ": " + failure.what();
        return false;
    }
    return true;
}

void BackgroundFile::write(std::string block, Encoder encoder, const void* context) {
    if (file_ == nullptr || block.empty()) {
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return waiting_ < mostWaiting; });
        tasks_[(first_ + waiting_) % mostWaiting] = Task{std::move(block), encoder, context};
        ++waiting_;
    }
    ready_.notify_one();
}

std::string BackgroundFile::spareBlock() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A caller ahead of the disk (a flight in virtual time runs far faster than files are written)
    // waits for a block in flight to come back rather than making a new one: the frames allocate
    // nothing however slow the writing is.
    done_.wait(lock, [this] { return !spare_.empty() || waiting_ == 0; });
    if (spare_.empty()) {
        return {};
    }
    std::string block = std::move(spare_.back());
    spare_.pop_back();
    return block;
}

void BackgroundFile::prepareBlocks(size_t count, size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (spare_.size() < std::min(count, mostSpare)) {
        std::string block(bytes, '\0');
        block.clear();
        spare_.push_back(std::move(block));
    }
}

void BackgroundFile::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return waiting_ == 0; });
}

bool BackgroundFile::close() noexcept {
    if (file_ == nullptr) {
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    ready_.notify_one();
    thread_.join();
    const bool written = !failed_ && std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return written && closed;
}

void BackgroundFile::work() {
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return closing_ || waiting_ > 0; });
        if (waiting_ == 0) {
            return; // closing, everything written
        }
        Task task = std::move(tasks_[first_]);
        lock.unlock();
        bool encoded = true;
        if (task.encoder == nullptr) {
            std::fwrite(task.block.data(), 1, task.block.size(), file_);
        } else {
            try {
                text_.clear();
                task.encoder(task.context, task.block, text_);
                std::fwrite(text_.data(), 1, text_.size(), file_);
            } catch (...) {
                encoded = false;
            }
        }
        task.block.clear();
        lock.lock();
        // Taken off the ring only now: a caller waiting for room waits for the write as well.
        first_ = (first_ + 1) % mostWaiting;
        --waiting_;
        failed_ = failed_ || !encoded;
        if (spare_.size() < mostSpare) {
            spare_.push_back(std::move(task.block));
        }
        lock.unlock();
        done_.notify_all();
    }
}

} // namespace gaugehost
