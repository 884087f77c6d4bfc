#pragma once
// A message placed so that its last byte is the last readable byte before an inaccessible page: code
// that reads even one byte past the message's size crashes the test instead of passing by luck.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace frame_tests {

class GuardedMessage {
public:
    explicit GuardedMessage(const std::vector<uint8_t>& bytes) : size_(bytes.size()) {
        page_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        pages_ = (size_ + page_ - 1) / page_ + 1;
        void* mapped =
            ::mmap(nullptr, pages_ * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = mapped == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapped);
        if (base_ != nullptr) {
            ::mprotect(base_ + (pages_ - 1) * page_, page_, PROT_NONE);
            data_ = base_ + (pages_ - 1) * page_ - size_;
            if (size_ != 0) {
                std::memcpy(data_, bytes.data(), size_);
            }
        }
    }
    ~GuardedMessage() {
        if (base_ != nullptr) {
            ::munmap(base_, pages_ * page_);
        }
    }
    GuardedMessage(const GuardedMessage&) = delete;
    GuardedMessage& operator=(const GuardedMessage&) = delete;

    const void* data() const noexcept { return data_; }
    uint32_t size() const noexcept { return static_cast<uint32_t>(size_); }
    bool valid() const noexcept { return base_ != nullptr; }

private:
    size_t size_;
    size_t page_ = 0;
    size_t pages_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

} // namespace frame_tests
