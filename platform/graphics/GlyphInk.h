#pragma once
// A glyph mask's ink laid out for drawing an opaque colour straight into a surface's pixels, with the
// result pixman's source-over composite of the colour through the mask gives, pixel for pixel.
//
// Each row of the mask becomes stretches of full coverage that are filled with the colour, and runs
// of consecutive pixels, a multiple of four long wherever the mask's width allows, whose coverages are
// stored in one block and blended four or eight pixels at a time with plain vector loads and stores.
// A run may reach over blank pixels and pixels that a stretch or an earlier run has drawn: blending at
// coverage 0 leaves a pixel as it is, so those are stored as 0; a full pixel blended at 255 takes the
// colour whatever it was, so stretches and runs may be drawn in either order. Every pixel of partial
// coverage is in exactly one run, and every run lies inside the mask's box.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gfx::cairo {

class GlyphInk {
public:
    // The blend of one instruction set: every form leaves the same pixels.
    struct Form {
        const char* name;
        // Blends `colour` over runs[i] (a start offset from `corner` in pixels and a length), their
        // coverages one after the other from `coverage`.
        void (*blendRuns)(uint32_t* corner, const uint32_t* offsets, const uint16_t* lengths, size_t count,
                          const uint8_t* coverage, uint32_t colour) noexcept;
        // Sets stretches of pixels (offsets and lengths as above) to `colour`.
        void (*fillStretches)(uint32_t* corner, const uint32_t* offsets, const uint16_t* lengths,
                              size_t count, uint32_t colour) noexcept;
    };
    // The forms this processor runs, narrowest (portable) first; drawing uses the chosen one, the
    // widest unless chooseForm picked another.
    static std::span<const Form> runnableForms() noexcept;
    static void chooseForm(size_t index) noexcept;

    // Lays out the ink of a `width` x `height` mask of 8-bit coverages whose rows are `maskStride`
    // bytes apart. False, and nothing listed, for a mask too large for the lists' 16-bit positions.
    bool build(const uint8_t* mask, std::ptrdiff_t maskStride, int32_t width, int32_t height);
    bool listed() const noexcept { return listed_; }

    // Draws the opaque, premultiplied `colour` through the ink into a surface whose rows are `stride`
    // bytes apart, the mask's top left corner at `corner`; the mask's whole box must lie in the
    // surface. False (nothing drawn) when the surface's rows cannot be counted in 32-bit offsets.
    bool draw(uint32_t* corner, std::ptrdiff_t stride, uint32_t colour) const noexcept;

private:
    bool offsetsFor(std::ptrdiff_t stride) const noexcept;

    bool listed_ = false;
    size_t stretchCount_ = 0;         // the stretches come first in positions_, lengths_ and offsets_
    std::vector<uint32_t> positions_; // row << 16 | column of each stretch's and run's first pixel
    std::vector<uint16_t> lengths_;
    std::vector<uint8_t> coverages_; // the runs' coverages, one run after the other
    // positions_ as offsets on a surface with rows `offsetsStride_` bytes apart, made again in their
    // own room (reserved with the lists) when a surface with another stride draws the glyph.
    mutable std::ptrdiff_t offsetsStride_ = 0;
    mutable std::vector<uint32_t> offsets_;
};

} // namespace gfx::cairo
