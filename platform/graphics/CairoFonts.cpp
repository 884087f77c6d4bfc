// Fonts of the Linux backend: private collections of memory faces (one FreeType face per collection
// and file, so equal family names in two collections never meet), installed families found by their
// exact name through fontconfig, and fonts with their glyphs rasterised once, at creation.
#include "platform/graphics/CairoFonts.h"
#include "platform/graphics/Backend.h"
#include "platform/graphics/CairoGlyphs.h"

#include <fontconfig/fontconfig.h>
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>

namespace gfx::cairo {
namespace {

// The memory branch does not copy the font data: FreeType reads from source.bytes for as long as
// the face is open, so whoever keeps the face must keep the bytes too.
FT_Face openFreeTypeFace(FT_Library library, const FaceSource& source) {
    FT_Face face = nullptr;
    const FT_Error error =
        source.bytes ? FT_New_Memory_Face(library, source.bytes->data(),
                                          static_cast<FT_Long>(source.bytes->size()), source.index, &face)
                     : FT_New_Face(library, source.path.c_str(), source.index, &face);
    return error == 0 ? face : nullptr;
}

void copyName(char16_t (&target)[32], const char16_t* name, std::size_t length) {
    // Names hold at most 31 characters and a terminator; longer ones are cut, and a comparison
    // with the stored name then sees only the cut form.
    const std::size_t count = std::min<std::size_t>(length, 31);
    std::copy(name, name + count, target);
    target[count] = u'\0';
}

// The family name GDI reads: name 1 of the Windows platform, US English when present.
void readFamilyName(FT_Face face, char16_t (&name)[32]) {
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    int best = -1;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName entry;
        if (FT_Get_Sfnt_Name(face, i, &entry) != 0 || entry.name_id != TT_NAME_ID_FONT_FAMILY ||
            entry.platform_id != TT_PLATFORM_MICROSOFT ||
            (entry.encoding_id != TT_MS_ID_UNICODE_CS && entry.encoding_id != TT_MS_ID_SYMBOL_CS)) {
            continue;
        }
        // The first usable Windows name is kept until a US English one turns up. Names in other
        // languages cannot replace it after that, because best is no longer negative.
        if (best < 0 || entry.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES) {
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) {
        FT_SfntName entry;
        FT_Get_Sfnt_Name(face, static_cast<FT_UInt>(best), &entry);
        char16_t decoded[32];
        std::size_t length = 0;
        // Windows names are UTF-16 with the high byte first: the bytes 00 41 give u'A'. The test
        // on i + 1 drops an odd last byte.
        for (FT_UInt i = 0; i + 1 < entry.string_len && length < 31; i += 2) {
            decoded[length++] = static_cast<char16_t>((entry.string[i] << 8) | entry.string[i + 1]);
        }
        copyName(name, decoded, length);
        return;
    }
    // No Windows name: FreeType's family name, Latin-1.
    char16_t decoded[32];
    std::size_t length = 0;
    for (const char* c = face->family_name != nullptr ? face->family_name : ""; *c != '\0' && length < 31;
         ++c) {
        decoded[length++] = static_cast<char16_t>(static_cast<unsigned char>(*c));
    }
    copyName(name, decoded, length);
}

void readMetrics(LoadedFace& loaded) {
    FT_Face face = loaded.ftFace;
    // Everything read here stays in font units; createFont scales it to pixels through unitsPerEm.
    loaded.unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const double hheaAscent = hhea != nullptr ? hhea->Ascender : face->ascender;
    // Descender is normally negative in the font, being below the baseline; the sign is turned so
    // that descents add to ascents.
    const double hheaDescent = hhea != nullptr ? -hhea->Descender : -face->descender;
    const double lineGap = hhea != nullptr ? hhea->Line_Gap : 0.0;
    // A version of 0xFFFF is how FreeType marks a missing OS/2 table. Windows cell heights that
    // are both zero are no use either, so the hhea values step in.
    if (os2 != nullptr && os2->version != 0xFFFF && (os2->usWinAscent != 0 || os2->usWinDescent != 0)) {
        loaded.cellAscent = os2->usWinAscent;
        loaded.cellDescent = os2->usWinDescent;
    } else {
        loaded.cellAscent = hheaAscent;
        loaded.cellDescent = hheaDescent;
    }
    // GDI's external leading: what the hhea line gap adds beyond the Windows cell.
    const double cell = loaded.cellAscent + loaded.cellDescent;
    // With a cell of 2300, hhea ascent plus descent of 2200 and a line gap of 150, 100 units of
    // the gap are already inside the cell, so 50 remain and the line spacing is 2350. The result
    // never goes below the cell height.
    const double externalLeading = std::max(0.0, lineGap - (cell - (hheaAscent + hheaDescent)));
    loaded.lineSpacing = cell + externalLeading;

    loaded.underlineThickness =
        face->underline_thickness > 0 ? face->underline_thickness : loaded.unitsPerEm / 14.0;
    loaded.underlinePosition =
        -static_cast<double>(face->underline_position) + loaded.underlineThickness / 2.0;
    // Fonts without a usable strikeout get a line at 0.26 em that is as thick as the underline.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        loaded.strikeoutPosition = os2->yStrikeoutPosition;
        loaded.strikeoutThickness = os2->yStrikeoutSize;
    } else {
        loaded.strikeoutPosition = loaded.unitsPerEm * 0.26;
        loaded.strikeoutThickness = loaded.underlineThickness;
    }
    loaded.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    loaded.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    readFamilyName(face, loaded.familyName);
}

// Unicode cmap when the face has one; symbol fonts are reached through their F0xx range, as GDI does.
bool selectCharmap(FT_Face face) {
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
        return false;
    }
    // True only when the symbol map was selected. A face with neither map also gives false, and
    // glyphIndex then looks code points up unshifted.
    return FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
}

char16_t foldAscii(char16_t c) noexcept {
    // Only A to Z are folded; accented and other letters have to match exactly.
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string utf16FromUtf8(const char* text) {
    std::u16string result;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        uint32_t cp = *p++;
        int extra = 0;
        // The lead byte tells how many continuation bytes follow, and the mask strips its length
        // bits.
        if (cp >= 0xF0) {
            cp &= 0x07;
            extra = 3;
        } else if (cp >= 0xE0) {
            cp &= 0x0F;
            extra = 2;
        } else if (cp >= 0xC0) {
            cp &= 0x1F;
            extra = 1;
        }
        // Stops early at a byte that is not a continuation. The terminating zero is such a byte,
        // so a sequence cut short at the end cannot lead the loop past the string.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) {
            cp = (cp << 6) | (*p++ & 0x3F);
        }
        // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600 after the subtraction
        // and gives D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(cp));
        }
    }
    return result;
}

std::string utf8FromUtf16(const char16_t* text) {
    std::string result;
    for (const char16_t* p = text; *p != 0; ++p) {
        uint32_t cp = *p;
        // Reading p[1] stays inside the string, since *p is not the terminator. A complete pair is
        // joined into one code point and its second half skipped.
        if (cp >= 0xD800 && cp < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        // One to four bytes by size: U+0041 stays 41, U+00E9 becomes C3 A9, and U+20AC becomes E2
        // 82 AC.
        if (cp < 0x80) {
            result.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return result;
}

FcConfig* fontConfig() {
    // Fontconfig is initialised once, at the first call, and the answer is kept even when it is
    // null. The configuration is borrowed from fontconfig, so no caller here destroys it.
    static FcConfig* config = FcInit() ? FcConfigGetCurrent() : nullptr;
    return config;
}

// Installed faces are shared by every family and font that names them, and kept until unload; the
// fonts that still use one then hold it themselves.
std::shared_ptr<LoadedFace> installedFace(const FaceSource& source, Status* status) {
    static std::map<std::pair<std::string, long>, std::shared_ptr<LoadedFace>> registry;
    // The index is part of the key because one file can hold several faces.
    const auto key = std::make_pair(source.path, source.index);
    auto found = registry.find(key);
    if (found != registry.end()) {
        // A hit leaves *status untouched; faceWithSynthesis sets it to Ok after either outcome
        // that yields a face.
        return found->second;
    }
    std::shared_ptr<LoadedFace> face = loadFace(source, SYNTH_NONE, status);
    // Failures are not remembered, so the next request tries the file again.
    if (face) {
        registry.emplace(key, face);
    }
    return face;
}

// The installed faces whose family is exactly `name` (case aside): no aliases, no substitutes.
Status listInstalledFamily(const char16_t* name, native::FontFamily& family) {
    FcConfig* config = fontConfig();
    if (config == nullptr) {
        return Status::FontFamilyNotFound;
    }
    const std::string utf8Name = utf8FromUtf16(name);
    FcPattern* pattern = FcPatternCreate();
    // Lists the properties to be filled in for each font; a property read below has to be named
    // here.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                            FC_FONTFORMAT, static_cast<char*>(nullptr));
    FcFontSet* fonts = nullptr;
    // If any of these steps fails, fonts stays null, the loop is skipped and the result is
    // FontFamilyNotFound.
    if (pattern != nullptr && objects != nullptr &&
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8Name.c_str()))) {
        fonts = FcFontList(config, pattern, objects);
    }
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* format = nullptr;
        // A font that states no format is kept.
        if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 &&
            std::strcmp(reinterpret_cast<const char*>(format), "CFF") != 0) {
            continue; // GDI+ draws TrueType and OpenType faces only
        }
        bool matches = false;
        FcChar8* familyName = nullptr;
        // A font can carry several family names, for example one per language, so each is compared
        // until one matches. The pattern only narrows the list; this comparison decides.
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &familyName) == FcResultMatch; ++n) {
            const std::u16string candidate = utf16FromUtf8(reinterpret_cast<const char*>(familyName));
            if (sameFamilyName(candidate.c_str(), name)) {
                matches = true;
                // The family takes the spelling of the first matching font, not that of the
                // request.
                if (family.name[0] == u'\0') {
                    copyName(family.name, candidate.c_str(), candidate.size());
                }
                break;
            }
        }
        FcChar8* file = nullptr;
        if (!matches || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        // Only the location and style are noted. The font file is not opened until
        // faceWithSynthesis needs it, so looking up a family stays cheap.
        auto entry = std::make_shared<FaceEntry>();
        entry->source.path = reinterpret_cast<const char*>(file);
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        entry->source.index = index;
        int slant = FC_SLANT_ROMAN;
        // Fontconfig writes the result only when the property is there, so a missing slant leaves
        // the face upright and a missing index means face 0.
        FcPatternGetInteger(font, FC_WEIGHT, 0, &entry->weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcPatternGetInteger(font, FC_WIDTH, 0, &entry->width);
        // Semi-bold and heavier count as bold, which keeps them out of requests for a regular
        // style in chooseFace.
        entry->bold = entry->weight >= FC_WEIGHT_DEMIBOLD;
        entry->italic = slant != FC_SLANT_ROMAN;
        family.faces.push_back(std::move(entry));
    }
    // The strings read above belong to these patterns; they have been copied by now, so the set
    // can go.
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    if (objects != nullptr) {
        FcObjectSetDestroy(objects);
    }
    if (pattern != nullptr) {
        FcPatternDestroy(pattern);
    }
    return family.faces.empty() ? Status::FontFamilyNotFound : Status::Ok;
}

// Windows always has its core faces, and GDI+ finds them by name; a Linux system has their metric-
// compatible free versions instead, drawn in the same room. A core family that is not installed
// under its own name is the stand-in's faces under the core family's name, so that texts asked for
// in "Arial" take the place and the size they take on Windows rather than the generic face's.
Status listStandInFamily(const char16_t* name, native::FontFamily& family) {
    struct StandIn {
        const char16_t* windowsFamily;
        const char16_t* freeFamily;
    };
    static constexpr StandIn STAND_INS[] = {
        {u"Arial", u"Liberation Sans"},
        {u"Times New Roman", u"Liberation Serif"},
        {u"Courier New", u"Liberation Mono"},
    };
    for (const StandIn& standIn : STAND_INS) {
        if (!sameFamilyName(standIn.windowsFamily, name)) {
            continue;
        }
        // Filled separately, so the caller's family is replaced only once the free family has been
        // found.
        native::FontFamily found;
        if (listInstalledFamily(standIn.freeFamily, found) != Status::Ok) {
            return Status::FontFamilyNotFound;
        }
        family = std::move(found);
        const std::u16string_view windowsName(standIn.windowsFamily);
        // The table's spelling becomes the name: a request for "arial" gives a family called
        // "Arial", not "Liberation Sans".
        copyName(family.name, windowsName.data(), windowsName.size());
        return Status::Ok;
    }
    return Status::FontFamilyNotFound;
}

// The face that serves `style` best: one that has no style the request lacks (a bold face cannot be
// made regular), preferring the exact style, then the normal width and the nearest weight.
FaceEntry* chooseFace(native::FontFamily& family, FontStyle style) {
    const bool wantBold = hasStyle(style, FontStyle::Bold);
    const bool wantItalic = hasStyle(style, FontStyle::Italic);
    FaceEntry* best = nullptr;
    int bestScore = INT_MAX;
    for (const auto& entry : family.faces) {
        // Bold and slant can be added to a face but not taken away, so a face with an unwanted
        // style is out. If that removes every face, the result is null.
        if ((entry->bold && !wantBold) || (entry->italic && !wantItalic)) {
            continue;
        }
        const int targetWeight = wantBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
        int score = std::abs(entry->weight - targetWeight) + 4 * std::abs(entry->width - 100);
        // A missing slant costs more than a missing weight. For bold italic, an upright bold face
        // scores 20000 and a regular italic one 10000 + 120, so the italic face wins and is
        // emboldened.
        score += (entry->bold != wantBold ? 10000 : 0) + (entry->italic != wantItalic ? 20000 : 0);
        // On equal scores the earlier face stays.
        if (score < bestScore) {
            best = entry.get();
            bestScore = score;
        }
    }
    return best;
}

double pixelsPerUnit(Unit unit) {
    switch (unit) {
    case Unit::World:
    case Unit::Pixel:
        return 1.0;
    case Unit::Point:
        // Sizes assume 96 pixels to the inch, so 12 points are 16 pixels.
        return 96.0 / 72.0;
    case Unit::Inch:
        return 96.0;
    case Unit::Document:
        return 96.0 / 300.0;
    case Unit::Millimeter:
        return 96.0 / 25.4;
    case Unit::Display:
        break;
    }
    return 0.0; // GDI+ does not size fonts in display units
}

} // namespace

LoadedFace::~LoadedFace() {
    // Null when loadFace could not open the font and drops the unfinished object.
    if (ftFace != nullptr) {
        FT_Done_Face(ftFace); // before the bytes and the library it uses, which are members
    }
}

uint32_t LoadedFace::glyphIndex(uint32_t codePoint) const noexcept {
    if (symbolEncoded) {
        // Symbol fonts keep their glyphs at 0xF000 and up, so u'A' (0x41) is looked up as 0xF041.
        // If nothing is there, the unshifted code is tried; 0 means there is no glyph.
        const FT_UInt glyph = FT_Get_Char_Index(ftFace, codePoint < 0x100 ? 0xF000 + codePoint : codePoint);
        return glyph != 0 ? glyph : FT_Get_Char_Index(ftFace, codePoint);
    }
    return FT_Get_Char_Index(ftFace, codePoint);
}

std::shared_ptr<LoadedFace> loadFace(const FaceSource& source, unsigned synthesis, Status* status) {
    auto loaded = std::make_shared<LoadedFace>();
    // The face holds a share of the FreeType library, which therefore stays open until the last
    // face is gone.
    loaded->library = FreeTypeLibrary::shared();
    loaded->ftFace = loaded->library ? openFreeTypeFace(loaded->library->handle(), source) : nullptr;
    if (loaded->ftFace == nullptr) {
        *status = source.bytes ? Status::FileNotFound : Status::FontFamilyNotFound;
        return nullptr;
    }
    // Only fonts in the sfnt container go on, since the names and metrics are read from its
    // tables. On refusal the destructor closes the face while the caller's source still holds the
    // bytes.
    if (!FT_IS_SFNT(loaded->ftFace)) {
        *status = Status::NotTrueTypeFont;
        return nullptr;
    }
    // Storing the source also shares ownership of the font bytes, which FreeType goes on reading
    // after this call.
    loaded->source = source;
    loaded->synthesis = synthesis;
    loaded->symbolEncoded = selectCharmap(loaded->ftFace);
    readMetrics(*loaded);
    *status = Status::Ok;
    return loaded;
}

std::shared_ptr<LoadedFace> faceWithSynthesis(FaceEntry& entry, unsigned synthesis, Status* status) {
    // The plain face is loaded at the first request and kept in the entry. Installed faces go
    // through the registry, so entries for the same file and index share one; memory faces belong
    // to their entry.
    if (!entry.loaded) {
        entry.loaded = entry.source.bytes ? loadFace(entry.source, SYNTH_NONE, status)
                                          : installedFace(entry.source, status);
        if (!entry.loaded) {
            return nullptr;
        }
    }
    *status = Status::Ok;
    if (synthesis == SYNTH_NONE) {
        return entry.loaded;
    }
    // A face of its own (its own FreeType face), so that its glyph sets are told apart by face.
    std::shared_ptr<LoadedFace>& variant = entry.loaded->variants[synthesis];
    // A failed load leaves the slot empty, and the next request tries again.
    if (!variant) {
        variant = loadFace(entry.source, synthesis, status);
    }
    return variant;
}

bool sameFamilyName(const char16_t* a, const char16_t* b) noexcept {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (foldAscii(*a) != foldAscii(*b)) {
            return false;
        }
    }
    // The loop ends with the shorter name, so this is true only if both ended together: "Arial"
    // and "Arial Black" differ here.
    return *a == *b;
}

} // namespace gfx::cairo

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps parts of its configuration in a form LeakSanitizer cannot follow, so a program
// that has looked up one family reports a leak inside fontconfig's parser at exit. Programs built
// with the sanitizer and linked with this layer get the suppression for it (the sanitizer runtime
// asks the program for this function).
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    // Each suppression takes a line of its own, hence the line break at the end.
    return "leak:libfontconfig.so\n";
}
#endif

namespace gfx::backend {

using cairo::FaceEntry;
using cairo::LoadedFace;

Status newPrivateFontCollection(native::FontCollection** collection) {
    if (collection == nullptr) {
        return Status::InvalidParameter;
    }
    *collection = new (std::nothrow) native::FontCollection();
    return *collection != nullptr ? Status::Ok : Status::OutOfMemory;
}

// Families created by name from the collection are copies that share its face entries, so they go
// on working; pointers handed out by getFamilyList do not.
void deletePrivateFontCollection(native::FontCollection* collection) { delete collection; }

Status addMemoryFont(native::FontCollection* collection, const void* data, std::size_t size) {
    // FreeType takes the size as a signed long, which sets the upper limit.
    if (collection == nullptr || data == nullptr || size == 0 || size > static_cast<std::size_t>(LONG_MAX)) {
        return Status::InvalidParameter;
    }
    const auto* first = static_cast<const uint8_t*>(data);
    cairo::FaceSource source;
    // The data is copied, so the caller may free its own as soon as this returns. All faces of the
    // file share this one copy.
    source.bytes = std::make_shared<const std::vector<uint8_t>>(first, first + size);
    Status status = Status::Ok;
    std::shared_ptr<LoadedFace> face = cairo::loadFace(source, cairo::SYNTH_NONE, &status);
    if (!face) {
        return status;
    }
    // A font file may hold several faces (a TrueType collection); each is added.
    std::vector<std::shared_ptr<LoadedFace>> added{face};
    // Only the first face has to load. A later one that fails is left out, and the call still
    // reports Ok.
    for (long index = 1; index < face->ftFace->num_faces; ++index) {
        source.index = index;
        if (auto next = cairo::loadFace(source, cairo::SYNTH_NONE, &status)) {
            added.push_back(std::move(next));
        }
    }
    // Faces join the family of the same name, or start a new one. Names stay unique within the
    // collection, so at most one family matches.
    for (auto& loaded : added) {
        native::FontFamily* family = nullptr;
        for (auto& existing : collection->families) {
            if (cairo::sameFamilyName(existing->name, loaded->familyName)) {
                family = existing.get();
            }
        }
        if (family == nullptr) {
            collection->families.push_back(std::make_unique<native::FontFamily>());
            family = collection->families.back().get();
            std::copy(std::begin(loaded->familyName), std::end(loaded->familyName), family->name);
        }
        auto entry = std::make_shared<FaceEntry>();
        entry->source = loaded->source;
        entry->bold = loaded->bold;
        entry->italic = loaded->italic;
        // The file's real weight is not read; bold or regular is enough for the scoring in
        // chooseFace.
        entry->weight = loaded->bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
        entry->loaded = loaded;
        family->faces.push_back(std::move(entry));
        // Moved only now, after the entry has taken its own share of the face.
        collection->faces.push_back(std::move(loaded));
    }
    return Status::Ok;
}

Status getFamilyCount(native::FontCollection* collection, int32_t* count) {
    if (collection == nullptr || count == nullptr) {
        return Status::InvalidParameter;
    }
    *count = static_cast<int32_t>(collection->families.size());
    return Status::Ok;
}

Status getFamilyList(native::FontCollection* collection, int32_t wanted, native::FontFamily** families,
                     int32_t* found) {
    if (collection == nullptr || families == nullptr || found == nullptr || wanted <= 0) {
        return Status::InvalidParameter;
    }
    const int32_t available = static_cast<int32_t>(collection->families.size());
    *found = std::min(wanted, available);
    for (int32_t i = 0; i < *found; ++i) {
        // These pointers still belong to the collection and must not go to deleteFontFamily.
        // Adding fonts does not invalidate them, because the collection keeps each family in an
        // allocation of its own.
        families[i] = collection->families[static_cast<std::size_t>(i)].get();
    }
    return Status::Ok;
}

Status createFontFamilyFromName(const char16_t* name, native::FontCollection* collection,
                                native::FontFamily** family) {
    if (name == nullptr || family == nullptr) {
        return Status::InvalidParameter;
    }
    *family = nullptr;
    if (name[0] == u'\0') {
        return Status::FontFamilyNotFound;
    }
    // With a collection given, the search ends there: a name it lacks is not looked up among the
    // installed fonts.
    if (collection != nullptr) {
        for (const auto& existing : collection->families) {
            // The caller gets a copy to delete, but the face entries in it are shared, so a face
            // loaded through one copy is loaded for the others.
            if (cairo::sameFamilyName(existing->name, name)) {
                *family = new native::FontFamily(*existing);
                return Status::Ok;
            }
        }
        return Status::FontFamilyNotFound;
    }
    auto installed = std::make_unique<native::FontFamily>();
    Status status = cairo::listInstalledFamily(name, *installed);
    if (status != Status::Ok) {
        status = cairo::listStandInFamily(name, *installed);
    }
    if (status == Status::Ok) {
        *family = installed.release();
    }
    return status;
}

Status genericSansSerif(native::FontFamily** family) {
    if (family == nullptr) {
        return Status::InvalidParameter;
    }
    *family = nullptr;
    FcConfig* config = cairo::fontConfig();
    FcPattern* pattern =
        config != nullptr ? FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")) : nullptr;
    if (pattern == nullptr) {
        return Status::FontFamilyNotFound;
    }
    // Fontconfig expects both substitutions before a match: the first applies the configured rules
    // for "sans-serif", the second fills in the remaining defaults.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    Status status = Status::FontFamilyNotFound;
    FcChar8* name = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
        const std::u16string wide = cairo::utf16FromUtf8(reinterpret_cast<const char*>(name));
        // The best match only supplies a name. The family is then built by the usual lookup, so it
        // holds all the faces installed under that name.
        status = createFontFamilyFromName(wide.c_str(), nullptr, family);
    }
    // Comes after the last use of name, which points into match.
    if (match != nullptr) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return status;
}

Status cloneFontFamily(native::FontFamily* family, native::FontFamily** copy) {
    if (family == nullptr || copy == nullptr) {
        return Status::InvalidParameter;
    }
    *copy = new (std::nothrow) native::FontFamily(*family);
    return *copy != nullptr ? Status::Ok : Status::OutOfMemory;
}

void deleteFontFamily(native::FontFamily* family) { delete family; }

Status getFamilyName(native::FontFamily* family, char16_t* name, int32_t capacity) {
    if (family == nullptr || name == nullptr || capacity <= 0) {
        return Status::InvalidParameter;
    }
    int32_t i = 0;
    // A name that does not fit is cut without an error; a capacity of 1 leaves just the
    // terminator.
    for (; i + 1 < capacity && family->name[i] != u'\0'; ++i) {
        name[i] = family->name[i];
    }
    name[i] = u'\0';
    return Status::Ok;
}

Status isStyleAvailable(native::FontFamily* family, FontStyle style, bool* available) {
    if (family == nullptr || available == nullptr) {
        return Status::InvalidParameter;
    }
    *available = cairo::chooseFace(*family, style) != nullptr;
    return Status::Ok;
}

Status createFont(native::FontFamily* family, float emSize, FontStyle style, Unit unit, native::Font** font) {
    if (font == nullptr) {
        return Status::InvalidParameter;
    }
    *font = nullptr;
    const double scale = cairo::pixelsPerUnit(unit);
    // Written as a negated comparison so that NaN is refused too; the scale is 0 for units that
    // cannot size a font.
    if (family == nullptr || !(emSize > 0.0f) || !std::isfinite(emSize) || scale <= 0.0) {
        return Status::InvalidParameter;
    }
    FaceEntry* entry = cairo::chooseFace(*family, style);
    if (entry == nullptr) {
        return Status::FontStyleNotFound;
    }
    unsigned synthesis = cairo::SYNTH_NONE;
    // Only what the chosen face lacks is synthesised: bold italic from a regular italic face adds
    // the bold and leaves the slant alone.
    synthesis |= (hasStyle(style, FontStyle::Bold) && !entry->bold) ? unsigned{cairo::SYNTH_BOLD} : 0u;
    synthesis |= (hasStyle(style, FontStyle::Italic) && !entry->italic) ? unsigned{cairo::SYNTH_OBLIQUE} : 0u;
    Status status = Status::Ok;
    std::shared_ptr<LoadedFace> face = cairo::faceWithSynthesis(*entry, synthesis, &status);
    if (!face) {
        return status;
    }
    auto created = std::make_unique<native::Font>();
    // The font shares ownership of the face, so it outlives the family and the collection it came
    // from.
    created->face = face;
    created->style = style;
    created->emPixels = emSize * scale;
    // Pixels per font unit: at 16 pixels and 2048 units per em this is 0.0078125, so an ascent of
    // 1854 units becomes about 14.5 pixels.
    const double perUnit = created->emPixels / face->unitsPerEm;
    created->ascent = face->cellAscent * perUnit;
    created->lineSpacing = face->lineSpacing * perUnit;
    created->underlinePosition = face->underlinePosition * perUnit;
    // Lines are at least one pixel thick, so they do not fade away at small sizes.
    created->underlineThickness = std::max(1.0, face->underlineThickness * perUnit);
    created->strikeoutPosition = face->strikeoutPosition * perUnit;
    created->strikeoutThickness = std::max(1.0, face->strikeoutThickness * perUnit);
    // The anti-aliased variants are the ones the displays draw with: made now, with every printable
    // ASCII glyph rasterised, so that drawing text later creates nothing. The one-bit variants are made
    // on first use.
    for (native::TextVariant variant : {native::TextVariant::GreyGridFit, native::TextVariant::Grey}) {
        created->glyphSets[static_cast<int>(variant)] = cairo::glyphSetFor(face, created->emPixels, variant);
        // One missing glyph set fails the whole font; the unfinished object is freed on return and
        // *font stays null.
        if (!created->glyphSets[static_cast<int>(variant)]) {
            return Status::OutOfMemory;
        }
    }
    *font = created.release();
    return Status::Ok;
}

// Gives up the font's share of its face; an installed face stays loaded, because the registry
// holds it as well.
void deleteFont(native::Font* font) { delete font; }

} // namespace gfx::backend
