/*
 * Makes a gauge's drawing context from a device context and puts the shared rendering settings on
 * it before anything is drawn.
 */
#include "avionics/display/Surface.h"

#include <utility>

namespace avionics {

void applyStandardSettings(gfx::Graphics& graphics) {
    graphics.setTextRenderingHint(gfx::TextRenderingHint::AntiAliasGridFit);
    graphics.setCompositingMode(gfx::CompositingMode::SourceOver);
    graphics.setCompositingQuality(gfx::CompositingQuality::HighQuality);
    graphics.setSmoothingMode(gfx::SmoothingMode::AntiAlias);
    graphics.setInterpolationMode(gfx::InterpolationMode::HighQualityBicubic);
}

void createSurface(std::unique_ptr<gfx::Graphics>& surface, void* deviceContext) {
    if (deviceContext == nullptr) {
        return;
    }
    // Made before the old context is given up, so if this throws the previous surface stays in
    // place.
    std::unique_ptr<gfx::Graphics> created = gfx::Graphics::fromDeviceContext(deviceContext);
    surface = std::move(created); // the previous context goes now
    applyStandardSettings(*surface);
    surface->clear(0x00000000);
}

} // namespace avionics
