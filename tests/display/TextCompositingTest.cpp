// Text in an opaque colour is blended straight from the glyphs' runs of coverage; pixman's source-over
// composite of the same masks is the reference, and the two must agree pixel for pixel: every LCD face
// at the size the displays use, the clock's bold face, the label fonts, both text rendering hints the
// displays switch between, the colours the devices draw in, over pixels of every value, at fractional
// origins and cut by a clipping box, in every form of the blend the processor runs.
#include "avionics/display/NamedFont.h"
#include "avionics/display/ResourceFont.h"
#include "platform/graphics/CairoTesting.h"
#include "platform/graphics/GlyphInk.h"
#include "tests/display/TestSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace display_test {
namespace {

constexpr int WIDTH = 700;
constexpr int HEIGHT = 200;

// Every printable character, in lines short enough to stay on the surface.
constexpr const char16_t* TEXT = u"0123456789 .:-+/\n"
                                 u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
                                 u"abcdefghijklm nopqrstuvwxyz\n"
                                 u"!\"#$%&'()*,;<=>?@[\\]^_`{|}~";

struct FontCase {
    const char* name;
    int32_t resourceId; // 0: a label font by family name
    const char16_t* family;
    float size;
    gfx::FontStyle style;
};

const FontCase FONTS[] = {
    {"ZarnLcd", 4105, nullptr, 46.0f, gfx::FontStyle::Regular},
    {"ZarnLcd2", 4106, nullptr, 46.0f, gfx::FontStyle::Regular},
    {"ZarnLcd6", 4107, nullptr, 46.0f, gfx::FontStyle::Regular},
    {"Kap140", 4108, nullptr, 46.0f, gfx::FontStyle::Regular},
    {"Kap140Armed", 4109, nullptr, 46.0f, gfx::FontStyle::Regular},
    {"Clock", 4110, nullptr, 65.0f, gfx::FontStyle::Bold},
    {"Arial15", 0, u"Arial", 15.0f, gfx::FontStyle::Bold},
    {"Arial16", 0, u"Arial", 16.0f, gfx::FontStyle::Bold},
    {"Tahoma12", 0, u"Tahoma", 12.0f, gfx::FontStyle::Bold},
    {"Tahoma20", 0, u"Tahoma", 20.0f, gfx::FontStyle::Bold},
};

// The lit and unlit LCD colours, the clock's text, black and the lightmap's greys at both ends.
constexpr gfx::Argb COLOURS[] = {LIT, UNLIT, 0xFF111111, 0xFF000000, 0xFF020202, 0xFF7E7E7E, 0xFFFEFEFE};

// Opaque pixels of many values, so that every blend of colour and pixel is met.
uint32_t backgroundPixel(int x, int y) {
    const auto mixed = static_cast<uint32_t>(x * 2654435761u ^ y * 40503u);
    return 0xFF000000u | (mixed & 0x00FFFFFFu);
}

class TextCompositing : public ::testing::TestWithParam<FontCase> {
protected:
    TextCompositing() {
        const FontCase& c = GetParam();
        if (c.resourceId != 0) {
            resource_ = std::make_unique<avionics::ResourceFont>(programHandle(), c.resourceId);
            font_ = std::make_unique<gfx::Font>(resource_->family(), c.size, c.style, gfx::Unit::Pixel);
        } else {
            font_ = avionics::namedFont(c.family, c.size);
        }
    }
    ~TextCompositing() override {
        gfx::backend::testing::useReferencePaths(false);
        gfx::cairo::GlyphInk::chooseForm(gfx::cairo::GlyphInk::runnableForms().size() - 1);
    }

    // The surface after the text is drawn with its layout box at (x, y), through the reference path
    // or the direct one.
    std::vector<uint32_t> drawn(bool reference, gfx::TextRenderingHint hint, gfx::Argb colour, float x,
                                float y, gfx::RectF box) {
        TestSurface surface(WIDTH, HEIGHT);
        for (int py = 0; py < HEIGHT; ++py) {
            for (int px = 0; px < WIDTH; ++px) {
                surface.set(px, py, backgroundPixel(px, py));
            }
        }
        gfx::backend::testing::useReferencePaths(reference);
        surface.graphics().setTextRenderingHint(hint);
        gfx::SolidBrush brush(colour);
        const gfx::RectF layout{x + box.x, y + box.y, box.width, box.height};
        EXPECT_EQ(surface.graphics().drawString(TEXT, -1, font_.get(), layout, nullptr, &brush),
                  gfx::Status::Ok);
        gfx::backend::testing::useReferencePaths(false);
        return surface.pixels();
    }

    std::unique_ptr<avionics::ResourceFont> resource_;
    std::unique_ptr<gfx::Font> font_;
};

TEST_P(TextCompositing, TheDirectBlendEqualsPixmansCompositePixelForPixel) {
    ASSERT_TRUE(font_ && font_->isAvailable());
    const gfx::RectF unclipped{0.0f, 0.0f, 0.0f, 0.0f};
    // A box that cuts glyphs on all four sides.
    const gfx::RectF clipping{7.3f, 9.6f, 260.5f, 2.4f * GetParam().size};
    for (gfx::TextRenderingHint hint :
         {gfx::TextRenderingHint::AntiAliasGridFit, gfx::TextRenderingHint::AntiAlias}) {
        for (gfx::Argb colour : COLOURS) {
            for (float fraction : {0.0f, 0.25f, 0.5f, 0.75f}) {
                for (const gfx::RectF& box : {unclipped, clipping}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "hint " << static_cast<int>(hint) << std::hex << " colour 0x" << colour
                                 << std::dec << " at +" << fraction << " box " << box.width);
                    const float x = -3.0f + fraction; // the first glyphs cut by the surface's edge too
                    const float y = 2.0f + fraction;
                    const std::vector<uint32_t> reference = drawn(true, hint, colour, x, y, box);
                    int inked = 0;
                    for (size_t i = 0; i < reference.size(); ++i) {
                        inked += reference[i] != backgroundPixel(static_cast<int>(i % WIDTH),
                                                                 static_cast<int>(i / WIDTH))
                                     ? 1
                                     : 0;
                    }
                    ASSERT_GT(inked, 100) << "the text was drawn";
                    const std::span<const gfx::cairo::GlyphInk::Form> forms =
                        gfx::cairo::GlyphInk::runnableForms();
                    for (size_t form = 0; form < forms.size(); ++form) {
                        SCOPED_TRACE(forms[form].name);
                        gfx::cairo::GlyphInk::chooseForm(form);
                        const std::vector<uint32_t> direct = drawn(false, hint, colour, x, y, box);
                        ASSERT_EQ(direct.size(), reference.size());
                        int differing = 0;
                        for (size_t i = 0; i < reference.size(); ++i) {
                            differing += direct[i] != reference[i] ? 1 : 0;
                        }
                        EXPECT_EQ(differing, 0);
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextCompositing, ::testing::ValuesIn(FONTS),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace display_test
