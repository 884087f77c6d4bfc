#pragma once
// The control head and display of one VHF NAV receiver. The receiver is the host's: this reads its
// frequencies, signal, radial and deviation, retunes through client events, and draws the LCD display
// whose right-hand window has five modes: standby frequency, course deviation with a digital OBS,
// bearing to the station, radial from the station, and an elapsed / count-down timer.
#include "avionics/core/DelayTimer.h"
#include "avionics/core/ElapsedCounter.h"
#include "avionics/core/InputMonitorListener.h"
#include "avionics/core/LastFiniteValue.h"
#include "avionics/display/FormattedText.h"
#include "avionics/display/LcdColours.h"
#include "avionics/display/TextGauge.h"
#include "avionics/radios/CdiLine.h"
#include "avionics/radios/FlipFlopTuning.h"
#include "avionics/radios/KnobAccelerator.h"
#include "avionics/radios/NavFormat.h"
#include "avionics/radios/UnitPower.h"
#include "host/NamedVariable.h"
#include "platform/graphics/Graphics.h"

#include <cstdint>
#include <string_view>

namespace avionics {

class Nav final : public InputMonitorListener {
public:
    enum Mode : int32_t { Frequency = 0, Cdi = 1, BearingTo = 2, RadialFrom = 3, Timer = 4 };
    enum Control : int32_t { InnerKnob = 0, OuterKnob = 1, FlipFlop = 2, ModeButton = 3, PowerSwitch = 4 };

    static constexpr int32_t TEXT_CAPACITY = NavFormat::WINDOW_CAPACITY;
    static constexpr int32_t CDI_CAPACITY = CdiLine::CAPACITY;
    static constexpr int32_t POWER_UP_MS = 1900;
    static constexpr uint32_t ALARM_SECONDS = 15;
    // The count-down can be set from 0 to 59:59.
    static constexpr int64_t LONGEST_COUNTDOWN = 3599;

    Nav();
    ~Nav();
    Nav(const Nav&) = delete;
    Nav& operator=(const Nav&) = delete;

    // Binds receiver `index` (1 or 2), registers its watches, starts the power-up when the unit's
    // switch is on, and creates the display at the origin with the two LCD faces.
    void build(int32_t index, float originX, float originY, const gfx::FontFamily& lcdFamily,
               const gfx::FontFamily& lcd2Family, float fontSize);
    // The avionics bus came on: reset, then the 1.9 s power-up when the switch is on.
    void powerOn();
    // The avionics bus went off: reset (the timer and its alarm stop).
    void powerOff();
    void update(int32_t now);
    void draw(gfx::Graphics& graphics);
    void drawUnlitSegments(gfx::Graphics& graphics);
    void setTextColour(gfx::Argb colour);
    void onInputChanged(int32_t listenerId, double newValue, double oldValue) override;

    std::u16string_view activeText() const noexcept;
    std::u16string_view secondText() const noexcept;
    std::u16string_view cdiText() const noexcept;
    Mode mode() const noexcept { return mode_; }
    bool directTune() const noexcept { return tuning_.directTune(); }
    bool ready() const noexcept { return ready_ == 1; }
    bool settingCountdown() const noexcept { return setMode_; }
    bool blinkOn() const noexcept { return blinkOn_; }
    const ElapsedCounter& elapsed() const noexcept { return elapsed_; }

    // The seven text fields: active, right-hand window, CDI line, "O\nB\nS", "TO", "FR", "ET".
    static constexpr int32_t FIELD_COUNT = 7;
    const TextGauge& field(int32_t i) const noexcept { return fields_[i]; }

private:
    enum Field : int32_t { ActiveField, SecondField, CdiField, ObsField, ToField, FromField, TimerField };

    struct Events {
        uint32_t khzUp, khzDown, mhzUp, mhzDown;
    };

    void bind(int32_t index);
    void createDisplay(float originX, float originY, const gfx::FontFamily& lcdFamily,
                       const gfx::FontFamily& lcd2Family, float fontSize);
    void reset();
    void updateSecondText();
    void updateCdiText();
    void updateTimerText();
    // The blink phase toggles when the running blink timer is more than 500 ms old.
    void advanceBlink() noexcept;
    bool obsVisible() noexcept;

    void powerSwitch(bool rising);
    void innerKnob(bool up);
    void outerKnob(bool up);
    void obsStep(bool up);
    void writeObs(double degrees);
    void setCountdown(int64_t change);
    void flipFlop(bool pressed);
    void modeButton(bool pressed);

    bool innerKnobPulled() const noexcept { return innerKnobPull_.switchedOn(); }
    bool hasNav() const noexcept { return !(hasNav_.read() == 0.0); }
    bool hasLocalizer() const noexcept { return !(hasLocalizer_.read() == 0.0); }

    Mode mode_ = Frequency;
    host::SimVarBinding activeFrequency_;
    host::SimVarBinding standbyFrequency_;
    host::SimVarBinding hasNav_;
    host::SimVarBinding hasLocalizer_;
    host::SimVarBinding radial_;
    host::SimVarBinding deviation_;
    host::NamedVariable innerKnobPull_;
    host::NamedVariable obs_;
    // What the OBS knob steps from while the OBS variable reads NaN or an infinity: north until then.
    LastFiniteValue lastObs_{0.0};
    host::NamedVariable paused_;
    UnitPower power_{POWER_UP_MS};
    host::NamedVariable failFlag_;
    FormattedText<TEXT_CAPACITY> activeText_;
    FormattedText<TEXT_CAPACITY> secondText_;
    FormattedText<CDI_CAPACITY> cdiText_;
    FlipFlopTuning tuning_;
    DelayTimer modeHold_{2000};
    DelayTimer blink_{500};
    bool blinkOn_ = false;
    Events events_{};
    ElapsedCounter elapsed_{ALARM_SECONDS};
    bool setMode_ = false;
    KnobAccelerator obsAccelerator_;
    int32_t ready_ = 0;
    TextGauge fields_[FIELD_COUNT];
};

} // namespace avionics
