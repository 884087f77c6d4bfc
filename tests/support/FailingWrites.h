#pragma once
// While one of these lives, every write into a regular file fails at its first byte, as on a full disk,
// whoever runs the test (a folder's permissions do not stop root): the process's file-size limit is
// zero, and the signal that limit raises is ignored so that the write only reports the error. Files can
// still be created, renamed and removed. Pipes and terminals (the test's own output) are not affected.
#include <csignal>
#include <sys/resource.h>

class FailingWrites {
public:
    FailingWrites() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit none = saved_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FailingWrites() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = SIG_DFL;
};
