#include "avionics/core/Avionics.h"

#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
#include "avionics/display/Surface.h"
#include "host/HostServices.h"

namespace avionics {

// The fixed orders of the stack. Each device takes its place in these lists as it joins the stack:
//
//   build, at install      COM 1 (1; -5, 0; ZarnLCD; 46), COM 2 (2; -5, 94), NAV 1 (1; 362, 0;
//                          ZarnLCD, ZarnLCD2; 46), NAV 2 (2; 362, 94), ADF (0, 189; ZarnLCD with
//                          six-segment 6 and 9; 46), transponder (0, 273), DME (500, 189),
//                          autopilot (427, 252; KAP140, KAP140_2; 46), clock (726, 1; Clock; 65);
//                          then the heading driver and the ADF needle are bound
//   unlit segments         ADF, COM 1, COM 2, NAV 1, NAV 2, transponder, DME, autopilot; then the
//                          clock's face (loadBackground)
//   avionics bus on        COM 1, COM 2, NAV 1, NAV 2, ADF, autopilot, transponder, DME
//   avionics bus off       autopilot, NAV 1, NAV 2, ADF (COM, transponder and DME keep their state)
//   main bus on / off      clock
//   update                 clock (main bus); COM 1, COM 2, NAV 1, NAV 2, ADF, transponder, DME,
//                          autopilot (avionics bus)
//   draw                   heading driver and ADF needle at every draw; on a repaint the clock,
//                          then COM 1, COM 2, NAV 1, NAV 2, ADF, transponder, DME, autopilot

int32_t Avionics::redrawCount = 0;
bool Avionics::lightmapRepaint = false;
int32_t Avionics::frameCount = 0;
double Avionics::secondsPerTick = 0.0;
int64_t Avionics::lastCounter = 0;
double Avionics::frameSeconds = 0.0;

Avionics::Avionics(platform::ModuleHandle module)
    : module_(module), fonts_{ResourceFont(module, 4107), ResourceFont(module, 4105),
                              ResourceFont(module, 4106), ResourceFont(module, 4108),
                              ResourceFont(module, 4109), ResourceFont(module, 4110)},
      background_(module, BACKGROUND_RESOURCE) {}

Avionics::~Avionics() = default;

void Avionics::install() {
    InputMonitor::instance().changeHook = &Avionics::requestRedraw;
    avionicsPower_.registerName("AvionicsElecPower");
    busVoltage_.registerName("FSXBusVoltage");
    SimEventBridge::instance().setup();

    buildDevices();
    heading_.bind();
    adfNeedle_.bind();

    // At install the main bus counts as on above 0 V, not above 8 V: with a voltage between the two
    // the first frame sees it go off and runs the clock's power-off (its alarm sounds stop).
    avionicsPowered_ = avionicsPower_.get() > AVIONICS_BUS_ON_ABOVE;
    busPowered_ = busVoltage_.get() > 0.0;

    // Skipping a repaint is only sound where the host leaves the pixels as drawn until the next draw.
    setRepaintSkipping(gfx::RecordedRepaint::HOST_KEEPS_SURFACES && !host::hostWritesSurfaces());

    renderBackground();
    checkRxp();
    startFrameClock();
}

void Avionics::buildDevices() {
    constexpr float LCD_SIZE = 46.0f;
    com1_.build(1, -5.0f, 0.0f, face(Face::ZarnLcd), LCD_SIZE);
    com2_.build(2, -5.0f, 94.0f, face(Face::ZarnLcd), LCD_SIZE);
    nav1_.build(1, 362.0f, 0.0f, face(Face::ZarnLcd), face(Face::ZarnLcd2), LCD_SIZE);
    nav2_.build(2, 362.0f, 94.0f, face(Face::ZarnLcd), face(Face::ZarnLcd2), LCD_SIZE);
    adf_.build(0.0f, 189.0f, face(Face::ZarnLcd6), LCD_SIZE);
    xpdr_.build(0.0f, 273.0f, face(Face::ZarnLcd6), LCD_SIZE);
    dme_.build(500.0f, 189.0f, face(Face::ZarnLcd6), LCD_SIZE);
    autopilot_.build(427.0f, 252.0f, face(Face::Kap140), face(Face::Kap140Armed), LCD_SIZE, frameSeconds);
    clock_.build(726.0f, 1.0f, face(Face::Clock), 65.0f);
}

void Avionics::renderBackground() {
    gfx::Graphics graphics(background_);
    applyStandardSettings(graphics);
    graphics.clear(PANEL_COLOUR);
    drawUnlitSegments(graphics);
    clock_.loadBackground(module_, background_);
    backgroundRendered_ = true;
}

void Avionics::drawUnlitSegments(gfx::Graphics& graphics) {
    adf_.drawUnlitSegments(graphics);
    com1_.drawUnlitSegments(graphics);
    com2_.drawUnlitSegments(graphics);
    nav1_.drawUnlitSegments(graphics);
    nav2_.drawUnlitSegments(graphics);
    xpdr_.drawUnlitSegments(graphics);
    dme_.drawUnlitSegments(graphics);
    autopilot_.drawUnlitSegments(graphics);
}

void Avionics::checkRxp() {
    // Tells the rest of the cockpit whether the optional navigator gauge is installed; it is not loaded.
    rxpInstalled_.registerName("RxpInstalled");
    rxpInstalled_.set(platform::pathAttributesReadable(u".//Gauges//rxpGNS.dll") ? 1.0 : 0.0);
}

void Avionics::startFrameClock() noexcept {
    secondsPerTick = 1.0 / static_cast<double>(host::performanceFrequency());
    lastCounter = host::performanceCounter();
}

void Avionics::update() {
    measureFrame();
    requestPeriodicRepaint();

    // A value that is not a number compares false: that bus counts as off.
    const bool avionicsOn = avionicsPower_.get() > AVIONICS_BUS_ON_ABOVE;
    const bool mainOn = busVoltage_.get() > MAIN_BUS_ON_ABOVE;
    followMainBus(mainOn);
    followAvionicsBus(avionicsOn);

    const int32_t now = host::clockMs();
    if (mainOn) {
        updateMainBusDevices(now);
    }
    if (avionicsOn) {
        updateAvionicsDevices(now);
    }
}

void Avionics::measureFrame() noexcept {
    const int64_t counter = host::performanceCounter();
    frameSeconds = static_cast<double>(counter - lastCounter) * secondsPerTick;
    lastCounter = counter;
}

void Avionics::requestPeriodicRepaint() noexcept {
    if (++frameCount < 3) {
        return;
    }
    // One repaint, whatever was pending: a request for three made before this frame is cut to one.
    redrawCount = 1;
    lightmapRepaint = true;
    frameCount = 0;
}

void Avionics::followMainBus(bool on) {
    if (on == busPowered_) {
        return;
    }
    busPowered_ = on;
    if (on) {
        clock_.powerOn();
    } else {
        clock_.powerOff(); // its alarm sound stops
    }
}

void Avionics::followAvionicsBus(bool on) {
    if (on == avionicsPowered_) {
        return;
    }
    avionicsPowered_ = on;
    if (on) {
        powerOnAvionicsDevices();
    } else {
        powerOffAvionicsDevices();
    }
}

void Avionics::powerOnAvionicsDevices() {
    com1_.powerOn();
    com2_.powerOn();
    nav1_.powerOn();
    nav2_.powerOn();
    adf_.powerOn();
    autopilot_.powerOn();
    xpdr_.powerOn();
    dme_.powerOn();
}

void Avionics::powerOffAvionicsDevices() {
    // The COM radios (and the transponder and DME) get no call: they keep their state, unseen.
    autopilot_.powerOff();
    nav1_.powerOff();
    nav2_.powerOff();
    adf_.powerOff();
}

void Avionics::updateMainBusDevices(int32_t now) {
    clock_.update(now); // with its two lines copied into its fields
}

void Avionics::updateAvionicsDevices(int32_t now) {
    com1_.update(now);
    com2_.update(now);
    nav1_.update(now);
    nav2_.update(now);
    adf_.update(now); // ends by copying its two window texts into their fields
    xpdr_.update(now);
    dme_.update(now);
    autopilot_.update(now);
}

void Avionics::draw(gfx::Graphics& graphics) {
    // The cockpit's heading card and ADF pointer follow the host at every draw, powered or not.
    heading_.update();
    adfNeedle_.animate(frameSeconds);

    if (redrawCount <= 0) {
        return; // the surface keeps its previous picture
    }
    --redrawCount;
    avionicsRepaint_.repaint(graphics, [this](gfx::Graphics& surface) { repaint(surface); });
}

void Avionics::repaint(gfx::Graphics& graphics) {
    drawBackground(graphics);
    clock_.draw(graphics); // at every repaint: it draws nothing without main-bus power
    if (avionicsPowered_) {
        drawPoweredDevices(graphics);
    }
}

void Avionics::drawBackground(gfx::Graphics& graphics) {
    // The surface cleared, then the cached background on it, in one go: the opaque background covers
    // the whole surface, so the repaint is one copy of it.
    // The cached copy belongs to one drawing context; after the host gave the gauge a new surface the
    // draw fails, and the copy is made again for the new one (a second failure is left alone).
    if (!cachedBackground_) {
        cachedBackground_ = std::make_unique<gfx::CachedBitmap>(background_, graphics);
    }
    if (graphics.clearWithCachedBitmap(PANEL_COLOUR, *cachedBackground_, 0, 0) == gfx::Status::Ok) {
        return;
    }
    cachedBackground_.reset();
    cachedBackground_ = std::make_unique<gfx::CachedBitmap>(background_, graphics);
    graphics.drawCachedBitmap(*cachedBackground_, 0, 0);
}

void Avionics::drawPoweredDevices(gfx::Graphics& graphics) {
    com1_.draw(graphics);
    com2_.draw(graphics);
    nav1_.draw(graphics);
    nav2_.draw(graphics);
    adf_.draw(graphics);
    xpdr_.draw(graphics);
    dme_.draw(graphics);
    autopilot_.draw(graphics);
}

void Avionics::createSurface(GaugeSurface gauge, void* deviceContext) {
    avionics::createSurface(gauge == GaugeSurface::Avionics ? avionicsSurface_ : lightmapSurface_,
                            deviceContext);
    if (deviceContext != nullptr) {
        // A new context holds none of the pictures drawn on the old one.
        (gauge == GaugeSurface::Avionics ? avionicsRepaint_ : lightmapRepaint_).forget();
    }
    if (const auto& surface = gauge == GaugeSurface::Avionics ? avionicsSurface_ : lightmapSurface_) {
        surface->setSurfaceKeptBetweenDraws(repaintSkipping());
    }
    // The copies of the background and the clock's face for the new surface are made here, after
    // install, so that no frame has to.
    if (!backgroundRendered_ || deviceContext == nullptr) {
        return;
    }
    if (gauge == GaugeSurface::Avionics && avionicsSurface_) {
        cachedBackground_ = std::make_unique<gfx::CachedBitmap>(background_, *avionicsSurface_);
        clock_.cacheFace(*avionicsSurface_, false);
    } else if (gauge == GaugeSurface::Lightmap && lightmapSurface_) {
        clock_.cacheFace(*lightmapSurface_, true);
    }
}

bool Avionics::hasSurface(GaugeSurface gauge) const noexcept {
    return (gauge == GaugeSurface::Avionics ? avionicsSurface_ : lightmapSurface_) != nullptr;
}

void Avionics::drawAvionics() {
    if (avionicsSurface_) {
        draw(*avionicsSurface_);
    }
}

void Avionics::drawLightmap() {
    if (!lightmapSurface_ || !lightmapRepaint) {
        return;
    }
    lightmapRepaint_.repaint(*lightmapSurface_,
                             [this](gfx::Graphics& surface) { clock_.drawLightmap(surface); });
    lightmapRepaint = false;
}

void Avionics::setRepaintSkipping(bool on) noexcept {
    avionicsRepaint_.setSkipping(on);
    lightmapRepaint_.setSkipping(on);
    // The same condition lets a background copy restore only what was drawn over the last one.
    for (gfx::Graphics* surface : {avionicsSurface_.get(), lightmapSurface_.get()}) {
        if (surface != nullptr) {
            surface->setSurfaceKeptBetweenDraws(on);
        }
    }
}

void Avionics::forgetRepaints() noexcept {
    avionicsRepaint_.forget();
    lightmapRepaint_.forget();
}

uint64_t Avionics::skippedRepaints(GaugeSurface gauge) const noexcept {
    return (gauge == GaugeSurface::Avionics ? avionicsRepaint_ : lightmapRepaint_).skipped();
}

void Avionics::requestRedraw() noexcept {
    redrawCount = 3;
    lightmapRepaint = true;
}

} // namespace avionics
