#pragma once
// Values shared by the drawing wrapper classes. The numbering of every enumeration is GDI+'s, so the
// Windows build hands them to the flat API unchanged and both builds record the same statuses.
#include <cstdint>

namespace gfx {

// 32-bit colour, alpha in the top byte, not premultiplied (GDI+'s ARGB).
using Argb = uint32_t;

enum class Status : int32_t {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

enum class TextRenderingHint : int32_t {
    SystemDefault = 0,
    SingleBitPerPixelGridFit = 1,
    SingleBitPerPixel = 2,
    AntiAliasGridFit = 3,
    AntiAlias = 4,
    ClearTypeGridFit = 5,
};

enum class CompositingMode : int32_t { SourceOver = 0, SourceCopy = 1 };

enum class CompositingQuality : int32_t {
    Default = 0,
    HighSpeed = 1,
    HighQuality = 2,
    GammaCorrected = 3,
    AssumeLinear = 4,
};

enum class SmoothingMode : int32_t { Default = 0, HighSpeed = 1, HighQuality = 2, None = 3, AntiAlias = 4 };

enum class InterpolationMode : int32_t {
    Default = 0,
    LowQuality = 1,
    HighQuality = 2,
    Bilinear = 3,
    Bicubic = 4,
    NearestNeighbor = 5,
    HighQualityBilinear = 6,
    HighQualityBicubic = 7,
};

// Bit flags; Regular is the absence of all of them.
enum class FontStyle : int32_t {
    Regular = 0,
    Bold = 1,
    Italic = 2,
    BoldItalic = 3,
    Underline = 4,
    Strikeout = 8
};

constexpr FontStyle operator|(FontStyle a, FontStyle b) noexcept {
    return static_cast<FontStyle>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr bool hasStyle(FontStyle style, FontStyle flag) noexcept {
    return (static_cast<int32_t>(style) & static_cast<int32_t>(flag)) != 0;
}

enum class Unit : int32_t {
    World = 0,
    Display = 1,
    Pixel = 2,
    Point = 3,
    Inch = 4,
    Document = 5,
    Millimeter = 6
};

enum class StringAlignment : int32_t { Near = 0, Centre = 1, Far = 2 };

enum class StringTrimming : int32_t {
    None = 0,
    Character = 1,
    Word = 2,
    EllipsisCharacter = 3,
    EllipsisWord = 4,
    EllipsisPath = 5,
};

struct PointF {
    float x = 0.0f;
    float y = 0.0f;
};

struct RectF {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// GDI+ colour matrix: a colour is the row vector (r, g, b, a, 1) in 0..1, not premultiplied, and the
// result is that vector times m (row 4 holds the translation).
struct ColourMatrix {
    float m[5][5] = {};

    static constexpr ColourMatrix identity() noexcept {
        ColourMatrix matrix;
        for (int i = 0; i < 5; ++i) {
            matrix.m[i][i] = 1.0f;
        }
        return matrix;
    }
    // Keeps red, green and blue and multiplies alpha by `factor`.
    static constexpr ColourMatrix alphaScale(float factor) noexcept {
        ColourMatrix matrix = identity();
        matrix.m[3][3] = factor;
        return matrix;
    }
};

// The opaque native objects behind the wrappers: GDI+'s own objects on Windows, the cairo/FreeType
// backend's records on Linux.
namespace native {
struct Graphics;
struct Image;
struct CachedBitmap;
struct FontCollection;
struct FontFamily;
struct Font;
struct StringFormat;
struct Brush;
struct Pen;
struct ImageAttributes;
} // namespace native

} // namespace gfx
