#pragma once
// The autopilot's LCD: the panel itself with the fifteen text fields and the shapes it draws (the AP
// box, the yaw-damper lines and the pitch-trim triangles).
#include "avionics/autopilot/Autopilot.h"
#include "avionics/display/LcdColours.h"
#include "avionics/display/TextGauge.h"
#include "platform/graphics/Graphics.h"

#include <cstdint>

namespace avionics {

class AutopilotDisplay {
public:
    static constexpr float PEN_WIDTH = 2.0f;

    enum Field : int32_t {
        LateralField,
        LateralArmedField,
        VerticalField,
        VerticalArmedField,
        NumberField,
        LateralArmLabel,
        VerticalArmLabel,
        ApLabel,
        TrimLabel,
        AlertLabel,
        HpaLabel,
        InHgLabel,
        FpmLabel,
        FtLabel,
        YdLabel,
        FIELD_COUNT
    };

    AutopilotDisplay();
    AutopilotDisplay(const AutopilotDisplay&) = delete;
    AutopilotDisplay& operator=(const AutopilotDisplay&) = delete;

    // Creates the text fields and shapes at the origin with the two LCD faces at `fontSize` pixels,
    // then binds the autopilot (which ends in its power-on). The channels read `frameSeconds`.
    void build(float originX, float originY, const gfx::FontFamily& modeFamily,
               const gfx::FontFamily& armedFamily, float fontSize, const double& frameSeconds);
    void powerOn() { autopilot_.powerOn(); }
    void powerOff() { autopilot_.powerOff(); }
    // The autopilot's frame, then its five texts into the first five fields.
    void update(int32_t now);
    void draw(gfx::Graphics& graphics);
    // Every segment and label in the unlit colour, for the static background.
    void drawUnlitSegments(gfx::Graphics& graphics);
    void setTextColour(gfx::Argb colour);

    Autopilot& autopilot() noexcept { return autopilot_; }
    const Autopilot& autopilot() const noexcept { return autopilot_; }
    const TextGauge& field(int32_t i) const noexcept { return fields_[i]; }

private:
    void createFields(float x, float y, const gfx::FontFamily& modeFamily, const gfx::FontFamily& armedFamily,
                      float fontSize);
    void createShapes(float x, float y);
    void drawApBox(gfx::Graphics& graphics);
    void drawYdLines(gfx::Graphics& graphics);
    void drawTriangles(gfx::Graphics& graphics);

    TextGauge fields_[FIELD_COUNT];
    Autopilot autopilot_;
    gfx::Pen pen_;
    gfx::SolidBrush brush_;
    gfx::RectF apBox_{};
    gfx::PointF ydLines_[2][2] = {};
    gfx::PointF upTriangle_[3] = {};
    gfx::PointF downTriangle_[3] = {};
};

} // namespace avionics
