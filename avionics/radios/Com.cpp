/*
 * Runs a COM radio's control head: shows the host's active and standby frequencies, sends tuning
 * events, and recalls or edits stored channels. After build, update has to run every frame,
 * because the power-up stages, button holds, blinking and timeouts advance there. Control changes
 * arrive through onInputChanged, which changes the mode or sends events; the windows follow on a
 * later update. The controls set mode_, channelNumber_ and selectChannel_, and the text methods
 * read them to choose what the standby and channel windows show.
 */
#include "avionics/radios/Com.h"

#include "avionics/core/ClientEvent.h"
#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
#include "avionics/core/StateFile.h"
#include "avionics/display/LcdFields.h"
#include "avionics/display/NamedFont.h"
#include "avionics/radios/IndexedName.h"
#include "avionics/radios/RadioText.h"
#include "host/HostServices.h"
#include "host/Numeric.h"

#include <cstdio>
#include <memory>

namespace avionics {
namespace {

// Where the six fields sit, from the radio's origin: active, standby, channel number, "T R", "CH", "PG".
constexpr FieldOffset LAYOUT[Com::FIELD_COUNT] = {
    {-2.0f, 0.0f}, {175.0f, 0.0f}, {234.0f, 37.0f}, {188.0f, 12.0f}, {226.0f, 50.0f}, {226.0f, 68.0f},
};
// The line between the active and the standby window, from the radio's (whole-pixel) origin.
constexpr int32_t SEPARATOR_DX = 367;
constexpr int32_t SEPARATOR_TOP = 10;
constexpr int32_t SEPARATOR_BOTTOM = 84;

// "%7.3f" of a frequency with its third decimal blanked: the display shows 10 kHz resolution, so
// 118.275 MHz reads 118.27 followed by a blank cell.
void formatFrequency(char16_t (&out)[Com::TEXT_CAPACITY], double megahertz) noexcept {
    char narrow[Com::TEXT_CAPACITY] = {};
    std::snprintf(narrow, sizeof narrow, "%7.3f", megahertz);
    narrow[6] = ' ';
    widenInto(out, narrow);
}

// The frequency in a window, formatted again only when the host's value changed.
void showFrequency(FormattedText<Com::TEXT_CAPACITY>& text, double megahertz) {
    text.show(FormatKey(megahertz),
              [megahertz](char16_t(&out)[Com::TEXT_CAPACITY]) { formatFrequency(out, megahertz); });
}

// The dashes of an empty channel; the "," is an empty cell as narrow as the decimal point, so the
// dashes line up with the digits of a frequency.
constexpr const char* NO_CHANNEL = " --,- ";

} // namespace

Com::Com() = default;
Com::~Com() = default;

void Com::build(int32_t index, float originX, float originY, const gfx::FontFamily& lcdFamily,
                float fontSize) {
    // bind comes first: it sets statePath_, which the load reads, and registers the power switch
    // with power_ before powerOn uses it.
    bind(index);
    channels_.load(statePath_);
    powerOn();
    createDisplay(originX, originY, lcdFamily, fontSize);
}

void Com::bind(int32_t index) {
    activeFrequency_.bind("COM ACTIVE FREQUENCY", "MHz", index);
    standbyFrequency_.bind("COM STANDBY FREQUENCY", "MHz", index);
    transmit_.bind("COM TRANSMIT", "bool", index);
    // The standby frequency is bound a second time as BCD16, the form the set-standby event takes,
    // so chanButton can save it and later send it back without conversion.
    standbyBcd_.bind("COM STANDBY FREQUENCY", "Frequency BCD16", index);

    InputMonitor& monitor = InputMonitor::instance();
    monitor.watch(this, IndexedName("Com%dFreqInnerKnob", index).text, InnerKnob, false);
    monitor.watch(this, IndexedName("Com%dFreqOuterKnob", index).text, OuterKnob, false);
    monitor.watch(this, IndexedName("Com%dChanSwitch", index).text, ChanButton, false);
    monitor.watch(this, IndexedName("Com%dStbySwitch", index).text, FlipFlop, false);
    monitor.watch(this, IndexedName("Com%dOnOff", index).text, PowerSwitch, false);

    power_.registerSwitch(IndexedName("Com%dOnOff", index).text);
    innerKnobPull_.registerName(IndexedName("Com%dInnerKnobPull", index).text);
    microphone_.registerName("MicrophoneSwitch");
    failFlag_.registerName(IndexedName("Com%dFailFlag", index).text);

    using namespace clientevent;
    // Index 1 uses the first radio's events; any other index gets those of COM2.
    if (index == 1) {
        events_ = {COM_RADIO_FRACT_INC, COM_RADIO_FRACT_DEC, COM_RADIO_WHOLE_INC, COM_RADIO_WHOLE_DEC,
                   COM_STBY_RADIO_SET};
        tuning_.setSwapEvent(COM_STBY_RADIO_SWAP);
    } else {
        events_ = {COM2_RADIO_FRACT_INC, COM2_RADIO_FRACT_DEC, COM2_RADIO_WHOLE_INC, COM2_RADIO_WHOLE_DEC,
                   COM2_STBY_RADIO_SET};
        tuning_.setSwapEvent(COM2_RADIO_SWAP);
    }
    statePath_ = StateFile::path(std::string_view(IndexedName("Com_%d.txt", index).text));
}

void Com::createDisplay(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize) {
    auto place = [&](Field field) { return placeAt(originX, originY, LAYOUT[field]); };
    for (Field window : {ActiveField, StandbyField, ChannelField}) {
        fields_[window].setup(LIT_COLOUR, place(window), lcdFont(lcdFamily, fontSize));
    }
    for (Field label : {TransmitField, ChannelModeField, ProgramModeField}) {
        fields_[label].setup(LIT_COLOUR, place(label), namedFont(u"Arial", 16.0f));
    }
    for (Field window : {ActiveField, StandbyField, ChannelField}) {
        fields_[window].format.setAlignment(gfx::StringAlignment::Near);
    }
    fields_[TransmitField].setText(u"T\nR");
    fields_[ChannelModeField].setText(u"CH");
    fields_[ProgramModeField].setText(u"PG");

    separatorPen_.setColour(LIT_COLOUR);
    separatorPen_.setWidth(2.0f);
    originX_ = host::truncToInt32(originX);
    originY_ = host::truncToInt32(originY);
}

// ---- power ----

void Com::reset() {
    // Emptying the texts blanks the windows during the power-up, when update copies them to the
    // fields but does not refresh them. channelNumber_ is not touched, so the selected channel
    // survives a reset.
    activeText_.clear();
    standbyText_.clear();
    channelText_.clear();
    mode_ = Normal;
    selectChannel_ = 1;
    lit_ = false;
    powerStage_ = Dark;
    power_.delay().stop();
    // The flag stays at 1 through both power-up stages; runPowerUp sets it to 0 on reaching Ready.
    failFlag_.set(1.0);
}

void Com::powerOn() {
    power_.busOn([this] { reset(); });
}

void Com::powerSwitch(bool rising) {
    power_.switchChanged(rising, [this] { reset(); });
}

// Moves through Dark, Starting and Ready, using the one delay of power_ for both waits. The stage
// changes at most once per call.
void Com::runPowerUp(int32_t now) {
    if (powerStage_ == Dark) {
        DelayTimer& delay = power_.delay();
        if (delay.expired(now)) {
            delay.stop();
            powerStage_ = Starting;
            // The delay is reused with the length of the second stage and counts from this frame's
            // time. The return below leaves lit_ false until the next frame, when the Starting
            // part first runs.
            delay.duration = STARTING_MS;
            delay.startAt(now);
        }
        return;
    }
    lit_ = true;
    if (power_.delay().expired(now)) {
        power_.delay().stop();
        powerStage_ = Ready;
        failFlag_.set(0.0);
    }
}

// ---- frame ----

void Com::update(int32_t now) {
    // This comparison relies on Ready being the highest of the power stages.
    if (powerStage_ < Ready) {
        runPowerUp(now);
    } else {
        tuning_.completeHold(now);
        // The hold expires here while the CHAN button is still down. Stopping the timer also tells
        // chanButton to ignore the release that follows.
        if (chanHold_.expired(now)) {
            chanHold_.stop();
            enterProgram();
        }
        if (mode_ == Program) {
            if (blink_.expired(now)) {
                blink_.stop();
                blinkOn_ = !blinkOn_;
                blink_.startNow();
            }
            // Leaving on the timeout does not write the channels to the state file; a short CHAN
            // press in Program mode does.
            if (programTimeout_.expired(now)) {
                programTimeout_.stop();
                mode_ = Normal;
            }
        }
        // The standby frequency is not restored here, so the recalled channel stays tuned in
        // standby. Only a short CHAN press brings the saved frequency back.
        if (mode_ == Channel && channelTimeout_.expired(now)) {
            channelTimeout_.stop();
            mode_ = Normal;
        }
        updateTexts();
    }
    fields_[ActiveField].show(activeText_);
    fields_[StandbyField].show(standbyText_);
    fields_[ChannelField].show(channelText_);
}

void Com::updateTexts() {
    showFrequency(activeText_, activeFrequency_.read());
    updateStandbyText();
    // In Program mode the number blinks while it is being selected (selectChannel_ 1) and stays
    // steady while the frequency is edited (0).
    const bool showNumber = mode_ == Channel || (mode_ == Program && !(selectChannel_ == 1 && !blinkOn_));
    if (showNumber) {
        const int32_t number = channelNumber_;
        channelText_.show(FormatKey(number), [number](char16_t(&out)[CHANNEL_TEXT_CAPACITY]) {
            char narrow[3] = {};
            std::snprintf(narrow, sizeof narrow, "%2d", static_cast<int>(number));
            widenInto(out, narrow);
        });
    } else {
        channelText_.clear();
    }
}

void Com::updateStandbyText() {
    const std::string& current = channels_.channel(channelNumber_);
    const bool programming = mode_ == Program;
    // Direct tuning blanks the window, as does the blink-off phase of the frequency being programmed.
    const bool blank = tuning_.directTune() || (programming && selectChannel_ == 0 && !blinkOn_);
    const bool missingChannel = current.empty() && (mode_ == Channel || programming);
    // The order of the tests matters: blanking wins over the dashes, so an empty channel blinks
    // too, and the dashes win over the host's frequency in Channel mode.
    if (blank) {
        standbyText_.clear();
    } else if (missingChannel) {
        widenInto(standbyText_.edit(), NO_CHANNEL);
    } else if (!programming) {
        // In Channel mode this shows the recalled channel as well, because sendStoredChannel has
        // already put it into the host's standby.
        showFrequency(standbyText_, standbyFrequency_.read());
    } else {
        // The first six characters (down to 10 kHz, as the active window shows); the seventh cell
        // keeps what it held.
        char16_t(&text)[TEXT_CAPACITY] = standbyText_.edit();
        // The size test stops at the end of a shorter stored text, leaving the remaining cells as
        // they were. The cast through unsigned char keeps a negative char from widening to a high
        // code unit.
        for (size_t i = 0; i < 6 && i < current.size(); ++i) {
            text[i] = static_cast<char16_t>(static_cast<unsigned char>(current[i]));
        }
        text[TEXT_CAPACITY - 1] = u'\0';
    }
}

void Com::draw(gfx::Graphics& graphics) {
    fields_[ActiveField].draw(graphics);
    fields_[StandbyField].draw(graphics);
    fields_[ChannelField].draw(graphics);
    // lit_ turns true with the Starting stage, so the separator line appears before the
    // frequencies do.
    if (lit_) {
        const auto x = static_cast<float>(originX_ + SEPARATOR_DX);
        graphics.drawLine(separatorPen_, {x, static_cast<float>(originY_ + SEPARATOR_TOP)},
                          {x, static_cast<float>(originY_ + SEPARATOR_BOTTOM)});
    }
    if (mode_ == Channel) {
        fields_[ChannelModeField].draw(graphics);
    }
    if (mode_ == Program) {
        fields_[ProgramModeField].draw(graphics);
    }
    // A transmit flag that is not a number counts as transmitting, as any value but 0 does.
    if (microphone_.switchedOn() && !(transmit_.read() == 0.0)) {
        fields_[TransmitField].draw(graphics);
    }
}

void Com::drawUnlitSegments(gfx::Graphics& graphics) {
    drawUnlitFields(graphics, fields_,
                    {{ActiveField, u"188.888"}, {StandbyField, u"188.888"}, {ChannelField, u"88"}});
}

void Com::setTextColour(gfx::Argb colour) {
    setFieldColour(fields_, colour);
    // The separator pen is not one of the fields, so it needs its own colour change to match them.
    separatorPen_.setColour(colour);
}

std::u16string_view Com::activeText() const noexcept { return activeText_.view(); }
std::u16string_view Com::standbyText() const noexcept { return standbyText_.view(); }
std::u16string_view Com::channelText() const noexcept { return channelText_.view(); }

// ---- controls ----

void Com::onInputChanged(int32_t listenerId, double newValue, double oldValue) {
    // A rise means a knob turned up or a button pressed; anything else counts as down or released.
    const bool rising = newValue > oldValue;
    // The power switch is handled before the Ready test, since otherwise it could not start a
    // radio that is dark. The other controls do nothing until the power-up has finished.
    if (listenerId == PowerSwitch) {
        powerSwitch(rising);
        return;
    }
    if (powerStage_ != Ready) {
        return;
    }
    switch (listenerId) {
    case InnerKnob:
        innerKnob(rising);
        break;
    case OuterKnob:
        outerKnob(rising);
        break;
    case FlipFlop:
        flipFlop(rising);
        break;
    case ChanButton:
        chanButton(rising);
        break;
    default:
        break;
    }
}

void Com::innerKnob(bool up) {
    switch (mode_) {
    case Normal:
        tuning_.step(up ? events_.khzUp : events_.khzDown, innerKnobPulled() ? 2 : 1);
        break;
    case Channel:
        channelStep(up);
        break;
    case Program:
        if (selectChannel_ == 1) {
            programChannelStep(up);
        } else {
            // An edit restarts the timeout and begins a fresh lit phase, so the changed digits
            // show at once instead of falling into a blanked half of the blink.
            programTimeout_.startNow();
            blink_.startNow();
            blinkOn_ = true;
            channels_.editKhz(channelNumber_, up, innerKnobPulled());
        }
        break;
    }
}

void Com::outerKnob(bool up) {
    switch (mode_) {
    case Normal:
        tuning_.step(up ? events_.mhzUp : events_.mhzDown);
        break;
    case Channel:
        channelStep(up);
        break;
    case Program:
        if (selectChannel_ == 1) {
            programChannelStep(up);
        } else {
            programTimeout_.startNow();
            blink_.startNow();
            blinkOn_ = true;
            channels_.editMhz(channelNumber_, up);
        }
        break;
    }
}

// Steps through the stored channels and tunes the standby to the one reached, restarting the
// timeout so that Channel mode lasts while the knob is in use.
void Com::channelStep(bool up) {
    channelTimeout_.startNow();
    channelNumber_ = up ? channels_.nextStored(channelNumber_) : channels_.previousStored(channelNumber_);
    sendStoredChannel();
}

void Com::programChannelStep(bool up) {
    programTimeout_.startNow();
    blink_.startNow();
    blinkOn_ = true;
    if (up) {
        // Steps through every number from 1 to COUNT and wraps at both ends, unlike channelStep,
        // because an empty channel must be reachable to be filled.
        channelNumber_ = channelNumber_ >= ComChannels::COUNT ? 1 : channelNumber_ + 1;
    } else {
        channelNumber_ = channelNumber_ <= 1 ? ComChannels::COUNT : channelNumber_ - 1;
    }
}

void Com::sendStoredChannel() {
    const std::string& current = channels_.channel(channelNumber_);
    // An empty channel has no frequency to convert, so nothing is sent and the host's standby
    // stays as it is.
    if (!current.empty()) {
        SimEventBridge::instance().send(events_.setStandby, ComChannels::toBcd16(current));
    }
}

void Com::flipFlop(bool pressed) {
    switch (mode_) {
    case Normal:
        // Both press and release are passed on, because tuning_ also times a hold that update
        // completes through completeHold.
        tuning_.flipFlop(pressed);
        break;
    case Channel:
        if (pressed) {
            // The recalled channel is already in the standby, so the swap makes it active. The
            // standby saved on entering Channel mode is not sent back.
            mode_ = Normal;
            channelTimeout_.stop();
            tuning_.swap();
        }
        break;
    case Program:
        programTimeout_.startNow();
        if (pressed) {
            // Switches the knobs between choosing the channel number (1) and editing its frequency
            // (0).
            selectChannel_ = selectChannel_ == 1 ? 0 : 1;
        }
        break;
    }
}

// A press only starts the hold timer. The action of a short press comes on release, once it is
// known that the hold did not expire.
void Com::chanButton(bool pressed) {
    if (pressed) {
        chanHold_.startNow();
        return;
    }
    // A release after the hold expired does nothing: update has entered Program mode.
    if (!chanHold_.running) {
        return;
    }
    chanHold_.stop();
    switch (mode_) {
    case Normal:
        mode_ = Channel;
        // Direct tuning blanks the standby window, which would hide the recalled channel.
        tuning_.setDirectTune(false);
        // Has to be read before sendStoredChannel replaces the standby; the Channel case below
        // sends this value back.
        savedStandbyBcd_ = host::truncToInt32(standbyBcd_.read());
        if (channels_.isEmpty(channelNumber_)) {
            channelNumber_ = channels_.nextStored(channelNumber_);
        }
        sendStoredChannel();
        channelTimeout_.startNow();
        break;
    case Channel:
        mode_ = Normal;
        SimEventBridge::instance().send(events_.setStandby, savedStandbyBcd_);
        channelTimeout_.stop();
        break;
    case Program:
        // The edits so far are in channels_ only; this writes them to the file that build loads.
        // The timers may keep running, as update looks at them only in Program mode and
        // enterProgram restarts them.
        channels_.save(statePath_);
        mode_ = Normal;
        break;
    }
}

// Called by update when the CHAN hold expires, whatever the mode. A hold during Program mode
// therefore returns the knobs to choosing the channel number.
void Com::enterProgram() {
    mode_ = Program;
    blink_.startNow();
    programTimeout_.startNow();
    blinkOn_ = true;
    selectChannel_ = 1;
}

} // namespace avionics
