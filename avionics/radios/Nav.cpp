/*
 * Runs one navigation receiver's panel: two windows, a CDI line and a few labels. build() binds
 * the names for a unit, passes power on and lays out the fields. onInputChanged() turns switch and
 * knob changes into tuning events, OBS writes or timer settings, depending on mode_. update()
 * advances the timers and composes the texts, and draw() paints them and picks the labels for the
 * mode. ready_ gates both the controls and the texts until the power delay has expired; reset()
 * returns to that dark state.
 */
#include "avionics/radios/Nav.h"

#include "avionics/core/ClientEvent.h"
#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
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

// modeButton() steps through the modes modulo this number, so it has to match the Mode
// enumeration.
constexpr int32_t MODE_COUNT = 5;

// Where the seven fields sit, from the receiver's origin: active, right-hand window, CDI line,
// "O B S", "TO", "FR", "ET".
constexpr FieldOffset LAYOUT[Nav::FIELD_COUNT] = {
    {-6.0f, 0.0f},   {162.0f, 0.0f},  {3.0f, 38.0f},   {166.0f, 7.0f},
    {340.0f, 10.0f}, {340.0f, 30.0f}, {340.0f, 50.0f},
};
// The CDI line is drawn in the second LCD face, this much smaller than the windows.
constexpr float CDI_FACE_REDUCTION = 2.0f;

void formatFrequency(char16_t (&out)[Nav::TEXT_CAPACITY], double megahertz) noexcept {
    char narrow[Nav::TEXT_CAPACITY] = {};
    std::snprintf(narrow, sizeof narrow, "%6.2f", megahertz);
    widenInto(out, narrow);
}

// The formats a window's text can come from (the right-hand window has all three): the same number
// gives a different text in each, so the format is part of the key.
enum class WindowFormat : uint8_t { Frequency, Digits, Timer };

using Window = FormattedText<Nav::TEXT_CAPACITY>;

void showFrequency(Window& text, double megahertz) {
    text.show(FormatKey(WindowFormat::Frequency, megahertz),
              [megahertz](char16_t(&out)[Nav::TEXT_CAPACITY]) { formatFrequency(out, megahertz); });
}

void showDigits(Window& text, int32_t value) {
    text.show(FormatKey(WindowFormat::Digits, value),
              [value](char16_t(&out)[Nav::TEXT_CAPACITY]) { NavFormat::pointDigits(value, out); });
}

// Bearing and radial windows without a usable VOR; the "," is the unlit decimal point cell.
constexpr const char* NO_BEARING = "  -,--";
constexpr const char* LOCALIZER = "  L,OC";

} // namespace

Nav::Nav() = default;
Nav::~Nav() = default;

void Nav::build(int32_t index, float originX, float originY, const gfx::FontFamily& lcdFamily,
                const gfx::FontFamily& lcd2Family, float fontSize) {
    // The names come first because the reset() handed on by powerOn() writes the fail flag.
    bind(index);
    powerOn();
    createDisplay(originX, originY, lcdFamily, lcd2Family, fontSize);
}

void Nav::bind(int32_t index) {
    activeFrequency_.bind("NAV ACTIVE FREQUENCY", "MHz", index);
    standbyFrequency_.bind("NAV STANDBY FREQUENCY", "MHz", index);
    hasNav_.bind("NAV HAS NAV", "bool", index);
    deviation_.bind("NAV CDI", "number", index);
    hasLocalizer_.bind("NAV HAS LOCALIZER", "bool", index);
    radial_.bind("NAV RADIAL", "degrees", index);

    InputMonitor& monitor = InputMonitor::instance();
    // The identifier given with a name is what onInputChanged() receives as listenerId. The mode
    // button and the power switch go by Com names, the knobs and the flip-flop by Nav names, with
    // the same index.
    monitor.watch(this, IndexedName("Nav%dFreqInnerKnob", index).text, InnerKnob, false);
    monitor.watch(this, IndexedName("Nav%dFreqOuterKnob", index).text, OuterKnob, false);
    monitor.watch(this, IndexedName("Com%dNavSwitch", index).text, ModeButton, false);
    monitor.watch(this, IndexedName("Nav%dStbySwitch", index).text, FlipFlop, false);
    monitor.watch(this, IndexedName("Com%dOnOff", index).text, PowerSwitch, false);

    power_.registerSwitch(IndexedName("Com%dOnOff", index).text);
    failFlag_.registerName(IndexedName("Nav%dFailFlag", index).text);
    innerKnobPull_.registerName(IndexedName("Nav%dInnerKnobPull", index).text);
    obs_.registerName(IndexedName("Nav%dSecondaryObs", index).text);
    paused_.registerName("Paused");

    using namespace clientevent;
    // Unit 1 gets the NAV1 events and any other index the NAV2 ones. The four are listed as
    // fraction up, fraction down, whole up, whole down, an order the fields of events_ have to
    // follow.
    if (index == 1) {
        events_ = {NAV1_RADIO_FRACT_INC, NAV1_RADIO_FRACT_DEC, NAV1_RADIO_WHOLE_INC, NAV1_RADIO_WHOLE_DEC};
        tuning_.setSwapEvent(NAV1_RADIO_SWAP);
    } else {
        events_ = {NAV2_RADIO_FRACT_INC, NAV2_RADIO_FRACT_DEC, NAV2_RADIO_WHOLE_INC, NAV2_RADIO_WHOLE_DEC};
        tuning_.setSwapEvent(NAV2_RADIO_SWAP);
    }
}

void Nav::createDisplay(float originX, float originY, const gfx::FontFamily& lcdFamily,
                        const gfx::FontFamily& lcd2Family, float fontSize) {
    auto place = [&](Field field) { return placeAt(originX, originY, LAYOUT[field]); };
    fields_[ActiveField].setup(LIT_COLOUR, place(ActiveField), lcdFont(lcdFamily, fontSize));
    fields_[SecondField].setup(LIT_COLOUR, place(SecondField), lcdFont(lcdFamily, fontSize));
    fields_[CdiField].setup(LIT_COLOUR, place(CdiField), lcdFont(lcd2Family, fontSize - CDI_FACE_REDUCTION));
    fields_[ObsField].setup(LIT_COLOUR, place(ObsField), namedFont(u"Tahoma", 12.0f));
    for (Field label : {ToField, FromField, TimerField}) {
        fields_[label].setup(LIT_COLOUR, place(label), namedFont(u"Arial", 15.0f));
    }
    for (Field window : {ActiveField, SecondField, CdiField}) {
        fields_[window].format.setAlignment(gfx::StringAlignment::Near);
    }
    fields_[ObsField].setText(u"O\nB\nS");
    fields_[ToField].setText(u"TO");
    fields_[FromField].setText(u"FR");
    fields_[TimerField].setText(u"ET");
}

// ---- power ----

void Nav::reset() {
    // Clearing the texts blanks the windows at the next update(), which shows them even while
    // ready_ is 0. The power delay is stopped below, so the receiver stays dark until something
    // starts it again.
    activeText_.clear();
    secondText_.clear();
    cdiText_.clear();
    failFlag_.set(1.0);
    mode_ = Frequency;
    tuning_.setDirectTune(false);
    setMode_ = false;
    ready_ = 0;
    power_.delay().stop();
    elapsed_.halt();
}

void Nav::powerOn() {
    power_.busOn([this] { reset(); });
}

void Nav::powerOff() { reset(); }

void Nav::powerSwitch(bool rising) {
    power_.switchChanged(rising, [this] { reset(); });
}

// ---- frame ----

void Nav::update(int32_t now) {
    if (ready_ == 0) {
        if (power_.delay().expired(now)) {
            power_.delay().stop();
            failFlag_.set(0.0);
            ready_ = 1;
            // The timer counts up from power-up.
            elapsed_.restart();
        }
    } else {
        if (tuning_.holdCompleted(now)) {
            if (mode_ == Timer) {
                // A hold in Timer mode stops the timer and lets the knobs set a count-down.
                blink_.startNow();
                setMode_ = true;
                elapsed_.halt();
            } else {
                tuning_.setDirectTune(true);
            }
        }
        if (mode_ == Cdi) {
            if (!innerKnobPulled() && !blink_.running) {
                // advanceBlink() stops the timer when it flips the phase, and this starts the next
                // interval.
                blink_.startAt(now);
            }
            // This is the one place a hold of the mode button is caught. Stopping the timer keeps
            // the release from changing the mode; in the other modes the timer runs on, and even a
            // long press moves to the next mode on release.
            if (modeHold_.expired(now)) {
                modeHold_.stop();
                // A hold of the mode button turns the OBS to the bearing to the station.
                if (hasNav()) {
                    writeObs(NavFormat::reciprocal(radial_.read()));
                }
            }
        }
        if (mode_ == Timer && (setMode_ || elapsed_.alarming) && !blink_.running) {
            blink_.startAt(now);
        }
        // Not `!switchedOn()`: a pause flag that is not a number stops the timer.
        if (paused_.get() <= host::SWITCH_ON_ABOVE) {
            // Runs in whatever mode is showing, so the time goes on behind the other displays.
            elapsed_.tick(now);
        }
        showFrequency(activeText_, activeFrequency_.read());
        updateSecondText();
        if (mode_ == Cdi) {
            updateCdiText();
        } else {
            cdiText_.clear();
        }
    }
    fields_[ActiveField].show(activeText_);
    fields_[SecondField].show(secondText_);
    fields_[CdiField].show(cdiText_);
}

void Nav::updateCdiText() {
    // The values are read once and used for both the key and the text, so the two cannot disagree.
    // A value added to compose() has to go into the key as well.
    const double hasNav = hasNav_.read();
    const double hasLocalizer = hasLocalizer_.read();
    const double deviation = deviation_.read();
    const double obs = obs_.get();
    lastObs_.follow(obs); // for the knob; the line shows what the variable holds
    const double radial = radial_.read();
    cdiText_.show(FormatKey(hasNav, hasLocalizer, deviation, obs, radial), [&](char16_t(&out)[CDI_CAPACITY]) {
        CdiLine::compose(out, hasNav, hasLocalizer, deviation, obs, radial);
    });
}

void Nav::updateSecondText() {
    switch (mode_) {
    case Frequency:
        if (tuning_.directTune()) {
            secondText_.clear();
        } else {
            showFrequency(secondText_, standbyFrequency_.read());
        }
        break;
    case Cdi:
        if (hasLocalizer()) {
            widenInto(secondText_.edit(), LOCALIZER);
        } else {
            showDigits(secondText_, host::truncToInt32(obs_.get()));
        }
        break;
    case BearingTo:
    case RadialFrom:
        // A localizer marks one course and has no radials, so it counts as no bearing here even
        // with a signal.
        if (!hasNav() || hasLocalizer()) {
            widenInto(secondText_.edit(), NO_BEARING);
        } else {
            const int32_t bearingTo = NavFormat::reciprocal(radial_.read());
            int32_t shown = bearingTo;
            if (mode_ == RadialFrom) {
                // The radial is opposite the bearing: 270 gives 90, while 90 gives -90 and so 270.
                shown = bearingTo - 180;
                if (shown < 0) {
                    shown += 360;
                }
            }
            showDigits(secondText_, shown);
        }
        break;
    case Timer:
        updateTimerText();
        break;
    }
}

void Nav::updateTimerText() {
    advanceBlink();
    // The time blinks while the alarm is on.
    if (elapsed_.alarming && !blinkOn_) {
        secondText_.clear();
        return;
    }
    const uint32_t seconds = elapsed_.count;
    secondText_.show(FormatKey(WindowFormat::Timer, seconds),
                     [seconds](char16_t(&out)[TEXT_CAPACITY]) { NavFormat::timerText(seconds, out); });
}

// Flips the phase once per expired interval and leaves the timer stopped; without a restart by
// update() the phase stays as it is. The clock is read here because the call from draw() has no
// frame time to pass.
void Nav::advanceBlink() noexcept {
    if (blink_.expired(host::clockMs())) {
        blink_.stop();
        blinkOn_ = !blinkOn_;
    }
}

// Not a plain query: in Cdi mode with the knob pushed in it moves the blink on, so the phase there
// advances at drawing, and in Timer mode during update().
bool Nav::obsVisible() noexcept {
    if (mode_ != Cdi) {
        return false;
    }
    // Steady while the knob is pulled (it tunes then); blinking while it sets the OBS.
    if (innerKnobPulled()) {
        return true;
    }
    advanceBlink();
    return blinkOn_;
}

void Nav::draw(gfx::Graphics& graphics) {
    fields_[ActiveField].draw(graphics);
    fields_[SecondField].draw(graphics);
    fields_[CdiField].draw(graphics);
    if (obsVisible()) {
        fields_[ObsField].draw(graphics);
    }
    if (mode_ == BearingTo) {
        fields_[ToField].draw(graphics);
    }
    if (mode_ == RadialFrom) {
        fields_[FromField].draw(graphics);
    }
    // While a count-down is being set the label blinks; during an alarm outside set mode it is
    // steady and updateTimerText() blinks the digits instead.
    if (mode_ == Timer && !(setMode_ && !blinkOn_)) {
        fields_[TimerField].draw(graphics);
    }
}

void Nav::drawUnlitSegments(gfx::Graphics& graphics) {
    drawUnlitFields(graphics, fields_,
                    {{ActiveField, u"188.88"}, {SecondField, u"188.88"}, {CdiField, u"H####XWWWWH"}});
}

void Nav::setTextColour(gfx::Argb colour) { setFieldColour(fields_, colour); }

std::u16string_view Nav::activeText() const noexcept { return activeText_.view(); }
std::u16string_view Nav::secondText() const noexcept { return secondText_.view(); }
std::u16string_view Nav::cdiText() const noexcept { return cdiText_.view(); }

// ---- controls ----

void Nav::onInputChanged(int32_t listenerId, double newValue, double oldValue) {
    // A growing value means a knob turned up or a button pressed; a falling one means down or
    // released.
    const bool rising = newValue > oldValue;
    // Handled before the ready_ test, or a dark receiver could not be switched on.
    if (listenerId == PowerSwitch) {
        powerSwitch(rising);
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
    case FlipFlop:
        flipFlop(rising);
        break;
    case ModeButton:
        modeButton(rising);
        break;
    default:
        break;
    }
}

// The knob has three uses. Pushed in, in Cdi mode, it turns the OBS; in Timer set mode it changes
// the count by 1 s, or 10 s when pulled; otherwise it tunes, and outside Frequency mode
// modeButton() has switched on direct tuning, so the active frequency moves.
void Nav::innerKnob(bool up) {
    if (mode_ == Cdi && !innerKnobPulled()) {
        obsStep(up);
    } else if (mode_ == Timer && setMode_) {
        const int64_t step = innerKnobPulled() ? 10 : 1;
        setCountdown(up ? step : -step);
    } else {
        tuning_.step(up ? events_.khzUp : events_.khzDown);
    }
}

void Nav::outerKnob(bool up) {
    if (mode_ == Timer && setMode_) {
        setCountdown(up ? 60 : -60);
    } else {
        tuning_.step(up ? events_.mhzUp : events_.mhzDown);
    }
}

void Nav::obsStep(bool up) {
    const int32_t step = obsAccelerator_.step();
    // From an OBS that is no finite number the knob steps from the last finite one, so that it never
    // writes NaN or an infinity back and the pilot can turn the course back into range.
    const double current = lastObs_.follow(obs_.get());
    // An overshoot does not carry: 355 + 10 gives 0, 5 - 10 gives 359.
    if (up) {
        writeObs(current + step);
        // The limits are 0 and 359: 359 + 1 writes 360, which exceeds 359, and becomes 0. Going
        // down, 0 - 1 becomes 359.
        if (obs_.get() > 359.0) {
            writeObs(0.0);
        }
    } else {
        writeObs(current - step);
        if (obs_.get() < 0.0) {
            writeObs(359.0);
        }
    }
}

void Nav::writeObs(double degrees) {
    obs_.set(degrees);
    lastObs_.follow(degrees);
}

void Nav::setCountdown(int64_t change) {
    // A change that would leave the range is dropped, not clamped: 30 s with the outer knob down
    // would be -30, so 30 stays. The sum is signed 64-bit because the count itself is unsigned and
    // would wrap below zero.
    const int64_t seconds = static_cast<int64_t>(elapsed_.count) + change;
    if (seconds >= 0 && seconds <= LONGEST_COUNTDOWN) {
        elapsed_.count = static_cast<uint32_t>(seconds);
    }
}

void Nav::flipFlop(bool pressed) {
    switch (mode_) {
    case Frequency:
        tuning_.flipFlop(pressed);
        break;
    case Timer:
        if (pressed) {
            if (setMode_) {
                // Start the count-down from the time set.
                setMode_ = false;
                blink_.stop();
                elapsed_.countdown = true;
                elapsed_.running = true;
                // Gives the timer the present tick to count from, not one from before the time was
                // set.
                elapsed_.lastTick = host::clockMs();
            } else {
                tuning_.startHold();
            }
        } else if (tuning_.releaseHold()) {
            // A short press restarts the timer. After a completed hold, or the press that started
            // a count-down, no hold is being timed and the release does nothing.
            elapsed_.restart();
        }
        break;
    case Cdi:
    case BearingTo:
    case RadialFrom:
        // The swap comes on release however long the press was; no hold is started in these modes,
        // where modeButton() has already turned direct tuning on.
        if (!pressed) {
            tuning_.swap();
        }
        break;
    }
}

// Direct tuning is set again on both press and release, so a press in Frequency mode ends a direct
// tuning begun with the flip-flop, even before the mode changes.
void Nav::modeButton(bool pressed) {
    if (pressed) {
        modeHold_.startNow();
    } else if (modeHold_.running) {
        modeHold_.stop();
        mode_ = static_cast<Mode>((mode_ + 1) % MODE_COUNT);
    }
    // Outside the standby-frequency mode the knobs retune the active frequency.
    tuning_.setDirectTune(mode_ != Frequency);
}

} // namespace avionics
