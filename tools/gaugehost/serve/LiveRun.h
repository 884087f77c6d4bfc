#pragma once
// gaugehost --serve: a scenario run in real time with the live page for a cockpit. The frames run
// on the calling thread, paced by the wall clock; the page's actions join them at the next frame.
#include <string>

namespace gaugehost {

struct LiveRunOptions {
    std::string scenarioPath; // empty: the built-in live cockpit
    std::string outDir = "out";
    std::string zarnPath;
    std::string illuminationPath;
    int port = 8017; // 0: a free port
    // A live run has no scenario end; it stops at Ctrl-C, or after this much virtual time (the
    // world keeps a trace row a frame, so an unbounded run would grow without end).
    double longestSeconds = 4 * 3600.0;
};

// Runs until SIGINT or SIGTERM (or the longest run) and returns the exit status.
int serveLive(const LiveRunOptions& options);

} // namespace gaugehost
