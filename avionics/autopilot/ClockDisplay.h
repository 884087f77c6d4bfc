#pragma once
// The panel clock's display: its logic, six text fields, the mode arrows, and the LCD face whose
// backlight follows the panel light knob and whose flood-lit copy, drawn on the lightmap surface for
// the night look, follows the glareshield knob.
#include "avionics/autopilot/Clock803.h"
#include "avionics/display/TextGauge.h"
#include "host/NamedVariable.h"
#include "platform/Platform.h"
#include "platform/graphics/Graphics.h"

#include <array>
#include <cstdint>
#include <memory>

namespace avionics {

class ClockDisplay {
public:
    static constexpr gfx::Argb TEXT_COLOUR = 0xFF111111;
    static constexpr int32_t FACE_RESOURCE = 4111; // LCD face, unlit
    static constexpr int32_t GLOW_RESOURCE = 4112; // backlight glow
    static constexpr int32_t LIT_RESOURCE = 4113;  // LCD face lit by flood light
    static constexpr int32_t WIDTH = 280;
    static constexpr int32_t HEIGHT = 185;
    static constexpr int32_t FIELD_COUNT = 6;

    ClockDisplay();
    ~ClockDisplay();
    ClockDisplay(const ClockDisplay&) = delete;
    ClockDisplay& operator=(const ClockDisplay&) = delete;

    // Binds the clock, creates the fields, arrows, brush and pen at the origin and registers the two
    // light knobs. At every install.
    void build(float originX, float originY, const gfx::FontFamily& clockFamily, float fontSize);
    // Loads the face bitmaps, draws the unlit face into the static background and composes the lit
    // faces. Once per background rendering, after the other devices' unlit segments.
    void loadBackground(platform::ModuleHandle module, gfx::Bitmap& background);

    void powerOn() { clock_.powerOn(); }
    void powerOff() { clock_.powerOff(); }
    // The clock's update, then its two lines into fields 1 and 2.
    void update(int32_t now);
    // Makes the cached copy of the lit face (or, for the lightmap, of the flood-lit face) for a surface
    // the host has just given, so that no draw has to make it.
    void cacheFace(gfx::Graphics& graphics, bool lightmap);
    // The lit face and the live display on the avionics surface; nothing without main-bus power.
    void draw(gfx::Graphics& graphics);
    // The flood-lit face and the live display in the glareshield grey on the lightmap surface;
    // transparent black without main-bus power.
    void drawLightmap(gfx::Graphics& graphics);

    Clock803& clock() noexcept { return clock_; }
    const Clock803& clock() const noexcept { return clock_; }
    const TextGauge& field(int32_t i) const noexcept { return fields_[i]; }
    // The grey of the lightmap texts for a glareshield knob reading.
    static gfx::Argb lightmapTextColour(double glareshieldKnob) noexcept;
    // The alpha factors of the backlight and of the flood light for knob readings.
    static float backlightFactor(double panelKnob) noexcept;
    static float floodFactor(double glareshieldKnob) noexcept;

private:
    enum Field : int32_t { TopField, BottomField, UtField, LtField, FtField, EtField };
    using Arrow = std::array<gfx::PointF, 3>;

    bool powered() const noexcept;
    bool knobsChanged() const noexcept;
    void compose();
    gfx::RectF glowRect() const;
    void setTextColour(gfx::Argb colour);
    void drawLiveDisplay(gfx::Graphics& graphics);
    void drawTestTexts(gfx::Graphics& graphics);
    // Draws `face` through its cached copy at the origin, making the copy for `graphics` when there is
    // none or `rebuild` asks, and once more after a failing draw.
    void drawCachedFace(gfx::Graphics& graphics, const gfx::Bitmap& face,
                        std::unique_ptr<gfx::CachedBitmap>& cached, bool rebuild);

    Clock803 clock_;
    TextGauge fields_[FIELD_COUNT];
    std::array<Arrow, 4> arrows_{};
    gfx::RectF placement_{};
    gfx::SolidBrush arrowBrush_{TEXT_COLOUR};
    gfx::Pen separatorPen_{TEXT_COLOUR, 4.0f};
    std::unique_ptr<gfx::Bitmap> face_;
    std::unique_ptr<gfx::Bitmap> glow_;
    std::unique_ptr<gfx::Bitmap> lit_;
    // The unlit face fitted to the glow's rows, as every composition starts from it.
    std::unique_ptr<gfx::Bitmap> fittedFace_;
    std::unique_ptr<gfx::Bitmap> panelFace_;
    std::unique_ptr<gfx::Bitmap> lightmapFace_;
    // Drawing contexts on the two lit faces, made with them, so that a knob step composes the faces
    // again without making any.
    std::unique_ptr<gfx::Graphics> panelComposer_;
    std::unique_ptr<gfx::Graphics> lightmapComposer_;
    std::unique_ptr<gfx::CachedBitmap> cachedPanelFace_;
    std::unique_ptr<gfx::CachedBitmap> cachedLightmapFace_;
    gfx::ImageAttributes backlight_;
    gfx::ImageAttributes floodLight_;
    host::NamedVariable panelKnob_;       // "PanelLightKnob"
    host::NamedVariable glareshieldKnob_; // "GlareshieldLightKnob"
    // The knobs, truncated, at the last composition.
    int32_t composedPanelKnob_ = 0;
    int32_t composedGlareshieldKnob_ = 0;
    bool lightmapDirty_ = false;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
};

} // namespace avionics
