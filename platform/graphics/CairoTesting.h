#pragma once
// Linux backend only: draws every picture through cairo's own drawing, every text through pixman's
// compositing and every line and outline through a coverage mask of the whole shape: the paths the
// direct copies, blends and fills are judged against, pixel for pixel.
namespace gfx::backend::testing {

void useReferencePaths(bool on) noexcept;
bool referencePathsOnly() noexcept;

} // namespace gfx::backend::testing
