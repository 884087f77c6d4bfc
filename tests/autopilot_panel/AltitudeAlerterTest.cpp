#include "avionics/autopilot/AltitudeAlerter.h"
#include "tests/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using avionics::AltitudeAlerter;
using avionics::AutopilotTone;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

enum class Alert { Off, Steady, Flashing };

const char* name(Alert a) { return a == Alert::Off ? "off" : a == Alert::Steady ? "steady" : "flashing"; }

class AltitudeAlerterTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        host.set("Interior", 1.0);
    }
    // Frames of 10 ms at `altitude` for `ms`; what ALERT did over them.
    Alert fly(double altitude, int32_t ms) {
        bool sawOn = false;
        bool sawOff = false;
        for (int32_t t = 0; t < ms; t += 10) {
            host.advanceMs(10);
            alerter.update(host.clockMs, altitude, selected, tone);
            (alerter.alerting ? sawOn : sawOff) = true;
        }
        return sawOn && sawOff ? Alert::Flashing : sawOn ? Alert::Steady : Alert::Off;
    }
    int tones() const {
        int count = 0;
        for (const auto& s : host.soundCalls) {
            count += s.call == "create" && s.value == AutopilotTone::ALTITUDE;
        }
        return count;
    }
    struct Step {
        double altitude;
        int32_t settleMs; // flown first, not judged
        int32_t ms;       // then judged
        Alert alert;
        int tonesSoFar;
    };
    void flyAll(const Step* steps, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const Step& s = steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(s.altitude) + " ft");
            fly(s.altitude, s.settleMs);
            EXPECT_STREQ(name(fly(s.altitude, s.ms)), name(s.alert));
            EXPECT_EQ(tones(), s.tonesSoFar);
        }
    }

    double selected = 8000.0;
    AltitudeAlerter alerter;
    AutopilotTone tone;
};

TEST_F(AltitudeAlerterTest, ClimbToTheSelectionThenTwoDeparturesWithOneTone) {
    const Step steps[] = {
        {5000, 0, 100, Alert::Off, 0},       {7000, 0, 100, Alert::Off, 0}, // exactly 1000 ft away: not yet
        {7001, 0, 500, Alert::Steady, 1},                                   // one tone, steady
        {7800, 0, 100, Alert::Steady, 1},                                   // exactly 200 ft: nothing changes
        {7801, 0, 100, Alert::Off, 1},                                      // within 200 ft: off
        {7980, 0, 100, Alert::Off, 1},                                      // exactly 20 ft: not reached yet
        {7981, 0, 1900, Alert::Flashing, 1},                                // reached: 2 s of flashing
        {8000, 200, 1000, Alert::Off, 1},                                   // the capture flash is over
        {8250, 0, 1000, Alert::Flashing, 2},                                // departure: a tone and flashing
        {8150, 0, 500, Alert::Off, 2},                                      // back within 200 ft
        {8250, 0, 1000, Alert::Flashing, 2}, // a second departure flashes without a tone
        {9000, 0, 100, Alert::Off, 2},       // 1000 ft away: everything cleared
        {8500, 0, 500, Alert::Steady, 3},    // approaching again: steady with a tone
    };
    flyAll(steps, std::size(steps));
}

TEST_F(AltitudeAlerterTest, FlashPhasesLast300ms) {
    fly(7500, 100);
    fly(7990, 10); // reached
    std::vector<int32_t> toggles;
    bool last = alerter.alerting;
    const int32_t start = host.clockMs;
    for (int i = 0; i < 250; ++i) {
        fly(7990, 10);
        if (alerter.alerting != last) {
            toggles.push_back(host.clockMs - start);
            last = alerter.alerting;
        }
    }
    // ALERT was on from the approach. Each phase ends on the first 10 ms frame more than 300 ms after
    // it began; the first frame more than 2 s after the capture ends the flash, and within 200 ft
    // ALERT is off.
    EXPECT_EQ(toggles, (std::vector<int32_t>{310, 620, 930, 1240, 1550, 1860, 2010}));
    EXPECT_FALSE(alerter.alerting);
}

TEST_F(AltitudeAlerterTest, TheBandBetween1000And1050ftLeavesAnApproachAlone) {
    const Step steps[] = {
        {7100, 0, 100, Alert::Steady, 1}, // approaching: on
        {6980, 0, 100, Alert::Steady, 1}, // 1020 ft away, not reached: nothing changes
        {6949, 0, 100, Alert::Off, 1},    // beyond 1050 ft: cleared
        {6980, 0, 100, Alert::Off, 1},    // and stays off in the band
        {7100, 0, 100, Alert::Steady, 2}, // a new approach sounds again
    };
    flyAll(steps, std::size(steps));
}

TEST_F(AltitudeAlerterTest, AKnobStepReArmsTheAlerter) {
    struct Case {
        const char* what;
        double stepAt;       // where the aircraft is when the selection is stepped (or not)
        bool stepped;        // rearm() called, as every knob step does
        double newSelection; // the selection after the step
        double nextAltitude; // then flown to
        Alert next;
        int tones;
    } cases[] = {
        // Back within 200 ft and no step: the next departure flashes without a tone.
        {"no step", 8150, false, 8000, 8250, Alert::Flashing, 2},
        // A step within 1000 ft forgets the reach: the next 250 ft is an approach, steady and toned.
        {"step near", 8150, true, 8000, 8250, Alert::Steady, 3},
        // A step 1000 ft or more away also puts the flashing ALERT out at once; the new selection
        // is then approached.
        {"step far", 8250, true, 10000, 9500, Alert::Steady, 3},
        // The same move of the selection without the re-arm keeps the reach: a departure, untoned.
        {"moved without a step", 8250, false, 10000, 9500, Alert::Flashing, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.soundCalls.clear();
        alerter = AltitudeAlerter{};
        selected = 8000;
        fly(7500, 100);                             // tone 1
        fly(8000, 2100);                            // reached, capture flash over
        EXPECT_EQ(fly(8250, 500), Alert::Flashing); // tone 2
        fly(c.stepAt, 100);
        selected = c.newSelection;
        if (c.stepped) {
            alerter.rearm(c.stepAt, selected);
            EXPECT_FALSE(alerter.reached);
            EXPECT_FALSE(alerter.deviationToned);
            if (c.newSelection != 8000) {
                EXPECT_FALSE(alerter.alerting);
            }
        }
        EXPECT_STREQ(name(fly(c.nextAltitude, 700)), name(c.next));
        EXPECT_EQ(tones(), c.tones);
    }
}

TEST_F(AltitudeAlerterTest, SilentOutsideTheCockpitButAnnunciatedAllTheSame) {
    host.set("Interior", 0.5);
    EXPECT_EQ(fly(7500, 200), Alert::Steady);
    EXPECT_EQ(tones(), 0);
    EXPECT_EQ(alerter.toneHandle, 0);
    host.set("Interior", 0.51);
    fly(9500, 10);
    fly(7500, 10);
    EXPECT_EQ(tones(), 1);
    EXPECT_NE(alerter.toneHandle, 0);
}

TEST_F(AltitudeAlerterTest, AnAltitudeThatIsNotANumberChangesNothing) {
    fly(7500, 100);
    ASSERT_TRUE(alerter.alerting);
    for (double bad :
         {NaN, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(fly(bad, 500), bad == bad ? Alert::Off : Alert::Steady);
        fly(7500, 100);
    }
    EXPECT_EQ(tones(), 3); // the two infinities are more than 1050 ft away: each clears, then re-alerts
}

} // namespace
