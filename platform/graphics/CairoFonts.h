#pragma once
// Faces of the Linux backend: FreeType faces from memory (private collections) or from installed font
// files found through fontconfig. Nothing of them is handed to cairo: a cairo font face outlives its
// last reference in cairo's caches, so one made by a module would be released into the module's code
// after the module is unloaded.
#include "platform/graphics/CairoNative.h"
#include "platform/graphics/FreeTypeLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx::cairo {

// Where a face's file is: bytes in memory or a file with a face index.
struct FaceSource {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::string path;
    long index = 0;
};

// Styles synthesised for a face that lacks them (emboldened and slanted outlines, as cairo makes them).
enum SynthesisFlags : unsigned { SYNTH_NONE = 0, SYNTH_BOLD = 1, SYNTH_OBLIQUE = 2, SYNTH_VARIANTS = 4 };

// One loaded face: its FreeType face, released with it, and the bytes and library that face needs.
struct LoadedFace {
    std::shared_ptr<FreeTypeLibrary> library;
    FaceSource source;
    unsigned synthesis = SYNTH_NONE;
    FT_Face ftFace = nullptr;
    bool symbolEncoded = false;

    // Design metrics as GDI+ reads them (the Windows metrics of the OS/2 table).
    double unitsPerEm = 2048.0;
    double cellAscent = 0.0;
    double cellDescent = 0.0;
    double lineSpacing = 0.0;
    double underlinePosition = 0.0; // below the baseline, positive down
    double underlineThickness = 0.0;
    double strikeoutPosition = 0.0; // above the baseline
    double strikeoutThickness = 0.0;
    bool bold = false;
    bool italic = false;
    char16_t familyName[32] = {};

    // The same face with synthesised styles, made on first use.
    std::shared_ptr<LoadedFace> variants[SYNTH_VARIANTS];

    LoadedFace() = default;
    LoadedFace(const LoadedFace&) = delete;
    LoadedFace& operator=(const LoadedFace&) = delete;
    ~LoadedFace();

    // The scale (pixels to the em) the FreeType face is set to, 0 before any. Glyph sets of several
    // sizes share the face, so each sets its own before it loads a glyph (CairoGlyphs.cpp).
    double scaledTo = 0.0;

    // The glyph of a Unicode code point (0, the missing-glyph box, when the face has none).
    uint32_t glyphIndex(uint32_t codePoint) const noexcept;
};

// One face of a family, loaded when a font first needs it (installed faces) or at once (memory).
struct FaceEntry {
    FaceSource source;
    bool bold = false;
    bool italic = false;
    int weight = 80; // fontconfig scale: 80 regular, 200 bold
    int width = 100; // fontconfig scale: 100 normal
    std::shared_ptr<LoadedFace> loaded;
};

// Loads a face; on failure null with the reason in `status`.
std::shared_ptr<LoadedFace> loadFace(const FaceSource& source, unsigned synthesis, Status* status);

// The face of `entry` with `synthesis` applied, loading what is missing.
std::shared_ptr<LoadedFace> faceWithSynthesis(FaceEntry& entry, unsigned synthesis, Status* status);

// ASCII case-insensitive comparison of two zero-terminated UTF-16 names, as GDI+ compares family names.
bool sameFamilyName(const char16_t* a, const char16_t* b) noexcept;

} // namespace gfx::cairo
