#include "avionics/radios/Xpdr.h"

#include "avionics/core/InputMonitor.h"
#include "avionics/core/ModuleRandom.h"
#include "avionics/core/StateFile.h"
#include "avionics/display/LcdFields.h"
#include "avionics/display/NamedFont.h"
#include "avionics/radios/RadioText.h"
#include "host/Numeric.h"
#include "host/Panels.h"

#include <array>
#include <cstdio>

namespace avionics {
namespace {

// Where the eight fields sit, from the transponder's origin: altitude, code, "ALT", "GND", "ON",
// "SBY", "R", "FL".
constexpr FieldOffset LAYOUT[Xpdr::FIELD_COUNT] = {
    {140.0f, 7.0f},  {275.0f, 7.0f},  {180.0f, 20.0f}, {180.0f, 40.0f},
    {226.0f, 20.0f}, {223.0f, 40.0f}, {270.0f, 20.0f}, {41.0f, 45.0f},
};
constexpr const char16_t* LABELS[Xpdr::FIELD_COUNT] = {nullptr, nullptr, u"ALT", u"GND",
                                                       u"ON",   u"SBY",  u"R",   u"FL"};
constexpr float LABEL_SIZE = 16.0f;

// The code window of an entry that has just begun.
constexpr const char* NO_DIGITS = "----";
// Every segment of the two windows, for the test and the unlit background.
constexpr const char* ALT_SEGMENTS = "-888";
constexpr const char* CODE_SEGMENTS = "8888";

// The whole seconds from 1 to 7 between two reply flashes.
int32_t nextReplyPause() noexcept { return 1000 * (1 + moduleRandom() * 7 / 32768); }

} // namespace

Xpdr::Xpdr() = default;
Xpdr::~Xpdr() = default;

void Xpdr::build(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize) {
    bind();
    endEntry();
    test_ = false;
    readKnob();
    reply_ = false;
    replyOff_.duration = FIRST_REPLY_PAUSE_MS;
    replyOff_.startNow();
    createDisplay(originX, originY, lcdFamily, fontSize);
}

void Xpdr::bind() {
    code_.bind("TRANSPONDER CODE", "number", 1);
    altitude_.bind("INDICATED ALTITUDE", "feet", ALTIMETER);
    pressure_.bind("KOHLSMAN SETTING MB", "Millibars", ALTIMETER);
    // The same code as BCD, for the VFR button.
    codeBcd_.bind("TRANSPONDER CODE", "BCD16", 1);
    knobPosition_.registerName("xpdr_onoff_knob_pos");
    identButton_.registerName("xpdr_ident_button");
    failFlag_.registerName("XpdrFailFlag");

    InputMonitor& monitor = InputMonitor::instance();
    monitor.watch(this, "xpdr_ident_button", Ident, false);
    // Only eight digit buttons: a squawk is four octal digits.
    static constexpr std::array<const char*, 8> DIGIT_BUTTONS = {"xpdr_digit0", "xpdr_digit1", "xpdr_digit2",
                                                                 "xpdr_digit3", "xpdr_digit4", "xpdr_digit5",
                                                                 "xpdr_digit6", "xpdr_digit7"};
    for (int32_t d = 0; d < 8; ++d) {
        monitor.watch(this, DIGIT_BUTTONS[static_cast<size_t>(d)], FirstDigit + d, true);
    }
    monitor.watch(this, "xpdr_clr", Clear, true);
    monitor.watch(this, "xpdr_vfr_button", Vfr, false);
    monitor.watch(this, "xpdr_onoff_knob_pos", KnobControl, false);

    vfrCodePath_ = StateFile::path(std::string_view("xpdr"));
}

void Xpdr::createDisplay(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize) {
    auto place = [&](Field field) { return placeAt(originX, originY, LAYOUT[field]); };
    fields_[AltField].setup(LIT_COLOUR, place(AltField), lcdFont(lcdFamily, fontSize));
    fields_[CodeField].setup(LIT_COLOUR, place(CodeField), lcdFont(lcdFamily, fontSize));
    fields_[AltField].format.setAlignment(gfx::StringAlignment::Far);
    fields_[CodeField].format.setAlignment(gfx::StringAlignment::Near);
    for (Field label : {AltLabel, GndLabel, OnLabel, SbyLabel, ReplyLabel, FlLabel}) {
        fields_[label].setup(LIT_COLOUR, place(label), namedFont(u"Arial", LABEL_SIZE));
        fields_[label].setText(std::u16string_view(LABELS[label]));
    }
}

void Xpdr::readKnob() noexcept { knob_ = host::truncToInt32(knobPosition_.get()); }

void Xpdr::restartReplyPause() noexcept { replyOff_.startNow(); }

void Xpdr::powerOn() {
    endEntry();
    test_ = false;
    reply_ = false;
    readKnob();
    restartReplyPause();
}

// ---- frame ----

void Xpdr::update(int32_t now) {
    failFlag_.set(replying() && !test_ ? 0.0 : 1.0);
    if (testTimer_.expired(now)) {
        testTimer_.stop();
        if (knob_ != Test) {
            test_ = false;
        }
    }
    if (entryTimer_.expired(now)) {
        // Four digits go out; fewer are dropped and the window shows the host's code again.
        commitEntry();
        endEntry();
    }
    if (identTimer_.expired(now)) {
        identTimer_.stop();
        reply_ = false;
    }
    if (replyOn_.expired(now)) {
        replyOn_.stop();
        if (!identTimer_.running) {
            reply_ = false;
        }
        replyOff_.duration = nextReplyPause();
        replyOff_.startAt(now);
    }
    if (replyOff_.expired(now)) {
        replyOff_.stop();
        if (replying()) {
            reply_ = true;
        }
        replyOn_.startAt(now);
    }
    if (vfrHold_.expired(now)) {
        vfrHold_.stop();
        // With no code ever replaced there is nothing to return to: squawking the initial 0 would
        // set 0000, a code the pilot never chose.
        if (previousCodeKnown_) {
            sendSquawk(previousCode_);
        }
    }
    const int32_t pressureMb = host::truncToInt32(pressure_.read());
    driveAltimeter(pressureMb);
    updateAltText(pressureMb);
    updateCodeText();
    fields_[AltField].show(altText_);
    fields_[CodeField].show(codeText_);
}

void Xpdr::driveAltimeter(int32_t pressureMb) {
    if (pressureMb == STANDARD_MB) {
        return;
    }
    const uint32_t step = pressureMb < STANDARD_MB ? KOHLSMAN_UP : KOHLSMAN_DOWN;
    for (int32_t i = 0; i < PRESSURE_STEPS_PER_FRAME; ++i) {
        host::panels::trigger_key_event(step, ALTIMETER);
    }
}

void Xpdr::updateAltText(int32_t pressureMb) {
    if (knob_ != Off && test_) {
        widenInto(altText_.edit(), ALT_SEGMENTS);
    } else if (knob_ == Alt) {
        // While the altimeter is still being driven to the standard setting its reading is no
        // pressure altitude: the window keeps what it showed.
        if (pressureMb != STANDARD_MB) {
            return;
        }
        // Hundreds of feet, rounded half up, the division truncating toward zero: -160 ft gives -1,
        // -120 ft gives 0. In 64 bits, so the largest altitude cannot overflow.
        const int64_t feet = host::truncToInt32(altitude_.read());
        const auto hundreds = static_cast<int>((feet + 50) / 100); // within +-21474837
        altText_.show(FormatKey(hundreds), [hundreds](char16_t(&out)[TEXT_CAPACITY]) {
            char narrow[TEXT_CAPACITY] = {};
            std::snprintf(narrow, sizeof narrow, hundreds < 0 ? "%04d" : "%03d", hundreds);
            widenInto(out, narrow);
        });
    } else {
        altText_.clear(); // off, or a position without the altitude
    }
}

void Xpdr::updateCodeText() {
    if (knob_ == Off) {
        codeText_.clear();
    } else if (test_) {
        widenInto(codeText_.edit(), CODE_SEGMENTS);
    } else if (!entryTimer_.running) {
        // The host gives the code's four digits as a decimal number in this unit (1200 for 1200).
        const int32_t code = host::truncToInt32(code_.read());
        codeText_.show(FormatKey(code), [code](char16_t(&out)[TEXT_CAPACITY]) {
            char narrow[TEXT_CAPACITY] = {};
            std::snprintf(narrow, sizeof narrow, "%04d", static_cast<int>(code));
            widenInto(out, narrow);
        });
    }
}

void Xpdr::draw(gfx::Graphics& graphics) {
    fields_[AltField].draw(graphics);
    fields_[CodeField].draw(graphics);
    if (knob_ == Alt || test_) {
        fields_[AltLabel].draw(graphics);
        fields_[FlLabel].draw(graphics);
    }
    if (knob_ == On || test_) {
        fields_[OnLabel].draw(graphics);
    }
    if (knob_ == Standby || test_) {
        fields_[SbyLabel].draw(graphics);
    }
    if (test_ || reply_) {
        fields_[ReplyLabel].draw(graphics);
    }
    // "GND" is never lit: it shows only among the unlit segments.
}

void Xpdr::drawUnlitSegments(gfx::Graphics& graphics) {
    drawUnlitFields(graphics, fields_, {{AltField, u"-888"}, {CodeField, u"8888"}});
}

void Xpdr::setTextColour(gfx::Argb colour) { setFieldColour(fields_, colour); }

std::u16string_view Xpdr::altText() const noexcept { return altText_.view(); }
std::u16string_view Xpdr::codeText() const noexcept { return codeText_.view(); }

// ---- controls ----

void Xpdr::onInputChanged(int32_t listenerId, double newValue, double oldValue) {
    if (listenerId == KnobControl) {
        turnKnob(newValue);
        return;
    }
    if (knob_ == Off) {
        return;
    }
    const bool rising = newValue > oldValue;
    if (listenerId >= FirstDigit && listenerId <= LastDigit) {
        digit(listenerId - FirstDigit);
    } else if (listenerId == Clear) {
        clear();
    } else if (listenerId == Vfr) {
        vfrButton(rising);
    } else if (listenerId == Ident && rising && replying()) {
        identButton();
    }
}

void Xpdr::digit(int32_t value) {
    if (test_) {
        return;
    }
    if (!entryTimer_.running) {
        digitCount_ = 0;
        widenInto(codeText_.edit(), NO_DIGITS);
    }
    entryTimer_.startNow();
    if (digitCount_ < CODE_DIGITS) {
        codeText_.edit()[digitCount_] = static_cast<char16_t>(u'0' + value);
        ++digitCount_;
    }
}

void Xpdr::clear() {
    if (!entryTimer_.running) {
        return;
    }
    if (digitCount_ > 1) {
        entryTimer_.startNow();
        --digitCount_;
        codeText_.edit()[digitCount_] = u'-';
    } else {
        endEntry();
    }
}

void Xpdr::endEntry() noexcept {
    entryTimer_.stop();
    digitCount_ = 0;
}

void Xpdr::commitEntry() {
    if (!entryTimer_.running || digitCount_ != CODE_DIGITS) {
        return;
    }
    int32_t bcd = 0;
    for (int32_t i = 0; i < CODE_DIGITS; ++i) {
        bcd = bcd * 16 + (codeText_.buffer()[i] - u'0');
    }
    // The entry is over once sent: the window shows the host's code, and a digit typed next begins a
    // new entry instead of writing over this one.
    endEntry();
    sendSquawk(bcd);
}

void Xpdr::turnKnob(double position) {
    commitEntry();
    endEntry();
    knob_ = host::truncToInt32(position);
    if (!replying()) {
        reply_ = false;
    }
    if (knob_ == Test) {
        testTimer_.startNow();
        test_ = true;
    } else if (!testTimer_.running || knob_ == Off) {
        // A test shorter than 4 s keeps every segment lit until the 4 s have passed, unless switched off.
        test_ = false;
    }
}

void Xpdr::identButton() {
    commitEntry();
    identTimer_.startNow();
    reply_ = true;
}

void Xpdr::vfrButton(bool pressed) {
    if (!pressed) {
        vfrHold_.stop();
        return;
    }
    if (knob_ == Standby && identButton_.switchedOn()) {
        // IDENT held in standby: the current code becomes the VFR code.
        commitEntry();
        const int32_t current = host::truncToInt32(codeBcd_.read());
        saveVfrCode(current);
        identButton_.set(0.0);
        return;
    }
    endEntry();
    const int32_t current = host::truncToInt32(codeBcd_.read());
    int32_t vfrCode = DEFAULT_VFR_CODE;
    if (!loadVfrCode(vfrCode)) {
        vfrCode = DEFAULT_VFR_CODE;
    }
    // A reading that is no squawk (not a number, out of range) is not worth returning to.
    if (current != vfrCode && isSquawk(current)) {
        previousCode_ = current;
        previousCodeKnown_ = true;
    }
    sendSquawk(vfrCode);
    vfrHold_.startNow();
}

// ---- the VFR code file ----

bool Xpdr::isSquawk(int64_t bcd) noexcept {
    if (bcd < 0 || bcd > 0x7777) {
        return false;
    }
    for (int shift = 0; shift < 16; shift += 4) {
        if (((bcd >> shift) & 0xF) > 7) {
            return false;
        }
    }
    return true;
}

bool Xpdr::loadVfrCode(int32_t& code) const {
    std::array<int32_t, 1> record{};
    if (!StateFile::readInt32s(vfrCodePath_, record) || !isSquawk(record[0])) {
        return false;
    }
    code = record[0];
    return true;
}

bool Xpdr::saveVfrCode(int32_t code) const {
    if (!isSquawk(code)) {
        return false;
    }
    const std::array<int32_t, 1> record{code};
    return StateFile::writeInt32s(vfrCodePath_, record);
}

void Xpdr::sendSquawk(int32_t bcd) noexcept {
    host::panels::trigger_key_event(SQUAWK_SET, static_cast<uint32_t>(bcd));
}

} // namespace avionics
