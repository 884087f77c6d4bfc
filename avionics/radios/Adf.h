#pragma once
// The control head and display of the ADF receiver. The receiver is the host's: this reads its active
// and standby frequencies, retunes them through client events, and shows in its second window the
// standby frequency (FRQ), a flight timer (FLT) or an elapsed timer with a count-down alarm (ET), with
// the ANT/ADF and BFO annunciators driven from the cockpit's switches.
#include "avionics/core/DelayTimer.h"
#include "avionics/core/ElapsedCounter.h"
#include "avionics/core/InputMonitorListener.h"
#include "avionics/display/FormattedText.h"
#include "avionics/display/TextGauge.h"
#include "avionics/radios/AdfFormat.h"
#include "avionics/radios/FlipFlopTuning.h"
#include "avionics/radios/UnitPower.h"
#include "host/NamedVariable.h"
#include "platform/graphics/Graphics.h"

#include <cstdint>
#include <string_view>

namespace avionics {

class Adf final : public InputMonitorListener {
public:
    // 0 until the power-up has finished.
    enum Mode : int32_t { Off = 0, Frq = 1, Et = 2, Flt = 3 };
    // Listener ids of the watched controls.
    enum Control : int32_t {
        InnerKnob = 0,
        OuterKnob = 1,
        FrqButton = 2,
        FltEtButton = 3,
        SetRstButton = 4,
        BfoButton = 5,
        PowerKnob = 6
    };

    static constexpr int32_t TEXT_CAPACITY = AdfFormat::WINDOW_CAPACITY;
    static constexpr int32_t POWER_UP_MS = 400;
    static constexpr int32_t BLINK_MS = 500;
    static constexpr int32_t SET_HOLD_MS = 2000;
    // The ET alarm sounds for this many counted seconds; the FLT timer has none.
    static constexpr uint32_t ALARM_SECONDS = 15;
    // A count-down can be set from 0 to 59:59.
    static constexpr int64_t LONGEST_COUNTDOWN = 3599;

    Adf();
    ~Adf();
    Adf(const Adf&) = delete;
    Adf& operator=(const Adf&) = delete;

    // Binds the receiver, registers the watches, starts the power-up when the ADF's knob is on, and
    // creates the display at the origin with the LCD face at `fontSize` pixels.
    void build(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize);
    // The avionics bus came on: reset, then the 400 ms power-up when the knob is on.
    void powerOn();
    // The avionics bus went off: reset (the ET alarm stops).
    void powerOff();
    // The frame's update; ends by copying both window texts into their fields.
    void update(int32_t now);
    void draw(gfx::Graphics& graphics);
    void drawUnlitSegments(gfx::Graphics& graphics);
    void setTextColour(gfx::Argb colour);
    void onInputChanged(int32_t listenerId, double newValue, double oldValue) override;

    // What the display shows and the state behind it.
    std::u16string_view frequencyText() const noexcept;
    std::u16string_view timerText() const noexcept;
    Mode mode() const noexcept { return mode_; }
    bool ready() const noexcept { return ready_ == 1; }
    bool settingCountdown() const noexcept { return setMode_; }
    bool blinkOn() const noexcept { return blinkOn_; }
    bool bfo() const noexcept { return bfo_; }
    bool adfLit() const noexcept { return adfLit_; }
    const ElapsedCounter& flightTimer() const noexcept { return flightTimer_; }
    const ElapsedCounter& elapsedTimer() const noexcept { return elapsedTimer_; }

    // The eight text fields: the two windows, then "ANT", "ADF", "BFO", "FRQ", "FLT", "ET".
    static constexpr int32_t FIELD_COUNT = 8;
    const TextGauge& field(int32_t i) const noexcept { return fields_[i]; }

private:
    enum Field : int32_t {
        FrequencyField,
        TimerField,
        AntField,
        AdfField,
        BfoField,
        FrqField,
        FltField,
        EtField
    };

    void bind();
    void createDisplay(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize);
    void reset();
    // Every mode but FRQ retunes the active frequency through the standby (swap, step, swap).
    void enterMode(Mode mode) noexcept;
    void finishPowerUp();
    void updateReady(int32_t now);
    void updateTimerText();
    void showTime(uint32_t seconds);

    void powerKnob(bool rising);
    void innerKnob(bool up);
    void outerKnob(bool up);
    void setCountdown(int64_t change);
    void frqButton(bool pressed);
    void fltEtButton(bool pressed);
    void setRstButton(bool pressed);

    Mode mode_ = Off;
    host::SimVarBinding activeFrequency_;
    host::SimVarBinding standbyFrequency_;
    host::NamedVariable innerKnobPull_;
    host::NamedVariable adfButton_;
    host::NamedVariable paused_;
    UnitPower power_{POWER_UP_MS};
    host::NamedVariable failFlag_;
    FormattedText<TEXT_CAPACITY> freqText_;
    FormattedText<TEXT_CAPACITY> timerText_;
    DelayTimer blink_{BLINK_MS};
    DelayTimer rstHold_{SET_HOLD_MS};
    bool blinkOn_ = false;
    ElapsedCounter flightTimer_{0};
    ElapsedCounter elapsedTimer_{ALARM_SECONDS};
    bool setMode_ = false;
    bool bfo_ = false;
    bool adfLit_ = false;
    FlipFlopTuning tuning_;
    int32_t ready_ = 0;
    TextGauge fields_[FIELD_COUNT];
};

} // namespace avionics
