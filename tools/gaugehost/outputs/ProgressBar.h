#pragma once
// A one-line progress bar on standard error: virtual time done, and how many times faster than
// real time the run goes. Redrawn at most ten times a second of wall time.
#include <cstdint>

namespace gaugehost {

class ProgressBar {
public:
    // Whether standard error is a terminal (the bar is only drawn there).
    static bool stderrIsTerminal() noexcept;

    explicit ProgressBar(double totalSeconds) noexcept : total_(totalSeconds) {}
    void update(double virtualSeconds, double wallSeconds) noexcept;
    // Clears the line.
    void finish() noexcept;

private:
    double total_;
    double lastDraw_ = -1.0;
    bool drawn_ = false;
};

} // namespace gaugehost
