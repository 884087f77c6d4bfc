#include "avionics/core/Avionics.h"

#include "avionics/core/InputMonitor.h"

namespace avionics {

int32_t Avionics::redrawCount = 0;
bool Avionics::lightmapRepaint = false;
int32_t Avionics::frameCount = 0;
double Avionics::secondsPerTick = 0.0;
int64_t Avionics::lastCounter = 0;
double Avionics::frameSeconds = 0.0;

Avionics::Avionics(platform::ModuleHandle module) : module_(module) {}

Avionics::~Avionics() = default;

void Avionics::install() { InputMonitor::instance().changeHook = &Avionics::requestRedraw; }

void Avionics::update() {}

void Avionics::createSurface(GaugeSurface gauge, void* deviceContext) {
    if (deviceContext == nullptr) {
        return;
    }
    (gauge == GaugeSurface::Avionics ? avionicsSurface_ : lightmapSurface_) = true;
}

bool Avionics::hasSurface(GaugeSurface gauge) const noexcept {
    return gauge == GaugeSurface::Avionics ? avionicsSurface_ : lightmapSurface_;
}

void Avionics::drawAvionics() {}

void Avionics::drawLightmap() {
    if (lightmapRepaint) {
        lightmapRepaint = false;
    }
}

void Avionics::requestRedraw() noexcept {
    redrawCount = 3;
    lightmapRepaint = true;
}

} // namespace avionics
