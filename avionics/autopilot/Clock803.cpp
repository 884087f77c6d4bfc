#include "avionics/autopilot/Clock803.h"

#include "avionics/core/InputMonitor.h"
#include "avionics/radios/RadioText.h"
#include "host/HostServices.h"
#include "host/Numeric.h"
#include "host/Panels.h"

#include <algorithm>
#include <cstdio>

namespace avionics {
namespace {

// The host's module variables of the time of day.
constexpr int32_t LOCAL_HOUR_ID = 3;
constexpr int32_t LOCAL_MINUTE_ID = 4;
constexpr int32_t UTC_HOUR_ID = 6;
constexpr int32_t UTC_MINUTE_ID = 7;

// Big enough for any formatted number; the result is cut to the line's buffer when widened.
constexpr size_t NARROW_CAPACITY = 32;

// The upper line shows the volts or a temperature, each from one number in its own format.
enum class TopFormat : uint8_t { Volts, Temperature };

using Line = char16_t[Clock803::TEXT_CAPACITY];

bool isDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// Reads the leading "[-]digits" of `text` from `position`, at most nine digits so the value fits.
int64_t readNumber(std::u16string_view text, size_t& position) noexcept {
    bool negative = false;
    if (position < text.size() && text[position] == u'-') {
        negative = true;
        ++position;
    }
    int64_t value = 0;
    for (int digits = 0; position < text.size() && isDigit(text[position]) && digits < 9; ++digits) {
        value = value * 10 + (text[position] - u'0');
        ++position;
    }
    return negative ? -value : value;
}

// An entry "a:b" as two integers; a missing part reads 0.
void readEntry(std::u16string_view text, int64_t& first, int64_t& second) noexcept {
    size_t position = 0;
    first = readNumber(text, position);
    second = 0;
    const size_t colon = text.find(u':', position);
    if (colon != std::u16string_view::npos) {
        position = colon + 1;
        second = readNumber(text, position);
    }
}

} // namespace

Clock803::Clock803() {
    localHour_.id = LOCAL_HOUR_ID;
    localMinute_.id = LOCAL_MINUTE_ID;
    utcHour_.id = UTC_HOUR_ID;
    utcMinute_.id = UTC_MINUTE_ID;
    powerOn();
}

void Clock803::bind() {
    localHour_.id = LOCAL_HOUR_ID;
    localMinute_.id = LOCAL_MINUTE_ID;
    utcHour_.id = UTC_HOUR_ID;
    utcMinute_.id = UTC_MINUTE_ID;
    temperature_.bind("AMBIENT TEMPERATURE", "Celsius", 0);
    temperatureFahrenheit_.bind("AMBIENT TEMPERATURE", "fahrenheit", 0);
    voltage_.registerName("FSXBusVoltage");
    select_.registerName("ClockSelect");
    control_.registerName("ClockControl");
    pause_.registerName("Paused");

    // The buttons hold their state in their variables, so none is reset after a notification.
    InputMonitor& monitor = InputMonitor::instance();
    monitor.watch(this, "ClockVolts", VoltsButton, false);
    monitor.watch(this, "ClockSelect", SelectButton, false);
    monitor.watch(this, "ClockControl", ControlButton, false);
}

// ---- power ----

void Clock803::powerOn() {
    mode_ = LT;
    topSelect_ = Volts;
    flightTimer_.count = 0;
    flightTimer_.countdown = false;
    flightTimer_.alarming = false;
    flightTimer_.running = true;
    flightTimer_.lastTick = host::clockMs();
    // The ET's running flag stays as it was: an ET that ran before the power fell counts on from zero.
    elapsedTimer_.count = 0;
    elapsedTimer_.countdown = false;
    elapsedTimer_.alarming = false;
    testDisplay_ = false;
    alarmPending_ = false;
    ftAlarm_ = 0;
    if (alarmHandle_ != 0) {
        host::S_Stop(alarmHandle_);
    }
}

void Clock803::powerOff() {
    if (alarmHandle_ != 0) {
        host::S_Stop(alarmHandle_);
    }
    alarmPending_ = false;
    elapsedTimer_.alarming = false;
    ftAlarm_ = 0;
}

// ---- frame ----

void Clock803::update(int32_t now) {
    // Paused, the counters stand still; alarms, buttons and display keep working.
    if (!pause_.switchedOn()) {
        elapsedTimer_.tick(now);
        flightTimer_.tick(now);
    }
    if (selectHold_.expired(now)) {
        selectHold_.stop();
        testDisplay_ = true;
    }
    if (!alarmPending_) {
        if (elapsedTimer_.alarming) {
            mode_ = ET;
            startAlarm(now);
        }
        if (ftAlarm_ > 0 && static_cast<uint32_t>(ftAlarm_) < flightTimer_.count) {
            mode_ = FT;
            startAlarm(now);
        }
    }
    formatTopLine();
    formatBottomLine(now);
}

void Clock803::startAlarm(int32_t now) {
    alarmPending_ = true;
    alarmFlash_.startAt(now);
    alarmFlashOn_ = false;
    if (alarmHandle_ != 0) {
        host::S_Stop(alarmHandle_);
    }
    alarmHandle_ = host::S_CreateSoundOgg(ALARM_SOUND_ID, 1);
    host::S_Play(alarmHandle_);
}

void Clock803::clearAlarm() {
    alarmPending_ = false;
    elapsedTimer_.alarming = false;
    ftAlarm_ = 0;
    if (alarmHandle_ != 0) {
        host::S_Stop(alarmHandle_);
    }
    alarmHandle_ = 0;
}

// ---- upper line ----

void Clock803::formatTopLine() {
    switch (topSelect_) {
    case Volts: {
        const double volts = voltage_.get();
        topText_.show(FormatKey(TopFormat::Volts, volts), [volts](Line& out) {
            char narrow[NARROW_CAPACITY] = {};
            std::snprintf(narrow, sizeof narrow, "%3.1fE", volts);
            widenInto(out, narrow);
        });
        break;
    }
    case Fahrenheit:
        formatTemperature(temperatureFahrenheit_.read(), 'F');
        break;
    case Celsius:
        formatTemperature(temperature_.read(), 'C');
        break;
    }
}

void Clock803::formatTemperature(double degrees, char unit) {
    const int32_t whole = host::truncToInt32(degrees);
    topText_.show(FormatKey(TopFormat::Temperature, whole, unit), [whole, unit](Line& out) {
        // The third cell is the decimal-point cell, as narrow as a blank in the clock face: the last
        // digit moves behind it so that temperatures line up with the volts (59 shows as " 5 9F").
        char narrow[NARROW_CAPACITY] = {};
        const int length = std::snprintf(narrow, sizeof narrow, "%4d%c", static_cast<int>(whole), unit);
        if (length >= 3) {
            narrow[0] = narrow[1];
            narrow[1] = narrow[2];
            narrow[2] = ' ';
        }
        widenInto(out, narrow);
    });
}

// ---- lower line ----

void Clock803::formatBottomLine(int32_t now) {
    if (alarmPending_) {
        if (alarmFlash_.expired(now)) {
            alarmFlash_.startAt(now);
            alarmFlashOn_ = !alarmFlashOn_;
        }
        if (!alarmFlashOn_) {
            bottomText_.clear();
            return;
        }
    }
    if (setting_) {
        Line& text = bottomText_.edit();
        std::copy_n(editText_, TEXT_CAPACITY - 1, text);
        text[TEXT_CAPACITY - 1] = u'\0';
        if (!cursorOn_ && cursorIndex_ >= 0 && cursorIndex_ < TEXT_CAPACITY - 1) {
            text[cursorIndex_] = u'_';
        }
        if (cursorBlink_.expired(now)) {
            cursorBlink_.startAt(now);
            cursorOn_ = !cursorOn_;
        }
        return;
    }
    switch (mode_) {
    case UT:
        formatTime(host::truncToInt32(moduleVariable(utcHour_)),
                   host::truncToInt32(moduleVariable(utcMinute_)));
        break;
    case LT:
        formatTime(host::truncToInt32(moduleVariable(localHour_)),
                   host::truncToInt32(moduleVariable(localMinute_)));
        break;
    case FT:
        if (controlHold_.expired(now)) {
            // Held for the reset: the timer stands at 99:59 until CONTROL is released.
            flightTimer_.running = false;
            flightTimer_.count = FLIGHT_TIMER_RESET_COUNT;
        }
        formatTime(static_cast<int32_t>(flightTimer_.count / 3600),
                   static_cast<int32_t>(flightTimer_.count / 60 % 60));
        break;
    case ET: {
        // Every quotient of a 32-bit count of seconds by 60 fits an int32.
        const uint32_t minutes = elapsedTimer_.count / 60;
        if (minutes < 60) {
            formatTime(static_cast<int32_t>(minutes), static_cast<int32_t>(elapsedTimer_.count % 60));
        } else {
            formatTime(static_cast<int32_t>(elapsedTimer_.count / 3600), static_cast<int32_t>(minutes % 60));
        }
        break;
    }
    }
}

void Clock803::formatTime(int32_t first, int32_t second) {
    bottomText_.show(FormatKey(first, second), [first, second](Line& out) {
        char narrow[NARROW_CAPACITY] = {};
        std::snprintf(narrow, sizeof narrow, "%02d:%02d", static_cast<int>(first), static_cast<int>(second));
        widenInto(out, narrow);
    });
}

double Clock803::moduleVariable(host::ModuleVariable& variable) noexcept {
    host::panels::lookup_var(&variable);
    return variable.value;
}

// ---- buttons ----

void Clock803::onInputChanged(int32_t listenerId, double newValue, double oldValue) {
    const bool pressed = newValue > oldValue;
    switch (listenerId) {
    case VoltsButton:
        if (pressed) {
            topSelect_ = static_cast<TopSelect>((topSelect_ + 1) % 3);
        }
        break;
    case SelectButton:
        selectButton(pressed);
        break;
    case ControlButton:
        controlButton(pressed);
        break;
    default:
        break;
    }
}

void Clock803::selectButton(bool pressed) {
    if (!pressed) {
        // The hold ends with the release whatever else the release does, so that a release ignored
        // for the mode (CONTROL held, or a setting begun) never leaves the display test lit or
        // about to light with no button held.
        // A short press steps the mode; after a hold long enough for the display test it does not.
        const bool steps = !controlHeld() && !selectConsumed_ && !setting_ && !testDisplay_;
        selectHold_.stop();
        testDisplay_ = false;
        if (steps) {
            mode_ = static_cast<Mode>((mode_ + 1) % 4);
        }
        return;
    }
    selectConsumed_ = false;
    if (alarmPending_) {
        if (!controlHeld()) {
            clearAlarm();
        }
        selectConsumed_ = true;
    } else if (controlHeld()) {
        if (!setting_) {
            beginSetting();
        }
        selectConsumed_ = true;
    } else if (setting_) {
        // The next digit; the colon is skipped, and past the last digit the entry is taken.
        cursorIndex_ += 1;
        if (cursorIndex_ == 2) {
            cursorIndex_ = 3;
        }
        if (cursorIndex_ > 4) {
            setting_ = false;
            cursorIndex_ = 0;
            takeEntry();
        }
        selectConsumed_ = true;
    } else {
        selectHold_.startNow();
    }
}

void Clock803::takeEntry() {
    int64_t first = 0;
    int64_t second = 0;
    readEntry(editText(), first, second);
    if (mode_ == FT) {
        // Hours and minutes.
        const int64_t seconds = (first * 60 + second) * 60;
        ftAlarm_ = static_cast<int32_t>(std::clamp<int64_t>(seconds, INT32_MIN, INT32_MAX));
    } else if (mode_ == ET) {
        // Minutes and seconds, counted down.
        const int64_t seconds = first * 60 + second;
        elapsedTimer_.count = static_cast<uint32_t>(std::clamp<int64_t>(seconds, 0, UINT32_MAX));
        elapsedTimer_.countdown = true;
        elapsedTimer_.running = true;
        elapsedTimer_.lastTick = host::clockMs();
    }
}

void Clock803::controlButton(bool pressed) {
    if (alarmPending_) {
        clearAlarm();
        return;
    }
    if (!timerMode()) {
        return;
    }
    if (pressed) {
        if (selectHeld()) {
            if (!setting_) {
                beginSetting();
            }
        } else if (setting_) {
            incrementDigit();
        } else if (mode_ == FT) {
            controlHold_.startNow();
        }
        return;
    }
    if (setting_ || selectHeld()) {
        return;
    }
    if (mode_ == ET) {
        // Stopped at 0 -> running -> stopped with its count -> 0.
        if (elapsedTimer_.running) {
            elapsedTimer_.running = false;
            elapsedTimer_.alarming = false;
        } else if (elapsedTimer_.count == 0) {
            elapsedTimer_.running = true;
            elapsedTimer_.lastTick = host::clockMs();
        } else {
            elapsedTimer_.count = 0;
            elapsedTimer_.countdown = false;
            elapsedTimer_.alarming = false;
        }
    }
    controlHold_.stop();
    if (!flightTimer_.running) {
        flightTimer_.restart();
    }
}

void Clock803::incrementDigit() {
    if (cursorIndex_ < 0 || cursorIndex_ >= EDIT_CAPACITY - 1) {
        return;
    }
    char16_t& digit = editText_[cursorIndex_];
    digit = static_cast<char16_t>(digit + 1);
    // Tens of minutes or seconds run 0 to 5, units 0 to 9.
    const bool tens = cursorIndex_ == 0 || cursorIndex_ == 3;
    if (digit > (tens ? u'5' : u'9')) {
        digit = u'0';
    }
}

void Clock803::beginSetting() {
    if (!timerMode()) {
        return;
    }
    if (mode_ == FT) {
        formatTime(ftAlarm_ / 3600, (ftAlarm_ / 60) % 60);
    }
    // In ET the entry starts from the time as shown.
    std::fill(std::begin(editText_), std::end(editText_), u'\0');
    std::copy_n(bottomText_.buffer(), TEXT_CAPACITY - 1, editText_);
    setting_ = true;
    cursorBlink_.startNow();
    cursorOn_ = false;
    controlHold_.stop();
    selectHold_.stop();
}

std::u16string_view Clock803::topText() const noexcept { return topText_.view(); }
std::u16string_view Clock803::bottomText() const noexcept { return bottomText_.view(); }
std::u16string_view Clock803::editText() const noexcept { return textOf(editText_); }

} // namespace avionics
