#pragma once
// The colours every device display is drawn in (the clock has colours of its own).
#include "platform/graphics/Graphics.h"

namespace avionics {

// The dark panel behind every LCD: the surface's clear colour and the background's base.
inline constexpr gfx::Argb PANEL_COLOUR = 0xFF040000;
// A lit LCD segment: texts, annunciators and lines of a powered display.
inline constexpr gfx::Argb LIT_COLOUR = 0xFFDB1200;
// An unlit segment, faintly visible on the background wherever a segment could light.
inline constexpr gfx::Argb UNLIT_COLOUR = 0xFF160400;

} // namespace avionics
