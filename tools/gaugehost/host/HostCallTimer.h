#pragma once
// Times one call from a module into the host while the host profiles or samples the calls, and
// guards it.
#include "tools/gaugehost/host/Host.h"

#include <chrono>

namespace gaugehost {

class HostCallTimer {
public:
    explicit HostCallTimer(Host& host) noexcept : host_(host.timesThisCall() ? &host : nullptr) {
        if (host_ != nullptr) {
            start_ = std::chrono::steady_clock::now();
        }
    }
    ~HostCallTimer() {
        if (host_ != nullptr) {
            const auto elapsed = std::chrono::steady_clock::now() - start_;
            host_->addHostCallTime(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
        }
    }
    HostCallTimer(const HostCallTimer&) = delete;
    HostCallTimer& operator=(const HostCallTimer&) = delete;

private:
    Host* host_;
    std::chrono::steady_clock::time_point start_;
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
