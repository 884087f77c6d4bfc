#pragma once
// The avionics stack: owns every device and the shared display resources from load to unload, and
// decides what each device does at install, every frame and before every host draw.
#include "avionics/autopilot/AutopilotDisplay.h"
#include "avionics/autopilot/ClockDisplay.h"
#include "avionics/core/AdfNeedle.h"
#include "avionics/core/HeadingDriver.h"
#include "avionics/display/LcdColours.h"
#include "avionics/display/ResourceFont.h"
#include "avionics/radios/Adf.h"
#include "avionics/radios/Com.h"
#include "avionics/radios/Dme.h"
#include "avionics/radios/Nav.h"
#include "avionics/radios/Xpdr.h"
#include "host/NamedVariable.h"
#include "platform/Platform.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/RecordedRepaint.h"

#include <array>
#include <cstdint>
#include <memory>

namespace avionics {

enum class GaugeSurface { Avionics, Lightmap };

class Avionics {
public:
    static constexpr int32_t BACKGROUND_RESOURCE = 4104;
    // "AvionicsElecPower" above this powers the radios, the DME, the transponder and the autopilot.
    static constexpr double AVIONICS_BUS_ON_ABOVE = 0.5;
    // "FSXBusVoltage" above this (volts) powers the clock.
    static constexpr double MAIN_BUS_ON_ABOVE = 8.0;

    // The LCD faces carried as font resources, in the order they are loaded.
    enum class Face { ZarnLcd6 = 0, ZarnLcd = 1, ZarnLcd2 = 2, Kap140 = 3, Kap140Armed = 4, Clock = 5 };

    // Only initialises: nothing is read from the host before install.
    explicit Avionics(platform::ModuleHandle module);
    virtual ~Avionics();
    Avionics(const Avionics&) = delete;
    Avionics& operator=(const Avionics&) = delete;

    // Pre-install of the "avionics" gauge: power variables, SimConnect, every device built, the
    // drivers bound, the bus states taken, the background rendered, the RXP check, the frame clock.
    void install();
    // Pre-update: frame time, periodic repaint, both bus edges, then the powered devices' updates.
    void update();
    // Pre-draw on `graphics`: the heading and needle outputs, then a repaint when one is due.
    void draw(gfx::Graphics& graphics);

    // Wraps a host device context in a drawing surface for one gauge; a null context changes nothing.
    void createSurface(GaugeSurface gauge, void* deviceContext);
    bool hasSurface(GaugeSurface gauge) const noexcept;
    // The draw of the "avionics" gauge on its surface.
    void drawAvionics();
    // The draw of the "lightmap" gauge: the clock's lit layer when a lightmap repaint is pending.
    void drawLightmap();

    // The input monitor's change hook after install: three full repaints and one of the lightmap.
    static void requestRedraw() noexcept;

    // A repaint that would draw the picture its surface already holds draws nothing (on by default
    // where the host keeps its surfaces' pixels between draws). Off: every repaint draws in full.
    void setRepaintSkipping(bool on) noexcept;
    bool repaintSkipping() const noexcept { return avionicsRepaint_.skipping(); }
    // The next repaint of each surface draws in full (for measuring a repaint that draws).
    void forgetRepaints() noexcept;
    // Repaints of each surface that drew nothing.
    uint64_t skippedRepaints(GaugeSurface gauge) const noexcept;

    platform::ModuleHandle moduleHandle() const noexcept { return module_; }
    bool avionicsPowered() const noexcept { return avionicsPowered_; }
    bool busPowered() const noexcept { return busPowered_; }
    const gfx::FontFamily& face(Face which) const noexcept {
        return fonts_[static_cast<size_t>(which)].family();
    }
    const gfx::Bitmap& background() const noexcept { return background_; }
    const AutopilotDisplay& autopilot() const noexcept { return autopilot_; }

    // Redraw and timing state, module-wide, zero at load and never reset by an install.
    static int32_t redrawCount;   // host draws that will still repaint the avionics surface
    static bool lightmapRepaint;  // the lightmap repaints at its next draw
    static int32_t frameCount;    // frames since the last periodic repaint request, 0 to 2
    static double secondsPerTick; // of the performance counter
    static int64_t lastCounter;   // performance counter at the previous frame
    static double frameSeconds;   // between the previous frame and this one

private:
    // The device lists, each in its fixed order.
    void buildDevices();
    void renderBackground();
    void followMainBus(bool on);
    void followAvionicsBus(bool on);
    void powerOnAvionicsDevices();
    void powerOffAvionicsDevices();
    void updateMainBusDevices(int32_t now);
    void updateAvionicsDevices(int32_t now);
    void repaint(gfx::Graphics& graphics);
    void drawPoweredDevices(gfx::Graphics& graphics);
    void drawUnlitSegments(gfx::Graphics& graphics);

    void drawBackground(gfx::Graphics& graphics);
    void checkRxp();
    void startFrameClock() noexcept;
    void measureFrame() noexcept;
    static void requestPeriodicRepaint() noexcept;

    // Declared first so that they go last, after everything drawn on them or made for them.
    std::unique_ptr<gfx::Graphics> avionicsSurface_;
    std::unique_ptr<gfx::Graphics> lightmapSurface_;
    // What the last repaint of each surface drew. Room for a repaint with every device's test display
    // lit, several times over.
    gfx::RecordedRepaint avionicsRepaint_{512, 4096, 256};
    gfx::RecordedRepaint lightmapRepaint_{128, 1024, 64};
    platform::ModuleHandle module_;
    // Before the devices, whose fonts are made from these families and must go first.
    std::array<ResourceFont, 6> fonts_;
    gfx::Bitmap background_;
    std::unique_ptr<gfx::CachedBitmap> cachedBackground_; // made with the avionics surface
    bool backgroundRendered_ = false;                     // from the first install on

    // Devices, in the order they are built.
    Com com1_;
    Com com2_;
    Nav nav1_;
    Nav nav2_;
    Adf adf_;
    Xpdr xpdr_;
    Dme dme_;
    AutopilotDisplay autopilot_;
    ClockDisplay clock_;
    HeadingDriver heading_;
    AdfNeedle adfNeedle_;

    host::NamedVariable avionicsPower_; // "AvionicsElecPower"
    host::NamedVariable busVoltage_;    // "FSXBusVoltage"
    host::NamedVariable rxpInstalled_;  // "RxpInstalled"
    bool avionicsPowered_ = false;
    bool busPowered_ = false;
};

} // namespace avionics
