#pragma once
// The DME indicator: a function switch (RMT, FREQ, GS/T), its own frequency selector and a power
// switch. RMT shows the host's DME readings for NAV 1; FREQ and GS/T are tuned to the indicator's own
// frequency, which the host does not simulate, so the DmeComputer finds that station itself. The own
// frequency is kept in a small file, read at build and written when the module unloads.
#include "avionics/core/DelayTimer.h"
#include "avionics/core/InputMonitorListener.h"
#include "avionics/display/FormattedText.h"
#include "avionics/display/TextGauge.h"
#include "avionics/radios/DmeComputer.h"
#include "avionics/radios/DmeFormat.h"
#include "avionics/radios/DmeFrequency.h"
#include "host/NamedVariable.h"
#include "platform/graphics/Graphics.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace avionics {

class Dme final : public InputMonitorListener {
public:
    enum Mode : int32_t { Rmt = 0, Freq = 1, GsT = 2 };
    // Listener ids of the watched controls.
    enum Control : int32_t {
        FunctionSwitch = 0,
        OuterKnob = 1,
        InnerKnob = 2,
        InnerKnobPull = 3,
        PowerSwitch = 4
    };

    static constexpr int32_t POWER_UP_MS = 900;
    static constexpr const char* STATE_FILE_NAME = "dme";

    Dme();
    // Writes the own frequency to its file (when the DME was ever built); a failure is ignored.
    ~Dme();
    Dme(const Dme&) = delete;
    Dme& operator=(const Dme&) = delete;

    // Binds to the host, registers the watches, loads the frequency file, tunes the computer, creates
    // the display at the origin and starts the power-up delay (so that a DME switched on when the
    // module installs with the avionics bus already on lights up like the other radios).
    void build(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize);
    // The avionics bus came on: dark, and the 900 ms power-up delay started.
    void powerOn();
    void update(int32_t now);
    void draw(gfx::Graphics& graphics);
    void drawUnlitSegments(gfx::Graphics& graphics);
    void setTextColour(gfx::Argb colour);
    void onInputChanged(int32_t listenerId, double newValue, double oldValue) override;

    std::u16string_view distanceText() const noexcept;
    std::u16string_view speedText() const noexcept;
    std::u16string_view minutesText() const noexcept;
    bool pointOn() const noexcept { return pointOn_; }
    bool lit() const noexcept { return lit_; }
    int32_t mode() const noexcept { return mode_; }
    const DmeFrequency& ownFrequency() const noexcept { return own_; }
    const DmeComputer& computer() const noexcept { return computer_; }
    const std::u16string& statePath() const noexcept { return statePath_; }

    // The nine text fields: distance, second window, third window, ".", "NM", "MHZ", "KT", "RMT", "MIN".
    static constexpr int32_t FIELD_COUNT = 9;
    const TextGauge& field(int32_t i) const noexcept { return fields_[i]; }

private:
    enum Field : int32_t {
        DistanceField,
        SecondField,
        ThirdField,
        PointField,
        NmField,
        MhzField,
        KtField,
        RmtField,
        MinField
    };

    void bind();
    void createDisplay(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize);
    void retuneOwn() noexcept;
    void retuneNav() noexcept;
    void functionSwitch(double value);
    void pull(bool pulled);
    void updateTexts();

    bool innerKnobPulled() const noexcept { return pull_.switchedOn(); }

    int32_t mode_ = Rmt;
    host::NamedVariable power_;
    host::NamedVariable function_;
    host::NamedVariable pull_;
    host::SimVarBinding distance_;
    host::SimVarBinding speed_;
    host::SimVarBinding navFrequency_;
    FormattedText<DmeFormat::WINDOW_CAPACITY> distanceText_;
    FormattedText<DmeFormat::WINDOW_CAPACITY> speedText_;
    FormattedText<DmeFormat::WINDOW_CAPACITY> minutesText_;
    bool pointOn_ = false;
    DmeFrequency own_;
    DmeComputer computer_;
    bool lit_ = false;
    DelayTimer powerTimer_{POWER_UP_MS};
    std::u16string statePath_;
    TextGauge fields_[FIELD_COUNT];
};

} // namespace avionics
