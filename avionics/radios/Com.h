#pragma once
// The control head and display of one VHF COM radio. The radio itself is the host's: this reads the
// host's active and standby frequency, retunes them only through client events, keeps 32 stored
// channels per radio (Channel mode recalls them, Program mode edits them), and draws the LCD display.
#include "avionics/core/DelayTimer.h"
#include "avionics/core/InputMonitorListener.h"
#include "avionics/display/FormattedText.h"
#include "avionics/display/LcdColours.h"
#include "avionics/display/TextGauge.h"
#include "avionics/radios/ComChannels.h"
#include "avionics/radios/FlipFlopTuning.h"
#include "avionics/radios/UnitPower.h"
#include "host/NamedVariable.h"
#include "platform/graphics/Graphics.h"

#include <cstdint>
#include <string>

namespace avionics {

class Com final : public InputMonitorListener {
public:
    enum Mode : int32_t { Normal = 0, Channel = 1, Program = 2 };
    enum PowerStage : int32_t { Dark = 0, Starting = 1, Ready = 2 };
    // The power-up: this long dark, then this long lit before the radio is ready.
    static constexpr int32_t DARK_MS = 1000;
    static constexpr int32_t STARTING_MS = 1200;
    // Listener ids of the watched controls.
    enum Control : int32_t { InnerKnob = 0, OuterKnob = 1, FlipFlop = 2, ChanButton = 3, PowerSwitch = 4 };

    static constexpr int32_t TEXT_CAPACITY = 8;
    static constexpr int32_t CHANNEL_TEXT_CAPACITY = 4;

    Com();
    ~Com();
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    // Binds radio `index` (1 or 2) to the host, registers its watches, loads its channel file, starts
    // the power-up and creates its display at the origin with the LCD face at `fontSize` pixels.
    void build(int32_t index, float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize);
    // Dark, and the 2.2 s power-up when the radio's switch is on.
    void powerOn();
    void update(int32_t now);
    void draw(gfx::Graphics& graphics);
    void drawUnlitSegments(gfx::Graphics& graphics);
    void setTextColour(gfx::Argb colour);
    void onInputChanged(int32_t listenerId, double newValue, double oldValue) override;

    // What the display shows and the state behind it.
    std::u16string_view activeText() const noexcept;
    std::u16string_view standbyText() const noexcept;
    std::u16string_view channelText() const noexcept;
    Mode mode() const noexcept { return mode_; }
    bool directTune() const noexcept { return tuning_.directTune(); }
    int32_t powerStage() const noexcept { return powerStage_; }
    bool lit() const noexcept { return lit_; }
    int32_t channelNumber() const noexcept { return channelNumber_; }
    bool selectingChannel() const noexcept { return selectChannel_ == 1; }
    bool blinkOn() const noexcept { return blinkOn_; }
    const ComChannels& channels() const noexcept { return channels_; }
    const std::u16string& statePath() const noexcept { return statePath_; }

    // The six text fields: active, standby, channel number, "T\nR", "CH", "PG".
    static constexpr int32_t FIELD_COUNT = 6;
    const TextGauge& field(int32_t i) const noexcept { return fields_[i]; }

private:
    enum Field : int32_t {
        ActiveField,
        StandbyField,
        ChannelField,
        TransmitField,
        ChannelModeField,
        ProgramModeField
    };

    struct Events {
        uint32_t khzUp, khzDown, mhzUp, mhzDown, setStandby;
    };

    void bind(int32_t index);
    void createDisplay(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize);
    void reset();
    void runPowerUp(int32_t now);
    void updateTexts();
    void updateStandbyText();

    void powerSwitch(bool rising);
    void innerKnob(bool up);
    void outerKnob(bool up);
    void channelStep(bool up);
    void programChannelStep(bool up);
    void flipFlop(bool pressed);
    void chanButton(bool pressed);
    void enterProgram();
    void sendStoredChannel();

    bool innerKnobPulled() const noexcept { return innerKnobPull_.switchedOn(); }

    Mode mode_ = Normal;
    FlipFlopTuning tuning_;
    host::SimVarBinding activeFrequency_;
    host::SimVarBinding standbyFrequency_;
    host::SimVarBinding standbyBcd_;
    host::SimVarBinding transmit_;
    host::NamedVariable innerKnobPull_;
    host::NamedVariable microphone_;
    UnitPower power_{DARK_MS};
    host::NamedVariable failFlag_;
    FormattedText<TEXT_CAPACITY> activeText_;
    FormattedText<TEXT_CAPACITY> standbyText_;
    FormattedText<CHANNEL_TEXT_CAPACITY> channelText_;
    DelayTimer chanHold_{2000};
    DelayTimer channelTimeout_{5000};
    DelayTimer programTimeout_{20000};
    DelayTimer blink_{500};
    ComChannels channels_;
    std::u16string statePath_;
    Events events_{};
    int32_t selectChannel_ = 1;
    bool blinkOn_ = false;
    int32_t channelNumber_ = 1;
    int32_t savedStandbyBcd_ = 0;
    bool lit_ = false;
    int32_t powerStage_ = Dark;
    TextGauge fields_[FIELD_COUNT];
    gfx::Pen separatorPen_{LIT_COLOUR, 2.0f};
    int32_t originX_ = 0;
    int32_t originY_ = 0;
};

} // namespace avionics
