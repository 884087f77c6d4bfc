#pragma once
// The transponder's control head and display. The transponder itself is the host's: this sets its
// squawk with a key event, shows the code and, in ALT, the pressure altitude in hundreds of feet,
// flashes the reply light, and keeps one pre-programmed VFR code in a 4-byte file. The pressure
// altitude is what the host's third altimeter reads once this holds it at the standard 1013 mb.
#include "avionics/core/DelayTimer.h"
#include "avionics/core/InputMonitorListener.h"
#include "avionics/display/FormattedText.h"
#include "avionics/display/TextGauge.h"
#include "host/NamedVariable.h"
#include "platform/graphics/Graphics.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace avionics {

class Xpdr final : public InputMonitorListener {
public:
    enum Knob : int32_t { Off = 0, Standby = 1, Test = 2, On = 3, Alt = 4 };
    // Listener ids of the watched controls: the knob, the digits 0..7 as 1..8, CLR, VFR, IDENT.
    enum Control : int32_t {
        KnobControl = 0,
        FirstDigit = 1,
        LastDigit = 8,
        Clear = 9,
        Vfr = 10,
        Ident = 11
    };

    // Host key events: the squawk (BCD) and one step of an altimeter's pressure setting.
    static constexpr uint32_t SQUAWK_SET = 65715;    // 0x100B3
    static constexpr uint32_t KOHLSMAN_UP = 65883;   // 0x1015B
    static constexpr uint32_t KOHLSMAN_DOWN = 65884; // 0x1015C
    // The altimeter held at the standard setting, and that setting in whole millibars.
    static constexpr uint32_t ALTIMETER = 3;
    static constexpr int32_t STANDARD_MB = 1013;
    static constexpr int32_t PRESSURE_STEPS_PER_FRAME = 3;
    // The VFR code when no file gives one: 1200.
    static constexpr int32_t DEFAULT_VFR_CODE = 0x1200;

    static constexpr int32_t TEST_MS = 4000;
    static constexpr int32_t IDENT_MS = 18000;
    static constexpr int32_t VFR_HOLD_MS = 2000;
    static constexpr int32_t ENTRY_MS = 3500;
    static constexpr int32_t REPLY_FLASH_MS = 300;
    static constexpr int32_t FIRST_REPLY_PAUSE_MS = 10000;

    static constexpr int32_t TEXT_CAPACITY = 8;
    static constexpr int32_t CODE_DIGITS = 4;

    Xpdr();
    ~Xpdr();
    Xpdr(const Xpdr&) = delete;
    Xpdr& operator=(const Xpdr&) = delete;

    // Binds the host, registers the watches, forms the VFR file's path, clears the entry and the test,
    // reads the knob, and creates the display at the origin with the LCD face at `fontSize` pixels.
    void build(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize);
    // The avionics bus came on: entry, test and reply cleared, the knob read again, the reply pause
    // restarted. There is no power-off: with the bus off the transponder is neither updated nor drawn.
    void powerOn();
    void update(int32_t now);
    void draw(gfx::Graphics& graphics);
    void drawUnlitSegments(gfx::Graphics& graphics);
    void setTextColour(gfx::Argb colour);
    void onInputChanged(int32_t listenerId, double newValue, double oldValue) override;

    // The VFR code file, read or written whole. A missing or short file, a failed write, or a record
    // that is not a squawk code gives false and changes nothing.
    bool loadVfrCode(int32_t& code) const;
    bool saveVfrCode(int32_t code) const;

    // Whether `bcd` is a squawk: four octal digits as BCD, 0x0000 to 0x7777.
    static bool isSquawk(int64_t bcd) noexcept;

    std::u16string_view altText() const noexcept;
    std::u16string_view codeText() const noexcept;
    int32_t knob() const noexcept { return knob_; }
    bool testing() const noexcept { return test_; }
    bool replyLit() const noexcept { return reply_; }
    bool entering() const noexcept { return entryTimer_.running; }
    int32_t previousCode() const noexcept { return previousCode_; }
    const std::u16string& vfrCodePath() const noexcept { return vfrCodePath_; }

    // The eight text fields: altitude, code, "ALT", "GND", "ON", "SBY", "R", "FL".
    static constexpr int32_t FIELD_COUNT = 8;
    const TextGauge& field(int32_t i) const noexcept { return fields_[i]; }

private:
    enum Field : int32_t { AltField, CodeField, AltLabel, GndLabel, OnLabel, SbyLabel, ReplyLabel, FlLabel };

    void bind();
    void createDisplay(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize);
    void readKnob() noexcept;
    void restartReplyPause() noexcept;

    void digit(int32_t value);
    void clear();
    void endEntry() noexcept;
    void commitEntry();
    void turnKnob(double position);
    void vfrButton(bool pressed);
    void identButton();

    void driveAltimeter(int32_t pressureMb);
    void updateAltText(int32_t pressureMb);
    void updateCodeText();
    bool replying() const noexcept { return knob_ == On || knob_ == Alt; }
    static void sendSquawk(int32_t bcd) noexcept;

    int32_t knob_ = Off;
    host::SimVarBinding code_;
    host::SimVarBinding codeBcd_;
    host::SimVarBinding altitude_;
    host::SimVarBinding pressure_;
    host::NamedVariable knobPosition_;
    host::NamedVariable identButton_;
    host::NamedVariable failFlag_;
    FormattedText<TEXT_CAPACITY> altText_;
    FormattedText<TEXT_CAPACITY> codeText_;
    bool test_ = false;
    DelayTimer testTimer_{TEST_MS};
    DelayTimer identTimer_{IDENT_MS};
    DelayTimer vfrHold_{VFR_HOLD_MS};
    DelayTimer entryTimer_{ENTRY_MS};
    DelayTimer replyOn_{REPLY_FLASH_MS};
    DelayTimer replyOff_{FIRST_REPLY_PAUSE_MS};
    int32_t digitCount_ = 0;
    int32_t previousCode_ = 0;
    bool previousCodeKnown_ = false; // a VFR press has replaced a code since the module loaded
    bool reply_ = false;
    std::u16string vfrCodePath_;
    TextGauge fields_[FIELD_COUNT];
};

} // namespace avionics
