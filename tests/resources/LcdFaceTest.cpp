// The six LCD faces as the module carries them: names and metrics that the font loader and the text
// layout rely on, the cell widths that keep a field's characters in their cells, the 6/9 difference
// between the two "ZarnLCD" faces, and every lit text falling inside its field's all-segments
// pattern (the unlit segments drawn once into the background).
#include "LcdRaster.h"

#include "ProgramHandle.h"
#include "platform/Platform.h"
#include "platform/Resources.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class Faces {
public:
    Faces() {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
        }
    }
    ~Faces() {
        for (auto& [id, face] : faces_) {
            FT_Done_Face(face);
        }
        if (library_ != nullptr) {
            FT_Done_FreeType(library_);
        }
    }
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;

    // The face of a font resource, loaded from the embedded bytes; null when it does not load.
    FT_Face face(int32_t id) {
        auto found = faces_.find(id);
        if (found != faces_.end()) {
            return found->second;
        }
        const std::span<const uint8_t> bytes =
            platform::findResource(programHandle(), id, platform::ResourceKind::Binary);
        FT_Face face = nullptr;
        if (library_ == nullptr || bytes.empty() ||
            FT_New_Memory_Face(library_, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
            return nullptr;
        }
        faces_[id] = face;
        return face;
    }

private:
    FT_Library library_ = nullptr;
    std::map<int32_t, FT_Face> faces_;
};

Faces& faces() {
    static Faces instance;
    return instance;
}

// Name record `nameId` for Windows, Unicode BMP, US English, as plain ASCII.
std::string windowsName(FT_Face face, FT_UShort nameId) {
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) == 0 && name.platform_id == TT_PLATFORM_MICROSOFT &&
            name.encoding_id == TT_MS_ID_UNICODE_CS && name.language_id == 0x409 && name.name_id == nameId) {
            std::string text;
            for (FT_UInt j = 1; j < name.string_len; j += 2) {
                text += static_cast<char>(name.string[j]);
            }
            return text;
        }
    }
    return {};
}

long unscaledAdvance(FT_Face face, char c) {
    if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_NO_SCALE) != 0) {
        return -1;
    }
    return face->glyph->advance.x;
}

struct Outline {
    std::vector<FT_Vector> points;
    std::vector<short> contours;
    bool operator==(const Outline& other) const {
        if (points.size() != other.points.size() || contours != other.contours) {
            return false;
        }
        for (size_t i = 0; i < points.size(); ++i) {
            if (points[i].x != other.points[i].x || points[i].y != other.points[i].y) {
                return false;
            }
        }
        return true;
    }
};

Outline unscaledOutline(FT_Face face, char c) {
    Outline outline;
    if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_NO_SCALE) != 0) {
        return outline;
    }
    const FT_Outline& o = face->glyph->outline;
    outline.points.assign(o.points, o.points + o.n_points);
    outline.contours.assign(o.contours, o.contours + o.n_contours);
    return outline;
}

std::string printableAscii() {
    std::string all;
    for (char c = 0x20; c < 0x7F; ++c) {
        all += c;
    }
    return all;
}

} // namespace

// --- names and metrics --------------------------------------------------------------------------------

struct FaceIdentity {
    int32_t id;
    const char* family;
    const char* style;
    const char* fullName;
    const char* postScriptName;
};

class LcdFaceIdentity : public ::testing::TestWithParam<FaceIdentity> {};

TEST_P(LcdFaceIdentity, NamesMetricsAndCoverage) {
    const FaceIdentity& expected = GetParam();
    FT_Face face = faces().face(expected.id);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(FT_IS_SFNT(face));
    EXPECT_STREQ(face->family_name, expected.family);
    EXPECT_STREQ(face->style_name, expected.style);
    EXPECT_EQ(windowsName(face, TT_NAME_ID_FONT_FAMILY), expected.family);
    EXPECT_EQ(windowsName(face, TT_NAME_ID_FONT_SUBFAMILY), expected.style);
    EXPECT_EQ(windowsName(face, TT_NAME_ID_FULL_NAME), expected.fullName);
    EXPECT_EQ(windowsName(face, TT_NAME_ID_PS_NAME), expected.postScriptName);
    EXPECT_FALSE(windowsName(face, TT_NAME_ID_UNIQUE_ID).empty());
    EXPECT_EQ(face->units_per_EM, 2048);

    // One em from the top of the line to the bottom, no gap: a multi-line text steps one em.
    EXPECT_EQ(face->ascender, 1640);
    EXPECT_EQ(face->descender, -408);
    EXPECT_EQ(face->height, 2048);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    EXPECT_EQ(os2->usWinAscent, 1640);
    EXPECT_EQ(os2->usWinDescent, 408);
    EXPECT_EQ(os2->sTypoAscender, 1640);
    EXPECT_EQ(os2->sTypoDescender, -408);
    EXPECT_EQ(os2->sTypoLineGap, 0);
    EXPECT_EQ(os2->fsType, 0); // loadable from memory into a private collection
    // Every glyph stays inside the line: nothing reaches above the ascent or below the descent.
    EXPECT_LE(face->bbox.yMax, 1640);
    EXPECT_GE(face->bbox.yMin, -408);

    for (char c : printableAscii()) {
        EXPECT_NE(FT_Get_Char_Index(face, static_cast<unsigned char>(c)), 0u) << "no glyph for '" << c << "'";
    }
    const long digit = unscaledAdvance(face, '0');
    EXPECT_GT(digit, 0);
    for (char c = '1'; c <= '9'; ++c) {
        EXPECT_EQ(unscaledAdvance(face, c), digit) << "digit " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, LcdFaceIdentity,
                         ::testing::Values(FaceIdentity{4105, "ZarnLCD", "Regular", "ZarnLCD", "ZarnLCD"},
                                           FaceIdentity{4106, "ZarnLCD2", "Regular", "ZarnLCD2", "ZarnLCD2"},
                                           FaceIdentity{4107, "ZarnLCD", "Regular", "ZarnLCD", "ZarnLCD"},
                                           FaceIdentity{4108, "KAP140", "Regular", "KAP140", "KAP140"},
                                           FaceIdentity{4109, "KAP140_2", "Regular", "KAP140_2", "KAP140_2"},
                                           // The clock draws its face bold; the face is the bold style
                                           // itself, so nothing has to embolden the segments.
                                           FaceIdentity{4110, "Clock", "Bold", "Clock Bold", "Clock-Bold"}),
                         [](const ::testing::TestParamInfo<FaceIdentity>& info) {
                             return std::to_string(info.param.id);
                         });

TEST(LcdFaces, TheTwoZarnLcdFacesDifferExactlyInSixAndNine) {
    FT_Face fiveSegment = faces().face(4105);
    FT_Face sixSegment = faces().face(4107);
    ASSERT_NE(fiveSegment, nullptr);
    ASSERT_NE(sixSegment, nullptr);
    for (char c : printableAscii()) {
        const bool same = unscaledOutline(fiveSegment, c) == unscaledOutline(sixSegment, c);
        EXPECT_EQ(same, c != '6' && c != '9') << "glyph '" << c << "'";
        EXPECT_EQ(unscaledAdvance(fiveSegment, c), unscaledAdvance(sixSegment, c)) << "glyph '" << c << "'";
    }
    // Each segment is one contour: five for the COM/NAV face's 6 and 9, six for the other face's.
    EXPECT_EQ(unscaledOutline(fiveSegment, '6').contours.size(), 5u);
    EXPECT_EQ(unscaledOutline(fiveSegment, '9').contours.size(), 5u);
    EXPECT_EQ(unscaledOutline(sixSegment, '6').contours.size(), 6u);
    EXPECT_EQ(unscaledOutline(sixSegment, '9').contours.size(), 6u);
    EXPECT_EQ(unscaledOutline(sixSegment, '8').contours.size(), 7u);
}

// --- cell widths -----------------------------------------------------------------------------------

struct CellWidths {
    int32_t id;
    const char* cells;  // characters that share one cell width
    const char* narrow; // characters of the narrow cell, narrower than `cells`
};

class LcdFaceCells : public ::testing::TestWithParam<CellWidths> {};

TEST_P(LcdFaceCells, CharactersOfACellShareItsWidth) {
    const CellWidths& c = GetParam();
    FT_Face face = faces().face(c.id);
    ASSERT_NE(face, nullptr);
    const long cell = unscaledAdvance(face, c.cells[0]);
    for (const char* p = c.cells; *p != '\0'; ++p) {
        EXPECT_EQ(unscaledAdvance(face, *p), cell) << "'" << *p << "'";
    }
    const long narrow = unscaledAdvance(face, c.narrow[0]);
    EXPECT_LT(narrow, cell);
    for (const char* p = c.narrow; *p != '\0'; ++p) {
        EXPECT_EQ(unscaledAdvance(face, *p), narrow) << "'" << *p << "'";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, LcdFaceCells,
    ::testing::Values(
        // Radio faces: "-" and the blank fill digit cells; point, unlit point and colon share the narrow
        // cell.
        CellWidths{4105, "0123456789- LOCABEFHPU", ".,:"}, CellWidths{4107, "0123456789- LOCABEFHPU", ".,:"},
        // Course line: scale cells and the centre cell are one width; the end cells are narrower.
        CellWidths{4106, "-[|]#WFLAGx^v012345678X ", "_{}~H"},
        // Autopilot faces: letters, digits, blank and the all-segments glyphs in one cell; the lit
        // separator "," and the unlit "." in the narrow one.
        CellWidths{4108, "0123456789- \\)|ROLHDGNAVPEVSTF", ",."}, CellWidths{4109, "\\8| NAVPRESGLT", ",."},
        // Clock: the point and the blank are both the narrow cell of the upper line.
        CellWidths{4110, "0123456789-_EFC", ". :"}),
    [](const ::testing::TestParamInfo<CellWidths>& info) { return std::to_string(info.param.id); });

TEST(LcdFaces, CourseLineEndCellsAreTwoThirdsOfAScaleCell) {
    // So that the needle's 31 positions (two per end cell, three per other cell) are evenly spaced.
    FT_Face face = faces().face(4106);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(3 * unscaledAdvance(face, '_'), 2 * unscaledAdvance(face, '-'));
}

// --- lit texts inside the all-segments patterns ----------------------------------------------------------

namespace {

struct Field {
    const char* name;
    int32_t id;
    int pixelSize;
    LineAlignment alignment;
    std::string pattern;
    std::vector<std::string> texts;
};

// Every digit in every digit position of a template: "#" stands for the digit.
std::vector<std::string> eachDigit(std::initializer_list<const char*> templates) {
    std::vector<std::string> out;
    for (const char* t : templates) {
        for (char d = '0'; d <= '9'; ++d) {
            std::string text(t);
            for (char& c : text) {
                if (c == '#') {
                    c = d;
                }
            }
            out.push_back(text);
        }
    }
    return out;
}

std::vector<std::string> with(std::vector<std::string> texts, std::initializer_list<const char*> more) {
    texts.insert(texts.end(), more.begin(), more.end());
    return texts;
}

// The course line for every needle position f (0..30) and each centre marker.
std::vector<std::string> courseLines() {
    std::vector<std::string> lines{"~FLAG ----_"};
    const char markers[] = {'x', '^', 'v'};
    const char centreBase[] = {'0', '3', '6'};
    for (int m = 0; m < 3; ++m) {
        for (int f = 0; f <= 30; ++f) {
            std::string line = "_----?----_";
            line[5] = markers[m];
            const int cell = f <= 1 ? 0 : f >= 29 ? 10 : (f - 2) / 3 + 1;
            char glyph;
            if (f == 0 || f == 29) {
                glyph = '{';
            } else if (f == 1 || f == 30) {
                glyph = '}';
            } else if (f >= 14 && f <= 16) {
                glyph = static_cast<char>(centreBase[m] + (f - 14));
            } else {
                glyph = "[|]"[(f - 2) % 3];
            }
            line[static_cast<size_t>(cell)] = glyph;
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<Field> fields() {
    using A = LineAlignment;
    return {
        {"COM frequency", 4105, 46, A::Near, "188.888",
         with(eachDigit({"1##.###", "1##.## "}), {" --,- ", "118.27 ", ""})},
        {"COM channel", 4105, 46, A::Near, "88", with(eachDigit({"##", " #"}), {})},
        {"NAV frequency", 4105, 46, A::Near, "188.88", eachDigit({"1##.##"})},
        {"NAV second window", 4105, 46, A::Near, "188.88", with(eachDigit({"  #,##"}), {"  L,OC", "  -,--"})},
        // The timer's colon takes the point cell; the background's "188.88" has only the point there,
        // so the colon is checked against the colon cell and the digits around it against theirs.
        {"NAV timer", 4105, 46, A::Near, "188:88", with(eachDigit({" ##:##", "  #:##"}), {"   :45"})},
        {"NAV course line", 4106, 44, A::Near, "H####XWWWWH", courseLines()},
        {"ADF frequency", 4107, 46, A::Near, "1888", eachDigit({" ###", "1###"})},
        {"ADF second window", 4107, 46, A::Near, "88:88",
         with(eachDigit({"##:##", " #,##", "##,##", " #:##"}), {"  :45"})},
        {"transponder altitude", 4107, 46, A::Far, "-888", with(eachDigit({"###", "-###"}), {"-888"})},
        {"transponder code", 4107, 46, A::Near, "8888", with(eachDigit({"####"}), {"7---", "12--", "----"})},
        {"DME distance", 4107, 46, A::Centre, "888", with(eachDigit({"###", " ##"}), {"---"})},
        {"DME second window", 4107, 46, A::Near, "888.", with(eachDigit({"###.", "###", " ##"}), {"---"})},
        {"DME minutes", 4107, 46, A::Centre, "88", with(eachDigit({"##", " #"}), {"--"})},
        {"autopilot lateral mode", 4108, 46, A::Near, "\\)\\", {"ROL", "HDG", "NAV", "APR", "REV", "AP "}},
        {"autopilot vertical mode", 4108, 46, A::Centre, "8\\|", {" VS", "ALT", " GS", "PFT"}},
        {"autopilot numeric", 4108, 46, A::Near, "88,888",
         with(eachDigit({"##,###", " #,###", "-#,###", " -.###", "  .###", "##,## "}), {"0 .   ", "1 .   "})},
        {"autopilot lateral armed", 4109, 46, A::Centre, "\\8\\", {"NAV", "APR", "REV", " GS"}},
        {"autopilot vertical armed", 4109, 46, A::Centre, "|8|", {"ALT"}},
    };
}

} // namespace

TEST(LcdFaces, EveryLitTextFallsInsideItsFieldsUnlitSegments) {
    for (const Field& field : fields()) {
        SCOPED_TRACE(field.name);
        FT_Face face = faces().face(field.id);
        ASSERT_NE(face, nullptr);
        const LcdRaster raster(face, field.pixelSize);
        const std::vector<uint8_t> pattern = raster.render(field.pattern, field.alignment);
        ASSERT_GT(LcdRaster::inkPixels(pattern), 0);
        for (const std::string& text : field.texts) {
            const std::vector<uint8_t> lit = raster.render(text, field.alignment);
            if (text.find_first_not_of(' ') != std::string::npos) {
                EXPECT_GT(LcdRaster::inkPixels(lit), 0) << "\"" << text << "\" draws nothing";
            }
            EXPECT_EQ(LcdRaster::pixelsOutside(lit, pattern), 0)
                << "\"" << text << "\" over \"" << field.pattern << "\"";
        }
    }
}

TEST(LcdFaces, AMisplacedTextIsSeenOutsideThePattern) {
    // The comparison above must be able to fail: an 8 over the 1 of a frequency window, a text shifted
    // by one cell, and the six-segment 6 over the five-segment face's pattern all light unlit pixels.
    FT_Face radio = faces().face(4105);
    FT_Face sixSegment = faces().face(4107);
    ASSERT_NE(radio, nullptr);
    ASSERT_NE(sixSegment, nullptr);
    const LcdRaster raster(radio, 46);
    const std::vector<uint8_t> pattern = raster.render("188.888", LineAlignment::Near);
    EXPECT_GT(LcdRaster::pixelsOutside(raster.render("888.888", LineAlignment::Near), pattern), 20);
    EXPECT_GT(LcdRaster::pixelsOutside(raster.render(" 118.27", LineAlignment::Near), pattern), 20);
    const LcdRaster fiveSix(radio, 46);
    const LcdRaster sixSix(sixSegment, 46);
    EXPECT_GT(LcdRaster::pixelsOutside(sixSix.render("6", LineAlignment::Near),
                                       fiveSix.render("6", LineAlignment::Near)),
              20);
}
