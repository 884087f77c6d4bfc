// A glyph's ink drawn straight into the pixels must leave what pixman's source-over composite of the
// colour through the glyph's mask leaves, in every form the processor runs: masks of every width
// around the four- and eight-pixel groups (runs moved back from the right edge, masks narrower than
// a group), stretches long enough to be filled beside partial pixels, surfaces of two strides, and
// pixels of every value around the mask, which must stay as they were.
#include "platform/graphics/GlyphInk.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace display_test {
namespace {

using gfx::cairo::GlyphInk;

// How a mask's coverages are drawn: chances in 256 of a blank and of a full pixel; the rest partial.
struct MaskCase {
    const char* name;
    int32_t width;
    int32_t height;
    uint32_t blankChance;
    uint32_t fullChance;
    bool fullMiddle; // a row of full coverage across the middle, with partial pixels at its ends
};

const MaskCase MASKS[] = {
    {"one pixel wide", 1, 9, 64, 64, false},
    {"narrower than a group", 3, 12, 64, 64, false},
    {"one group", 4, 12, 64, 64, false},
    {"a group and one", 5, 12, 64, 64, false},
    {"two groups less one", 7, 12, 32, 96, false},
    {"two groups", 8, 12, 32, 96, true},
    {"two groups and one", 9, 12, 32, 96, true},
    {"LCD segments", 23, 40, 160, 64, true},
    {"mostly blank", 33, 30, 230, 10, false},
    {"mostly full", 31, 30, 10, 200, true},
    {"all partial", 17, 6, 0, 0, false},
    {"all full", 19, 6, 0, 256, false},
    {"blank", 12, 5, 256, 0, false},
};

constexpr uint32_t COLOURS[] = {0xFFDB1200, 0xFF160400, 0xFF000000, 0xFFFFFFFF, 0xFF7E7E7E};

std::vector<uint8_t> makeMask(const MaskCase& c, int32_t stride, std::mt19937& random) {
    std::vector<uint8_t> mask(static_cast<size_t>(stride) * c.height, 0);
    for (int32_t y = 0; y < c.height; ++y) {
        for (int32_t x = 0; x < c.width; ++x) {
            const uint32_t roll = random() % 256;
            uint8_t value = static_cast<uint8_t>(1 + random() % 254);
            if (roll < c.blankChance) {
                value = 0;
            } else if (roll < c.blankChance + c.fullChance) {
                value = 0xFF;
            }
            mask[static_cast<size_t>(y) * stride + x] = value;
        }
    }
    if (c.fullMiddle && c.width >= 3) {
        uint8_t* row = mask.data() + static_cast<size_t>(c.height / 2) * stride;
        std::fill(row + 1, row + c.width - 1, uint8_t{0xFF});
        row[0] = 0x40;
        row[c.width - 1] = 0xC0; // partial at the right edge: the last run is moved back over the stretch
    }
    return mask;
}

// A surface of pixels of every value (alpha too) with rows `stride` pixels apart.
std::vector<uint32_t> makeSurface(int32_t stride, int32_t height, std::mt19937& random) {
    std::vector<uint32_t> pixels(static_cast<size_t>(stride) * height);
    for (uint32_t& pixel : pixels) {
        pixel = static_cast<uint32_t>(random());
    }
    return pixels;
}

// pixman's source-over composite of the colour through the mask, at (left, top).
void compositeReference(std::vector<uint32_t>& pixels, int32_t stride, int32_t height,
                        const std::vector<uint8_t>& mask, int32_t maskStride, const MaskCase& c,
                        uint32_t colour, int32_t left, int32_t top) {
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, stride, height, pixels.data(), stride * 4);
    pixman_image_t* coverage =
        pixman_image_create_bits(PIXMAN_a8, c.width, c.height,
                                 reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(mask.data())), maskStride);
    const pixman_color_t solid{static_cast<uint16_t>(((colour >> 16) & 0xFF) * 0x101),
                               static_cast<uint16_t>(((colour >> 8) & 0xFF) * 0x101),
                               static_cast<uint16_t>((colour & 0xFF) * 0x101),
                               static_cast<uint16_t>((colour >> 24) * 0x101)};
    pixman_image_t* source = pixman_image_create_solid_fill(&solid);
    pixman_image_composite32(PIXMAN_OP_OVER, source, coverage, target, 0, 0, 0, 0, left, top, c.width,
                             c.height);
    pixman_image_unref(source);
    pixman_image_unref(coverage);
    pixman_image_unref(target);
}

class GlyphInkDrawing : public ::testing::TestWithParam<MaskCase> {
protected:
    ~GlyphInkDrawing() override { GlyphInk::chooseForm(GlyphInk::runnableForms().size() - 1); }
};

TEST_P(GlyphInkDrawing, EveryFormLeavesPixmansPixels) {
    const MaskCase& c = GetParam();
    std::mt19937 random(static_cast<uint32_t>(c.width * 131 + c.height));
    const int32_t maskStride = (c.width + 3) / 4 * 4;
    const std::vector<uint8_t> mask = makeMask(c, maskStride, random);
    GlyphInk ink;
    ASSERT_TRUE(ink.build(mask.data(), maskStride, c.width, c.height));
    ASSERT_TRUE(ink.listed());
    const int32_t height = c.height + 6;
    const std::span<const GlyphInk::Form> forms = GlyphInk::runnableForms();
    ASSERT_GE(forms.size(), 1u);
    // Two strides, so that the offsets are made again for the second and again for the first.
    for (int32_t stride : {c.width + 11, c.width + 64, c.width + 11}) {
        for (uint32_t colour : COLOURS) {
            const int32_t left = 5;
            const int32_t top = 3;
            const std::vector<uint32_t> before = makeSurface(stride, height, random);
            std::vector<uint32_t> reference = before;
            compositeReference(reference, stride, height, mask, maskStride, c, colour, left, top);
            for (size_t form = 0; form < forms.size(); ++form) {
                SCOPED_TRACE(::testing::Message() << forms[form].name << " stride " << stride << std::hex
                                                  << " colour 0x" << colour);
                GlyphInk::chooseForm(form);
                std::vector<uint32_t> drawn = before;
                ASSERT_TRUE(ink.draw(drawn.data() + static_cast<size_t>(top) * stride + left,
                                     static_cast<std::ptrdiff_t>(stride) * 4, colour));
                int differing = 0;
                for (size_t i = 0; i < drawn.size(); ++i) {
                    differing += drawn[i] != reference[i] ? 1 : 0;
                }
                EXPECT_EQ(differing, 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, GlyphInkDrawing, ::testing::ValuesIn(MASKS),
                         [](const ::testing::TestParamInfo<MaskCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(GlyphInk, RefusesWhatItsPositionsCannotHold) {
    GlyphInk ink;
    // Larger than 16-bit positions: refused before a row is read.
    EXPECT_FALSE(ink.build(nullptr, 0, 0x10000, 1));
    EXPECT_FALSE(ink.build(nullptr, 0, 1, 0x10000));
    EXPECT_FALSE(ink.listed());
    const uint8_t full[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(ink.build(full, 4, 4, 1));
    uint32_t pixels[8] = {};
    // Rows that are not whole pixels apart, or too far apart for 32-bit offsets: nothing drawn.
    EXPECT_FALSE(ink.draw(pixels, 6, 0xFF123456));
    EXPECT_FALSE(ink.draw(pixels, 0, 0xFF123456));
    EXPECT_FALSE(ink.draw(pixels, std::ptrdiff_t{1} << 20, 0xFF123456));
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_TRUE(ink.draw(pixels, 32, 0xFF123456));
    EXPECT_EQ(pixels[3], 0xFF123456u);
    EXPECT_EQ(pixels[4], 0u);
}

} // namespace
} // namespace display_test
