// Renders every LCD face of the avionics module's resources (ids 4105 to 4110) through the module's
// own drawing layer, as the displays draw them, and writes the sheet as a PNG:
//
//     glyphsheet [output.png] [extra-face.ttf ...]
//
// Per face: its family name, every printable ASCII glyph lit over the unlit all-segments cell, the
// digits, and a display line as the radios show it (lit text over the "188.888" pattern). At the
// bottom, the placement marks: a cross at each text origin with centred, near and far texts.
#include "avionics/display/NamedFont.h"
#include "avionics/display/ResourceFont.h"
#include "platform/GaugeHostDC.h"
#include "platform/Platform.h"
#include "platform/graphics/Graphics.h"

#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr gfx::Argb PANEL = 0xFF040000;
constexpr gfx::Argb LIT = 0xFFDB1200;
constexpr gfx::Argb UNLIT = 0xFF160400;
constexpr gfx::Argb LABEL = 0xFF909090;
constexpr gfx::Argb MARK = 0xFF2060FF;
constexpr int WIDTH = 1280;
constexpr float FACE_ROW_HEIGHT = 64.0f;

struct Face {
    std::u16string title;
    const gfx::FontFamily* family;
    float size;
};

struct Sheet {
    std::vector<uint32_t> pixels;
    platform::GaugeHostDC dc{};
    std::unique_ptr<gfx::Graphics> graphics;

    explicit Sheet(int height) : pixels(static_cast<std::size_t>(WIDTH) * height) {
        dc = {platform::GAUGE_HOST_DC_MAGIC, WIDTH, height, WIDTH * 4, pixels.data()};
        graphics = gfx::Graphics::fromDeviceContext(&dc);
        graphics->setTextRenderingHint(gfx::TextRenderingHint::AntiAliasGridFit);
        graphics->setSmoothingMode(gfx::SmoothingMode::AntiAlias);
        graphics->clear(PANEL);
    }

    void text(const std::u16string& value, const gfx::Font* font, float x, float y, gfx::Argb colour,
              gfx::StringAlignment alignment = gfx::StringAlignment::Near) {
        gfx::SolidBrush brush(colour);
        gfx::StringFormat format;
        format.setAlignment(alignment);
        graphics->drawString(value.c_str(), -1, font, gfx::RectF{x, y, 0.0f, 0.0f}, &format, &brush);
    }

    void cross(float x, float y) {
        gfx::Pen pen(MARK, 1.0f);
        graphics->drawLine(pen, {x - 6.0f, y}, {x + 6.0f, y});
        graphics->drawLine(pen, {x, y - 6.0f}, {x, y + 6.0f});
    }
};

std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// One face: title, glyphs lit over the all-segments cell, digits, a radio line.
float drawFace(Sheet& sheet, const Face& face, const gfx::Font* label, float top) {
    char16_t name[gfx::FontFamily::NAME_CAPACITY] = u"(no family)";
    if (face.family != nullptr && face.family->isAvailable()) {
        face.family->getFamilyName(name);
    }
    sheet.text(face.title + u"  \"" + name + u"\"", label, 8.0f, top, LABEL);
    top += 22.0f;
    if (face.family == nullptr || !face.family->isAvailable()) {
        return top + 10.0f;
    }
    // The clock's face is a bold one and cannot be made regular; each face is shown in the style it has.
    const gfx::FontStyle style = face.family->isStyleAvailable(gfx::FontStyle::Regular)
                                     ? gfx::FontStyle::Regular
                                     : gfx::FontStyle::Bold;
    const gfx::Font font(*face.family, face.size, style, gfx::Unit::Pixel);
    const float cell = face.size * 0.8f;
    const int perRow = static_cast<int>((WIDTH - 16) / cell);
    int column = 0;
    for (char16_t c = u'!'; c <= u'~'; ++c) {
        const float x = 8.0f + cell * (static_cast<float>(column) + 0.5f);
        sheet.text(u"8", &font, x, top, UNLIT, gfx::StringAlignment::Centre);
        sheet.text(std::u16string(1, c), &font, x, top, LIT, gfx::StringAlignment::Centre);
        if (++column == perRow) {
            column = 0;
            top += FACE_ROW_HEIGHT * face.size / 46.0f;
        }
    }
    top += FACE_ROW_HEIGHT * face.size / 46.0f;
    sheet.text(u"0123456789", &font, 0.0f, top, LIT);
    sheet.text(u"188.888", &font, 600.0f, top, UNLIT);
    sheet.text(u"121.500", &font, 600.0f, top, LIT);
    return top + FACE_ROW_HEIGHT * face.size / 46.0f + 10.0f;
}

void drawPlacementMarks(Sheet& sheet, float top) {
    const std::unique_ptr<gfx::Font> arial = avionics::namedFont(u"Arial", 16.0f);
    const std::unique_ptr<gfx::Font> tahoma = avionics::namedFont(u"Tahoma", 20.0f);
    const struct {
        const char16_t* text;
        const gfx::Font* font;
        float x;
        gfx::StringAlignment alignment;
    } marks[] = {
        {u"T\nR", arial.get(), 100.0f, gfx::StringAlignment::Centre},
        {u"A\nR\nM", arial.get(), 200.0f, gfx::StringAlignment::Centre},
        {u"ALERT", arial.get(), 300.0f, gfx::StringAlignment::Near},
        {u"IN HG", arial.get(), 500.0f, gfx::StringAlignment::Far},
        {u"UT", tahoma.get(), 600.0f, gfx::StringAlignment::Centre},
    };
    for (const auto& mark : marks) {
        sheet.text(mark.text, mark.font, mark.x, top, LIT, mark.alignment);
        sheet.cross(mark.x, top);
    }
}

bool writePng(Sheet& sheet, const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(sheet.pixels.data()), CAIRO_FORMAT_ARGB32, sheet.dc.width,
        sheet.dc.height, sheet.dc.stride);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

} // namespace

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "glyphsheet.png";
    // The resource table linked into this program answers for any non-null handle; a program has
    // no module handle of its own that the loader would give back.
    static int programMarker = 0;
    const platform::ModuleHandle module = &programMarker;

    std::vector<std::unique_ptr<avionics::ResourceFont>> resources;
    std::vector<Face> faces;
    for (int32_t id = 4105; id <= 4110; ++id) {
        resources.push_back(std::make_unique<avionics::ResourceFont>(module, id));
        faces.push_back({widen("resource " + std::to_string(id)), &resources.back()->family(),
                         id == 4110 ? 65.0f : 46.0f});
    }
    // Extra faces from files, each in a private collection of its own as the resources are.
    std::vector<std::vector<uint8_t>> files;
    std::vector<std::unique_ptr<gfx::FontCollection>> collections;
    std::vector<std::unique_ptr<gfx::FontFamily>> families;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        collections.push_back(std::make_unique<gfx::FontCollection>());
        collections.back()->addMemoryFont(files.back().data(), files.back().size());
        families.push_back(std::make_unique<gfx::FontFamily>());
        int32_t found = 0;
        collections.back()->getFamilies(1, families.back().get(), &found);
        faces.push_back({widen(argv[i]), families.back().get(), 46.0f});
    }

    Sheet sheet(static_cast<int>(faces.size()) * 330 + 120);
    const std::unique_ptr<gfx::Font> label = avionics::namedFont(u"Liberation Sans", 14.0f);
    float top = 8.0f;
    for (const Face& face : faces) {
        top = drawFace(sheet, face, label.get(), top);
    }
    drawPlacementMarks(sheet, top + 20.0f);
    sheet.graphics.reset();
    if (!writePng(sheet, output)) {
        std::fprintf(stderr, "glyphsheet: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s\n", output.c_str());
    return 0;
}
