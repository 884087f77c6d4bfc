#pragma once
// What every display element of a device offers the device that owns it. The operations keep a fixed
// slot order: idle, draw, destructor, setup.
#include "platform/graphics/Graphics.h"

#include <memory>

namespace avionics {

class GaugeInterface {
public:
    // Reserved for elements that do work between draws; nothing calls it.
    virtual void idle() = 0;
    virtual void draw(gfx::Graphics& graphics) = 0;
    virtual ~GaugeInterface() = default;
    // Places the element, gives it its colour and takes ownership of its font.
    virtual void setup(gfx::Argb colour, const gfx::PointF& origin, std::unique_ptr<gfx::Font> font) = 0;
};

} // namespace avionics
