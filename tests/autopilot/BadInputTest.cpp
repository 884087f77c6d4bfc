// Readings that are no numbers at all (NaN, infinities) or absurdly large, from every variable the
// control laws read: nothing non-finite reaches the servos or the host's trim, the servo holds its
// last finite position while the reading is unusable, and the law resumes unharmed when it recovers.
#include "avionics/autopilot/PitchChannel.h"
#include "avionics/autopilot/RollChannel.h"
#include "avionics/core/ClientEvent.h"
#include "tests/autopilot/ChannelFixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace {

namespace ev = avionics::clientevent;
using avionics::PitchChannel;
using avionics::RollChannel;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
// Two kinds of check are needed to stop these. NaN makes every ordered comparison false, so a test
// such as "reject if above the limit" lets it through, while 1e300 is finite and passes a plain
// std::isfinite check.
const double badValues[] = {NaN, Inf, -Inf, 1e300, -1e300};

class BadInputTest : public ChannelFixture {
public:
    // The base set-up runs once per test, while start() runs again for each case, so whatever a
    // case changes and start() does not rewrite carries over into the next case.
    void SetUp() override {
        ChannelFixture::SetUp();
        start();
    }
    // Fresh channels in a flight that runs every law: called again for each case.
    void start() {
        // emplace destroys the old channel and builds a new one in place, so no integrator, filter
        // or mode of the previous case survives.
        roll.emplace();
        pitch.emplace();
        roll->bind(frameSeconds);
        pitch->bind(frameSeconds);
        frameSeconds = FRAME_AT_18;
        // The host outlives the channels, so the values a case may have spoiled are written back
        // before the first new frame reads them.
        host.set("AileronPosition", 0.0);
        host.set("ElevatorPosition", 0.0);
        host.set("TrimChangeLastFrame", 0.0);
        simVar("AIRSPEED INDICATED", "knots", 0, 100.0);
        host.set("HsiConfiguration", 1.0);
        simVar("PLANE HEADING DEGREES GYRO", "degrees", 0, 90.0);
        simVar("NAV OBS", "degrees", 1, 90.0);
        simVar("HSI CDI NEEDLE", "number", 0, 0.0);
        simVar("DELTA HEADING RATE", "degrees per second", 0, 1.0);
        simVar("ELEVATOR TRIM INDICATOR", "position", 0, 0.25);
        host.set("AutopilotHeadingBug", 90.0);
        // Coupled on a course with the heading loop on, the pitch channel in VS climbing toward a
        // target it does not reach (the fake host does not fly), the servo deflected so the trim runs.
        roll->hdgButton();
        roll->navButton();
        // The target of -2000 against a fixed +1000 leaves an error of 3000 ft/min that never
        // shrinks, which keeps the pitch law working against the servo.
        pitch->setVsTarget(-2000);
        simVar("VELOCITY WORLD Y", "Feet per minute", 0, 1000.0);
        simVar("Indicated Altitude", "feet", 2, 5000.0);
        // Sixty frames of 50 ms move the host clock on by 3 s. The two checks below prove the
        // starting point: in an idle channel, a later "the servo did not move" would pass without
        // testing anything.
        frames(60);
        EXPECT_EQ(roll->lateralState(), RollChannel::Coupled);
        EXPECT_TRUE(pitch->trimRunning());
        // Empties the record of sent events, so that later checks see only what was sent after the
        // reading went bad.
        takeSent();
    }
    // The clock moves first, so roll sees a new time on each update. The 50 ms step does not
    // depend on frameSeconds, so host time runs on even when a test makes the frame time unusable.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            host.advanceMs(50);
            roll->update(host.clockMs);
            pitch->update();
        }
    }
    double aileron() { return host.get("AileronPosition"); }
    double elevator() { return host.get("ElevatorPosition"); }
    // Every value sent to the host is one a real host accepts.
    void expectSaneSends(const std::string& what) {
        // Events carry whole numbers, in which a NaN can no longer be recognised, so a bad
        // conversion is looked for as a value out of range. Events with other ids pass unchecked.
        for (const auto& [id, data] : takeSent()) {
            if (id == ev::ELEVATOR_TRIM_SET) {
                EXPECT_LE(std::abs(data), 16384 + 35 * 2) << what;
            } else if (id == ev::HEADING_BUG_SET) {
                // The range is half open: 0 and 359 pass, 360 does not.
                EXPECT_TRUE(data >= 0 && data < 360) << what << " bug " << data;
            } else if (id == ev::AP_VS_VAR_SET_ENGLISH) {
                EXPECT_LE(std::abs(data), 100000) << what;
            }
        }
    }
    // A held servo can look healthy while the state behind it is spoiled. NaN plus anything is
    // NaN, so one bad sample in a running sum would stay there after the reading recovers; hence
    // the sums are checked apart from the outputs.
    void expectControllersFinite(const std::string& what) {
        EXPECT_TRUE(std::isfinite(roll->l().integral())) << what;
        EXPECT_TRUE(std::isfinite(roll->l().derivative().sum())) << what;
        EXPECT_TRUE(std::isfinite(roll->hdg().derivative().sum())) << what;
        EXPECT_TRUE(std::isfinite(roll->loc().integral().sum())) << what;
        EXPECT_TRUE(std::isfinite(roll->loc().derivative().sum())) << what;
        EXPECT_TRUE(std::isfinite(roll->targetHeading())) << what;
        EXPECT_TRUE(std::isfinite(pitch->v().integral())) << what;
        EXPECT_TRUE(std::isfinite(pitch->v().derivative().sum())) << what;
        EXPECT_TRUE(std::isfinite(pitch->g().integral().sum())) << what;
        EXPECT_TRUE(std::isfinite(pitch->g().derivative().sum())) << what;
    }

    std::optional<RollChannel> roll;
    std::optional<PitchChannel> pitch;
};

struct Reading {
    const char* name;
    std::function<void(BadInputTest&, double)> set;
    // Written back to end the bad spell.
    double good;
    // A set flag demands that the servo stays exactly where it was, or that no trim event is sent.
    // A clear one leaves the law free to act: with a bad trim indicator the elevator may still
    // move, but the trim must stop.
    bool holdsAileron, holdsElevator, stopsTrim;
};

// Each reading the laws take, with what an unusable value of it holds.
std::vector<Reading> readings() {
    // The inner lambda copies the pointers, as it outlives this call; the string literals they
    // point to last for the whole program.
    auto sim = [](const char* name, const char* unit, int32_t index) {
        return [=](BadInputTest& t, double v) { t.host.setSimVar(name, unit, index, v); };
    };
    auto named = [](const char* name) { return [=](BadInputTest& t, double v) { t.host.set(name, v); }; };
    return {
        {"turn rate", sim("DELTA HEADING RATE", "degrees per second", 0), 1.0, true, false, false},
        {"gyro heading", sim("PLANE HEADING DEGREES GYRO", "degrees", 0), 90.0, true, false, false},
        {"needle", sim("HSI CDI NEEDLE", "number", 0), 0.0, false, false, false},
        {"course", sim("NAV OBS", "degrees", 1), 90.0, false, false, false},
        {"aileron servo", named("AileronPosition"), 0.0, true, false, false},
        {"vertical speed", sim("VELOCITY WORLD Y", "Feet per minute", 0), 1000.0, false, true, true},
        {"elevator servo", named("ElevatorPosition"), 4.0, false, true, true},
        {"trim change", named("TrimChangeLastFrame"), 0.0, false, true, true},
        {"trim indicator", sim("ELEVATOR TRIM INDICATOR", "position", 0), 0.25, false, false, true},
    };
}

TEST_F(BadInputTest, NoUnusableReadingReachesTheServosOrTheTrim) {
    const auto cases = readings();
    for (const Reading& reading : cases) {
        for (double bad : badValues) {
            const std::string what = std::string(reading.name) + " = " + std::to_string(bad);
            start();
            // Taken after the warm-up, so the reference is the position the running law had
            // reached, not the zero that start() wrote.
            const double aileronBefore = aileron();
            const double elevatorBefore = elevator();
            for (int i = 0; i < 5; ++i) {
                // Set again before every frame because the servo positions are also outputs: the
                // channel overwrites the bad value with a finite one, and a single write would
                // spoil only the first frame.
                reading.set(*this, bad); // the reading stays bad
                frames(1);
                // ASSERT leaves the whole test at the first non-finite servo, so the remaining
                // cases do not run; the EXPECT checks below let them go on.
                ASSERT_TRUE(std::isfinite(aileron())) << what;
                ASSERT_TRUE(std::isfinite(elevator())) << what;
                // A servo that read NaN itself is put back at its last finite position.
                if (reading.holdsAileron) {
                    EXPECT_DOUBLE_EQ(aileron(), aileronBefore) << what;
                }
                if (reading.holdsElevator) {
                    EXPECT_DOUBLE_EQ(elevator(), elevatorBefore) << what;
                }
                // This empties the record on each frame, so expectSaneSends at the end of the case
                // covers only the recovery frames.
                const auto sent = takeSent();
                for (const auto& [id, data] : sent) {
                    if (reading.stopsTrim) {
                        EXPECT_NE(id, ev::ELEVATOR_TRIM_SET) << what;
                    }
                    if (id == ev::ELEVATOR_TRIM_SET) {
                        EXPECT_LE(std::abs(data), 16384 + 70) << what;
                    }
                }
            }
            expectControllersFinite(what);
            // Back to a good value: the laws run again, from state that is still finite.
            reading.set(*this, reading.good);
            // A known position for the resumed law to move away from; it also replaces the 4.0
            // that the elevator servo row has just written.
            host.set("ElevatorPosition", 4.1);
            frames(3);
            EXPECT_TRUE(std::isfinite(aileron())) << what;
            EXPECT_TRUE(std::isfinite(elevator())) << what;
            EXPECT_NE(elevator(), 4.1) << what << ": the pitch law did not resume";
            expectControllersFinite(what);
            expectSaneSends(what);
        }
    }
}

// Only NaN has to leave the aileron exactly in place. For the other four values it may move, as
// long as it and the controller state stay finite.
TEST_F(BadInputTest, AHugeOrInfiniteAirspeedOnlyMaxesTheFactorWhileNaNHolds) {
    for (double bad : badValues) {
        start();
        const double before = aileron();
        simVar("AIRSPEED INDICATED", "knots", 0, bad);
        frames(3);
        EXPECT_TRUE(std::isfinite(aileron())) << bad;
        if (std::isnan(bad)) {
            EXPECT_DOUBLE_EQ(aileron(), before);
        }
        expectControllersFinite(std::to_string(bad));
    }
}

TEST_F(BadInputTest, AnUnusableFrameTimeHoldsBothServosAndSendsNoTrim) {
    // 0, -1 and 100 are finite, so a finiteness check alone would not turn them away.
    for (double bad : {NaN, Inf, -Inf, 0.0, -1.0, 1e300, 100.0}) {
        start();
        const double aileronBefore = aileron();
        const double elevatorBefore = elevator();
        frameSeconds = bad;
        frames(3);
        EXPECT_DOUBLE_EQ(aileron(), aileronBefore) << bad;
        EXPECT_DOUBLE_EQ(elevator(), elevatorBefore) << bad;
        EXPECT_TRUE(takeSent(ev::ELEVATOR_TRIM_SET).empty()) << bad;
        // Moving the bug between frames must not become a way round the hold and shift the servo.
        roll->moveBug(1);
        EXPECT_DOUBLE_EQ(aileron(), aileronBefore) << bad;
        expectControllersFinite(std::to_string(bad));
        // start() binds the new channels before it sets frameSeconds, so without this line they
        // would be bound while the value is still bad.
        frameSeconds = FRAME_AT_18;
    }
}

TEST_F(BadInputTest, AnUnusableAltitudeHoldsTheServoInAltitudeModesAndKeepsTheModes) {
    for (double bad : badValues) {
        for (auto mode : {PitchChannel::Alt, PitchChannel::Vs}) {
            start();
            pitch->setVerticalMode(mode);
            pitch->setArmMode(mode == PitchChannel::Vs ? PitchChannel::AltArmed : PitchChannel::NoArm);
            // Both altitudes equal the 5000 ft that start() feeds, which leaves the bad reading as
            // the only thing wrong.
            pitch->setArmedAltitude(5000);
            pitch->setHoldAltitude(5000);
            const double before = elevator();
            simVar("Indicated Altitude", "feet", 2, bad);
            frames(3);
            EXPECT_DOUBLE_EQ(elevator(), before) << bad;
            EXPECT_EQ(pitch->verticalMode(), mode) << bad; // no capture on a garbage altitude
            EXPECT_EQ(pitch->holdAltitude(), 5000);
            expectSaneSends(std::to_string(bad));
        }
        // ALT cannot be entered without an altitude to hold.
        start();
        simVar("Indicated Altitude", "feet", 2, bad);
        // No frame runs here, so the button itself has to refuse. start() leaves the channel in
        // VS, and staying there is the sign of refusal.
        pitch->altButton();
        EXPECT_EQ(pitch->verticalMode(), PitchChannel::Vs) << bad;
    }
}

TEST_F(BadInputTest, AnUnusableGlideslopeErrorNeverCapturesAndHoldsTheGlideslopeLaw) {
    for (double bad : badValues) {
        start();
        pitch->setArmMode(PitchChannel::GsArmed);
        simVar("NAV GLIDE SLOPE ERROR", "degrees", 1, bad);
        frames(2);
        EXPECT_EQ(pitch->verticalMode(), PitchChannel::Vs) << bad;
        // The mode is forced, since the bad error has just been shown not to capture. The elevator
        // is sampled only afterwards, because the VS law could still move it in the two frames
        // before.
        pitch->setVerticalMode(PitchChannel::Gs);
        const double before = elevator();
        frames(2);
        EXPECT_DOUBLE_EQ(elevator(), before) << bad;
        expectControllersFinite(std::to_string(bad));
    }
}

TEST_F(BadInputTest, AnUnusableVerticalSpeedKeepsTheTarget) {
    for (double bad : badValues) {
        start();
        pitch->setVsTarget(300);
        simVar("VELOCITY WORLD Y", "Feet per minute", 0, bad);
        // No frames run in this test: the sync and the button each meet the bad speed directly and
        // must fall back on the 300 already set.
        pitch->syncVerticalSpeed();
        EXPECT_EQ(pitch->vsTarget(), 300) << bad;
        pitch->setVerticalMode(PitchChannel::Alt);
        pitch->altButton();
        EXPECT_EQ(pitch->verticalMode(), PitchChannel::Vs);
        EXPECT_EQ(pitch->vsTarget(), 300) << bad;
        // Exactly two events, both with the kept target, so the bad speed never gets to the host.
        EXPECT_EQ(takeSent(ev::AP_VS_VAR_SET_ENGLISH), (std::vector<int32_t>{300, 300})) << bad;
    }
}

TEST_F(BadInputTest, AnUnusableBugIsNeitherSlewedNorMovedNorSent) {
    for (double bad : badValues) {
        start();
        const double slewed = roll->bugSlew().heading;
        host.set("AutopilotHeadingBug", bad);
        frames(2);
        EXPECT_DOUBLE_EQ(roll->bugSlew().heading, slewed) << bad;
        // Both calls move the bug relative to where it stands, and with no usable position to
        // start from there is nothing to send.
        roll->bugStep(+1);
        roll->moveBug(10);
        EXPECT_TRUE(takeSent(ev::HEADING_BUG_SET).empty()) << bad;
        // Without an HSI the bug is the course: the coupled target stays as it was.
        host.set("HsiConfiguration", 0.0);
        // The bug is still bad at this point, so these frames would take it as the course if it
        // were not refused.
        const double target = roll->targetHeading();
        frames(2);
        EXPECT_DOUBLE_EQ(roll->targetHeading(), target) << bad;
        EXPECT_TRUE(std::isfinite(aileron()));
    }
}

TEST_F(BadInputTest, AnUnusableNeedleNeitherCapturesNorIntercepts) {
    for (double bad : badValues) {
        start();
        // start() ends coupled, so the channel is reset and armed afresh. The needle goes bad
        // before any frame runs, which keeps the good 0.0 from capturing first.
        roll->reset();
        roll->hdgButton();
        roll->navButton();
        simVar("HSI CDI NEEDLE", "number", 0, bad);
        const double target = roll->targetHeading();
        frames(3);
        EXPECT_EQ(roll->lateralState(), RollChannel::Armed) << bad;
        // An intercept would show up as a changed target heading, even with the state still armed.
        EXPECT_DOUBLE_EQ(roll->targetHeading(), target) << bad;
    }
}

} // namespace
