#pragma once
// Times one call from a module into the host while the host profiles or samples the calls, and
// guards it.
#include "tools/gaugehost/host/Host.h"

#include <chrono>
#include <cstdint>

namespace gaugehost {

// Timed and untimed calls run the same code; the clock is read out of line, so that an untimed call
// carries only the test whether to time it.
class HostCallTimer {
public:
    explicit HostCallTimer(Host& host) noexcept : host_(host.timesThisCall() ? &host : nullptr) {
        if (host_ != nullptr) [[unlikely]] {
            start_ = clockNanos();
        }
    }
    ~HostCallTimer() {
        if (host_ != nullptr) [[unlikely]] {
            host_->addHostCallTime(clockNanos() - start_);
        }
    }
    HostCallTimer(const HostCallTimer&) = delete;
    HostCallTimer& operator=(const HostCallTimer&) = delete;

    // The steady clock in nanoseconds. The host measures the least time between two readings with
    // it too, so that the timing's own cost is taken off exactly.
    [[gnu::noinline]] static int64_t clockNanos() noexcept {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    Host* host_;
    int64_t start_ = 0;
};

// A call from a module into the current host: timed when profiling, `fallback` without a host, and
// no exception let out into the module.
template <typename Result, typename Call> Result callCurrentHost(Result fallback, Call call) noexcept {
    Host* host = Host::current();
    if (host == nullptr) {
        return fallback;
    }
    HostCallTimer timer(*host);
    try {
        return call(*host);
    } catch (...) {
        return fallback;
    }
}

} // namespace gaugehost
