/*
 * Draws the bar over itself on one terminal line, starting each redraw with a carriage return, and
 * blanks that line at the end if anything was drawn.
 */
#include "tools/gaugehost/outputs/ProgressBar.h"

#include "tools/gaugehost/system/System.h"
#include <algorithm>

#include <cstdio>

namespace gaugehost {

bool ProgressBar::stderrIsTerminal() noexcept { return os::stderrIsTerminal(); }

void ProgressBar::update(double virtualSeconds, double wallSeconds) noexcept {
    // The negative start value of lastDraw_ lets the first call draw at once.
    if (lastDraw_ >= 0.0 && wallSeconds - lastDraw_ < 0.1) {
        return;
    }
    lastDraw_ = wallSeconds;
    // A total of zero counts as done. With 45 of 60 s the fraction is 0.75, which fills 22 of the
    // 30 places.
    const double fraction = total_ > 0.0 ? std::clamp(virtualSeconds / total_, 0.0, 1.0) : 1.0;
    constexpr int width = 30;
    const int filled = static_cast<int>(fraction * width);
    char bar[width + 1];
    for (int i = 0; i < width; ++i) {
        bar[i] = i < filled ? '#' : '.';
    }
    bar[width] = '\0';
    const double speed = wallSeconds > 0.0 ? virtualSeconds / wallSeconds : 0.0;
    std::fprintf(stderr, "\r[%s] %3d%%  %7.1f / %.1f s  x%.0f ", bar, static_cast<int>(fraction * 100.0),
                 virtualSeconds, total_, speed);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::finish() noexcept {
    if (drawn_) {
        std::fprintf(stderr, "\r%70s\r", "");
        std::fflush(stderr);
        drawn_ = false;
    }
}

} // namespace gaugehost
