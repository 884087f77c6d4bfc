// The Windows build has no live cockpit: its HTTP server is a Linux library.
#include "tools/gaugehost/serve/LiveRun.h"

#include <cstdio>

namespace gaugehost {

int serveLive(const LiveRunOptions&) {
    std::fprintf(stderr, "gaugehost: error: --serve (the live cockpit) is in the Linux build only\n");
    return 2;
}

} // namespace gaugehost
