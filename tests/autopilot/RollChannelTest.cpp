// The roll channel through the fake host: its buttons and states, the captures and their gains, the
// intercept headings, the bug steps, the servo law's limits, the GPS hand-over and the host's modes.
#include "avionics/autopilot/RollChannel.h"
#include "avionics/core/ClientEvent.h"
#include "tests/autopilot/ChannelFixture.h"

#include <cmath>
#include <functional>

namespace {

namespace ev = avionics::clientevent;
using avionics::RollChannel;

// Drives one RollChannel against the fake host: a test sets host variables through the short
// helpers, presses buttons, runs frames, then reads the channel's state, the servo position or the
// events sent. Googletest builds a new fixture for each test, so state carries over between the
// cases of a table but not between tests.
class RollChannelTest : public ChannelFixture {
public:
    // The base fixture has to prepare the host before bind, which reads the starting bug from it.
    // The transmissions are cleared last, so that tests counting events don't see any left from
    // setup.
    void SetUp() override {
        ChannelFixture::SetUp();
        roll.bind(frameSeconds);
        host.transmissions.clear();
    }
    // Moves the clock before updating, so the channel sees the new time. The timing tests rely on
    // this: after n default frames exactly n * 50 ms have passed.
    void frame(int32_t ms = 50) {
        host.advanceMs(ms);
        roll.update(host.clockMs);
    }
    void withHsi(bool hsi) { host.set("HsiConfiguration", hsi ? 1.0 : 0.0); }
    void needle(double n) { simVar("HSI CDI NEEDLE", "number", 0, n); }
    void gyro(double h) { simVar("PLANE HEADING DEGREES GYRO", "degrees", 0, h); }
    void bug(double b) { host.set("AutopilotHeadingBug", b); }
    void turnRate(double r) { simVar("DELTA HEADING RATE", "degrees per second", 0, r); }
    double aileron() { return host.get("AileronPosition"); }
    // NAV with an HSI, then a frame with the needle inside the capture.
    void coupleNav() {
        withHsi(true);
        roll.navButton();
        needle(0.0);
        frame();
        // A failed ASSERT here leaves this helper, not the test that called it, so the caller
        // carries on with an uncoupled channel and may report further failures.
        ASSERT_EQ(roll.lateralState(), RollChannel::Coupled);
    }

    // Bound in SetUp. Table tests call reset() between cases, which turns the modes off and clears
    // the controllers but leaves the gains as the last capture set them.
    RollChannel roll;
};

TEST_F(RollChannelTest, BindStartsTheBugAtTheHostsHeadingHoldDirectionInWholeDegrees) {
    struct Case {
        double hostDirection, bug;
    };
    // The fraction is dropped, not rounded: 123.7 gives 123, and 359.9 gives 359 where rounding
    // would give 360. Values that are not finite, or far too large for a heading such as 1e300,
    // give 0.
    const Case cases[] = {{123.7, 123.0}, {359.9, 359.0},  {0.0, 0.0},
                          {NAN, 0.0},     {INFINITY, 0.0}, {1e300, 0.0}};
    for (const Case& c : cases) {
        simVar("AUTOPILOT HEADING LOCK DIR", "degrees", 0, c.hostDirection);
        // The bug is read during bind, so the host variable must be set first and the channel
        // bound again for each case.
        roll.bind(frameSeconds);
        EXPECT_DOUBLE_EQ(host.get("AutopilotHeadingBug"), c.bug) << c.hostDirection;
        EXPECT_DOUBLE_EQ(roll.targetHeading(), c.bug) << c.hostDirection;
    }
    // "Loc" starts with the NAV gains. Approach and REV captures replace them later with 0.4,
    // 0.0012 and 7.
    EXPECT_DOUBLE_EQ(roll.loc().kp, 0.8);
    EXPECT_DOUBLE_EQ(roll.loc().ki, 0.0023);
    EXPECT_DOUBLE_EQ(roll.loc().kd, 15.0);
    EXPECT_DOUBLE_EQ(roll.loc().derivativeThreshold, 10.0);
    EXPECT_DOUBLE_EQ(roll.hdg().kp, 0.3);
    EXPECT_DOUBLE_EQ(roll.hdg().kd, 15.0);
    EXPECT_DOUBLE_EQ(roll.hdg().derivativeThreshold, 1.0);
    EXPECT_DOUBLE_EQ(roll.l().kp, 10.0);
    EXPECT_DOUBLE_EQ(roll.l().ki, 0.025);
    EXPECT_DOUBLE_EQ(roll.l().kd, 30.0);
    EXPECT_DOUBLE_EQ(roll.l().derivativeThreshold, 1.0);
}

TEST_F(RollChannelTest, ButtonsMoveBetweenTheLateralStates) {
    using Press = std::function<void(RollChannelTest&)>;
    // The presses are captureless lambdas taking the fixture as an argument, so one table can hold
    // plain buttons and the longer coupling sequence alike.
    const Press nav = [](RollChannelTest& t) { t.roll.navButton(); };
    const Press apr = [](RollChannelTest& t) { t.roll.aprButton(); };
    const Press rev = [](RollChannelTest& t) { t.roll.revButton(); };
    const Press hdg = [](RollChannelTest& t) { t.roll.hdgButton(); };
    const Press couple = [](RollChannelTest& t) { t.coupleNav(); };
    struct Case {
        const char* name;
        bool hsi;
        // Pressed in order before the judged press. No frame runs between plain buttons, so an
        // armed mode stays armed even when an earlier coupling case has left the needle at 0; the
        // couple entry is the one that runs a frame.
        std::vector<Press> before;
        Press press;
        RollChannel::LateralState state;
        RollChannel::NavMode mode;
        bool hdgMode;
    };
    const Case cases[] = {
        {"NAV from off, HSI", true, {}, nav, RollChannel::Armed, RollChannel::Nav, false},
        {"NAV from off, no HSI", false, {}, nav, RollChannel::Prompt, RollChannel::Nav, false},
        {"APR from off, HSI", true, {}, apr, RollChannel::Armed, RollChannel::Apr, false},
        {"APR from off, no HSI", false, {}, apr, RollChannel::Prompt, RollChannel::Apr, false},
        {"REV from off, HSI", true, {}, rev, RollChannel::Armed, RollChannel::Rev, false},
        {"REV from off, no HSI", false, {}, rev, RollChannel::Prompt, RollChannel::Rev, false},
        {"HDG from off toggles on", true, {}, hdg, RollChannel::Off, RollChannel::NoNav, true},
        {"HDG from off toggles off", true, {hdg}, hdg, RollChannel::Off, RollChannel::NoNav, false},
        {"NAV in NAV armed", true, {nav}, nav, RollChannel::Off, RollChannel::NoNav, false},
        {"APR in NAV armed", true, {nav}, apr, RollChannel::Off, RollChannel::NoNav, false},
        {"REV in NAV armed", true, {nav}, rev, RollChannel::Off, RollChannel::NoNav, false},
        {"NAV in the prompt", false, {nav}, nav, RollChannel::Off, RollChannel::NoNav, false},
        {"HDG in NAV armed sets HDG", true, {nav}, hdg, RollChannel::Off, RollChannel::NoNav, true},
        {"HDG in armed with HDG keeps it", true, {hdg, nav}, hdg, RollChannel::Off, RollChannel::NoNav, true},
        {"NAV keeps HDG", true, {hdg}, nav, RollChannel::Armed, RollChannel::Nav, true},
        {"APR in NAV coupled", true, {couple}, apr, RollChannel::Coupled, RollChannel::Apr, false},
        {"NAV in NAV coupled", true, {couple}, nav, RollChannel::Off, RollChannel::NoNav, false},
        {"REV in NAV coupled", true, {couple}, rev, RollChannel::Off, RollChannel::NoNav, false},
        {"APR in APR armed", true, {apr}, apr, RollChannel::Off, RollChannel::NoNav, false},
        {"APR in APR coupled", true, {couple, apr}, apr, RollChannel::Off, RollChannel::NoNav, false},
    };
    for (const Case& c : cases) {
        roll.reset();
        withHsi(c.hsi);
        for (const Press& p : c.before) {
            p(*this);
        }
        // The couple entry switches the HSI on by itself, so the case's own setting is put back
        // before the judged press.
        withHsi(c.hsi);
        c.press(*this);
        EXPECT_EQ(roll.lateralState(), c.state) << c.name;
        EXPECT_EQ(roll.navMode(), c.mode) << c.name;
        EXPECT_EQ(roll.hdgMode(), c.hdgMode) << c.name;
    }
}

// Pressing APR while NAV is coupled changes the mode without a new capture, and the gains are
// chosen at capture. The frame after the press shows that the update doesn't swap them either: an
// approach capture from armed would give 0.4, 0.0012 and 7.
TEST_F(RollChannelTest, AprInNavCoupledKeepsTheNavGains) {
    coupleNav();
    roll.aprButton();
    frame();
    EXPECT_EQ(roll.lateralState(), RollChannel::Coupled);
    EXPECT_DOUBLE_EQ(roll.loc().kp, 0.8);
    EXPECT_DOUBLE_EQ(roll.loc().ki, 0.0023);
    EXPECT_DOUBLE_EQ(roll.loc().kd, 15.0);
}

TEST_F(RollChannelTest, WithoutAnHsiThePromptFlashesInThreeHundredMsPhasesForFiveSeconds) {
    withHsi(false);
    needle(80.0); // outside the capture, so the arm holds once reached
    const int32_t start = host.clockMs;
    roll.navButton();
    EXPECT_FALSE(roll.promptFlashOn());
    std::vector<int32_t> toggles;
    bool shown = false;
    // Stays at -1 until the arm is first seen, so later armed frames don't overwrite the time.
    int32_t armedAt = -1;
    // Six seconds leaves nearly a second beyond the expected arm at 5050 ms.
    while (host.clockMs - start < 6000) {
        frame(50);
        if (roll.promptFlashOn() != shown) {
            shown = roll.promptFlashOn();
            toggles.push_back(host.clockMs - start);
        }
        if (armedAt < 0 && roll.lateralState() == RollChannel::Armed) {
            armedAt = host.clockMs - start;
        }
        if (armedAt < 0) {
            ASSERT_EQ(roll.lateralState(), RollChannel::Prompt) << host.clockMs - start;
        }
    }
    // Each phase ends on the first frame more than 300 ms after it began (frames every 50 ms).
    ASSERT_GE(toggles.size(), 3u);
    EXPECT_EQ(toggles[0], 350);
    // The second phase begins at 350 ms. The frame at 650 is exactly 300 ms into it and doesn't
    // end it, so the change comes at 700.
    EXPECT_EQ(toggles[1], 700);
    EXPECT_EQ(toggles[2], 1050);
    // The same strict comparison applies to the whole prompt: the frame at exactly 5000 ms still
    // shows it, and the next one arms.
    EXPECT_EQ(armedAt, 5050);
    EXPECT_EQ(roll.navMode(), RollChannel::Nav);
}

// HDG with the bug at 090 (or 350), then the mode armed, then one frame with the needle outside the
// capture: the heading the channel flies.
TEST_F(RollChannelTest, InterceptHeadingsWithAndWithoutAnHsi) {
    struct Case {
        bool hsi;
        RollChannel::NavMode mode;
        double bugHeading, needleValue, target;
    };
    // Without an HSI, NAV and APR turn 45 degrees from the bug toward the needle's sign: 90 + 45 =
    // 135, and 350 + 45 = 395 wraps to 35. REV turns 135 degrees: 90 + 135 = 225, and 90 - 135 =
    // -45 wraps to 315. With an HSI the bug itself is flown, whatever the needle shows. Each
    // needle value lies outside its mode's capture limit of 50 or 100.
    const Case cases[] = {
        {false, RollChannel::Nav, 90.0, 60.0, 135.0},   {false, RollChannel::Nav, 90.0, -60.0, 45.0},
        {false, RollChannel::Rev, 90.0, 120.0, 225.0},  {false, RollChannel::Rev, 90.0, -120.0, 315.0},
        {false, RollChannel::Apr, 90.0, 120.0, 135.0},  {false, RollChannel::Nav, 350.0, 60.0, 35.0},
        {false, RollChannel::Nav, 10.0, -60.0, 325.0},  {false, RollChannel::Rev, 350.0, -120.0, 215.0},
        {true, RollChannel::Nav, 90.0, 60.0, 90.0},     {true, RollChannel::Rev, 90.0, 120.0, 90.0},
        {true, RollChannel::Apr, 350.0, -120.0, 350.0},
    };
    for (const Case& c : cases) {
        roll.reset();
        withHsi(c.hsi);
        // Gyro and bug are equal before HDG is pressed, because HDG restarts the slew from the
        // present heading. The slewed bug then sits on the bug already, and the targets can be
        // compared exactly.
        gyro(c.bugHeading);
        bug(c.bugHeading);
        needle(c.needleValue);
        roll.hdgButton();
        if (c.mode == RollChannel::Nav) {
            roll.navButton();
        } else if (c.mode == RollChannel::Apr) {
            roll.aprButton();
        } else {
            roll.revButton();
        }
        // Up to 120 frames of 50 ms make 6 s, enough for the five-second prompt. With an HSI the
        // button arms at once and the loop body doesn't run.
        for (int i = 0; i < 120 && roll.lateralState() != RollChannel::Armed; ++i) {
            frame(50);
        }
        // One more frame in the armed state works out the intercept heading, since the frame or
        // button that arms need not have done so.
        frame(50);
        ASSERT_EQ(roll.lateralState(), RollChannel::Armed);
        EXPECT_DOUBLE_EQ(roll.targetHeading(), c.target) << (c.hsi ? "HSI " : "no HSI ") << c.mode << " bug "
                                                         << c.bugHeading << " needle " << c.needleValue;
        EXPECT_TRUE(roll.headingControl());
    }
}

TEST_F(RollChannelTest, ArmedWithoutHdgKeepsTheTargetAndHoldsZeroTurnRate) {
    withHsi(true);
    bug(200.0);
    frame(); // off: the target is the slewed bug
    const double before = roll.targetHeading();
    roll.navButton();
    // 90 is outside the NAV capture limit of 50, so the frame leaves the mode armed rather than
    // coupled.
    needle(90.0);
    frame();
    EXPECT_EQ(roll.lateralState(), RollChannel::Armed);
    EXPECT_DOUBLE_EQ(roll.targetHeading(), before);
    // HDG was not pressed, so no heading is steered while armed. The intercept test presses it
    // first and expects the opposite.
    EXPECT_FALSE(roll.headingControl());
}

TEST_F(RollChannelTest, CapturesAtTheThresholdsWithTheirGains) {
    struct Case {
        RollChannel::NavMode mode;
        double needleValue;
        bool coupled;
        double kp, ki, kd;
    };
    // The limits are strict and the same on both sides: NAV captures below 50, APR and REV below
    // 100. Thus 49.9 couples and 50.0 stays armed. The zero gains in the uncoupled rows are
    // fillers that are not compared.
    const Case cases[] = {
        {RollChannel::Nav, 49.9, true, 0.8, 0.0023, 15.0}, {RollChannel::Nav, -49.9, true, 0.8, 0.0023, 15.0},
        {RollChannel::Nav, 50.0, false, 0.0, 0.0, 0.0},    {RollChannel::Nav, -50.0, false, 0.0, 0.0, 0.0},
        {RollChannel::Nav, 99.0, false, 0.0, 0.0, 0.0},    {RollChannel::Apr, 99.9, true, 0.4, 0.0012, 7.0},
        {RollChannel::Apr, 100.0, false, 0.0, 0.0, 0.0},   {RollChannel::Rev, -99.9, true, 0.4, 0.0012, 7.0},
        {RollChannel::Rev, -100.0, false, 0.0, 0.0, 0.0},  {RollChannel::Rev, 0.0, true, 0.4, 0.0012, 7.0},
    };
    withHsi(true);
    for (const Case& c : cases) {
        roll.reset();
        // A NAV capture first puts the NAV gains in force, an approach one the soft gains: each case
        // must set its own.
        needle(0.0);
        if (c.mode == RollChannel::Nav) {
            roll.aprButton();
        } else {
            roll.navButton();
        }
        frame();
        // Reset leaves the gains alone, so the opposite set from the first capture is still in
        // force here. Without that, a capture that forgot to set its gains could pass on leftovers
        // from the previous case.
        roll.reset();
        needle(c.needleValue);
        if (c.mode == RollChannel::Nav) {
            roll.navButton();
        } else if (c.mode == RollChannel::Apr) {
            roll.aprButton();
        } else {
            roll.revButton();
        }
        frame();
        EXPECT_EQ(roll.lateralState(), c.coupled ? RollChannel::Coupled : RollChannel::Armed)
            << c.mode << " needle " << c.needleValue;
        if (c.coupled) {
            EXPECT_DOUBLE_EQ(roll.loc().kp, c.kp) << c.mode;
            EXPECT_DOUBLE_EQ(roll.loc().ki, c.ki) << c.mode;
            EXPECT_DOUBLE_EQ(roll.loc().kd, c.kd) << c.mode;
            EXPECT_DOUBLE_EQ(roll.loc().derivativeThreshold, 10.0);
        }
    }
}

// After a capture "Loc" starts clear. Needle 20 on the next frame:
// NAV: I = 0.0023 * 20, P = 0.8 * 20, D = (20 / 18) * 15 -> j = 32.712667 (course + j);
// REV: "Loc" steps -20 with the soft gains: I = -0.024, P = -8, D = -(20 / 18) * 7 -> j = -15.801778 + 180.
TEST_F(RollChannelTest, CoupledFliesTheCoursePlusTheNeedleCorrection) {
    // Worked out in the same terms as the law, which gives about 32.7127 for NAV and 164.1982 for
    // REV. The derivative term takes part because a change of 20 exceeds the threshold of 10.
    const double navCorrection = 0.0023 * 20 + 0.8 * 20 + 20.0 / 18.0 * 15.0;
    const double revCorrection = -0.0012 * 20 - 0.4 * 20 - 20.0 / 18.0 * 7.0 + 180.0;
    struct Case {
        bool hsi;
        RollChannel::NavMode mode;
        double needleValue, target;
    };
    // With an HSI the course is the OBS setting of 40, without one it is the bug at 90, so needle
    // 20 in NAV gives 72.7127 or 122.7127. Needle 45 would ask for about 73.6 degrees; held to 45
    // it gives 40 + 45 = 85, and the mirrored case 40 - 45 = -5 wraps to 355.
    const Case cases[] = {
        {true, RollChannel::Nav, 20.0, 40.0 + navCorrection},
        {false, RollChannel::Nav, 20.0, 90.0 + navCorrection},
        {true, RollChannel::Rev, 20.0, 40.0 + revCorrection},
        {true, RollChannel::Nav, 45.0, 85.0}, // the correction is limited to 45 degrees
        {true, RollChannel::Nav, -45.0, 355.0},
    };
    for (const Case& c : cases) {
        roll.reset();
        withHsi(c.hsi);
        simVar("NAV OBS", "degrees", 1, 40.0);
        bug(90.0);
        // Capturing with the needle centred leaves "Loc" with no history, so the next frame sees
        // one clean step of known size.
        needle(0.0);
        c.mode == RollChannel::Nav ? roll.navButton() : roll.revButton();
        for (int i = 0; i < 120 && roll.lateralState() != RollChannel::Coupled; ++i) {
            frame(50);
        }
        ASSERT_EQ(roll.lateralState(), RollChannel::Coupled);
        needle(c.needleValue);
        frame();
        EXPECT_NEAR(roll.targetHeading(), c.target, 1e-9)
            << (c.hsi ? "HSI " : "") << c.mode << " " << c.needleValue;
        // Once coupled, the heading is steered although HDG was not pressed, unlike in the armed
        // state.
        EXPECT_TRUE(roll.headingControl());
    }
}

TEST_F(RollChannelTest, BugStepsAccelerateAfterFifteenInARow) {
    bug(0.0);
    std::vector<double> bugs;
    for (int i = 0; i < 18; ++i) {
        host.advanceMs(i == 0 ? 1000 : 500); // exactly 500 ms apart still continues the run
        roll.bugStep(+1);
        bugs.push_back(host.get("AutopilotHeadingBug"));
    }
    // Steps 1 to 15 move one degree each, and from the 16th on five degrees each: 15, then 20, 25,
    // 30.
    const std::vector<double> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 25, 30};
    EXPECT_EQ(bugs, expected);
    EXPECT_EQ(roll.repeatCount(), 18);
    host.advanceMs(501); // a pause restarts at one degree
    roll.bugStep(-1);
    EXPECT_DOUBLE_EQ(host.get("AutopilotHeadingBug"), 29.0);
    EXPECT_EQ(roll.repeatCount(), 1);
    const auto sent = takeSent(ev::HEADING_BUG_SET);
    // Every step sends the new bug to the host as well as storing it: 18 in the run and one after
    // the pause. Index 15 is the 16th step, the first of five degrees.
    ASSERT_EQ(sent.size(), 19u);
    EXPECT_EQ(sent[15], 20);
    EXPECT_EQ(sent.back(), 29);
}

TEST_F(RollChannelTest, BugMovesWrapAroundNorth) {
    struct Case {
        double from;
        int32_t delta;
        double to;
    };
    // Moves of more than a full turn wrap too: 10 - 370 = -360 gives 0, and 10 + 725 = 735 gives
    // 15. A sum of exactly 360 becomes 0, and a fraction in the bug is kept, as 90.5 + 1 = 91.5
    // shows.
    const Case cases[] = {{359.0, 1, 0.0},   {0.0, -1, 359.0},  {355.0, 10, 5.0}, {10.0, -370, 0.0},
                          {10.0, 725, 15.0}, {180.0, 180, 0.0}, {90.5, 1, 91.5},  {0.0, -360, 0.0}};
    for (const Case& c : cases) {
        bug(c.from);
        // Takes out whatever was sent earlier, so the check below sees this move's event alone.
        takeSent();
        roll.moveBug(c.delta);
        EXPECT_DOUBLE_EQ(host.get("AutopilotHeadingBug"), c.to) << c.from << " + " << c.delta;
        // The event carries a whole number, so a bug of 91.5 is sent as 91 while the stored
        // variable keeps the half.
        EXPECT_EQ(takeSent(ev::HEADING_BUG_SET), std::vector<int32_t>{static_cast<int32_t>(c.to)});
    }
}

// Turn rate 0.5 deg/s, no heading loop: "L" steps e = -0.55 (below its threshold, so no derivative):
// I = 0.025 * -0.55, P = 10 * -0.55 -> demand a = 5.51375.
constexpr double DEMAND_AT_HALF_A_DEGREE = 5.51375;

TEST_F(RollChannelTest, ABugMoveRunsOneServoStepEvenDisengaged) {
    turnRate(0.5);
    // No frame is run and no mode is on, so the servo movement can come from the bug move alone.
    roll.moveBug(10);
    // 0.6 wanted, but the step may change by 0.2 at most from the previous (0) step.
    EXPECT_NEAR(aileron(), 0.2, 1e-12);
    // The step taken is remembered because the next run's limit on change is measured from it.
    EXPECT_NEAR(roll.lastAileronStep(), 0.2, 1e-12);
}

TEST_F(RollChannelTest, TheDemandIsScaledByAirspeed) {
    struct Case {
        double knots, factor;
    };
    // The factor is the airspeed divided by 100, held between 1 and 1.5: 40 kt still gives 1, 120
    // kt gives 1.2, and 300 kt is cut to 1.5.
    const Case cases[] = {{40.0, 1.0}, {99.0, 1.0}, {100.0, 1.0}, {120.0, 1.2}, {150.0, 1.5}, {300.0, 1.5}};
    for (const Case& c : cases) {
        roll.reset();
        // A new channel for each speed starts with an empty integral and no previous step, as the
        // fixed demand above requires.
        RollChannel fresh;
        fresh.bind(frameSeconds);
        simVar("AIRSPEED INDICATED", "knots", 0, c.knots);
        turnRate(0.5);
        // Starting 0.1 short of the demand keeps the wanted step under the 0.2 limit on change, so
        // one update lands exactly on the demand. A wrong factor would leave the servo elsewhere.
        const double start = DEMAND_AT_HALF_A_DEGREE * c.factor - 0.1;
        host.set("AileronPosition", start);
        host.advanceMs(50);
        fresh.update(host.clockMs);
        EXPECT_NEAR(host.get("AileronPosition"), DEMAND_AT_HALF_A_DEGREE * c.factor, 1e-9)
            << c.knots << " kt";
    }
}

TEST_F(RollChannelTest, TheServoStepIsLimitedInSizeAndInChange) {
    turnRate(-10.0); // a demand far beyond the limit: -35
    std::vector<double> steps;
    double previous = aileron();
    for (int i = 0; i < 4; ++i) {
        frame();
        // The step is taken from the difference in servo position, so it shows what reached the
        // host.
        steps.push_back(aileron() - previous);
        previous = aileron();
    }
    turnRate(10.0); // the demand reverses: the step turns round at 0.2 per run
    for (int i = 0; i < 5; ++i) {
        frame();
        steps.push_back(aileron() - previous);
        previous = aileron();
    }
    // A step grows by 0.2 per run up to 0.6. After the reversal it shrinks by the same 0.2, so the
    // servo still moves the old way for two runs, stands still for one, then turns back.
    const double expected[] = {-0.2, -0.4, -0.6, -0.6, -0.4, -0.2, 0.0, 0.2, 0.4};
    ASSERT_EQ(steps.size(), std::size(expected));
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(steps[i], expected[i], 1e-9) << "run " << i;
    }
}

// HDG at 090 with the bug moved to 180: the slew leads by 0.01 on the first frame, the heading loop
// asks 0.3 * 0.01 deg/s (below the derivative threshold), "L" sees q - r = 0.003 with setpoint 0.003:
// P 0.03, I 0.025 * 0.003, no derivative (the change is all setpoint) -> a = -0.030075 (left is +).
TEST_F(RollChannelTest, TheHeadingLoopStartsGentlyTowardTheBug) {
    gyro(90.0);
    bug(90.0);
    roll.hdgButton();
    // The bug is set straight on the host after HDG. Using moveBug would run a servo step of its
    // own before the frame that is measured.
    bug(180.0);
    frame();
    EXPECT_NEAR(roll.bugSlew().heading, 90.01, 1e-12);
    EXPECT_NEAR(roll.targetHeading(), 90.01, 1e-12);
    // The demand of 0.030075 is well inside the step limits, so the servo takes it whole in one
    // frame.
    EXPECT_NEAR(aileron(), -(0.03 + 0.025 * 0.003), 1e-12);
}

TEST_F(RollChannelTest, TheGpsTakesOverTheNavStates) {
    struct Case {
        const char* name;
        double hostNavHold, headingHold, wingLeveller;
        bool sendsHoldOn;
        RollChannel::LateralState state;
    };
    // The host's NAV hold is requested when it is off, whatever the other modes are. The channel
    // shows coupled unless the host's heading hold or wing leveller is on, in which case it shows
    // armed.
    const Case cases[] = {
        {"host NAV hold off", 0, 0, 0, true, RollChannel::Coupled},
        {"host NAV hold on", 1, 0, 0, false, RollChannel::Coupled},
        {"host heading hold on", 1, 1, 0, false, RollChannel::Armed},
        {"host wing leveller on", 0, 0, 1, true, RollChannel::Armed},
    };
    withHsi(true);
    for (const Case& c : cases) {
        roll.reset();
        // The previous case left the GPS driving. It is switched off so that NAV is selected first
        // and the hand-over happens in the judged frame.
        simVar("GPS DRIVES NAV1", "bool", 0, 0.0);
        roll.navButton();
        simVar("GPS DRIVES NAV1", "bool", 0, 1.0);
        simVar("AUTOPILOT NAV1 LOCK", "bool", 0, c.hostNavHold);
        simVar("AUTOPILOT HEADING LOCK", "bool", 0, c.headingHold);
        simVar("AUTOPILOT WING LEVELER", "bool", 0, c.wingLeveller);
        simVar("AILERON LEFT DEFLECTION", "degrees", 0, 2.5);
        turnRate(5.0); // would move the servo if the law ran
        takeSent();
        frame();
        const auto sent = takeSent();
        // The whole list of events is compared, so an unwanted switch-off of a host mode would
        // fail the case too.
        const std::vector<std::pair<uint32_t, int32_t>> expected =
            c.sendsHoldOn ? std::vector<std::pair<uint32_t, int32_t>>{{ev::AP_NAV1_HOLD_ON, 0}}
                          : std::vector<std::pair<uint32_t, int32_t>>{};
        EXPECT_EQ(sent, expected) << c.name; // and none of the host modes is switched off
        EXPECT_EQ(roll.lateralState(), c.state) << c.name;
        // The servo follows the host's aileron: a left deflection of 2.5 degrees becomes 2.5 * -10
        // = -25, reached in one frame without the servo law's step limit.
        EXPECT_DOUBLE_EQ(aileron(), -25.0) << c.name;
    }
}

// The GPS alone doesn't start the hand-over; a lateral mode has to be selected as well.
TEST_F(RollChannelTest, WithTheLateralModesOffTheGpsIsNotHandedAnything) {
    simVar("GPS DRIVES NAV1", "bool", 0, 1.0);
    frame();
    EXPECT_TRUE(takeSent(ev::AP_NAV1_HOLD_ON).empty());
    EXPECT_EQ(roll.lateralState(), RollChannel::Off);
}

TEST_F(RollChannelTest, SwitchesOffTheHostsLateralModes) {
    struct Case {
        const char* variable;
        uint32_t event;
    };
    const Case cases[] = {{"AUTOPILOT NAV1 LOCK", ev::AP_NAV1_HOLD_OFF},
                          {"AUTOPILOT HEADING LOCK", ev::AP_HDG_HOLD_OFF},
                          {"AUTOPILOT WING LEVELER", ev::AP_WING_LEVELER_OFF}};
    for (const Case& c : cases) {
        simVar(c.variable, "bool", 0, 1.0);
        takeSent();
        frame();
        // With the channel off and the GPS not driving, a host mode found on gets its own off
        // event, with data 0, and nothing else is sent.
        EXPECT_EQ(takeSent(), (std::vector<std::pair<uint32_t, int32_t>>{{c.event, 0}})) << c.variable;
        // The test clears the mode itself, and the next frame must then send nothing, so the event
        // isn't repeated once the mode is off.
        simVar(c.variable, "bool", 0, 0.0);
        frame();
        EXPECT_TRUE(takeSent().empty()) << c.variable;
    }
}

TEST_F(RollChannelTest, TheHostsNavHoldParksTheServo) {
    // From 7 the servo reaches 0 in a single frame, far more than the 0.6 step limit, so it is set
    // directly and not by the servo law.
    host.set("AileronPosition", 7.0);
    turnRate(5.0);
    simVar("AUTOPILOT NAV1 LOCK", "bool", 0, 1.0);
    frame();
    EXPECT_DOUBLE_EQ(aileron(), 0.0);
    // A bug move normally runs a servo step at once, and the turn rate of 5 would make it visible.
    // While the host holds NAV the servo must stay at 0.
    roll.moveBug(5);
    EXPECT_DOUBLE_EQ(aileron(), 0.0);
}

TEST_F(RollChannelTest, LosingTheSignalCancelsTheNavStates) {
    withHsi(true);
    // HDG is pressed before NAV because pressing it with NAV armed would cancel NAV. Set this way,
    // it can be seen to outlive the loss of signal.
    roll.hdgButton();
    needle(0.0);
    roll.navButton();
    frame();
    ASSERT_EQ(roll.lateralState(), RollChannel::Coupled);
    simVar("NAV HAS NAV", "bool", 1, 0.0);
    frame();
    EXPECT_EQ(roll.lateralState(), RollChannel::Off);
    EXPECT_EQ(roll.navMode(), RollChannel::NoNav);
    EXPECT_TRUE(roll.hdgMode());
    // Off flies the slewed bug again.
    EXPECT_DOUBLE_EQ(roll.targetHeading(), roll.bugSlew().heading);
}

TEST_F(RollChannelTest, ResetTurnsEverythingOffAndClearsTheControllers) {
    withHsi(true);
    roll.hdgButton();
    coupleNav();
    // The turn rate and the needle step give the controllers something to accumulate, so the zeros
    // checked after the reset mean something.
    turnRate(3.0);
    needle(20.0);
    frame();
    roll.reset();
    EXPECT_EQ(roll.lateralState(), RollChannel::Off);
    EXPECT_EQ(roll.navMode(), RollChannel::NoNav);
    EXPECT_FALSE(roll.hdgMode());
    EXPECT_DOUBLE_EQ(roll.l().integral(), 0.0);
    EXPECT_DOUBLE_EQ(roll.loc().integral().sum(), 0.0);
    EXPECT_DOUBLE_EQ(roll.hdg().derivative().sum(), 0.0);
    EXPECT_DOUBLE_EQ(roll.loc().kp, 0.8); // gains stay
}

TEST_F(RollChannelTest, HdgRestartsTheSlewFromThePresentHeadingAndClearsL) {
    turnRate(3.0);
    frame();
    // Guards the later check: if the integral were already 0, finding it 0 after HDG would prove
    // nothing.
    ASSERT_NE(roll.l().integral(), 0.0);
    gyro(271.5);
    roll.hdgButton();
    EXPECT_DOUBLE_EQ(roll.bugSlew().heading, 271.5);
    EXPECT_DOUBLE_EQ(roll.l().integral(), 0.0);
    roll.aprButton(); // APR and REV leave "L" alone
    // The turn rate is still 3, so this frame builds up the integral that HDG cleared and gives
    // the REV press a value to preserve.
    frame();
    const double integral = roll.l().integral();
    roll.revButton();
    EXPECT_DOUBLE_EQ(roll.l().integral(), integral);
}

} // namespace
