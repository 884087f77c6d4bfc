/*
 * Runs an ADF receiver's panel: it reads the tuned frequencies, keeps a flight timer and an
 * elapsed timer, and turns knob and button changes into tuning events, mode changes and timer
 * settings. build() comes first. From then on onInputChanged() changes the mode and timer state,
 * update() turns that state into the two window texts, and draw() paints the fields, choosing the
 * labels straight from the state. ready_ gates it all: while it is 0 only the power knob is heard
 * and update() just waits for the power-up delay.
 */
#include "avionics/radios/Adf.h"

#include "avionics/core/ClientEvent.h"
#include "avionics/core/InputMonitor.h"
#include "avionics/display/LcdFields.h"
#include "avionics/display/NamedFont.h"
#include "avionics/radios/RadioText.h"
#include "host/HostServices.h"

#include <memory>

namespace avionics {
namespace {

// Where the eight fields sit, from the ADF's origin: the two windows, then "ANT", "ADF", "BFO",
// "FRQ", "FLT", "ET".
constexpr FieldOffset LAYOUT[Adf::FIELD_COUNT] = {
    {90.0f, 7.0f},   {290.0f, 7.0f},  {70.0f, 20.0f},  {70.0f, 40.0f},
    {240.0f, 20.0f}, {265.0f, 40.0f}, {450.0f, 20.0f}, {454.0f, 40.0f},
};
constexpr float LABEL_SIZE = 16.0f;

// The right-hand window shows the standby frequency, the flight time or the elapsed time; the flight
// and the elapsed time share a format (only the count differs), the standby frequency has its own.
enum class WindowFormat : uint8_t { Frequency, Standby, Time };
using Window = char16_t[Adf::TEXT_CAPACITY];

} // namespace

Adf::Adf() = default;
Adf::~Adf() = default;

void Adf::build(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize) {
    bind();
    powerOn();
    createDisplay(originX, originY, lcdFamily, fontSize);
}

void Adf::bind() {
    activeFrequency_.bind("ADF ACTIVE FREQUENCY", "KHz", 1);
    standbyFrequency_.bind("ADF STANDBY FREQUENCY", "KHz", 1);

    InputMonitor& monitor = InputMonitor::instance();
    monitor.watch(this, "AdfFreqInnerKnob", InnerKnob, false);
    monitor.watch(this, "AdfFreqOuterKnob", OuterKnob, false);
    monitor.watch(this, "AdfFrqButton", FrqButton, false);
    monitor.watch(this, "AdfBfoButton", BfoButton, false);
    monitor.watch(this, "AdfFrqEtButton", FltEtButton, false);
    monitor.watch(this, "AdfFrqRstButton", SetRstButton, false);
    monitor.watch(this, "AdfOnOffKnob", PowerKnob, false);

    power_.registerSwitch("AdfOnOffKnob");
    failFlag_.registerName("AdfFailFlag");
    innerKnobPull_.registerName("AdfFreqInnerKnobPull");
    // The ANT/ADF selector starts on ADF.
    adfButton_.registerName("AdfAdfButton");
    adfButton_.set(1.0);
    paused_.registerName("Paused");
    tuning_.setSwapEvent(clientevent::ADF1_RADIO_SWAP);
}

void Adf::createDisplay(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize) {
    auto place = [&](Field field) { return placeAt(originX, originY, LAYOUT[field]); };
    for (Field window : {FrequencyField, TimerField}) {
        fields_[window].setup(LIT_COLOUR, place(window), lcdFont(lcdFamily, fontSize));
    }
    for (Field label : {AntField, AdfField, BfoField, FrqField, FltField, EtField}) {
        fields_[label].setup(LIT_COLOUR, place(label), namedFont(u"Arial", LABEL_SIZE));
    }
    // setup() centres every field, so the windows can be made to start at their origin only after
    // it.
    for (Field window : {FrequencyField, TimerField}) {
        fields_[window].format.setAlignment(gfx::StringAlignment::Near);
    }
    fields_[AntField].setText(u"ANT");
    fields_[AdfField].setText(u"ADF");
    fields_[BfoField].setText(u"BFO");
    fields_[FrqField].setText(u"FRQ");
    fields_[FltField].setText(u"FLT");
    fields_[EtField].setText(u"ET");
}

// ---- power ----

void Adf::reset() {
    freqText_.clear();
    timerText_.clear();
    enterMode(Off);
    setMode_ = false;
    bfo_ = false;
    adfLit_ = false;
    failFlag_.set(1.0);
    // With ready_ at 0 update() stops formatting, so the texts cleared above stay blank. The
    // flight timer is left alone here, since finishPowerUp() restarts it.
    ready_ = 0;
    power_.delay().stop();
    elapsedTimer_.halt();
}

// Mode and tuning change together: direct tuning is off only in Frq, the mode whose right-hand
// window shows the standby frequency.
void Adf::enterMode(Mode mode) noexcept {
    mode_ = mode;
    tuning_.setDirectTune(mode != Frq);
}

void Adf::powerOn() {
    power_.busOn([this] { reset(); });
}

void Adf::powerOff() { reset(); }

void Adf::powerKnob(bool rising) {
    power_.switchChanged(rising, [this] { reset(); });
}

void Adf::finishPowerUp() {
    power_.delay().stop();
    ready_ = 1;
    enterMode(Flt);
    failFlag_.set(0.0);
    // Both timers count up from power-up.
    elapsedTimer_.restart();
    flightTimer_.restart();
}

// ---- frame ----

void Adf::update(int32_t now) {
    // The frame that ends the delay only switches the set on; texts are first formatted in the
    // next one. The fields are refreshed below either way, so a reset blanks the windows too.
    if (ready_ == 0) {
        if (power_.delay().expired(now)) {
            finishPowerUp();
        }
    } else {
        updateReady(now);
    }
    fields_[FrequencyField].show(freqText_);
    fields_[TimerField].show(timerText_);
}

void Adf::updateReady(int32_t now) {
    adfLit_ = adfButton_.switchedOn();
    if (blink_.expired(now)) {
        blink_.stop();
        if (mode_ == Et) {
            blinkOn_ = !blinkOn_;
            blink_.startAt(now);
        }
    }
    if (rstHold_.expired(now)) {
        // Stopped in any mode, so the release that follows a long press no longer counts as a
        // short one and does not restart the timer.
        rstHold_.stop();
        if (mode_ == Et) {
            // A long SET/RST press in ET stops the timer so that the knobs can set a count-down.
            blink_.startNow();
            setMode_ = true;
            elapsedTimer_.halt();
        }
    } else if (mode_ == Et && (setMode_ || elapsedTimer_.alarming) && !blink_.running) {
        // Started only when not already running, as a restart at every frame would keep the period
        // from ever ending.
        blink_.startAt(now);
    }
    // Not `!switchedOn()`: a pause flag that is not a number stops the timers.
    if (paused_.get() <= 0.5) {
        elapsedTimer_.tick(now);
        flightTimer_.tick(now);
    }
    const double kilohertz = activeFrequency_.read();
    freqText_.show(FormatKey(WindowFormat::Frequency, kilohertz),
                   [kilohertz](Window& out) { AdfFormat::frequencyText(kilohertz, out); });
    updateTimerText();
}

void Adf::updateTimerText() {
    switch (mode_) {
    case Frq: {
        const double kilohertz = standbyFrequency_.read();
        timerText_.show(FormatKey(WindowFormat::Standby, kilohertz),
                        [kilohertz](Window& out) { AdfFormat::standbyText(kilohertz, out); });
        break;
    }
    case Flt:
        showTime(flightTimer_.count);
        break;
    default:
        // The time blinks while the alarm is on.
        if (elapsedTimer_.alarming && !blinkOn_) {
            // clear() also forgets the format key, so the time is formatted anew when the blink
            // phase returns, even if the count has not moved.
            timerText_.clear();
        } else {
            showTime(elapsedTimer_.count);
        }
        break;
    }
}

void Adf::showTime(uint32_t seconds) {
    timerText_.show(FormatKey(WindowFormat::Time, seconds),
                    [seconds](Window& out) { AdfFormat::timeText(seconds, out); });
}

void Adf::draw(gfx::Graphics& graphics) {
    fields_[FrequencyField].draw(graphics);
    fields_[TimerField].draw(graphics);
    // After reset() adfLit_ is false and the mode is Off, so neither ADF nor ANT shows while the
    // set is off.
    if (adfLit_) {
        fields_[AdfField].draw(graphics);
    } else if (mode_ != Off) {
        fields_[AntField].draw(graphics);
    }
    if (bfo_) {
        fields_[BfoField].draw(graphics);
    }
    if (mode_ == Frq) {
        fields_[FrqField].draw(graphics);
    }
    if (mode_ == Flt) {
        fields_[FltField].draw(graphics);
    }
    // While a count-down is being set the ET label blinks.
    if (mode_ == Et && !(setMode_ && !blinkOn_)) {
        fields_[EtField].draw(graphics);
    }
}

// setText() zeroes each window's stamp, so the next update() copies the real texts back even if
// they have not changed.
void Adf::drawUnlitSegments(gfx::Graphics& graphics) {
    drawUnlitFields(graphics, fields_, {{FrequencyField, u"1888"}, {TimerField, u"88:88"}});
}

void Adf::setTextColour(gfx::Argb colour) { setFieldColour(fields_, colour); }

std::u16string_view Adf::frequencyText() const noexcept { return freqText_.view(); }
std::u16string_view Adf::timerText() const noexcept { return timerText_.view(); }

// ---- controls ----

void Adf::onInputChanged(int32_t listenerId, double newValue, double oldValue) {
    // A knob turned up or a button pressed counts as rising: 0 to 1 is a press, 1 to 0 a release.
    const bool rising = newValue > oldValue;
    if (listenerId == PowerKnob) {
        powerKnob(rising);
        return;
    }
    if (ready_ != 1) {
        return;
    }
    switch (listenerId) {
    case InnerKnob:
        innerKnob(rising);
        break;
    case OuterKnob:
        outerKnob(rising);
        break;
    case FrqButton:
        frqButton(rising);
        break;
    case FltEtButton:
        fltEtButton(rising);
        break;
    case SetRstButton:
        setRstButton(rising);
        break;
    case BfoButton:
        bfo_ = !bfo_;
        break;
    default:
        break;
    }
}

// While a count-down is being set the knob moves seconds, otherwise the frequency. Pulled and
// turned up during setting, it takes 1:05 to 1:15.
void Adf::innerKnob(bool up) {
    const bool pulled = innerKnobPull_.switchedOn();
    if (mode_ == Et && setMode_) {
        const int64_t step = pulled ? 10 : 1;
        setCountdown(up ? step : -step);
    } else if (pulled) {
        tuning_.step(up ? clientevent::ADF_10_INC : clientevent::ADF_10_DEC);
    } else {
        tuning_.step(up ? clientevent::ADF_1_INC : clientevent::ADF_1_DEC);
    }
}

void Adf::outerKnob(bool up) {
    if (mode_ == Et && setMode_) {
        setCountdown(up ? 60 : -60);
    } else {
        tuning_.step(up ? clientevent::ADF_100_INC : clientevent::ADF_100_DEC);
    }
}

// Works in signed 64 bits so that going below zero shows as negative instead of wrapping: a count
// of 30 with a change of -60 gives -30, which is refused, and the count stays 30 rather than being
// clamped to 0.
void Adf::setCountdown(int64_t change) {
    // A setting outside 0..59:59 is not taken.
    const int64_t seconds = static_cast<int64_t>(elapsedTimer_.count) + change;
    if (seconds >= 0 && seconds <= LONGEST_COUNTDOWN) {
        elapsedTimer_.count = static_cast<uint32_t>(seconds);
    }
}

// Acts on release; the press merely ends count-down setting. From another mode the first release
// only brings up the standby frequency, and a further release in Frq swaps.
void Adf::frqButton(bool pressed) {
    setMode_ = false;
    if (pressed) {
        return;
    }
    if (mode_ == Frq) {
        tuning_.swap();
    } else {
        enterMode(Frq);
    }
}

// Acts on the press, unlike the FRQ button. Flt goes to Et; Et and Frq both go to Flt.
void Adf::fltEtButton(bool pressed) {
    setMode_ = false;
    if (pressed) {
        enterMode(mode_ == Flt ? Et : Flt);
    }
}

void Adf::setRstButton(bool pressed) {
    if (pressed) {
        // This press does not start rstHold_, so its release does nothing and cannot zero the
        // count-down just started.
        if (setMode_) {
            // The count-down starts from the time set.
            setMode_ = false;
            blink_.stop();
            elapsedTimer_.countdown = true;
            elapsedTimer_.running = true;
            // Counting starts from this press, not from the last tick before the timer was halted.
            elapsedTimer_.lastTick = host::clockMs();
        } else {
            rstHold_.startNow();
        }
    } else if (rstHold_.running) {
        // A short press, in any mode, zeroes the ET timer and counts up from there.
        rstHold_.stop();
        elapsedTimer_.restart();
    }
}

} // namespace avionics
