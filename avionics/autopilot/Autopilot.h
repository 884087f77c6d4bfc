#pragma once
// The autopilot's control head: reads the twelve panel controls, owns the roll and pitch channels,
// decides when the autopilot is engaged, runs the power-up self test and the altitude alerter, and
// produces the display texts and annunciators.
//
// The host's own autopilot serves only as the engage switch: "AUTOPILOT MASTER" is the engaged state
// and is toggled with a key event. While engaged the channels fly the aircraft through the servo
// variables and "ApDisableAileron"/"ApDisableElevator" are held at 1; every host sub-mode that would
// act on the controls at the same time is switched off whenever it reads on.
#include "avionics/autopilot/AltitudeAlerter.h"
#include "avionics/autopilot/AutopilotTone.h"
#include "avionics/autopilot/PitchChannel.h"
#include "avionics/autopilot/RollChannel.h"
#include "avionics/core/AutopilotLink.h"
#include "avionics/core/DelayTimer.h"
#include "avionics/core/InputMonitorListener.h"
#include "avionics/core/LastFiniteValue.h"
#include "avionics/display/FormattedText.h"
#include "host/NamedVariable.h"

#include <cstdint>
#include <string_view>

namespace avionics {

class Autopilot final : public InputMonitorListener, public AutopilotLink {
public:
    // Listener ids of the panel controls.
    enum Control : int32_t {
        ApButton = 0,
        HdgButton = 1,
        NavButton = 2,
        AprButton = 3,
        RevButton = 4,
        AltButton = 5,
        UpButton = 6,
        DnButton = 7,
        ArmButton = 8,
        BaroButton = 9,
        OuterKnob = 10,
        InnerKnob = 11,
    };

    static constexpr int32_t TEXT_CAPACITY = 8;
    static constexpr int32_t TEST_FINISHED = 4;
    static constexpr int32_t TEST_DARK_MS = 1400;
    static constexpr int32_t TEST_DIGIT_MS = 700;
    static constexpr int32_t TEST_SEGMENTS_MS = 4500;
    static constexpr int32_t ENGAGE_HOLD_MS = 250;
    static constexpr int32_t TARGET_ON_SHOW_MS = 3000;
    static constexpr int32_t BARO_ON_SHOW_MS = 3000;
    static constexpr int32_t BARO_UNIT_HOLD_MS = 2000;
    static constexpr int32_t FIRST_REPEAT_MS = 800;
    static constexpr int32_t REPEAT_MS = 330;
    static constexpr int32_t DISCONNECT_ALERT_MS = 4000;
    static constexpr int32_t DISCONNECT_FLASH_MS = 300;
    // UP/DN held in ALT hold: the climb or descent flown while held, feet per minute.
    static constexpr int32_t OVERRIDE_RATE = 500;
    // UP/DN released in ALT hold: the hold moves by this much, feet.
    static constexpr int32_t HOLD_NUDGE = 20;
    // The altitude selection's limits, feet (compared in whole feet).
    static constexpr int32_t OUTER_STEP = 1000;
    static constexpr int32_t INNER_STEP = 100;
    static constexpr int32_t OUTER_HIGHEST_BEFORE_STEP_UP = 99000;
    static constexpr int32_t INNER_HIGHEST_BEFORE_STEP_UP = 99900;

    // Host key events.
    static constexpr uint32_t MASTER_TOGGLE = 65580;  // 0x1002C
    static constexpr uint32_t YAW_DAMPER_OFF = 66070; // 0x10216
    static constexpr uint32_t KOHLSMAN_INC = 65883;   // 0x1015B
    static constexpr uint32_t KOHLSMAN_DEC = 65884;   // 0x1015C
    static constexpr uint32_t OWN_ALTIMETER = 2;      // the autopilot's altimeter, index 2

    Autopilot() = default;
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // Binds the host variables, normalises the selected altitude to whole hundreds, registers the panel
    // controls, binds both channels (which read `frameSeconds` at every servo run), gives the event
    // bridge the channels and this panel, then powers on (which starts the self test).
    void bind(const double& frameSeconds);
    // Reset, then the self test from its dark stage.
    void powerOn();
    // Texts, annunciators and the engaged state cleared, the self test back to its start, the tones
    // stopped and both channels reset. The other timers and the alerter keep their state.
    void powerOff();
    // One frame; `now` is the frame's clock() tick. Frozen while "Paused" reads above 0.5.
    void update(int32_t now);

    void onInputChanged(int32_t listenerId, double newValue, double oldValue) override;

    // Host events routed by the event bridge.
    void altButton() override;
    void innerKnob(bool increase) override;
    double selectedAltitude() const override { return selectedAltitude_.get(); }

    std::u16string_view lateralText() const noexcept;
    std::u16string_view lateralArmedText() const noexcept;
    std::u16string_view verticalText() const noexcept;
    std::u16string_view verticalArmedText() const noexcept;
    std::u16string_view numberText() const noexcept;
    // The same five texts as the display copies them, each with its stamp.
    using WindowText = FormattedText<TEXT_CAPACITY>;
    const WindowText& lateralWindow() const noexcept { return lateralText_; }
    const WindowText& lateralArmedWindow() const noexcept { return lateralArmedText_; }
    const WindowText& verticalWindow() const noexcept { return verticalText_; }
    const WindowText& verticalArmedWindow() const noexcept { return verticalArmedText_; }
    const WindowText& numberWindow() const noexcept { return numberText_; }

    struct Annunciators {
        bool ap = false;
        bool hpa = false;
        bool inHg = false;
        bool fpm = false;
        bool ft = false;
        bool trim = false;
        bool yd = false;
        bool alert = false;
    };
    const Annunciators& annunciators() const noexcept { return ann_; }

    bool engaged() const noexcept { return engaged_; }
    bool flashOn() const noexcept { return flashOn_; }
    int32_t testStage() const noexcept { return testStage_; }
    const AltitudeAlerter& alerter() const noexcept { return alerter_; }
    RollChannel& roll() noexcept { return roll_; }
    PitchChannel& pitch() noexcept { return pitch_; }
    const RollChannel& roll() const noexcept { return roll_; }
    const PitchChannel& pitch() const noexcept { return pitch_; }

    // The all-segments texts of the five fields, lit by the self test and drawn unlit behind the display.
    static constexpr std::u16string_view ALL_SEGMENTS[5] = {u"\\)\\", u"\\8\\", u"8\\|", u"|8|", u"88,888"};

private:
    void bindHost();
    void normaliseSelectedAltitude();
    void watchControls();

    void runSelfTest(int32_t now);
    void enterTestStage(int32_t stage);
    void followDisengaged(int32_t now);
    void engage();
    void updateLateral(int32_t now);
    void updateVertical();
    void updateNumberField(int32_t now);
    void updateAnnunciators();
    void repeatVerticalSpeedSteps(int32_t now);

    void apButton(bool pressed);
    void upDownButton(bool up, bool pressed);
    void armButton();
    void baroButton(bool pressed);
    void knob(int32_t step, int32_t baroSteps, bool increase);
    // One step of the target on show: 100 ft/min within the panel's limits, sent to the host.
    void stepTarget(bool up);

    // "AUTOPILOT MASTER" reads non-zero now (a value that is not a number is non-zero).
    bool masterOn() const noexcept { return !(master_.read() == 0.0); }
    double indicatedAltitude() const noexcept { return altitude_.read(); }
    bool usesHectopascals() const noexcept { return useMillibars_.get() > 0.5; }

    host::SimVarBinding master_;
    host::SimVarBinding yawDamper_;
    host::SimVarBinding baro_;             // "KOHLSMAN SETTING MB", index 2, in millibars
    int32_t barsUnit_ = 0;                 // the same setting read in bars ...
    int32_t inHgUnit_ = 0;                 // ... or in inches of mercury, for the display
    host::SimVarBinding altitude_;         // "Indicated Altitude", index 2
    host::NamedVariable selectedAltitude_; // "AutopilotAltAlerter", feet
    // What the altitude knobs step from while the selection reads NaN or an infinity.
    LastFiniteValue lastSelection_{0.0};
    host::NamedVariable useMillibars_; // "AutopilotUseMilibars"
    host::NamedVariable paused_;
    host::NamedVariable aileronDisable_;
    host::NamedVariable elevatorDisable_;
    bool engaged_ = false;
    WindowText lateralText_;
    WindowText lateralArmedText_;
    WindowText verticalText_;
    WindowText verticalArmedText_;
    WindowText numberText_;
    DelayTimer vsDisplay_{TARGET_ON_SHOW_MS};
    DelayTimer upRepeat_{REPEAT_MS};
    DelayTimer downRepeat_{REPEAT_MS};
    DelayTimer baroDisplay_{BARO_ON_SHOW_MS};
    DelayTimer baroHold_{BARO_UNIT_HOLD_MS};
    DelayTimer apHold_{ENGAGE_HOLD_MS};
    DelayTimer disconnectAlert_{DISCONNECT_ALERT_MS};
    DelayTimer disconnectFlash_{DISCONNECT_FLASH_MS};
    bool flashOn_ = false;
    Annunciators ann_;
    int32_t toneHandle_ = 0;
    AltitudeAlerter alerter_;
    int32_t testStage_ = 0;
    DelayTimer testTimer_;
    RollChannel roll_;
    PitchChannel pitch_;
    AutopilotTone tone_;
};

} // namespace avionics
