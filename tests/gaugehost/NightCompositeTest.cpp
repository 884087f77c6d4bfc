#include "tools/gaugehost/host/NightComposite.h"

#include <gtest/gtest.h>

namespace {

using gaugehost::NightComposite;
using gaugehost::Surface;

void put(Surface& surface, int x, int y, uint32_t pixel) {
    surface.pixels()[static_cast<size_t>(y) * static_cast<size_t>(surface.stride() / 4) +
                     static_cast<size_t>(x)] = pixel;
}

TEST(NightComposite, ThePanelIsDimmedAndTheLitLayerAddedPerChannel) {
    const struct {
        uint32_t panel, lit, night;
    } cases[] = {
        {0xFF804020u, 0x00000000u, 0xFF201008u}, // no light: a quarter of the panel
        {0xFF000000u, 0xFFC8C8C8u, 0xFFC8C8C8u}, // the lit layer as it is over black
        {0xFF804020u, 0xFF101010u, 0xFF302018u}, {0xFFFFFFFFu, 0xFFF0F0F0u, 0xFFFFFFFFu}, // held at full
        {0xFF040000u, 0x80402010u, 0xFF412010u}, // premultiplied: half-covered light adds its share
        {0x00000000u, 0x00000000u, 0xFF000000u}, // the result is opaque
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NightComposite::pixel(c.panel, c.lit), c.night) << std::hex << c.panel << " + " << c.lit;
    }
}

TEST(NightComposite, OnlyALitLayerWithLightInItCounts) {
    Surface lit(16, 8);
    EXPECT_FALSE(NightComposite::addsLight(lit)) << "transparent black";
    put(lit, 3, 3, 0xFF000000u);
    put(lit, 4, 3, 0xFD010101u); // the rounding at the edge of black text on a black face
    put(lit, 5, 3, 0xFF000002u);
    EXPECT_FALSE(NightComposite::addsLight(lit));
    put(lit, 15, 7, 0xFF000300u);
    EXPECT_TRUE(NightComposite::addsLight(lit)) << "the last pixel counts too";
}

TEST(NightComposite, ComposesWholeSurfacesOfOneSizeOnly) {
    Surface panel(8, 4);
    Surface lit(8, 4);
    put(panel, 0, 0, 0xFF800000u);
    put(lit, 7, 3, 0xFF00FF00u);
    const auto night = NightComposite::compose(panel, lit);
    ASSERT_NE(night, nullptr);
    EXPECT_EQ(night->pixel(0, 0), 0xFF200000u);
    EXPECT_EQ(night->pixel(7, 3), 0xFF00FF00u);
    EXPECT_EQ(night->pixel(3, 2), 0xFF000000u);
    Surface other(8, 5);
    EXPECT_EQ(NightComposite::compose(panel, other), nullptr);
}

} // namespace
