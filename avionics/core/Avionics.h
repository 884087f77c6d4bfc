#pragma once
// The avionics stack: owns every device and the shared display resources from load to unload, and
// decides what each device does at install, every frame and before every host draw.
#include "platform/Platform.h"

#include <cstdint>

namespace avionics {

enum class GaugeSurface { Avionics, Lightmap };

class Avionics {
public:
    explicit Avionics(platform::ModuleHandle module);
    virtual ~Avionics();
    Avionics(const Avionics&) = delete;
    Avionics& operator=(const Avionics&) = delete;

    void install();
    void update();

    // Wraps a host device context in a drawing surface for one gauge; a null context changes nothing.
    void createSurface(GaugeSurface gauge, void* deviceContext);
    bool hasSurface(GaugeSurface gauge) const noexcept;
    // The draw of the "avionics" gauge on its surface (repaints only when one is due).
    void drawAvionics();
    // The draw of the "lightmap" gauge: the clock's lit layer when a lightmap repaint is pending.
    void drawLightmap();

    static void requestRedraw() noexcept;

    platform::ModuleHandle moduleHandle() const noexcept { return module_; }

    // Redraw and timing state, module-wide.
    static int32_t redrawCount;
    static bool lightmapRepaint;
    static int32_t frameCount;
    static double secondsPerTick;
    static int64_t lastCounter;
    static double frameSeconds;

private:
    platform::ModuleHandle module_;
    bool avionicsSurface_ = false;
    bool lightmapSurface_ = false;
};

} // namespace avionics
