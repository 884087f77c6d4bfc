#pragma once
// The metrics of a resource face read straight from its file with FreeType, independently of the
// drawing layer, to say where GDI+ puts a text: the cell ascent and line spacing of the Windows
// metrics, advances and ink extents of glyphs, all in pixels at one size.
#include "platform/Resources.h"
#include "tests/display/TestSurface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>

namespace display_test {

class TestFace {
public:
    TestFace(int32_t resourceId, double pixelSize) : size_(pixelSize) {
        const std::span<const uint8_t> bytes =
            platform::findResource(programHandle(), resourceId, platform::ResourceKind::Binary);
        if (bytes.empty() || FT_Init_FreeType(&library_) != 0 ||
            FT_New_Memory_Face(library_, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face_) != 0) {
            throw std::runtime_error("resource face " + std::to_string(resourceId) + " not readable");
        }
        scale_ = pixelSize / face_->units_per_EM;
    }
    ~TestFace() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    TestFace(const TestFace&) = delete;
    TestFace& operator=(const TestFace&) = delete;

    double padding() const { return size_ / 6.0; }
    double ascent() const { return os2()->usWinAscent * scale_; }
    double lineSpacing() const {
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
        const double cell = os2()->usWinAscent + os2()->usWinDescent;
        const double leading = std::max(0.0, hhea->Line_Gap - (cell - (hhea->Ascender - hhea->Descender)));
        return (cell + leading) * scale_;
    }
    // Advance of a glyph, rounded to whole pixels as grid-fitted text advances.
    double advance(char16_t c) const { return std::round(metrics(c).horiAdvance * scale_); }
    double advance(const std::u16string& text) const {
        double sum = 0.0;
        for (char16_t c : text) {
            sum += advance(c);
        }
        return sum;
    }
    double inkLeft(char16_t c) const { return metrics(c).horiBearingX * scale_; }
    double inkRight(char16_t c) const { return (metrics(c).horiBearingX + metrics(c).width) * scale_; }
    double inkTop(char16_t c) const { return metrics(c).horiBearingY * scale_; } // above the baseline

private:
    const TT_OS2* os2() const { return static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2)); }
    FT_Glyph_Metrics metrics(char16_t c) const {
        if (FT_Load_Char(face_, c, FT_LOAD_NO_SCALE) != 0) {
            throw std::runtime_error("glyph missing");
        }
        return face_->glyph->metrics;
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    double size_;
    double scale_ = 1.0;
};

} // namespace display_test
