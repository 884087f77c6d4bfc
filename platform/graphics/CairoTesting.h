#pragma once
// Linux backend only: draws every picture through cairo's own drawing and every text through pixman's
// compositing, the paths the direct copies and composites are judged against, pixel for pixel.
namespace gfx::backend::testing {

void useReferencePaths(bool on) noexcept;
bool referencePathsOnly() noexcept;

} // namespace gfx::backend::testing
