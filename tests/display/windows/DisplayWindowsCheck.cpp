// The display layer on the Windows backend, against GDI+ itself: surfaces on DIB-section device
// contexts, the LCD faces from this program's own resources (the module's .rc is linked in), text
// placement in a zero-size layout box, named fonts, bitmaps, colour matrices and cached bitmaps.
// Cross-built and run under Wine: display_windows_check.exe [--strict]
#include "avionics/display/NamedFont.h"
#include "avionics/display/ResourceFont.h"
#include "avionics/display/Surface.h"
#include "platform/graphics/Graphics.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

// Runs the display classes on real GDI+ as a console program, printing measurements and failures
// and returning 1 if a check failed. Most checks draw on a DibSurface and then read its pixel
// memory directly, either at a probe point or as the bounding box of the ink. Results go through
// check or checkLayout, which share the two counters and the strict flag, so main sets the flag
// before it runs anything. GDI+ has to be started before the first drawing object is made and shut
// down only after the last one is gone, which main ensures with an inner block.
struct GdiplusStartupInput {
    uint32_t version = 1;
    void* debugEventCallback = nullptr;
    BOOL suppressBackgroundThread = FALSE;
    BOOL suppressExternalCodecs = FALSE;
};
// Declared by hand, so the calling convention and the layout of the input structure must match the
// library's. The output pointer may be null only while suppressBackgroundThread is FALSE.
extern "C" int __stdcall GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
extern "C" void __stdcall GdiplusShutdown(ULONG_PTR token);

// The red channels of these two colours, 0x04 and 0xDB, lie on either side of the 0x20 threshold
// by which DibSurface::ink tells text from panel.
constexpr gfx::Argb PANEL = 0xFF040000;
constexpr gfx::Argb LIT = 0xFFDB1200;

// Changed only by check; failed also decides the exit code of the program.
int passed = 0;
int failed = 0;
// Wine's GDI+ places centred and far-aligned text in a zero-size box 1/6 em to the right of where
// GDI+ puts it and counts trailing blanks; those checks only count with --strict (real Windows).
bool strictLayout = false;

// Carries on after a failure, so one run reports them all. The label is the only thing that tells
// which check failed, since no position is printed.
void check(bool condition, const char* what) {
    if (condition) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what);
    }
}

// Without --strict a condition that holds is not counted either, so the totals of the two modes
// differ by the number of these checks.
void checkLayout(bool condition, const char* what) {
    if (strictLayout) {
        check(condition, what);
    } else if (!condition) {
        std::printf("note (not counted without --strict): %s does not hold here\n", what);
    }
}

// A 32-bit top-down DIB section selected into a memory device context, as the host gives a gauge.
class DibSurface {
public:
    DibSurface(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the section top-down: row 0 comes first in memory. With 32 bits
        // a pixel the rows need no padding, so pixel (x, y) is at y * width + x.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // This memory belongs to the bitmap and is valid only until the bitmap is deleted.
        pixels_ = static_cast<uint32_t*>(bits);
        // The bitmap selected before is kept because the destructor must put it back: GDI does not
        // delete a bitmap properly while it is selected into a device context.
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~DibSurface() {
        // The drawing surface works on the device context, so it goes first. Left to the member's
        // own destruction, it would outlive the context deleted below.
        surface.reset();
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // A copy would delete the same bitmap and device context a second time.
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    // Separate from the constructor: until this is called surface is null, and text() must not be
    // used.
    void create() { avionics::createSurface(surface, dc_); }
    uint32_t at(int x, int y) {
        // GDI may hold drawing calls back in a batch, so they are flushed before the memory is
        // read directly.
        GdiFlush();
        return pixels_[y * width_ + x];
    }
    // Bounding box of the pixels whose red channel differs from the panel's.
    void ink(int& left, int& top, int& right, int& bottom) {
        // The results are inclusive. When no pixel counts, right and bottom stay -1 while left and
        // top stay at the surface's width and height, so right < left marks an empty box.
        GdiFlush();
        left = width_;
        top = height_;
        right = -1;
        bottom = -1;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                // A threshold rather than a comparison with the panel colour, so the faintest
                // anti-aliased edge pixels are left out of the box.
                if (((pixels_[y * width_ + x] >> 16) & 0xFF) > 0x20) {
                    left = x < left ? x : left;
                    right = x > right ? x : right;
                    top = y < top ? y : top;
                    bottom = y > bottom ? y : bottom;
                }
            }
        }
    }
    void text(const char16_t* value, const gfx::Font& font, float x, float y,
              gfx::StringAlignment alignment) {
        // Wipes the previous text, so that each measurement sees only the latest string.
        surface->clear(PANEL);
        gfx::SolidBrush brush(LIT);
        gfx::StringFormat format;
        format.setAlignment(alignment);
        surface->drawString(value, -1, &font, gfx::RectF{x, y, 0.0f, 0.0f}, &format, &brush);
    }

    std::unique_ptr<gfx::Graphics> surface;

private:
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
    uint32_t* pixels_ = nullptr;
};

void checkFaces(HMODULE module) {
    // 4105 and 4107 carry the same family name, so the name alone does not tell which of the two
    // was loaded.
    const struct {
        int32_t id;
        const char16_t* name;
    } faces[] = {{4105, u"ZarnLCD"}, {4106, u"ZarnLCD2"}, {4107, u"ZarnLCD"},
                 {4108, u"KAP140"},  {4109, u"KAP140_2"}, {4110, u"Clock"}};
    for (const auto& face : faces) {
        const avionics::ResourceFont resource(module, face.id);
        char16_t name[gfx::FontFamily::NAME_CAPACITY] = {};
        resource.family().getFamilyName(name);
        check(resource.family().isAvailable(), "resource face loads");
        check(std::u16string_view(name) == face.name, "resource face family name");
    }
    // Both ways of not finding a face must end in an unavailable family object that can still be
    // asked.
    check(!avionics::ResourceFont(nullptr, 4105).family().isAvailable(), "null module handle: no family");
    check(!avionics::ResourceFont(module, 9999).family().isAvailable(), "missing resource: no family");
}

void checkPlacement(HMODULE module) {
    const avionics::ResourceFont resource(module, 4107);
    const gfx::Font font(resource.family(), 46.0f);
    check(font.isAvailable(), "LCD font");
    DibSurface dib(400, 160);
    dib.create();
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // The 8 of ZarnLCD: advance 1232 and ink 201..1031 of 2048 units; 46 px gives 27.7 and 4.5..23.2.
    dib.text(u"888", font, 200.0f, 20.0f, gfx::StringAlignment::Centre);
    dib.ink(left, top, right, bottom);
    std::printf("centre: ink %d..%d, %d..%d\n", left, right, top, bottom);
    // left + right + 1 is twice the centre of an inclusive box, which avoids halves; the margin of
    // 4 allows 2 px either way. Three eights are 83 px wide, so the ink runs from about 163 to 237
    // and the sum is about 400.
    checkLayout(left + right + 1 >= 2 * 200 - 4 && left + right + 1 <= 2 * 200 + 4, "centred on x");
    check(top >= 20 && top <= 20 + 12, "first line's top at y");
    dib.text(u"888", font, 200.0f, 20.0f, gfx::StringAlignment::Near);
    dib.ink(left, top, right, bottom);
    std::printf("near: ink %d..%d\n", left, right);
    // 1/6 em of 46 px is 7.7 and the 8's ink starts 4.5 further on, so the left edge is expected
    // near 212; 210 to 213 pass.
    check(left >= 200 + 7 + 3 && left <= 200 + 7 + 6, "near starts 1/6 em after x");
    dib.text(u"888", font, 200.0f, 20.0f, gfx::StringAlignment::Far);
    dib.ink(left, top, right, bottom);
    std::printf("far: ink %d..%d\n", left, right);
    // The text ends near 192.3, and the last 8's ink stops 4.5 before its advance does, so the
    // edge is expected near 187.8; 186 to 190 pass.
    checkLayout(right + 1 <= 200 - 7 - 3 && right + 1 >= 200 - 8 - 6, "far ends 1/6 em before x");
    // The left edge alone is enough: both strings show the same ink, and counted blanks would move
    // it left by half their width.
    int trailingLeft = 0;
    dib.text(u"888  ", font, 200.0f, 20.0f, gfx::StringAlignment::Centre);
    dib.ink(trailingLeft, top, right, bottom);
    dib.text(u"888", font, 200.0f, 20.0f, gfx::StringAlignment::Centre);
    dib.ink(left, top, right, bottom);
    checkLayout(trailingLeft == left, "trailing blanks do not count for centring");
    int firstTop = 0;
    dib.text(u"8", font, 200.0f, 20.0f, gfx::StringAlignment::Centre);
    dib.ink(left, firstTop, right, bottom);
    // Saved because the next ink() call overwrites bottom.
    const int oneLineBottom = bottom;
    dib.text(u"8\n8", font, 200.0f, 20.0f, gfx::StringAlignment::Centre);
    dib.ink(left, top, right, bottom);
    std::printf("two lines: bottom %d, one line %d\n", bottom, oneLineBottom);
    check(bottom - oneLineBottom >= 45 && bottom - oneLineBottom <= 47,
          "lines one line spacing (46 px) apart");
    dib.surface->clear(PANEL);
    gfx::SolidBrush brush(LIT);
    gfx::StringFormat format;
    check(dib.surface->drawString(u"", -1, &font, gfx::RectF{200.0f, 20.0f, 0.0f, 0.0f}, &format, &brush) ==
              gfx::Status::Ok,
          "empty text succeeds");
}

void checkNamedFonts() {
    const std::unique_ptr<gfx::Font> arial = avionics::namedFont(u"Arial", 16.0f);
    check(arial != nullptr && arial->isAvailable(), "Arial or its fallback");
    const std::unique_ptr<gfx::Font> missing = avionics::namedFont(u"ZarnNoSuchFamily", 16.0f);
    // The fallback has to be a usable font object, not null, so a caller can draw with it at once.
    check(missing != nullptr && missing->isAvailable() && missing->style() == gfx::FontStyle::Bold,
          "a missing family falls back, bold");
    check(avionics::genericSansSerifFamily().isAvailable(), "generic sans-serif family");

    // A font's size is its em: Arial's capitals (1409 of 2048 units in Arial and in Liberation Sans
    // Bold, which Wine draws for it) stand 68.8 px high at 100 px; sized by the cell (ascent and
    // descent, 2288 units) they would stand 61.6 px.
    const std::unique_ptr<gfx::Font> large = avionics::namedFont(u"Arial", 100.0f);
    DibSurface dib(200, 160);
    dib.create();
    // An H has flat ends, so the height of its ink is the height of the capitals, without the
    // overshoot of a round letter.
    dib.text(u"H", *large, 100.0f, 10.0f, gfx::StringAlignment::Centre);
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    dib.ink(left, top, right, bottom);
    std::printf("Arial 100 px: capital H %d px high\n", bottom - top + 1);
    // 68.8 px of ink touches 69 or 70 rows depending on where it falls, which the range admits;
    // the 61.6 px of cell sizing stays well outside it.
    check(bottom - top + 1 >= 68 && bottom - top + 1 <= 71, "a named font's size is its em");
}

void checkBitmaps(HMODULE module) {
    gfx::Bitmap background(module, 4104);
    check(background.isAvailable() && background.width() == 1024 && background.height() == 447,
          "bitmap 4104");
    check(!gfx::Bitmap(nullptr, 4104).isAvailable(), "null handle: no bitmap");
    check(!gfx::Bitmap(module, 9999).isAvailable(), "missing bitmap");

    {
        // The inner block ends this drawing context before the bitmap is copied into a cached
        // bitmap below.
        gfx::Graphics render(background);
        avionics::applyStandardSettings(render);
        check(render.clear(PANEL) == gfx::Status::Ok, "drawing into the background bitmap");
        gfx::SolidBrush brush(LIT);
        // Covers columns and rows 100 to 149, so the probe at (120, 120) further down lies inside
        // the square.
        render.fillRectangle(brush, gfx::RectF{100.0f, 100.0f, 50.0f, 50.0f});
    }
    DibSurface first(1024, 447);
    first.create();
    auto cached = std::make_unique<gfx::CachedBitmap>(background, *first.surface);
    check(first.surface->drawCachedBitmap(*cached, 0, 0) == gfx::Status::Ok, "cached bitmap draws");
    // Alpha is masked off, so only the colour is compared.
    check((first.at(120, 120) & 0x00FFFFFF) == (LIT & 0x00FFFFFF), "cached bitmap pixels");
    DibSurface second(1024, 447);
    second.create();
    // The cached bitmap was built for the first surface. The status is only printed; what is
    // checked is that a copy rebuilt for the second surface draws.
    const gfx::Status stale = second.surface->drawCachedBitmap(*cached, 0, 0);
    std::printf("note: old cached bitmap on a new surface gives status %d\n", static_cast<int>(stale));
    cached = std::make_unique<gfx::CachedBitmap>(background, *second.surface);
    check(second.surface->drawCachedBitmap(*cached, 0, 0) == gfx::Status::Ok, "rebuilt cached bitmap draws");

    gfx::ImageAttributes attributes;
    // Half of 255 is 127.5, so opaque red over black should leave a red channel of 0x7F or 0x80;
    // the check allows about four steps either way.
    attributes.setColourMatrix(gfx::ColourMatrix::alphaScale(0.5f));
    DibSurface blended(64, 64);
    blended.create();
    blended.surface->clear(0xFF000000);
    gfx::Bitmap red(8, 8);
    {
        gfx::Graphics painter(red);
        painter.clear(0xFFFF0000);
    }
    check(blended.surface->drawImage(red, gfx::RectF{0.0f, 0.0f, 8.0f, 8.0f}, 0.0f, 0.0f, 8.0f, 8.0f,
                                     &attributes) == gfx::Status::Ok,
          "draw through a colour matrix");
    const uint32_t pixel = blended.at(4, 4);
    std::printf("half alpha red over black: %08x\n", pixel);
    check(((pixel >> 16) & 0xFF) >= 0x7C && ((pixel >> 16) & 0xFF) <= 0x83, "alpha scaled by 0.5");
}

// A picture of one colour, its cached copy for the surface.
std::unique_ptr<gfx::Bitmap> filledBitmap(int width, int height, gfx::Argb colour) {
    auto picture = std::make_unique<gfx::Bitmap>(width, height);
    gfx::Graphics painter(*picture);
    // Clearing stores the colour with its alpha instead of blending it, which is how the
    // translucent and fully transparent pictures are made.
    painter.clear(colour);
    return picture;
}

// clearWithCachedBitmap leaves the clear out only where the copy hides it: what shows must be the
// picture of a clear followed by the copy, for opaque and translucent copies, covering or not.
void checkCachedCopies() {
    // Blue occurs in none of the pictures nor in the earlier contents, so a probe that reads it
    // can only be seeing the clear.
    constexpr gfx::Argb CLEAR = 0xFF0000FF;
    struct Case {
        const char* what;
        int width, height, x, y;
        gfx::Argb colour;
        int probeX, probeY;
        gfx::Argb expected;
    };
    // The probes sit where a wrong choice would show. A copy 39 wide at x = 0 fills columns 0 to
    // 38, so column 39 must be cleared; the one of 50 by 40 at (-5, -5) reaches column 44 and row
    // 34 and so covers all of the 40 by 30 surface.
    const Case cases[] = {
        {"opaque copy covering the surface", 40, 30, 0, 0, 0xFF336699, 39, 29, 0xFF336699},
        {"opaque copy larger, drawn up and left", 50, 40, -5, -5, 0xFF336699, 0, 0, 0xFF336699},
        {"opaque copy leaving a column: cleared there", 39, 30, 0, 0, 0xFF336699, 39, 10, CLEAR},
        {"opaque copy drawn one row down: top row cleared", 40, 30, 0, 1, 0xFF336699, 5, 0, CLEAR},
        {"transparent copy covering: the clear shows", 40, 30, 0, 0, 0x00000000, 10, 10, CLEAR},
    };
    for (const Case& c : cases) {
        DibSurface dib(40, 30);
        dib.create();
        dib.surface->clear(0xFFFF0000); // what was there before: must not show anywhere
        auto picture = filledBitmap(c.width, c.height, c.colour);
        gfx::CachedBitmap cached(*picture, *dib.surface);
        // The label is used for both the status and the pixel, so a failing case may be printed
        // twice.
        check(dib.surface->clearWithCachedBitmap(CLEAR, cached, c.x, c.y) == gfx::Status::Ok, c.what);
        check(dib.at(c.probeX, c.probeY) == c.expected, c.what);
    }

    // A translucent copy goes over the clear colour, half and half.
    DibSurface half(40, 30);
    half.create();
    auto translucent = filledBitmap(40, 30, 0x80FFFFFF);
    gfx::CachedBitmap translucentCopy(*translucent, *half.surface);
    half.surface->clearWithCachedBitmap(0xFF000000, translucentCopy, 0, 0);
    const uint32_t mixed = half.at(20, 15);
    // 0x80 is 128 of 255, so white over black gives about 128; the range is 124 to 131.
    check(((mixed >> 16) & 0xFF) >= 0x7C && ((mixed >> 16) & 0xFF) <= 0x83,
          "translucent copy over the clear");

    // Drawing an opaque copy leaves the context blending: a translucent fill afterwards mixes.
    DibSurface after(40, 30);
    after.create();
    auto opaque = filledBitmap(40, 30, 0xFF000000);
    gfx::CachedBitmap opaqueCopy(*opaque, *after.surface);
    check(after.surface->drawCachedBitmap(opaqueCopy, 0, 0) == gfx::Status::Ok, "opaque copy draws");
    gfx::SolidBrush white(0x80FFFFFF);
    after.surface->fillRectangle(white, gfx::RectF{0.0f, 0.0f, 40.0f, 30.0f});
    const uint32_t blended = after.at(20, 15);
    // Alpha is tested as well as red: mixing over an opaque pixel leaves alpha at 0xFF, while a
    // fill that replaced the pixel would leave 0x80.
    check((blended >> 24) == 0xFF && ((blended >> 16) & 0xFF) >= 0x7C && ((blended >> 16) & 0xFF) <= 0x83,
          "the context blends again after an opaque copy");

    // A refreshed copy takes the bitmap's new pixels, and whether they are opaque.
    DibSurface refreshed(40, 30);
    refreshed.create();
    auto changing = filledBitmap(40, 30, 0xFF00FF00);
    // Made while the picture is opaque green. If refresh took the new pixels but still held the
    // copy to be opaque, the clear would be left out and the probe would not read CLEAR.
    gfx::CachedBitmap changingCopy(*changing, *refreshed.surface);
    {
        gfx::Graphics painter(*changing);
        painter.clear(0x00000000);
    }
    check(changingCopy.refresh(*changing, *refreshed.surface) == gfx::Status::Ok, "cached copy refreshed");
    refreshed.surface->clearWithCachedBitmap(CLEAR, changingCopy, 0, 0);
    check(refreshed.at(10, 10) == CLEAR, "a copy refreshed to transparent lets the clear show");
}

} // namespace

int main(int argc, char** argv) {
    // Only the first argument is looked at; anything else in that place leaves the layout checks
    // uncounted.
    strictLayout = argc > 1 && std::string_view(argv[1]) == "--strict";
    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (GdiplusStartup(&token, &input, nullptr) != 0) {
        std::printf("FAILED: GDI+ does not start\n");
        return 1;
    }
    {
        // A null name gives the handle of the running program itself, whose linked resources hold
        // the faces and bitmaps. The surrounding block destroys the surface below before GDI+ is
        // shut down.
        const HMODULE module = GetModuleHandleW(nullptr);
        DibSurface failing(16, 16);
        check(!gfx::Graphics::fromDeviceContext(nullptr)->isAvailable(), "null device context fails");
        failing.create();
        check(failing.surface && failing.surface->isAvailable(), "surface on a DIB section");
        // Zero in all four channels, alpha included, is what create() must leave behind before
        // anything is drawn.
        check(failing.at(3, 3) == 0, "surface cleared to transparent");
        checkFaces(module);
        checkPlacement(module);
        checkNamedFonts();
        checkBitmaps(module);
        checkCachedCopies();
    }
    GdiplusShutdown(token);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
