#pragma once
// The panel clock's logic: an upper line with bus voltage or outside air temperature and a lower line
// with one of four times (UT, LT, flight time with its alarm, elapsed time counting up or down to an
// alarm), worked with three buttons read from named variables. Powered by the main bus, not by the
// avionics switch.
#include "avionics/core/DelayTimer.h"
#include "avionics/core/ElapsedCounter.h"
#include "avionics/core/InputMonitorListener.h"
#include "avionics/display/FormattedText.h"
#include "host/HostRecords.h"
#include "host/NamedVariable.h"

#include <cstdint>
#include <string_view>

namespace avionics {

class Clock803 final : public InputMonitorListener {
public:
    enum Mode : int32_t { UT = 0, LT = 1, FT = 2, ET = 3 };
    enum TopSelect : int32_t { Volts = 0, Fahrenheit = 1, Celsius = 2 };
    // Listener ids of the watched buttons.
    enum Control : int32_t { VoltsButton = 0, SelectButton = 1, ControlButton = 2 };

    static constexpr int32_t TEXT_CAPACITY = 8;
    static constexpr int32_t EDIT_CAPACITY = 9;
    // The looping alarm tone.
    static constexpr int32_t ALARM_SOUND_ID = 8002;
    // What a held CONTROL in FT shows before the flight timer restarts: 99:59.
    static constexpr uint32_t FLIGHT_TIMER_RESET_COUNT = 359940;

    // Powered on, as the clock is whenever its bus first comes up.
    Clock803();

    // Binds the host's time and temperature, registers its variables and watches the three buttons.
    void bind();
    void powerOn();
    void powerOff();
    void update(int32_t now);
    void onInputChanged(int32_t listenerId, double newValue, double oldValue) override;

    // What the display shows and the state behind it.
    std::u16string_view topText() const noexcept;
    std::u16string_view bottomText() const noexcept;
    // The same two lines as the display copies them, each with its stamp.
    using LineText = FormattedText<TEXT_CAPACITY>;
    const LineText& topLine() const noexcept { return topText_; }
    const LineText& bottomLine() const noexcept { return bottomText_; }
    Mode mode() const noexcept { return mode_; }
    TopSelect topSelect() const noexcept { return topSelect_; }
    bool testDisplay() const noexcept { return testDisplay_; }
    bool alarmPending() const noexcept { return alarmPending_; }
    bool setting() const noexcept { return setting_; }
    int32_t cursorIndex() const noexcept { return cursorIndex_; }
    std::u16string_view editText() const noexcept;
    int32_t ftAlarm() const noexcept { return ftAlarm_; }
    const ElapsedCounter& flightTimer() const noexcept { return flightTimer_; }
    const ElapsedCounter& elapsedTimer() const noexcept { return elapsedTimer_; }
    // The volts the clock reads, for its owner's power test.
    double busVolts() const noexcept { return voltage_.get(); }

private:
    void selectButton(bool pressed);
    void controlButton(bool pressed);
    void takeEntry();
    void incrementDigit();
    void beginSetting();
    void clearAlarm();
    void startAlarm(int32_t now);
    bool selectHeld() const noexcept { return select_.switchedOn(); }
    bool controlHeld() const noexcept { return control_.switchedOn(); }
    bool timerMode() const noexcept { return mode_ == FT || mode_ == ET; }

    void formatTopLine();
    void formatTemperature(double degrees, char unit);
    void formatBottomLine(int32_t now);
    void formatTime(int32_t first, int32_t second);
    double moduleVariable(host::ModuleVariable& variable) noexcept;

    Mode mode_ = LT;
    bool testDisplay_ = false;
    TopSelect topSelect_ = Volts;
    host::ModuleVariable localHour_{};
    host::ModuleVariable localMinute_{};
    host::ModuleVariable utcHour_{};
    host::ModuleVariable utcMinute_{};
    host::SimVarBinding temperature_;
    host::SimVarBinding temperatureFahrenheit_;
    host::NamedVariable voltage_;
    host::NamedVariable select_;
    host::NamedVariable control_;
    host::NamedVariable pause_;
    DelayTimer selectHold_{3000};
    DelayTimer controlHold_{3000};
    LineText topText_;
    LineText bottomText_;
    int32_t ftAlarm_ = 0; // seconds; 0 = none
    ElapsedCounter flightTimer_{0};
    ElapsedCounter elapsedTimer_{0};
    bool alarmPending_ = false;
    DelayTimer alarmFlash_{500};
    bool alarmFlashOn_ = false;
    bool setting_ = false;
    DelayTimer cursorBlink_{300};
    bool cursorOn_ = false;
    int32_t cursorIndex_ = 0;
    char16_t editText_[EDIT_CAPACITY] = {};
    int32_t alarmHandle_ = 0;
    // Whether the last SELECT press did something, so that its release does not also step the mode.
    bool selectConsumed_ = false;
};

} // namespace avionics
