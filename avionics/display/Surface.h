#pragma once
// The drawing contexts of the gauges and the rendering settings they all share.
#include "platform/graphics/Graphics.h"

#include <memory>

namespace avionics {

// The standard settings, in this order: text rendering hint anti-alias with grid fit, compositing
// source-over, compositing quality high, smoothing anti-alias, interpolation high-quality bicubic.
void applyStandardSettings(gfx::Graphics& graphics);

// A gauge's surface on the host's device context: a null device context changes nothing. Otherwise
// the previous context (if any) is replaced by a new one with the standard settings, cleared to
// transparent black.
void createSurface(std::unique_ptr<gfx::Graphics>& surface, void* deviceContext);

} // namespace avionics
