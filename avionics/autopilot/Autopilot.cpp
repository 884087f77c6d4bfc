#include "avionics/autopilot/Autopilot.h"

#include "avionics/autopilot/AutopilotFormat.h"
#include "avionics/core/ClientEvent.h"
#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
#include "host/Numeric.h"
#include "host/Panels.h"

#include <cstdlib>
#include <limits>

namespace avionics {
namespace {

// The number field shows the vertical speed, the altimeter setting or the selected altitude, each in a
// format of its own.
enum class NumberFormat : uint8_t { VerticalSpeed, Baro, SelectedAltitude };

using NumberField = char16_t[Autopilot::TEXT_CAPACITY];

// The lateral field's name of a NAV mode.
std::u16string_view navModeName(RollChannel::NavMode mode) noexcept {
    switch (mode) {
    case RollChannel::Nav:
        return u"NAV";
    case RollChannel::Apr:
        return u"APR";
    case RollChannel::Rev:
        return u"REV";
    case RollChannel::NoNav:
        break;
    }
    return u"";
}

// a + b held within the 32-bit range: the hold altitude is moved from values that may come from the
// host's altitude or selection, whatever they are.
int32_t saturatingAdd(int32_t a, int32_t b) noexcept {
    const int64_t sum = int64_t{a} + int64_t{b};
    if (sum > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (sum < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(sum);
}

} // namespace

std::u16string_view Autopilot::lateralText() const noexcept { return lateralText_.view(); }
std::u16string_view Autopilot::lateralArmedText() const noexcept { return lateralArmedText_.view(); }
std::u16string_view Autopilot::verticalText() const noexcept { return verticalText_.view(); }
std::u16string_view Autopilot::verticalArmedText() const noexcept { return verticalArmedText_.view(); }
std::u16string_view Autopilot::numberText() const noexcept { return numberText_.view(); }

// ---- binding and power ----

void Autopilot::bind(const double& frameSeconds) {
    bindHost();
    normaliseSelectedAltitude();
    watchControls();
    roll_.bind(frameSeconds);
    pitch_.bind(frameSeconds);
    SimEventBridge::instance().setLinks(&roll_, &pitch_, this);
    powerOn();
}

void Autopilot::bindHost() {
    master_.bind("AUTOPILOT MASTER", "bool", 0);
    yawDamper_.bind("AUTOPILOT YAW DAMPER", "bool", 0);
    baro_.bind("KOHLSMAN SETTING MB", "milibars", 2);
    barsUnit_ = host::panels::get_units_enum("bars");
    inHgUnit_ = host::panels::get_units_enum("inHg");
    altitude_.bind("Indicated Altitude", "feet", 2);
    selectedAltitude_.registerName("AutopilotAltAlerter");
    useMillibars_.registerName("AutopilotUseMilibars");
    paused_.registerName("Paused");
    aileronDisable_.registerName("ApDisableAileron");
    elevatorDisable_.registerName("ApDisableElevator");
}

void Autopilot::normaliseSelectedAltitude() {
    // Whole feet, then whole hundreds toward zero: the knobs step the selection in hundreds.
    const int32_t feet = host::truncToInt32(selectedAltitude_.get());
    const int32_t wholeHundreds = feet / 100 * 100; // toward zero, as the integer division is
    selectedAltitude_.set(static_cast<double>(wholeHundreds));
}

void Autopilot::watchControls() {
    struct ControlWatch {
        const char* name;
        Control id;
        bool resetToZero;
    };
    static constexpr ControlWatch controls[] = {
        {"kap140_ap_button", ApButton, false}, {"kap140_hdg", HdgButton, true},
        {"kap140_nav", NavButton, true},       {"kap140_apr", AprButton, true},
        {"kap140_rev", RevButton, true},       {"kap140_alt", AltButton, true},
        {"kap140_up_button", UpButton, false}, {"kap140_dn_button", DnButton, false},
        {"kap140_arm", ArmButton, true},       {"kap140_baro_button", BaroButton, false},
        {"kap140_OuterKnob", OuterKnob, true}, {"kap140_InnerKnob", InnerKnob, true},
    };
    for (const ControlWatch& control : controls) {
        InputMonitor::instance().watch(this, control.name, control.id, control.resetToZero);
    }
}

void Autopilot::powerOn() {
    powerOff();
    testTimer_.duration = TEST_DARK_MS;
    testTimer_.startNow();
}

void Autopilot::powerOff() {
    lateralText_.clear();
    lateralArmedText_.clear();
    verticalText_.clear();
    verticalArmedText_.clear();
    numberText_.clear();
    engaged_ = false;
    flashOn_ = false;
    ann_ = Annunciators{};
    testStage_ = 0;
    testTimer_.stop();
    if (toneHandle_ != 0) {
        host::S_Stop(toneHandle_);
    }
    if (alerter_.toneHandle != 0) {
        host::S_Stop(alerter_.toneHandle);
    }
    roll_.reset();
    pitch_.reset();
}

// ---- the frame ----

void Autopilot::update(int32_t now) {
    if (paused_.get() > 0.5) {
        return;
    }
    if (testStage_ != TEST_FINISHED) {
        runSelfTest(now);
        return;
    }
    if (!(yawDamper_.read() == 0.0)) {
        host::panels::trigger_key_event(YAW_DAMPER_OFF, 0); // this autopilot has no yaw damper
    }
    if (!masterOn()) {
        followDisengaged(now);
    } else if (!engaged_) {
        engage(); // no control law runs on the first engaged frame
    } else {
        elevatorDisable_.set(1.0);
        aileronDisable_.set(1.0);
        updateLateral(now);
        updateVertical();
    }
    updateNumberField(now);
    updateAnnunciators();
    const double selected = selectedAltitude_.get();
    lastSelection_.follow(selected); // for the knobs; the alerter works on what the variable holds
    alerter_.update(now, indicatedAltitude(), selected, tone_);
    if (apHold_.expired(now)) {
        apHold_.stop();
        host::panels::trigger_key_event(MASTER_TOGGLE, 0);
        engage();
    }
}

void Autopilot::runSelfTest(int32_t now) {
    if (!testTimer_.expired(now)) {
        return; // also after powerOff alone, whose stopped timer never expires: the display stays dark
    }
    enterTestStage(testStage_ + 1);
}

void Autopilot::enterTestStage(int32_t stage) {
    testStage_ = stage;
    switch (stage) {
    case 1:
    case 2:
        verticalText_.assign(u"PFT");
        numberText_.assign(stage == 1 ? u"0 .   " : u"1 .   ");
        testTimer_.duration = TEST_DIGIT_MS;
        testTimer_.startNow();
        break;
    case 3:
        toneHandle_ = tone_.play(AutopilotTone::DISCONNECT);
        ann_ = Annunciators{true, true, true, true, true, true, true, true};
        lateralText_.assign(ALL_SEGMENTS[0]);
        lateralArmedText_.assign(ALL_SEGMENTS[1]);
        verticalText_.assign(ALL_SEGMENTS[2]);
        verticalArmedText_.assign(ALL_SEGMENTS[3]);
        numberText_.assign(ALL_SEGMENTS[4]);
        testTimer_.duration = TEST_SEGMENTS_MS;
        testTimer_.startNow();
        break;
    default:
        testStage_ = TEST_FINISHED; // the texts of the last stage stay until the next frame
        testTimer_.stop();
        break;
    }
}

void Autopilot::followDisengaged(int32_t now) {
    lateralText_.clear();
    lateralArmedText_.clear();
    verticalText_.clear();
    verticalArmedText_.clear();
    elevatorDisable_.set(0.0);
    aileronDisable_.set(0.0);
    if (engaged_) {
        // Disengaged since the last frame, whoever did it (the AP button, the host, a failed engage).
        disconnectAlert_.startNow();
        disconnectFlash_.startNow();
        toneHandle_ = tone_.play(AutopilotTone::DISCONNECT);
        engaged_ = false;
        roll_.reset();
        pitch_.reset();
    }
    if (!disconnectAlert_.running) {
        return;
    }
    if (disconnectFlash_.expired(now)) {
        flashOn_ = !flashOn_;
        disconnectFlash_.startNow();
    }
    if (flashOn_) {
        lateralText_.assign(u"AP ");
    }
    if (disconnectAlert_.expired(now)) {
        disconnectAlert_.stop();
        flashOn_ = false;
    }
}

void Autopilot::engage() {
    engaged_ = true;
    pitch_.syncVerticalSpeed();
    vsDisplay_.startNow();
}

void Autopilot::updateLateral(int32_t now) {
    roll_.update(now);
    const std::u16string_view navName = navModeName(roll_.navMode());
    switch (roll_.lateralState()) {
    case RollChannel::Off:
    case RollChannel::Armed:
        lateralText_.assign(roll_.hdgMode() ? u"HDG" : u"ROL");
        lateralArmedText_.assign(navName);
        break;
    case RollChannel::Prompt:
        lateralText_.assign(roll_.promptFlashOn() ? u"HDG" : u"");
        lateralArmedText_.assign(navName);
        break;
    case RollChannel::Coupled:
        lateralText_.assign(navName);
        if (roll_.navMode() == RollChannel::Apr) {
            pitch_.setArmMode(PitchChannel::GsArmed);
        } else {
            lateralArmedText_.clear();
        }
        break;
    }
}

void Autopilot::updateVertical() {
    if (roll_.navMode() != RollChannel::Apr && pitch_.armMode() == PitchChannel::GsArmed) {
        pitch_.setArmMode(PitchChannel::NoArm);
        if (pitch_.verticalMode() == PitchChannel::Gs) {
            pitch_.setVerticalMode(PitchChannel::Vs);
        }
    }
    pitch_.update();
    // Each text assigned once: one that reads the same as at the last frame keeps its stamp, and its
    // field is not copied again.
    const bool glideslope = pitch_.verticalMode() == PitchChannel::Gs;
    if (glideslope) {
        verticalText_.assign(u" GS");
    } else {
        verticalText_.assign(pitch_.verticalMode() == PitchChannel::Alt ? u"ALT" : u" VS");
    }
    verticalArmedText_.assign(pitch_.armMode() == PitchChannel::AltArmed ? u"ALT" : u"");
    if (glideslope) {
        lateralArmedText_.clear();
    } else if (pitch_.armMode() == PitchChannel::GsArmed) {
        lateralArmedText_.assign(u" GS");
    }
}

void Autopilot::updateNumberField(int32_t now) {
    if (vsDisplay_.running && vsDisplay_.expired(now)) {
        vsDisplay_.stop();
    }
    if (vsDisplay_.running) {
        const int32_t feetPerMinute = pitch_.vsTarget();
        numberText_.show(
            FormatKey(NumberFormat::VerticalSpeed, feetPerMinute),
            [feetPerMinute](NumberField& out) { AutopilotFormat::verticalSpeed(feetPerMinute, out); });
        repeatVerticalSpeedSteps(now);
        return;
    }
    if (baroDisplay_.running && baroDisplay_.expired(now)) {
        baroDisplay_.stop();
    }
    if (baroDisplay_.running) {
        const bool hectopascals = usesHectopascals();
        const double setting =
            host::panels::aircraft_varget(baro_.variable, hectopascals ? barsUnit_ : inHgUnit_, baro_.index);
        numberText_.show(FormatKey(NumberFormat::Baro, setting, hectopascals),
                         [&](NumberField& out) { AutopilotFormat::baro(setting, hectopascals, out); });
        if (baroHold_.expired(now)) {
            // BARO held long enough: the other unit, shown for another 3 s.
            baroHold_.stop();
            useMillibars_.set(host::truncToInt32(useMillibars_.get()) == 0 ? 1.0 : 0.0);
            baroDisplay_.startNow();
        }
        return;
    }
    const int32_t feet = host::truncToInt32(selectedAltitude_.get());
    numberText_.show(FormatKey(NumberFormat::SelectedAltitude, feet),
                     [feet](NumberField& out) { AutopilotFormat::selectedAltitude(feet, out); });
}

void Autopilot::repeatVerticalSpeedSteps(int32_t now) {
    for (DelayTimer* repeat : {&upRepeat_, &downRepeat_}) {
        if (!repeat->expired(now)) {
            continue;
        }
        stepTarget(repeat == &upRepeat_);
        repeat->duration = REPEAT_MS;
        repeat->startNow();
        vsDisplay_.startNow();
    }
}

void Autopilot::updateAnnunciators() {
    ann_.ap = engaged_ || flashOn_;
    ann_.hpa = baroDisplay_.running && usesHectopascals();
    ann_.inHg = baroDisplay_.running && !usesHectopascals();
    ann_.fpm = vsDisplay_.running;
    ann_.ft = !vsDisplay_.running && !baroDisplay_.running;
    ann_.trim = false; // pitch trim and yaw damper light only in the self test
    ann_.yd = false;
    ann_.alert = alerter_.alerting;
}

// ---- the panel controls ----

void Autopilot::onInputChanged(int32_t listenerId, double newValue, double oldValue) {
    const bool rising = newValue > oldValue;
    switch (listenerId) {
    case ApButton:
        apButton(rising);
        break;
    case HdgButton:
        if (masterOn()) {
            roll_.hdgButton();
        }
        break;
    case NavButton:
        if (masterOn()) {
            roll_.navButton();
        }
        break;
    case AprButton:
        if (masterOn()) {
            roll_.aprButton();
        }
        break;
    case RevButton:
        if (masterOn()) {
            roll_.revButton();
        }
        break;
    case AltButton:
        altButton();
        break;
    case UpButton:
    case DnButton:
        upDownButton(listenerId == UpButton, rising);
        break;
    case ArmButton:
        armButton();
        break;
    case BaroButton:
        baroButton(rising);
        break;
    case OuterKnob:
        knob(OUTER_STEP, 2, rising);
        break;
    case InnerKnob:
        innerKnob(rising);
        break;
    default:
        break;
    }
}

void Autopilot::apButton(bool pressed) {
    if (!pressed) {
        apHold_.stop(); // released within 250 ms: nothing engages
        return;
    }
    if (!masterOn()) {
        apHold_.startNow(); // engages in update once held for 250 ms
        return;
    }
    host::panels::trigger_key_event(MASTER_TOGGLE, 0);
    vsDisplay_.stop();
    roll_.reset();
    pitch_.reset();
}

void Autopilot::altButton() {
    if (!masterOn()) {
        return;
    }
    pitch_.altButton();
    if (pitch_.verticalMode() == PitchChannel::Alt) {
        vsDisplay_.stop();
    } else {
        vsDisplay_.startNow();
    }
}

void Autopilot::upDownButton(bool up, bool pressed) {
    DelayTimer& repeat = up ? upRepeat_ : downRepeat_;
    if (!pressed) {
        if (pitch_.verticalMode() == PitchChannel::Alt) {
            // The hold moves 20 ft, from where the aircraft is if it has drifted from the hold.
            pitch_.setVsOverride(false);
            const int32_t altitude = host::truncToInt32(indicatedAltitude());
            const int32_t nudge = up ? HOLD_NUDGE : -HOLD_NUDGE;
            const int64_t drift = int64_t{pitch_.holdAltitude()} - int64_t{altitude};
            pitch_.setHoldAltitude(drift > -HOLD_NUDGE && drift < HOLD_NUDGE
                                       ? saturatingAdd(pitch_.holdAltitude(), nudge)
                                       : saturatingAdd(PitchChannel::round20(altitude), nudge));
        }
        repeat.stop();
        return;
    }
    if (!masterOn()) {
        return;
    }
    if (pitch_.verticalMode() == PitchChannel::Alt) {
        // Climbs or descends at 500 ft/min while held; the target is not sent.
        pitch_.setVsOverride(true);
        pitch_.setVsTarget(up ? OVERRIDE_RATE : -OVERRIDE_RATE);
        return;
    }
    repeat.duration = FIRST_REPEAT_MS;
    if (vsDisplay_.running) {
        stepTarget(up); // the first press only shows the target
    }
    vsDisplay_.startNow();
    repeat.startNow();
    baroDisplay_.stop();
}

void Autopilot::stepTarget(bool up) { pitch_.stepVsTarget(up); }

void Autopilot::armButton() {
    if (pitch_.armMode() == PitchChannel::AltArmed) {
        pitch_.syncVerticalSpeed();
        return;
    }
    if (masterOn()) {
        pitch_.setArmMode(PitchChannel::AltArmed);
        pitch_.setArmedAltitude(host::truncToInt32(selectedAltitude_.get()));
    }
}

void Autopilot::baroButton(bool pressed) {
    if (!pressed) {
        baroHold_.stop(); // released within 2 s: the unit stays
        return;
    }
    baroDisplay_.startNow();
    baroHold_.startNow();
    vsDisplay_.stop();
}

void Autopilot::innerKnob(bool increase) { knob(INNER_STEP, 1, increase); }

void Autopilot::knob(int32_t step, int32_t baroSteps, bool increase) {
    if (baroDisplay_.running) {
        // The baro on show: the knobs set the autopilot's own altimeter.
        for (int32_t i = 0; i < baroSteps; ++i) {
            host::panels::trigger_key_event(increase ? KOHLSMAN_INC : KOHLSMAN_DEC, OWN_ALTIMETER);
        }
        baroDisplay_.startNow();
        return;
    }
    vsDisplay_.stop();
    // From a selection that is no finite number the knobs step from the last finite one: the
    // selection comes back into its range instead of NaN or an infinity being written back.
    double selected = lastSelection_.follow(selectedAltitude_.get());
    const int32_t feet = host::truncToInt32(selected);
    const bool outer = step == OUTER_STEP;
    bool changed = false;
    if (increase && feet < (outer ? OUTER_HIGHEST_BEFORE_STEP_UP : INNER_HIGHEST_BEFORE_STEP_UP)) {
        selected += step;
        changed = true;
    } else if (!increase && feet >= step) {
        selected -= step;
        changed = true;
    }
    if (changed) {
        selectedAltitude_.set(selected);
        lastSelection_.follow(selected);
        SimEventBridge::instance().send(clientevent::AP_ALT_VAR_SET_ENGLISH, host::truncToInt32(selected));
    }
    if (masterOn()) {
        // Turning the knob arms the capture of the selection, changed or not.
        pitch_.setArmMode(PitchChannel::AltArmed);
        pitch_.setArmedAltitude(host::truncToInt32(selected));
    }
    alerter_.rearm(indicatedAltitude(), selected);
}

} // namespace avionics
