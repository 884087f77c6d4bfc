#pragma once
// A repaint that draws nothing when it would draw exactly the picture its surface already holds.
//
// The draw code runs once per repaint, recording. When its record equals the one last replayed on the
// same drawing context and starts by replacing every pixel, that context's pixels are already what
// the calls would draw, and nothing is drawn. Otherwise the record is replayed and kept; should a replayed
// call fail (for example a cached bitmap made for another context), the record is forgotten and the draw code
// runs again, drawing directly, so that its own handling of failures runs as it always did.
//
// This relies on the host leaving the pixels alone between draws: it may read them, never write them.
// Where that is not known (the Windows host's own surfaces), skipping is off and every repaint draws.
#include "platform/graphics/DrawingRecord.h"
#include "platform/graphics/Graphics.h"

#include <cstdint>

namespace gfx {

class RecordedRepaint {
public:
    // Whether this system's host keeps a surface's pixels between draws.
    static constexpr bool HOST_KEEPS_SURFACES =
#ifdef _WIN32
        false;
#else
        true;
#endif

    // Room for one repaint's calls, texts and polygon points, taken now: a repaint allocates nothing.
    // None where the host does not keep its surfaces.
    RecordedRepaint(int32_t operationCapacity, int32_t textCapacity, int32_t pointCapacity);

    // Runs `draw(graphics)` once and draws (or skips) as described above.
    template <typename Draw> void repaint(Graphics& graphics, Draw&& draw) {
        if (!skipping_ || !graphics.isAvailable()) {
            draw(graphics);
            return;
        }
        DrawingRecord& next = records_[1 - current_];
        graphics.startRecording(next);
        draw(graphics);
        const bool drawn = graphics.stopRecording();
        finish(graphics, next, drawn, [&] { draw(graphics); });
    }

    // The next repaint draws in full whatever it records.
    void forget() noexcept { replayedOn_ = 0; }
    // Off: every repaint draws directly, as without a record.
    void setSkipping(bool on) noexcept;
    bool skipping() const noexcept { return skipping_; }
    // Repaints that drew nothing, since construction.
    uint64_t skipped() const noexcept { return skipped_; }

private:
    template <typename Redraw>
    void finish(Graphics& graphics, DrawingRecord& next, bool drawn, Redraw&& redraw) {
        if (next.overflowed()) {
            // Already drawn while recording; a failure there is handled by drawing once more.
            forget();
            if (!drawn) {
                redraw();
            }
            return;
        }
        if (replayedOn_ == graphics.identity() && next.replacesEveryPixel() &&
            next.sameDrawing(records_[current_])) {
            ++skipped_;
            return;
        }
        current_ = 1 - current_;
        if (graphics.replay(next) == Status::Ok) {
            replayedOn_ = graphics.identity();
            return;
        }
        forget();
        redraw();
    }

    DrawingRecord records_[2];
    int current_ = 0;         // the record last replayed
    uint64_t replayedOn_ = 0; // the context it was replayed on, in full and without a failure; 0: none
    bool skipping_ = HOST_KEEPS_SURFACES;
    uint64_t skipped_ = 0;
};

} // namespace gfx
