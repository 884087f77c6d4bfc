// The roll and pitch channels closing the loop around the host simulator's flight model: the laws
// as written must fly that aircraft (turns onto the bug, vertical speed, altitude capture and hold,
// the trim), at the frame rates a host runs at.
#include "avionics/autopilot/PitchChannel.h"
#include "avionics/autopilot/RollChannel.h"
#include "avionics/core/ClientEvent.h"
#include "tests/autopilot/ChannelFixture.h"
#include "tools/gaugehost/world/Angles.h"
#include "tools/gaugehost/world/FlightControls.h"
#include "tools/gaugehost/world/FlightModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

namespace ev = avionics::clientevent;
using avionics::PitchChannel;
using avionics::RollChannel;
using gaugehost::world::Angles;
using gaugehost::world::FlightControls;
using gaugehost::world::FlightModel;
using gaugehost::world::Wind;

// Closes the loop in software: the host variables feed the roll and pitch channels, their servo
// positions go through FlightControls into FlightModel, and the new state is published for the
// next frame. start() has to run before fly() or frame(), because the channels sit in empty
// optionals until then.
class ClosedLoop : public ChannelFixture {
public:
    // A fresh aircraft in level flight, trimmed, and fresh channels.
    void start(double fps, double heading, double altitude) {
        frameSeconds = 1.0 / fps;
        model = FlightModel();
        controls = FlightControls();
        trim = 0.0;
        host.set("AileronPosition", 0.0);
        host.set("ElevatorPosition", 0.0);
        host.set("TrimChangeLastFrame", 0.0);
        // emplace destroys the previous channel, so no integral, mode or arm is carried from one
        // case of a loop into the next.
        roll.emplace();
        pitch.emplace();
        simVar("AUTOPILOT HEADING LOCK DIR", "degrees", 0, heading);
        model.state().headingTrueDegrees = heading;
        model.state().altitudeFeet = altitude;
        publish();
        roll->bind(frameSeconds);
        pitch->bind(frameSeconds);
        host.set("HsiConfiguration", 1.0);
        takeSent();
    }
    void publish() {
        const auto& s = model.state();
        simVar("PLANE HEADING DEGREES GYRO", "degrees", 0, s.headingTrueDegrees);
        simVar("DELTA HEADING RATE", "degrees per second", 0, s.turnRateDps);
        simVar("AIRSPEED INDICATED", "knots", 0, s.indicatedKnots);
        simVar("VELOCITY WORLD Y", "Feet per minute", 0, s.verticalSpeedFps * 60.0);
        simVar("Indicated Altitude", "feet", 2, s.altitudeFeet);
        // The channel steps the trim from this indicator, so the trim taken in frame() has to come
        // back here or the steps would not add up.
        simVar("ELEVATOR TRIM INDICATOR", "position", 0, trim);
    }
    // One avionics frame: the laws, the host taking the trim, the flight-control code, the model.
    void frame() {
        seconds += frameSeconds;
        // The clock is rounded from the running total, not added up in whole milliseconds: at 18
        // fps the first frames end at 56, 111 and 167 ms, with no drift.
        host.clockMs = 100000 + static_cast<int32_t>(std::lround(seconds * 1000.0));
        roll->update(host.clockMs);
        pitch->update();
        // 16384 units are full trim, so 8192 becomes 0.5. Taking the events before
        // controls.apply() lets a trim step act on the aircraft in the same frame; other events
        // are dropped.
        for (const auto& [id, data] : takeSent()) {
            if (id == ev::ELEVATOR_TRIM_SET) {
                trim = std::clamp(static_cast<double>(data) / 16384.0, -1.0, 1.0);
            }
        }
        FlightControls::Inputs inputs;
        inputs.autopilotAileron = true;
        inputs.autopilotElevator = true;
        inputs.aileronPosition = host.get("AileronPosition");
        inputs.elevatorPosition = host.get("ElevatorPosition");
        inputs.trim = trim;
        const auto surfaces = controls.apply(inputs);
        // Written after the channels have run, so the pitch channel takes this trim change into
        // account on the next frame.
        host.set("TrimChangeLastFrame", controls.trimChangeLastFrame());
        model.step(surfaces, wind, 0.0, frameSeconds);
        publish();
    }
    void fly(double duration, const std::function<void()>& everyFrame = {}) {
        const double end = seconds + duration;
        // Summing 1/18 leaves a rounding error; without the small margin a total just short of the
        // end would cost one more frame. Two seconds at 18 fps are 36 frames.
        while (seconds < end - 1e-9) {
            frame();
            if (everyFrame) {
                everyFrame();
            }
        }
    }
    double heading() const { return model.state().headingTrueDegrees; }
    double verticalSpeed() const { return model.state().verticalSpeedFps * 60.0; }
    double altitude() const { return model.state().altitudeFeet; }

    FlightModel model;
    FlightControls controls;
    Wind wind;
    double trim = 0.0;
    // Simulated time, which start() leaves alone, so the host clock keeps rising across the cases
    // of one test.
    double seconds = 0.0;
    std::optional<RollChannel> roll;
    std::optional<PitchChannel> pitch;
};

class ClosedLoopAt : public ClosedLoop, public ::testing::WithParamInterface<double> {};

TEST_P(ClosedLoopAt, TurnsOntoTheBug) {
    struct Turn {
        double from, bug;
    };
    for (const Turn turn : {Turn{0.0, 90.0}, Turn{200.0, 80.0}}) {
        start(GetParam(), turn.from, 3000.0);
        roll->hdgButton();
        fly(2.0);
        host.set("AutopilotHeadingBug", turn.bug);
        // +1 for a right turn, -1 for a left one: 0 to 90 gives +90, 200 to 80 gives -120.
        // Overshoot is then positive past the bug on either side: heading 78 in the left turn is
        // -1 * -2 = 2.
        const double direction = Angles::wrap180(turn.bug - turn.from) > 0 ? 1.0 : -1.0;
        double worstBank = 0.0, overshoot = 0.0;
        fly(150.0, [&] {
            worstBank = std::max(worstBank, std::fabs(model.state().bankDegrees));
            overshoot = std::max(overshoot, direction * Angles::wrap180(heading() - turn.bug));
        });
        double worstSettled = 0.0;
        fly(30.0,
            [&] { worstSettled = std::max(worstSettled, std::fabs(Angles::wrap180(heading() - turn.bug))); });
        std::printf("fps %.0f turn %g->%g bank %.1f overshoot %.2f settled %.2f\n", GetParam(), turn.from,
                    turn.bug, worstBank, overshoot, worstSettled);
        EXPECT_LE(worstBank, 30.0);
        EXPECT_LE(overshoot, 5.0);
        EXPECT_LE(worstSettled, 2.0);
    }
}

TEST_P(ClosedLoopAt, HoldsTheVerticalSpeedTargetAndTrims) {
    for (int32_t target : {700, -500, -1000}) {
        start(GetParam(), 0.0, 5000.0);
        pitch->setVsTarget(target);
        // The first minute is for reaching the rate and trimming; the second is measured. At -1000
        // ft/min the two take about 2000 of the 5000 ft.
        fly(60.0);
        double worst = 0.0, worstServo = 0.0;
        fly(60.0, [&] {
            worst = std::max(worst, std::fabs(verticalSpeed() - target));
            worstServo = std::max(worstServo, std::fabs(host.get("ElevatorPosition")));
        });
        std::printf("fps %.0f vs %d worst %.1f servo %.2f trim %.3f\n", GetParam(), target, worst, worstServo,
                    trim);
        EXPECT_LE(worst, 100.0);
        // The trim starts once the servo has stayed beyond 4, so a settled servo within 5 shows
        // that the trim has taken over the load.
        EXPECT_LE(worstServo, 5.0);
    }
}

TEST_P(ClosedLoopAt, CapturesAndHoldsTheArmedAltitude) {
    struct Capture {
        double from;
        int32_t armed, rate;
    };
    for (const Capture c : {Capture{3000.0, 4000, 700}, Capture{6000.0, 5000, -700}}) {
        start(GetParam(), 0.0, c.from);
        pitch->setVsTarget(c.rate);
        pitch->setArmMode(PitchChannel::AltArmed);
        pitch->setArmedAltitude(c.armed);
        double overshoot = 0.0;
        const double direction = c.rate > 0 ? 1.0 : -1.0;
        // 1000 ft at 700 ft/min take about 86 s, so 180 s hold the approach, the capture and the
        // settling.
        fly(180.0, [&] { overshoot = std::max(overshoot, direction * (altitude() - c.armed)); });
        double worst = 0.0;
        fly(60.0, [&] { worst = std::max(worst, std::fabs(altitude() - c.armed)); });
        std::printf("fps %.0f capture %d overshoot %.1f hold %.1f mode %d\n", GetParam(), c.armed, overshoot,
                    worst, pitch->verticalMode());
        EXPECT_EQ(pitch->verticalMode(), PitchChannel::Alt);
        EXPECT_LE(overshoot, 50.0);
        EXPECT_LE(worst, 20.0);
    }
}

TEST_P(ClosedLoopAt, AltPressedInADescentHoldsThatAltitude) {
    start(GetParam(), 0.0, 6000.0);
    pitch->setVsTarget(-700);
    fly(30.0);
    pitch->altButton();
    const double pressedAt = altitude();
    ASSERT_EQ(pitch->verticalMode(), PitchChannel::Alt);
    // The button rounds to a multiple of 20 ft, at most 10 ft away at these altitudes, so 20
    // leaves room.
    EXPECT_LE(std::fabs(pitch->holdAltitude() - pressedAt), 20.0);
    fly(30.0);
    double worst = 0.0;
    fly(60.0, [&] { worst = std::max(worst, std::fabs(altitude() - pitch->holdAltitude())); });
    std::printf("fps %.0f alt pressed at %.1f hold %d worst %.1f\n", GetParam(), pressedAt,
                pitch->holdAltitude(), worst);
    EXPECT_LE(worst, 20.0);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, ClosedLoopAt, ::testing::Values(18.0, 30.0, 60.0));

} // namespace
