#pragma once
// The drawing calls of one repaint, held as values so that the next repaint can tell whether it would
// draw exactly the same picture: every argument that can change between two repaints is kept by value
// (texts, points, colours, widths, rectangles, the string format's settings), and every object that
// cannot change is kept by an identity that no other object or state ever gets. The capacity is fixed
// when the record is made, so that recording a frame allocates nothing; a drawing that does not fit
// overflows the record, which then equals no other.
#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace gfx {

class Bitmap;
class CachedBitmap;
class ImageAttributes;
class StringFormat;

// The settings of a drawing context that change what later calls draw. -1: never set on this context
// (the backend's own default).
struct DrawingState {
    int32_t textRenderingHint = -1;
    int32_t compositingMode = -1;
    int32_t compositingQuality = -1;
    int32_t smoothingMode = -1;
    int32_t interpolationMode = -1;

    bool operator==(const DrawingState&) const = default;
};

class DrawingRecord {
public:
    enum class Kind : uint32_t {
        TextRenderingHint,
        CompositingMode,
        CompositingQuality,
        SmoothingMode,
        InterpolationMode,
        Clear,
        DrawString,
        DrawImage,
        DrawImageRect,
        DrawImageRectRect,
        DrawCachedBitmap,
        ClearWithCachedBitmap,
        DrawLine,
        DrawRectangle,
        FillRectangle,
        FillEllipse,
        FillPolygon,
    };

    // What two repaints compare: plain integers only (floats by their bits, so that -0 and 0 differ and
    // a NaN equals itself), without padding, compared as bytes.
    struct Key {
        Kind kind = Kind::Clear;
        uint32_t setting = 0;    // the setter's value
        uint32_t colour = 0;     // of the clear, the brush or the pen
        uint32_t penWidth = 0;   // bits
        uint32_t area[4] = {};   // layout, destination, rectangle or bounds; a line's two points; a point
        uint32_t source[4] = {}; // source rectangle of an image
        int32_t x = 0;           // of a cached bitmap
        int32_t y = 0;
        int32_t count = 0;       // the text's length argument, the polygon's point count
        uint32_t dataOffset = 0; // into the text or point store, when `pooled`
        uint32_t alignment = 0;  // of the string format
        uint32_t lineAlignment = 0;
        uint32_t trimming = 0;
        uint32_t flags = 0;  // Flag bits
        uint64_t object = 0; // identity of the font, cached bitmap or image (0: none)
        uint64_t detail = 0; // identity of the string format or image attributes (0: none)
    };
    static_assert(std::has_unique_object_representations_v<Key>, "keys are compared as bytes");

    enum Flag : uint32_t {
        HasBrush = 1u << 0, // a brush or pen was given and has its native object
        Pooled = 1u << 1,   // the text or points are in the record's store
    };

    // The objects a replay draws with, taken while recording; they live to the end of the repaint.
    struct Targets {
        const native::Font* font = nullptr;
        const StringFormat* format = nullptr;
        const CachedBitmap* cached = nullptr;
        const Bitmap* image = nullptr;
        const ImageAttributes* attributes = nullptr;
        const char16_t* text = nullptr; // when not pooled: the caller's own (null or an invalid length)
        const PointF* points = nullptr; // likewise
        native::Brush* brush = nullptr; // the caller's, for drawing without a record
        native::Pen* pen = nullptr;
    };

    struct Operation {
        Key key;
        Targets targets;
    };

    DrawingRecord(int32_t operationCapacity, int32_t textCapacity, int32_t pointCapacity);
    ~DrawingRecord();
    DrawingRecord(const DrawingRecord&) = delete;
    DrawingRecord& operator=(const DrawingRecord&) = delete;

    // Empties the record for a new drawing that starts from `state`.
    void restart(const DrawingState& state) noexcept;
    int32_t size() const noexcept { return count_; }
    // Text units the record can still take.
    int32_t textRoom() const noexcept { return textCapacity_ - textUsed_; }
    bool overflowed() const noexcept { return overflowed_; }
    // True when both hold the same calls with the same values from the same starting settings, neither
    // having overflowed.
    bool sameDrawing(const DrawingRecord& other) const noexcept;
    // True when the first call that draws replaces every pixel (a clear, alone or under a cached
    // bitmap): then the picture depends on the calls alone, and drawing them again over it changes
    // nothing. Calls that blend over pixels left from before (such as a line reaching past the copy
    // it is drawn on) would darken them at every repaint, so a drawing without it is never skipped.
    bool replacesEveryPixel() const noexcept;

    // Appends; false (and overflowed from then on) when the operation, its text or its points do not
    // fit. The text is `textLength` units (its zero included when drawn up to it).
    bool append(const Operation& operation) noexcept;
    bool appendText(Operation& operation, const char16_t* text, int32_t textLength) noexcept;
    bool appendPoints(Operation& operation, const PointF* points, int32_t count) noexcept;
    void markOverflowed() noexcept { overflowed_ = true; }

    const DrawingState& startState() const noexcept { return start_; }
    const Operation& operation(int32_t i) const noexcept { return operations_[i]; }
    const char16_t* text(uint32_t offset) const noexcept { return text_.get() + offset; }
    const PointF* points(uint32_t offset) const noexcept { return points_.get() + offset; }
    // The brush and pen a replay draws with, given the recorded colour and width.
    native::Brush* replayBrush() const noexcept { return brush_; }
    native::Pen* replayPen() const noexcept { return pen_; }

private:
    std::unique_ptr<Operation[]> operations_;
    std::unique_ptr<char16_t[]> text_;
    std::unique_ptr<PointF[]> points_;
    int32_t operationCapacity_;
    int32_t textCapacity_;
    int32_t pointCapacity_;
    int32_t count_ = 0;
    int32_t textUsed_ = 0;
    int32_t pointsUsed_ = 0;
    bool overflowed_ = false;
    DrawingState start_{};
    native::Brush* brush_ = nullptr;
    native::Pen* pen_ = nullptr;
};

} // namespace gfx
