// The pitch channel through the fake host: the vertical-speed targets of every mode, the altitude and
// glideslope captures, the servo's rate and dead band, the trim and its delay, the target's steps and
// synchronisation, and the host's own pitch modes.
#include "avionics/autopilot/PitchChannel.h"
#include "avionics/core/ClientEvent.h"
#include "tests/autopilot/ChannelFixture.h"

#include <cmath>

namespace {

namespace ev = avionics::clientevent;
using avionics::PitchChannel;

constexpr uint32_t HOST_VS_HOLD_OFF = 66101;

// Drives a bound channel one update at a time: a test sets host variables and channel state, runs
// frame(), then reads the servo from "ElevatorPosition" and the demanded rate from the setpoint
// "V" was last given. The host variables keep their values between frames, so a test sets again
// just what changes. Cases that depend on controller history use a fresh channel instead of the
// member.
class PitchChannelTest : public ChannelFixture {
public:
    void SetUp() override {
        ChannelFixture::SetUp();
        pitch.bind(frameSeconds);
        host.transmissions.clear();
    }
    void frame(int32_t ms = 50) {
        // The clock moves before the update, so the trim delay sees the new time. It is
        // independent of frameSeconds: 50 ms pass here while the per-frame amounts use 1/18 s,
        // about 55.6 ms.
        host.advanceMs(ms);
        pitch.update();
    }
    void verticalSpeed(double fpm) { simVar("VELOCITY WORLD Y", "Feet per minute", 0, fpm); }
    void altitude(double feet) { simVar("Indicated Altitude", "feet", 2, feet); }
    void glideslope(double degrees) { simVar("NAV GLIDE SLOPE ERROR", "degrees", 1, degrees); }
    void trimIndicator(double position) { simVar("ELEVATOR TRIM INDICATOR", "position", 0, position); }
    double elevator() { return host.get("ElevatorPosition"); }
    // The target vertical speed of the last servo run: what "V" was given as its setpoint.
    double target() const { return pitch.v().lastSetpoint(); }

    PitchChannel pitch;
};

// "V" sums its integral without a window, while "G" keeps the last 180 samples, ten seconds at 18
// frames a second, and takes its derivative over 18, one second. The threshold of 30 mutes the
// derivative of "V" for errors below 30 ft/min; at 0 that of "G" acts at any error.
TEST_F(PitchChannelTest, BindSetsTheGains) {
    EXPECT_DOUBLE_EQ(pitch.v().kp, 0.04);
    EXPECT_DOUBLE_EQ(pitch.v().ki, 0.0001);
    EXPECT_DOUBLE_EQ(pitch.v().kd, 0.4);
    EXPECT_DOUBLE_EQ(pitch.v().derivativeThreshold, 30.0);
    EXPECT_EQ(pitch.v().Nd(), 5u);
    EXPECT_DOUBLE_EQ(pitch.g().kp, 2000.0);
    EXPECT_DOUBLE_EQ(pitch.g().ki, 20.0);
    EXPECT_DOUBLE_EQ(pitch.g().kd, 4000.0);
    EXPECT_DOUBLE_EQ(pitch.g().derivativeThreshold, 0.0);
    EXPECT_EQ(pitch.g().integral().length(), 180u);
    EXPECT_EQ(pitch.g().Nd(), 18u);
}

// VS 700 at 500 ft/min, c = 1. "V" sees e = 200 with setpoint 700:
//  1: I 0.02, P 8, m = (200 - 700) / 5 = -100, D -40 -> V -31.98, demand 15: +0.25 -> 0.25
//  2: I 0.04, P 8, m = -100 + 40 (the change 200 reused) = -60, D -24 -> V -15.96, demand 15 -> 0.5
//  3: I 0.06, m -20, D -8 -> V 0.06, demand -0.06, 0.56 away: -0.25 -> 0.25
//  4: I 0.08, m 20, D 8 -> V 16.08, demand -15 -> 0.0
TEST_F(PitchChannelTest, VsModeMovesTheServoAQuarterPerFrameTowardTheDemand) {
    pitch.setVsTarget(700);
    verticalSpeed(500.0);
    // The demand is the output of "V" with its sign turned and limited to +-15, so -31.98 asks +15
    // and 16.08 asks -15. The large negative derivative of frame 1 comes from the setpoint jumping
    // from 0 to 700; as the repeated change of 200 fills the window, it turns positive and the
    // servo goes back.
    const double expected[] = {0.25, 0.5, 0.25, 0.0};
    for (double position : expected) {
        frame();
        EXPECT_NEAR(elevator(), position, 1e-12);
        EXPECT_DOUBLE_EQ(target(), 700.0);
    }
    EXPECT_TRUE(takeSent().empty()); // within +-4: no trim
}

// A fresh channel at VS 700 and 500 ft/min demands +15 (frame 1 above); the servo stays put within 0.4
// of the demand, apart from the trim's change of the last frame, and never leaves +-15.
TEST_F(PitchChannelTest, TheServoHasADeadBandAndLimits) {
    struct Case {
        double position, trimChange, after;
    };
    // At 14.7 the demand is 0.3 away, so the servo stays; at 14.5 it is 0.5 away and moves to
    // 14.75. The trim change is added in either case and the limit comes last: 14.9 + 0.5 is cut
    // to 15, and -15 + 0.25 - 1 = -15.75 is cut to -15.
    const Case cases[] = {{14.7, 0.0, 14.7}, {14.65, 0.0, 14.65}, {14.5, 0.0, 14.75},  {14.7, 0.1, 14.8},
                          {14.9, 0.5, 15.0}, {0.0, 0.0, 0.25},    {-15.0, -1.0, -15.0}};
    for (const Case& c : cases) {
        PitchChannel fresh;
        fresh.bind(frameSeconds);
        fresh.setVsTarget(700);
        verticalSpeed(500.0);
        host.set("ElevatorPosition", c.position);
        host.set("TrimChangeLastFrame", c.trimChange);
        fresh.update();
        EXPECT_NEAR(elevator(), c.after, 1e-12) << c.position << " with trim change " << c.trimChange;
    }
}

TEST_F(PitchChannelTest, AltitudeHoldAsksFiveFeetPerMinutePerFootWithinTwoHundredFifty) {
    struct Case {
        double altitude, target;
    };
    // The law is 5 * (8000 - altitude), cut to +-250. The altitude is taken in whole feet,
    // truncated: 7999.9 counts as 7999 and asks 5, 8000.9 counts as 8000 and asks 0.
    const Case cases[] = {{7900.0, 250.0},  {7970.0, 150.0}, {8000.0, 0.0}, {8030.0, -150.0},
                          {8100.0, -250.0}, {7999.9, 5.0},   {8000.9, 0.0}, {-500.0, 250.0}};
    pitch.setVerticalMode(PitchChannel::Alt);
    pitch.setHoldAltitude(8000);
    pitch.setVsTarget(-1500); // not flown in ALT
    for (const Case& c : cases) {
        altitude(c.altitude);
        frame();
        EXPECT_DOUBLE_EQ(target(), c.target) << c.altitude;
    }
}

TEST_F(PitchChannelTest, TheArmedAltitudeIsApproachedAtTheSelectedRateThenCaptured) {
    pitch.setArmMode(PitchChannel::AltArmed);
    pitch.setArmedAltitude(8000);
    pitch.setVsTarget(700);
    struct Step {
        double altitude, target;
        PitchChannel::VerticalMode mode;
    };
    // The approach asks 10 ft/min per foot to go, but no more than the selected rate: 100 ft would
    // ask 1000 and gets 700, 60 ft asks 600.
    const Step climb[] = {
        {7900.0, 700.0, PitchChannel::Vs},  {7940.0, 600.0, PitchChannel::Vs},
        {7950.0, 500.0, PitchChannel::Vs},  // 50 ft to go is not yet a capture
        {7951.0, 490.0, PitchChannel::Alt}, // 49 ft: captured, this frame still the capture law
        {7951.0, 245.0, PitchChannel::Alt}, // then the hold: 5 * 49
    };
    for (const Step& s : climb) {
        altitude(s.altitude);
        frame();
        EXPECT_DOUBLE_EQ(target(), s.target) << s.altitude;
        EXPECT_EQ(pitch.verticalMode(), s.mode) << s.altitude;
    }
    EXPECT_EQ(pitch.armMode(), PitchChannel::NoArm);
    EXPECT_EQ(pitch.holdAltitude(), 8000);
}

TEST_F(PitchChannelTest, TheArmedAltitudeFromAbove) {
    pitch.setArmMode(PitchChannel::AltArmed);
    pitch.setArmedAltitude(8000);
    pitch.setVsTarget(-500);
    struct Step {
        double altitude, target;
        PitchChannel::VerticalMode mode;
    };
    // Above the armed altitude the signs turn, so the law takes the rate nearer zero: -600 against
    // the selected -500 flies -500, and 49 ft asks -490, then -245 in the hold.
    const Step descent[] = {
        {9000.0, -500.0, PitchChannel::Vs},
        {8060.0, -500.0, PitchChannel::Vs}, // -600 asked, the selected -500 is less
        {8050.0, -500.0, PitchChannel::Vs},
        {8049.0, -490.0, PitchChannel::Alt},
        {8049.0, -245.0, PitchChannel::Alt},
    };
    for (const Step& s : descent) {
        altitude(s.altitude);
        frame();
        EXPECT_DOUBLE_EQ(target(), s.target) << s.altitude;
        EXPECT_EQ(pitch.verticalMode(), s.mode) << s.altitude;
    }
}

// Any frame within 50 ft captures, whatever the approach: 40 ft below at +700 asks 400 on that frame.
TEST_F(PitchChannelTest, AnyFrameWithinFiftyFeetCaptures) {
    struct Case {
        double altitude;
        int32_t selected;
        double target;
    };
    // On the armed altitude itself the approach rate is 0 and the results are those of the lower
    // of the two rates: a selected -500 is still flown on the capture frame, while a selected 300
    // gives 0.
    const Case cases[] = {
        {7960.0, 700, 400.0}, {8030.0, -500, -300.0}, {8000.0, -500, -500.0}, {8000.0, 300, 0.0}};
    for (const Case& c : cases) {
        pitch.setVerticalMode(PitchChannel::Vs);
        pitch.setArmMode(PitchChannel::AltArmed);
        pitch.setArmedAltitude(8000);
        pitch.setVsTarget(c.selected);
        altitude(c.altitude);
        frame();
        EXPECT_EQ(pitch.verticalMode(), PitchChannel::Alt) << c.altitude;
        EXPECT_EQ(pitch.holdAltitude(), 8000);
        EXPECT_DOUBLE_EQ(target(), c.target) << c.altitude << " at " << c.selected;
    }
}

TEST_F(PitchChannelTest, AnOverrideFliesTheTargetAndBlocksTheCapture) {
    pitch.setArmMode(PitchChannel::AltArmed);
    pitch.setArmedAltitude(8000);
    pitch.setVsOverride(true);
    pitch.setVsTarget(500);
    // 10 ft to go would ask 100 ft/min and capture; with the override the selected 500 is flown,
    // and the arm stays set.
    altitude(7990.0);
    frame();
    EXPECT_DOUBLE_EQ(target(), 500.0);
    EXPECT_EQ(pitch.verticalMode(), PitchChannel::Vs);
    EXPECT_EQ(pitch.armMode(), PitchChannel::AltArmed);
    // In ALT the override replaces the hold.
    pitch.setArmMode(PitchChannel::NoArm);
    pitch.setVerticalMode(PitchChannel::Alt);
    pitch.setHoldAltitude(8000);
    pitch.setVsTarget(-500);
    frame();
    EXPECT_DOUBLE_EQ(target(), -500.0);
}

// "G" steps -e with c = 1: e = 0.05 gives I = 20 * -0.05, P = 2000 * -0.05, D = 4000 * -0.05 / 18
// -> -112.11, truncated -112, minus 350 -> -462; e = -0.1 gives 2 + 200 + 22.22 -> 224 - 350 = -126.
TEST_F(PitchChannelTest, TheGlideslopeLawAndItsLimits) {
    pitch.setVerticalMode(PitchChannel::Gs);
    glideslope(0.0);
    for (int i = 0; i < 180; ++i) {
        frame();
        ASSERT_DOUBLE_EQ(target(), -350.0) << "frame " << i;
    }
    struct Case {
        double error, target;
    };
    // Positive error asks a steeper descent. The result is kept between -1000 and -100: error 1.0
    // gives -2242 - 350 = -2592, cut to -1000, and -0.2 gives 448 - 350 = 98, cut to -100.
    const Case cases[] = {{0.05, -462.0}, {-0.1, -126.0}, {1.0, -1000.0}, {-1.0, -100.0}, {-0.2, -100.0}};
    for (const Case& c : cases) {
        PitchChannel fresh;
        fresh.bind(frameSeconds);
        fresh.setVerticalMode(PitchChannel::Gs);
        glideslope(c.error);
        fresh.update();
        EXPECT_DOUBLE_EQ(fresh.v().lastSetpoint(), c.target) << c.error;
    }
}

TEST_F(PitchChannelTest, TheGlideslopeCaptureNeedsTheFlagAndATenthOfADegree) {
    struct Case {
        PitchChannel::VerticalMode from;
        double error, flag;
        bool captures;
    };
    // The limit is strict: 0.099 captures and 0.1 does not, on either side of the slope, and even
    // a zero error needs the flag.
    const Case cases[] = {{PitchChannel::Vs, 0.05, 1.0, true}, {PitchChannel::Vs, -0.099, 1.0, true},
                          {PitchChannel::Vs, 0.1, 1.0, false}, {PitchChannel::Vs, -0.1, 1.0, false},
                          {PitchChannel::Vs, 0.0, 0.0, false}, {PitchChannel::Alt, 0.05, 1.0, true},
                          {PitchChannel::Alt, 0.5, 1.0, false}};
    for (const Case& c : cases) {
        PitchChannel fresh;
        fresh.bind(frameSeconds);
        fresh.setVerticalMode(c.from);
        fresh.setHoldAltitude(3000);
        fresh.setArmMode(PitchChannel::GsArmed);
        fresh.setVsTarget(300);
        altitude(3000.0);
        glideslope(c.error);
        simVar("NAV GS FLAG", "bool", 1, c.flag);
        // Set beyond 4, where a servo run would both move the position toward the demand and start
        // the trim; an unchanged 4.5 with no trim shows that the capture frame ends early.
        host.set("ElevatorPosition", 4.5);
        fresh.update();
        EXPECT_EQ(fresh.verticalMode(), c.captures ? PitchChannel::Gs : c.from)
            << c.error << " flag " << c.flag;
        // Unlike the altitude capture, this one leaves its arm set.
        EXPECT_EQ(fresh.armMode(), PitchChannel::GsArmed);
        if (c.captures) {
            // Nothing more on the capture frame: no servo run, no trim.
            EXPECT_DOUBLE_EQ(elevator(), 4.5);
            EXPECT_EQ(fresh.trimState(), PitchChannel::NoTrim);
        } else {
            EXPECT_NE(elevator(), 4.5);
        }
    }
}

TEST_F(PitchChannelTest, TheGlideslopeModeIgnoresTheFlag) {
    pitch.setVerticalMode(PitchChannel::Gs);
    simVar("NAV GS FLAG", "bool", 1, 0.0);
    glideslope(0.0);
    frame();
    EXPECT_DOUBLE_EQ(target(), -350.0);
}

// Frames every 50 ms with the servo held beyond +-4: the delay starts on the first, expires on the
// first frame more than 1500 ms later (the 32nd), and from then on every frame steps the trim by
// 35 units per 1/18 s against the deflection, from the trim indicator's present value.
TEST_F(PitchChannelTest, TheTrimRunsAfterOneAndAHalfSecondsOfDeflection) {
    struct Case {
        const char* name;
        double position, frame, target, speed;
        int32_t sent;
    };
    // A target 2500 to 3000 ft/min away keeps the demand at the limit, so each run takes the servo
    // from 4.1 to 4.35, or the negative of both. The indicator's 0.5 is 8192 units. The step is 35
    // * 18 / fps: 10.5 at 60 fps, truncated to 10, and 21 at 30. A positive servo lowers the trim,
    // a negative one raises it.
    const Case cases[] = {
        {"nose-down servo, 18 fps", 4.1, 1.0 / 18.0, -2000.0, 1000.0, 8192 - 35},
        {"nose-up servo, 18 fps", -4.1, 1.0 / 18.0, 1500.0, -1000.0, 8192 + 35},
        {"nose-down servo, 60 fps", 4.1, 1.0 / 60.0, -2000.0, 1000.0, 8192 - 10},
        {"nose-up servo, 30 fps", -4.1, 1.0 / 30.0, 1500.0, -1000.0, 8192 + 21},
    };
    for (const Case& c : cases) {
        PitchChannel fresh;
        fresh.bind(frameSeconds);
        // Changed after bind(): the steps of 10 and 21 come out because the channel reads this
        // variable on each update instead of a copy made at bind.
        frameSeconds = c.frame;
        trimIndicator(0.5);
        fresh.setVsTarget(static_cast<int32_t>(c.target));
        verticalSpeed(c.speed);
        takeSent();
        // The delay starts at 50 ms. Frame 31 comes at 1550 ms, exactly 1500 later, which is not
        // yet more; frame 32 is the first past it.
        for (int i = 1; i <= 31; ++i) {
            host.set("ElevatorPosition", c.position);
            host.advanceMs(50);
            fresh.update();
            ASSERT_TRUE(takeSent(ev::ELEVATOR_TRIM_SET).empty()) << c.name << " frame " << i;
            ASSERT_TRUE(fresh.trimDelay().running) << c.name;
        }
        host.set("ElevatorPosition", c.position);
        host.advanceMs(50);
        fresh.update();
        EXPECT_EQ(takeSent(ev::ELEVATOR_TRIM_SET), std::vector<int32_t>{c.sent}) << c.name;
        EXPECT_TRUE(fresh.trimRunning());
        EXPECT_FALSE(fresh.trimDelay().running);
        host.set("ElevatorPosition", c.position);
        host.advanceMs(50);
        fresh.update();
        // The same value again, since the test leaves the indicator at 0.5 and the channel steps
        // from what it reads.
        EXPECT_EQ(takeSent(ev::ELEVATOR_TRIM_SET), std::vector<int32_t>{c.sent})
            << c.name << " keeps running";
        frameSeconds = FRAME_AT_18;
    }
}

TEST_F(PitchChannelTest, AFrameWithinFourStopsTheTrimAndTheNextDeflectionWaitsAgain) {
    pitch.setVsTarget(-2000);
    verticalSpeed(1000.0);
    for (int i = 0; i < 10; ++i) {
        host.set("ElevatorPosition", 4.1); // 4.35 after the run: beyond 4
        frame();
    }
    EXPECT_EQ(pitch.trimState(), PitchChannel::TrimFalling);
    EXPECT_TRUE(pitch.trimDelay().running);
    host.set("ElevatorPosition", 3.6); // 3.85: within 4, the delay is cancelled
    frame();
    EXPECT_EQ(pitch.trimState(), PitchChannel::NoTrim);
    EXPECT_FALSE(pitch.trimDelay().running);
    // 31 frames without a send show that the delay began anew; had the first 10 frames counted,
    // the trim would have run by now.
    for (int i = 0; i < 31; ++i) {
        host.set("ElevatorPosition", 4.1);
        frame();
    }
    EXPECT_TRUE(takeSent(ev::ELEVATOR_TRIM_SET).empty());
    host.set("ElevatorPosition", 4.1);
    frame();
    EXPECT_EQ(takeSent(ev::ELEVATOR_TRIM_SET).size(), 1u);
}

TEST_F(PitchChannelTest, Round20) {
    struct Case {
        int32_t altitude, rounded;
    };
    // The cases fit this rule: drop the last digit toward zero, then raise an odd number of tens
    // by one. 8013 is 801 tens, so 802 and 8020; 8025 is 802 tens and stays at 8020; -15 is -1
    // ten, so 0; -35 is -3, so -20. At the ends of int32_t the tens are even, so nothing is added
    // and nothing overflows.
    const Case cases[] = {{8013, 8020},
                          {8007, 8000},
                          {8019, 8020},
                          {8025, 8020},
                          {8035, 8040},
                          {0, 0},
                          {9, 0},
                          {10, 20},
                          {-15, 0},
                          {-25, -20},
                          {-35, -20},
                          {-10, 0},
                          {2147483647, 2147483640},
                          {-2147483647 - 1, -2147483640}};
    for (const Case& c : cases) {
        EXPECT_EQ(PitchChannel::round20(c.altitude), c.rounded) << c.altitude;
    }
}

TEST_F(PitchChannelTest, AltButtonEntersAltitudeHoldAtTheRoundedAltitude) {
    struct Case {
        PitchChannel::VerticalMode from;
        double altitude;
        int32_t hold;
    };
    const Case cases[] = {{PitchChannel::Vs, 8013.0, 8020},
                          {PitchChannel::Vs, 8007.9, 8000},
                          {PitchChannel::Gs, 1234.5, 1240},
                          {PitchChannel::Vs, -25.0, -20}};
    for (const Case& c : cases) {
        pitch.setVerticalMode(c.from);
        pitch.setArmMode(PitchChannel::AltArmed);
        altitude(c.altitude);
        takeSent();
        pitch.altButton();
        EXPECT_EQ(pitch.verticalMode(), PitchChannel::Alt);
        EXPECT_EQ(pitch.armMode(), PitchChannel::NoArm);
        EXPECT_EQ(pitch.holdAltitude(), c.hold) << c.altitude;
        EXPECT_TRUE(takeSent().empty());
    }
}

TEST_F(PitchChannelTest, AltButtonInAltitudeHoldReturnsToVsAtThePresentRate) {
    struct Case {
        double speed;
        int32_t target;
    };
    // The present rate is cut to whole hundreds toward zero: -1250.7 gives -1200 and -99 gives 0.
    // 2750 gives 2700, beyond the 1500 at which stepping up stops, so that limit does not apply
    // here.
    const Case cases[] = {{-1250.7, -1200}, {1299.0, 1200}, {-99.0, 0}, {0.0, 0}, {2750.0, 2700}};
    for (const Case& c : cases) {
        pitch.setVerticalMode(PitchChannel::Alt);
        verticalSpeed(c.speed);
        takeSent();
        pitch.altButton();
        EXPECT_EQ(pitch.verticalMode(), PitchChannel::Vs);
        EXPECT_EQ(pitch.vsTarget(), c.target) << c.speed;
        EXPECT_EQ(takeSent(),
                  (std::vector<std::pair<uint32_t, int32_t>>{{ev::AP_VS_VAR_SET_ENGLISH, c.target}}));
    }
}

TEST_F(PitchChannelTest, SyncTakesThePresentRateSendsItAndClearsTheArm) {
    pitch.setArmMode(PitchChannel::AltArmed);
    verticalSpeed(734.9);
    pitch.syncVerticalSpeed();
    EXPECT_EQ(pitch.vsTarget(), 700);
    EXPECT_EQ(pitch.armMode(), PitchChannel::NoArm);
    EXPECT_EQ(takeSent(), (std::vector<std::pair<uint32_t, int32_t>>{{ev::AP_VS_VAR_SET_ENGLISH, 700}}));
    pitch.setArmMode(PitchChannel::GsArmed);
    verticalSpeed(-450.0);
    pitch.syncVerticalSpeed();
    EXPECT_EQ(pitch.vsTarget(), -400);
    EXPECT_EQ(pitch.armMode(), PitchChannel::NoArm);
}

TEST_F(PitchChannelTest, TargetStepsStayWithinTheirLimits) {
    struct Case {
        int32_t from;
        bool up;
        int32_t to;
    };
    // The limit is checked before the step, not after: 1450 is below 1500 and goes to 1550, and
    // -1950 goes to -2050. A target already past the limit, such as 1600, stays where it is
    // instead of being pulled back, and a step the other way is still taken from the limit itself.
    const Case cases[] = {{1400, true, 1500},    {1500, true, 1500},    {1450, true, 1550},
                          {1600, true, 1600},    {-1900, false, -2000}, {-2000, false, -2000},
                          {-1950, false, -2050}, {-2500, false, -2500}, {0, true, 100},
                          {0, false, -100},      {1500, false, 1400},   {-2000, true, -1900}};
    for (const Case& c : cases) {
        pitch.setVsTarget(c.from);
        takeSent();
        const bool changed = pitch.stepVsTarget(c.up);
        EXPECT_EQ(pitch.vsTarget(), c.to) << c.from << (c.up ? " up" : " down");
        EXPECT_EQ(changed, c.to != c.from);
        const auto expected =
            c.to != c.from ? std::vector<std::pair<uint32_t, int32_t>>{{ev::AP_VS_VAR_SET_ENGLISH, c.to}}
                           : std::vector<std::pair<uint32_t, int32_t>>{};
        EXPECT_EQ(takeSent(), expected) << c.from;
    }
}

TEST_F(PitchChannelTest, SwitchesOffTheHostsPitchModesEveryFrameTheyReadOn) {
    struct Case {
        const char* variable;
        uint32_t event;
    };
    const Case cases[] = {{"AUTOPILOT VERTICAL HOLD", HOST_VS_HOLD_OFF},
                          {"AUTOPILOT ALTITUDE LOCK", ev::AP_ALT_HOLD_OFF},
                          {"AUTOPILOT PITCH HOLD", ev::AP_ATT_HOLD_OFF}};
    for (const Case& c : cases) {
        simVar(c.variable, "bool", 0, 1.0);
        takeSent();
        // The fake host does not act on the event, so the variable still reads on and the second
        // frame sends the event again.
        frame();
        frame();
        const std::vector<std::pair<uint32_t, int32_t>> twice = {{c.event, 0}, {c.event, 0}};
        EXPECT_EQ(takeSent(), twice) << c.variable;
        simVar(c.variable, "bool", 0, 0.0);
        frame();
        EXPECT_TRUE(takeSent().empty()) << c.variable;
    }
}

TEST_F(PitchChannelTest, ResetReturnsToVsWithNoArmAndStopsTheTrim) {
    pitch.setVerticalMode(PitchChannel::Gs);
    pitch.setArmMode(PitchChannel::GsArmed);
    pitch.setVsOverride(true);
    pitch.setVsTarget(-2000);
    verticalSpeed(1000.0);
    host.set("ElevatorPosition", 4.1);
    frame();
    pitch.setVerticalMode(PitchChannel::Vs);
    pitch.setArmMode(PitchChannel::NoArm);
    host.set("ElevatorPosition", 4.1);
    // -2000 against 1000 ft/min demands +15, so 4.1 runs to 4.35 and starts the delay, giving
    // reset() a running one to stop.
    frame();
    ASSERT_TRUE(pitch.trimDelay().running);
    // Away from the reset state again, or the mode and arm checks below would pass without reset()
    // doing anything.
    pitch.setVerticalMode(PitchChannel::Gs);
    pitch.setArmMode(PitchChannel::GsArmed);
    pitch.reset();
    EXPECT_EQ(pitch.verticalMode(), PitchChannel::Vs);
    EXPECT_EQ(pitch.armMode(), PitchChannel::NoArm);
    EXPECT_FALSE(pitch.vsOverride());
    EXPECT_EQ(pitch.trimState(), PitchChannel::NoTrim);
    EXPECT_FALSE(pitch.trimDelay().running);
    EXPECT_FALSE(pitch.trimRunning());
    EXPECT_DOUBLE_EQ(pitch.v().integral(), 0.0);
    EXPECT_DOUBLE_EQ(pitch.g().integral().sum(), 0.0);
    EXPECT_EQ(pitch.vsTarget(), -2000); // the target stays
}

} // namespace
