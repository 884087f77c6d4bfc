/*
 * Drives the autopilot panel from outside, as the simulator and the pilot would, and checks what
 * comes back. A test builds the panel, sets host variables or works a control, lets frames pass,
 * and then reads the texts, annunciators, key events, transmitted events and tones. Time moves
 * only when a test advances it, so limits can be checked to the frame. Host variables and the
 * input monitor outlive a single build, which is why loops that build a panel per case switch the
 * master off or clear the monitor before the next one.
 */
#include "avionics/core/ClientEvent.h"
#include "tests/autopilot_panel/PanelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using avionics::Autopilot;
using avionics::PitchChannel;
using avionics::RollChannel;
namespace ev = avionics::clientevent;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Adds nothing to the fixture; deriving from it gives these tests their own suite name.
class AutopilotPanelTest : public PanelFixture {};

// ---- binding ----

TEST_F(AutopilotPanelTest, WatchesTheTwelveControlsWithTheirIdsAndResets) {
    build();
    // The last member is the reset flag. It is false for four controls, AP, UP, DN and baro, which
    // are the ones whose holding time matters in the tests below. The comparison covers the order
    // too, so a reordered registration fails even when the ids are right.
    const std::vector<WatchEntry> expected = {
        {"kap140_ap_button", 0, false},   {"kap140_hdg", 1, true},        {"kap140_nav", 2, true},
        {"kap140_apr", 3, true},          {"kap140_rev", 4, true},        {"kap140_alt", 5, true},
        {"kap140_up_button", 6, false},   {"kap140_dn_button", 7, false}, {"kap140_arm", 8, true},
        {"kap140_baro_button", 9, false}, {"kap140_OuterKnob", 10, true}, {"kap140_InnerKnob", 11, true},
    };
    EXPECT_EQ(watchesOf(&ap()), expected);
}

TEST_F(AutopilotPanelTest, TheSelectedAltitudeIsNormalisedToWholeHundredsTowardZero) {
    // The value is cut to a 32-bit integer, divided by 100 with truncation and multiplied back:
    // 3050 gives 30 and then 3000, and -150 gives -1 and then -100. NaN becomes -2147483648, whose
    // whole hundreds are -2147483600.
    struct Case {
        double before;
        double after;
    } cases[] = {
        {3000, 3000}, {3050, 3000},       {12999.9, 12900},    {99, 0}, {-150, -100},
        {-99.9, 0},   {NaN, -2147483600}, {1e12, -2147483600}, // not a 32-bit number: the integer minimum's
                                                               // hundreds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Has to come before build(), because the normalisation is part of building the panel and
        // no frame is run here.
        host.set("AutopilotAltAlerter", c.before);
        build();
        EXPECT_EQ(host.get("AutopilotAltAlerter"), c.after);
        // The monitor is a single instance shared by all builds, so it is emptied before the loop
        // builds another panel.
        avionics::InputMonitor::instance().clear();
    }
}

TEST_F(AutopilotPanelTest, BindGivesTheEventBridgeTheChannelsAndThePanel) {
    build();
    // Each of the three events has a different target: the selection moves by 100 ft, the pitch
    // channel's target by 100 fpm and the heading bug by one degree. A receiver missing from the
    // bridge would leave its own value unchanged.
    host.set("AutopilotAltAlerter", 3000.0);
    host.deliverEvent(ev::AP_ALT_VAR_INC, 0);
    EXPECT_EQ(host.get("AutopilotAltAlerter"), 3100.0);
    host.deliverEvent(ev::AP_VS_VAR_INC, 0);
    EXPECT_EQ(ap().pitch().vsTarget(), 100);
    host.set("AutopilotHeadingBug", 90.0);
    host.deliverEvent(ev::HEADING_BUG_INC, 0);
    EXPECT_EQ(host.get("AutopilotHeadingBug"), 91.0);
}

// ---- self test ----

TEST_F(AutopilotPanelTest, SelfTestStagesTake7300msFromPowerOn) {
    build();
    const int32_t poweredOn = host.clockMs;
    // A stage ends on the first frame past its length, and the next is timed from that frame. With
    // lengths of 1400, 700, 700 and 4500 ms and 1 ms frames, the changes fall at 1401, 2102, 2803
    // and 7304. The lengths add up to 7300 and the other 4 ms are the one frame each change costs.
    struct Case {
        int32_t atMs; // after power-on, 1 ms frames
        int32_t stage;
        const char* lateral;
        const char* vertical;
        const char* number;
        bool allAnnunciators;
    } cases[] = {
        {1400, 0, "", "", "", false},
        {1401, 1, "", "PFT", "0 .   ", false},
        {2101, 1, "", "PFT", "0 .   ", false},
        {2102, 2, "", "PFT", "1 .   ", false},
        {2802, 2, "", "PFT", "1 .   ", false},
        {2803, 3, "\\)\\", "8\\|", "88,888", true},
        {7303, 3, "\\)\\", "8\\|", "88,888", true},
        {7304, 4, "\\)\\", "8\\|", "88,888", true}, // finished; the texts stay for this frame
        {7305, 4, "", "", " 3,000", false},         // the first operating frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.atMs);
        // The clock runs on from case to case, so the rows must stay in ascending order of time.
        while (host.clockMs - poweredOn < c.atMs) {
            host.advanceMs(1);
            display->update(host.clockMs);
        }
        EXPECT_EQ(ap().testStage(), c.stage);
        EXPECT_EQ(lateral(), c.lateral);
        EXPECT_EQ(vertical(), c.vertical);
        EXPECT_EQ(number(), c.number);
        if (c.stage == 3) {
            EXPECT_EQ(lateralArmed(), "\\8\\");
            EXPECT_EQ(verticalArmed(), "|8|");
        }
        const Autopilot::Annunciators& a = ap().annunciators();
        // False means only that at least one of the eight is dark. The first operating frame may
        // therefore light some of them and still match its row.
        const bool all = a.ap && a.hpa && a.inHg && a.fpm && a.ft && a.trim && a.yd && a.alert;
        EXPECT_EQ(all, c.allAnnunciators);
    }
    // One tone 8000, at the start of the all-segments stage.
    ASSERT_EQ(host.soundCalls.size(), 2u);
    EXPECT_EQ(host.soundCalls[0].call, "create");
    EXPECT_EQ(host.soundCalls[0].value, 8000);
    EXPECT_EQ(host.soundCalls[0].loop, 0);
    EXPECT_EQ(host.soundCalls[0].timeMs - poweredOn, 2803);
    EXPECT_EQ(host.soundCalls[1].call, "play");
}

TEST_F(AutopilotPanelTest, NothingElseRunsDuringTheSelfTest) {
    // The yaw damper, the master and the altitude are all set before build(), so each condition
    // already holds on the first frame of the test and only the self test can be holding the
    // reactions back.
    host.setSimVar("AUTOPILOT YAW DAMPER", "bool", 0, 1.0);
    host.setSimVar("AUTOPILOT MASTER", "bool", 0, 1.0);
    setAltitude(2500.0); // 500 ft from the selection: the alerter would sound
    build();
    // 7000 ms is still inside the last stage. With 10 ms frames the test ends 7340 ms after
    // power-on, so the 400 ms further down cross that point and everything held back happens
    // there.
    runMs(7000);
    EXPECT_EQ(keyEventsOf(Autopilot::YAW_DAMPER_OFF), 0u);
    EXPECT_FALSE(ap().engaged());
    EXPECT_TRUE(host.transmissions.empty());
    EXPECT_EQ(tonesCreated(), (std::vector<int32_t>{8000}));
    runMs(400);
    // Only a lower bound, since the off event is repeated on each operating frame on which the yaw
    // damper reads on, and the count depends on how many such frames fit into the 400 ms.
    EXPECT_GT(keyEventsOf(Autopilot::YAW_DAMPER_OFF), 0u);
    EXPECT_TRUE(ap().engaged());
    EXPECT_EQ(tonesCreated(), (std::vector<int32_t>{8000, 8001}));
}

TEST_F(AutopilotPanelTest, ABusDropDuringTheTestRestartsItAtTheNextPowerOn) {
    build();
    // With 10 ms frames the all-segments stage starts at 1410 + 710 + 710 = 2830 ms, so at 3000 ms
    // the tone has been started and the stage is still running.
    runMs(3000);
    ASSERT_EQ(ap().testStage(), 3);
    ASSERT_EQ(host.soundCalls.at(1).call, "play");
    // The play call carries the handle of the sound. The stop call after power-off must name the
    // same one, or some other sound would be stopped.
    const int32_t handle = host.soundCalls.at(1).value;
    display->powerOff();
    EXPECT_EQ(ap().testStage(), 0);
    EXPECT_EQ(number(), "");
    EXPECT_EQ(vertical(), "");
    EXPECT_FALSE(ap().annunciators().ft);
    ASSERT_EQ(host.soundCalls.back().call, "stop");
    EXPECT_EQ(host.soundCalls.back().value, handle);
    runMs(10000); // after powerOff alone the display stays dark
    EXPECT_EQ(ap().testStage(), 0);
    EXPECT_EQ(number(), "");
    display->powerOn();
    const int32_t poweredOn = host.clockMs;
    while (ap().testStage() != 4) {
        frame();
    }
    // Adds up as 1410 + 710 + 710 + 4510. A test that resumed where the power dropped, instead of
    // starting over, would finish earlier.
    EXPECT_EQ(host.clockMs - poweredOn, 7340); // four stages, each ended by the first 10 ms frame past it
}

TEST_F(AutopilotPanelTest, SelfTestToneIsSilentOutsideTheCockpit) {
    // Only the tone depends on this variable: the stages below still run through to 4.
    host.set("Interior", 0.0);
    build();
    runMs(7400);
    EXPECT_TRUE(host.soundCalls.empty());
    EXPECT_EQ(ap().testStage(), 4);
}

// ---- engagement ----

TEST_F(AutopilotPanelTest, APMustBeHeldLongerThan250msToEngage) {
    // The limit is exclusive and is checked on 10 ms frames: at 250 ms the button has not yet been
    // held long enough, at 260 ms it has.
    struct Case {
        int32_t holdMs;
        bool engages;
    } cases[] = {{10, false}, {100, false}, {250, false}, {260, true}, {2000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holdMs);
        buildTested();
        handledKeyEvents = 0;
        // Becomes the target with truncation toward zero to whole hundreds, so -730 gives -700 and
        // not -800.
        setVerticalSpeed(-730.0);
        hold("kap140_ap_button", c.holdMs);
        frames(2);
        EXPECT_EQ(keyEventsOf(MASTER_TOGGLE), c.engages ? 1u : 0u);
        EXPECT_EQ(masterOn(), c.engages);
        EXPECT_EQ(ap().engaged(), c.engages);
        if (c.engages) {
            EXPECT_EQ(lateral(), "ROL");
            EXPECT_EQ(vertical(), " VS");
            EXPECT_EQ(number(), " -.700"); // the target: the present vertical speed
            EXPECT_TRUE(ap().annunciators().fpm);
            EXPECT_TRUE(ap().annunciators().ap);
            // The event data is unsigned, so a negative target travels as its 32-bit pattern: -700
            // is sent as 4294966596.
            EXPECT_EQ(sentData(ev::AP_VS_VAR_SET_ENGLISH),
                      (std::vector<uint32_t>{static_cast<uint32_t>(-700)}));
        } else {
            EXPECT_EQ(lateral(), "");
            // Without engagement the number field goes on showing the selected altitude.
            EXPECT_EQ(number(), " 3,000");
            EXPECT_TRUE(host.transmissions.empty());
        }
        // The simulated host would otherwise still have the master on when the next case builds
        // its panel, and that panel would engage without any button.
        host.setSimVar("AUTOPILOT MASTER", "bool", 0, 0.0);
        avionics::InputMonitor::instance().clear();
        host.set("kap140_ap_button", 0.0);
    }
}

TEST_F(AutopilotPanelTest, EngagingFromTheHostShowsTheTargetWithFpmFor3s) {
    buildTested();
    setVerticalSpeed(1249.0);
    host.setSimVar("AUTOPILOT MASTER", "bool", 0, 1.0);
    frame();
    EXPECT_TRUE(ap().engaged());
    EXPECT_EQ(sentData(ev::AP_VS_VAR_SET_ENGLISH), (std::vector<uint32_t>{1200}));
    EXPECT_EQ(lateral(), ""); // no control law on the first engaged frame
    EXPECT_EQ(host.get("ApDisableAileron"), 0.0);
    frame();
    EXPECT_EQ(lateral(), "ROL");
    EXPECT_EQ(vertical(), " VS");
    EXPECT_EQ(number(), " 1,200");
    EXPECT_EQ(host.get("ApDisableAileron"), 1.0);
    EXPECT_EQ(host.get("ApDisableElevator"), 1.0);
    // The target went on show at the first engaged frame. One more frame and these 2980 ms make
    // 2990 ms, just inside the 3 s, and the next 40 ms pass the end.
    runMs(2980);
    EXPECT_TRUE(ap().annunciators().fpm);
    runMs(40);
    EXPECT_FALSE(ap().annunciators().fpm);
    EXPECT_TRUE(ap().annunciators().ft);
    EXPECT_EQ(number(), " 3,000");
}

// How the autopilot comes to disengage.
enum class Disengage { ApButton, HostSwitch, HostIgnoresEngage };

TEST_F(AutopilotPanelTest, EveryDisengagementFlashesAPFor4sWithOneTone) {
    for (Disengage how : {Disengage::ApButton, Disengage::HostSwitch, Disengage::HostIgnoresEngage}) {
        SCOPED_TRACE(static_cast<int>(how));
        buildTested();
        handledKeyEvents = host.keyEvents.size();
        if (how == Disengage::HostIgnoresEngage) {
            hostFollowsToggle = false;
            hold("kap140_ap_button", 260); // engaged by the hold, but the master stays off
        } else {
            // Several engaged frames are needed first, because the control laws and the ROL text
            // start only on the second one.
            engageFromHost();
            frames(5);
            ASSERT_EQ(lateral(), "ROL");
            if (how == Disengage::ApButton) {
                hold("kap140_ap_button", 0);
                EXPECT_EQ(keyEventsOf(MASTER_TOGGLE), 1u);
            } else {
                host.setSimVar("AUTOPILOT MASTER", "bool", 0, 0.0);
            }
        }
        // Leaves only the tones of the disengagement itself, so that the single 8000 expected
        // below cannot be one from the self test.
        host.soundCalls.clear();
        // The frame that reads the master off starts the annunciation; then 300 ms phases for 4 s.
        std::vector<bool> apLit;
        std::vector<std::string> texts;
        // 450 frames are 4.5 s, longer than the 4 s annunciation, so flashing that went on too
        // long would be caught as well.
        for (int i = 0; i < 450; ++i) {
            frame();
            apLit.push_back(ap().annunciators().ap);
            texts.push_back(lateral());
            EXPECT_EQ(vertical(), "");
            EXPECT_EQ(host.get("ApDisableAileron"), 0.0);
            EXPECT_EQ(host.get("ApDisableElevator"), 0.0);
        }
        EXPECT_FALSE(ap().engaged());
        EXPECT_EQ(tonesCreated(), (std::vector<int32_t>{8000}));
        // Recording the changes instead of single samples pins the flashing down to the frame, and
        // the text must switch together with the annunciator.
        std::vector<int> changes; // frame index of each change of the AP annunciator
        for (size_t i = 1; i < apLit.size(); ++i) {
            if (apLit[i] != apLit[i - 1]) {
                changes.push_back(static_cast<int>(i));
            }
            EXPECT_EQ(texts[i], apLit[i] ? "AP " : "");
        }
        // The flashing starts with a dark phase, so the first change in the list switches AP on.
        EXPECT_FALSE(apLit[0]);
        // 31 frames of 10 ms per phase (each ends on the first frame past 300 ms): six lit phases in
        // the 4 s, the last one over before the annunciation ends.
        EXPECT_EQ(changes, (std::vector<int>{31, 62, 93, 124, 155, 186, 217, 248, 279, 310, 341, 372}));
        // Both the shared monitor and the host settings are put back, because the next way of
        // disengaging starts from a panel built anew on the same host.
        avionics::InputMonitor::instance().clear();
        host.setSimVar("AUTOPILOT MASTER", "bool", 0, 0.0);
        hostFollowsToggle = true;
    }
}

TEST_F(AutopilotPanelTest, APPressedWhileEngagedResetsBothChannelsAtOnce) {
    buildEngaged();
    host.setSimVar("PLANE HEADING DEGREES GYRO", "degrees", 0, 90.0);
    tap("kap140_hdg");
    tap("kap140_alt");
    frame();
    ASSERT_EQ(lateral(), "HDG");
    ASSERT_EQ(vertical(), "ALT");
    hostFollowsToggle = false; // the toggle has not reached the host yet
    // No frame runs between the press and the checks, so the reset must happen in the button's own
    // handling. Waiting for the host to report the master off would leave the old modes active for
    // some frames.
    press("kap140_ap_button");
    EXPECT_FALSE(ap().roll().hdgMode());
    EXPECT_EQ(ap().pitch().verticalMode(), PitchChannel::Vs);
    EXPECT_EQ(keyEventsOf(MASTER_TOGGLE), 1u);
}

// ---- servo flags and host modes ----

TEST_F(AutopilotPanelTest, ServoDisableFlagsFollowTheEngagedStateEveryFrame) {
    buildTested();
    frame();
    EXPECT_EQ(host.get("ApDisableAileron"), 0.0);
    host.set("ApDisableAileron", 1.0); // written from outside: put back on the next frame
    frame();
    EXPECT_EQ(host.get("ApDisableAileron"), 0.0);
    engageFromHost();
    // The opposite direction to the one above: while engaged, a flag cleared from outside is set
    // again on the next frame.
    host.set("ApDisableElevator", 0.0);
    frame();
    EXPECT_EQ(host.get("ApDisableElevator"), 1.0);
    EXPECT_EQ(host.get("ApDisableAileron"), 1.0);
}

TEST_F(AutopilotPanelTest, TheHostsYawDamperIsSwitchedOffWheneverItReadsOn) {
    // Anything but zero counts as on, including NaN and -1. The simulated variable does not react
    // to the off event, so three frames give three events, whether or not the autopilot is
    // engaged.
    struct Case {
        double yawDamper;
        bool engaged;
        size_t offEvents;
    } cases[] = {{0.0, false, 0}, {1.0, false, 3}, {1.0, true, 3}, {NaN, false, 3}, {-1.0, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yawDamper);
        buildTested();
        if (c.engaged) {
            engageFromHost();
        }
        host.setSimVar("AUTOPILOT YAW DAMPER", "bool", 0, c.yawDamper);
        frames(3);
        EXPECT_EQ(keyEventsOf(Autopilot::YAW_DAMPER_OFF), c.offEvents);
        for (const auto& k : host.keyEvents) {
            EXPECT_EQ(k.value, 0u);
        }
        host.setSimVar("AUTOPILOT MASTER", "bool", 0, 0.0);
        avionics::InputMonitor::instance().clear();
    }
}

// ---- mode texts ----

TEST_F(AutopilotPanelTest, ModeButtonsActOnlyWhileEngaged) {
    buildTested();
    // Every mode button is tried in turn on one panel. A press that was remembered while not
    // engaged would show up in the channel states checked at the end.
    for (const char* button :
         {"kap140_hdg", "kap140_nav", "kap140_apr", "kap140_rev", "kap140_alt", "kap140_arm"}) {
        tap(button);
    }
    EXPECT_FALSE(ap().roll().hdgMode());
    EXPECT_EQ(ap().roll().lateralState(), RollChannel::Off);
    EXPECT_EQ(ap().pitch().verticalMode(), PitchChannel::Vs);
    EXPECT_EQ(ap().pitch().armMode(), PitchChannel::NoArm);
}

TEST_F(AutopilotPanelTest, LateralAndVerticalTextsFollowTheChannels) {
    // 20 ms are two frames, enough for the texts to follow the channels. The row without an HSI
    // needs 5100 ms because the HDG prompt runs for 5 s before the lateral field settles on ROL.
    struct Case {
        const char* what;
        double hsi;
        std::vector<const char*> taps;
        int32_t afterMs;
        const char* lateral;
        const char* lateralArmed;
        const char* vertical;
        const char* verticalArmed;
    } cases[] = {
        {"engaged", 1, {}, 20, "ROL", "", " VS", ""},
        {"HDG", 1, {"kap140_hdg"}, 20, "HDG", "", " VS", ""},
        {"HDG twice", 1, {"kap140_hdg", "kap140_hdg"}, 20, "ROL", "", " VS", ""},
        {"NAV with an HSI", 1, {"kap140_nav"}, 20, "ROL", "NAV", " VS", ""},
        {"HDG NAV", 1, {"kap140_hdg", "kap140_nav"}, 20, "HDG", "NAV", " VS", ""},
        {"REV with an HSI", 1, {"kap140_rev"}, 20, "ROL", "REV", " VS", ""},
        {"APR without an HSI, armed after 5 s", 0, {"kap140_apr"}, 5100, "ROL", "APR", " VS", ""},
        {"ALT", 1, {"kap140_alt"}, 20, "ROL", "", "ALT", ""},
        {"ARM", 1, {"kap140_arm"}, 20, "ROL", "", " VS", "ALT"},
        {"ARM twice", 1, {"kap140_arm", "kap140_arm"}, 20, "ROL", "", " VS", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.set("HsiConfiguration", c.hsi);
        // A needle at 120 keeps the selected mode armed, so its name stays in the armed field. At
        // 20, as in the glideslope test, the approach couples and moves to the active field.
        host.setSimVar("HSI CDI NEEDLE", "number", 0, 120.0); // not yet captured
        buildEngaged();
        for (const char* button : c.taps) {
            tap(button);
        }
        runMs(c.afterMs);
        EXPECT_EQ(lateral(), c.lateral);
        EXPECT_EQ(lateralArmed(), c.lateralArmed);
        EXPECT_EQ(vertical(), c.vertical);
        EXPECT_EQ(verticalArmed(), c.verticalArmed);
        host.setSimVar("AUTOPILOT MASTER", "bool", 0, 0.0);
        avionics::InputMonitor::instance().clear();
    }
}

TEST_F(AutopilotPanelTest, ThePromptFlashesHDGWithTheModeArmedBesideIt) {
    host.set("HsiConfiguration", 0.0);
    host.setSimVar("HSI CDI NEEDLE", "number", 0, 120.0);
    buildEngaged();
    tap("kap140_nav");
    std::vector<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        frame();
        // Only changes are stored, so the 1 s of frames shrinks to its phases. Exactly four must
        // fit, the first of them dark: a prompt that flashed clearly faster or slower would give a
        // different list.
        if (seen.empty() || seen.back() != lateral()) {
            seen.push_back(lateral());
        }
        EXPECT_EQ(lateralArmed(), "NAV");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"", "HDG", "", "HDG"}));
}

TEST_F(AutopilotPanelTest, ApproachCoupledArmsTheGlideslopeAndShowsIt) {
    host.set("HsiConfiguration", 1.0);
    host.setSimVar("HSI CDI NEEDLE", "number", 0, 20.0); // within the capture
    host.setSimVar("NAV GLIDE SLOPE ERROR", "degrees", 1, 0.5);
    host.setSimVar("NAV GS FLAG", "bool", 1, 1.0);
    buildEngaged();
    // ARM is pressed before APR so that there is an altitude arm to replace. Without it the empty
    // armed field below would prove nothing.
    tap("kap140_arm");
    tap("kap140_apr");
    frames(3);
    EXPECT_EQ(lateral(), "APR");
    EXPECT_EQ(lateralArmed(), " GS");
    EXPECT_EQ(verticalArmed(), ""); // the glideslope arm replaces the altitude arm
    EXPECT_EQ(ap().pitch().armMode(), PitchChannel::GsArmed);
    // Bringing the error from 0.5 down to 0.05 degrees turns the armed glideslope into the active
    // mode, so GS leaves the lateral armed field and appears as the vertical text.
    host.setSimVar("NAV GLIDE SLOPE ERROR", "degrees", 1, 0.05);
    frames(2);
    EXPECT_EQ(vertical(), " GS");
    EXPECT_EQ(lateralArmed(), "");
    tap("kap140_nav"); // APR cancelled: GS becomes VS and the arm goes
    frame();
    EXPECT_EQ(vertical(), " VS");
    EXPECT_EQ(ap().pitch().armMode(), PitchChannel::NoArm);
    EXPECT_EQ(lateralArmed(), "");
}

// ---- altitude knobs ----

TEST_F(AutopilotPanelTest, AltitudeKnobsStepWithinTheirLimits) {
    // A step that would leave the range is refused, not clamped: up from 99000 would give 100000,
    // so the selection stays at 99000. A fraction survives in the variable but not in the event,
    // so 99899.5 is written back as 99999.5 and sent as 99999.
    struct Case {
        const char* knob;
        int direction;
        double before;
        double after;
    } cases[] = {
        {"kap140_OuterKnob", 1, 3000, 4000},       {"kap140_OuterKnob", 1, 98900, 99900},
        {"kap140_OuterKnob", 1, 98999, 99999},     {"kap140_OuterKnob", 1, 99000, 99000},
        {"kap140_OuterKnob", -1, 1000, 0},         {"kap140_OuterKnob", -1, 999, 999},
        {"kap140_OuterKnob", -1, 999.9, 999.9},    {"kap140_InnerKnob", 1, 99800, 99900},
        {"kap140_InnerKnob", 1, 99899.5, 99999.5}, {"kap140_InnerKnob", 1, 99900, 99900},
        {"kap140_InnerKnob", -1, 100, 0},          {"kap140_InnerKnob", -1, 99, 99},
        {"kap140_InnerKnob", 1, 3050, 3150},       {"kap140_InnerKnob", -1, 3050, 2950},
    };
    // One panel serves all rows, so the transmissions are cleared for each step and a refused step
    // can be told apart by an empty list.
    buildTested();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.knob) + " " + std::to_string(c.direction) + " from " +
                     std::to_string(c.before));
        host.set("AutopilotAltAlerter", c.before);
        host.transmissions.clear();
        knob(c.knob, c.direction);
        EXPECT_EQ(host.get("AutopilotAltAlerter"), c.after);
        const std::vector<uint32_t> sent = sentData(ev::AP_ALT_VAR_SET_ENGLISH);
        if (c.after == c.before) {
            EXPECT_TRUE(sent.empty());
        } else {
            EXPECT_EQ(sent, (std::vector<uint32_t>{static_cast<uint32_t>(std::trunc(c.after))}));
        }
        EXPECT_EQ(ap().pitch().armMode(), PitchChannel::NoArm); // not engaged: nothing armed
    }
}

TEST_F(AutopilotPanelTest, AKnobStepWhileEngagedArmsTheCaptureEvenAtALimit) {
    // The first two rows are refused steps: the selection does not move, yet the capture is armed
    // at it. In the last row 3050.7 becomes 2950.7 and the armed altitude drops the fraction.
    struct Case {
        const char* knob;
        int direction;
        double before;
        int32_t armed;
    } cases[] = {
        {"kap140_OuterKnob", 1, 99000, 99000},
        {"kap140_OuterKnob", -1, 999, 999},
        {"kap140_InnerKnob", 1, 4000, 4100},
        {"kap140_InnerKnob", -1, 3050.7, 2950},
    };
    setAltitude(20000.0); // far from every selection: nothing is captured at once
    buildEngaged();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.knob) + " from " + std::to_string(c.before));
        // Takes away the arm left by the previous row, so that the armed state checked below can
        // only come from this knob step.
        ap().pitch().setArmMode(PitchChannel::NoArm);
        host.set("AutopilotAltAlerter", c.before);
        knob(c.knob, c.direction);
        EXPECT_EQ(ap().pitch().armMode(), PitchChannel::AltArmed);
        EXPECT_EQ(ap().pitch().armedAltitude(), c.armed);
        frame();
        EXPECT_EQ(verticalArmed(), "ALT");
    }
}

TEST_F(AutopilotPanelTest, AKnobStepEndsTheTargetOnShow) {
    buildEngaged();
    // The target is still on show from the engagement. If it were not, the step would have nothing
    // to end and the test would pass for the wrong reason.
    ASSERT_TRUE(ap().annunciators().fpm);
    knob("kap140_InnerKnob", 1);
    frame();
    EXPECT_FALSE(ap().annunciators().fpm);
    EXPECT_EQ(number(), " 3,100");
}

// ---- baro ----

TEST_F(AutopilotPanelTest, BaroIsShownFor3sInTheUnitOfTheHold) {
    // The unit is hectopascals only above 0.5: exactly 0.5 still reads as inches, 0.51 does not.
    struct Case {
        double unit;
        const char* shown;
        bool hpa;
    } cases[] = {
        {0.0, "29,92 ", false}, {1.0, " 1,013", true}, {0.5, "29,92 ", false}, {0.51, " 1,013", true}};
    buildTested();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        host.set("AutopilotUseMilibars", c.unit);
        hold("kap140_baro_button", 50);
        EXPECT_EQ(number(), c.shown);
        EXPECT_EQ(ap().annunciators().hpa, c.hpa);
        EXPECT_EQ(ap().annunciators().inHg, !c.hpa);
        EXPECT_FALSE(ap().annunciators().ft);
        // The 3 s count from the press: 50 ms of holding and 2940 ms make 2990 ms, still on show,
        // and 20 ms more pass the end.
        runMs(2940);
        EXPECT_EQ(number(), c.shown);
        runMs(20);
        EXPECT_EQ(number(), " 3,000");
        EXPECT_TRUE(ap().annunciators().ft);
        // A short press shows the setting without touching the unit, not even normalising a stored
        // 0.5 to 0 or 1.
        EXPECT_EQ(host.get("AutopilotUseMilibars"), c.unit);
    }
}

TEST_F(AutopilotPanelTest, HoldingBaroFor2sSwitchesTheUnitOnceAndShowsItFor3sMore) {
    // 1990 ms is too short and 2010 ms is the first frame past the 2 s. The value is written back
    // as a plain 0 or 1, chosen against the unit it stood for: 1.7 counts as hectopascals and
    // becomes 0, 0.4 counts as inches and becomes 1. Holding for 6000 ms must not switch a second
    // time.
    struct Case {
        double before;
        int32_t holdMs;
        double after;
    } cases[] = {{0.0, 1990, 0.0}, {0.0, 2010, 1.0}, {1.0, 2010, 0.0}, {1.7, 2010, 0.0},
                 {0.4, 2010, 1.0}, {0.0, 6000, 1.0}, {1.0, 1500, 1.0}};
    buildTested();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " held " + std::to_string(c.holdMs));
        host.set("AutopilotUseMilibars", c.before);
        press("kap140_baro_button");
        const int32_t pressed = host.clockMs;
        // -1 means no switch seen yet. Only the first change is recorded, which gives the time the
        // unit flipped.
        int32_t switchedAt = -1;
        while (host.clockMs - pressed < c.holdMs) {
            frame();
            if (switchedAt < 0 && host.get("AutopilotUseMilibars") != c.before) {
                switchedAt = host.clockMs - pressed;
            }
        }
        release("kap140_baro_button");
        EXPECT_EQ(host.get("AutopilotUseMilibars"), c.after);
        if (c.after != c.before) {
            EXPECT_EQ(switchedAt, 2010);
            // Shown 3 s after the switch, then the selection again.
            while (host.clockMs - pressed < 2010 + 3000) {
                frame();
                EXPECT_FALSE(ap().annunciators().ft);
            }
            // The first frame after 5010 ms brings the selection back. In the 6000 ms row that
            // moment has passed before the button is released, so the loop above does not run at
            // all.
            frame();
            EXPECT_TRUE(ap().annunciators().ft);
        }
        // The panel is reused by the next row, so the baro display has to run out first.
        runMs(6000);
    }
}

TEST_F(AutopilotPanelTest, KnobsSetTheAltimeterWhileTheBaroIsOnShow) {
    buildTested();
    hold("kap140_baro_button", 20);
    host.keyEvents.clear();
    // One outer detent sends the altimeter event twice and one inner detent sends it once, with a
    // different event id for the downward direction. The increase event from the host takes the
    // same path as an upward inner detent, so it also leaves the selection alone.
    knob("kap140_OuterKnob", 1);
    knob("kap140_InnerKnob", -1);
    host.deliverEvent(ev::AP_ALT_VAR_INC, 0);
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (const auto& k : host.keyEvents) {
        keys.emplace_back(k.eventId, k.value);
    }
    EXPECT_EQ(keys,
              (std::vector<std::pair<uint32_t, uint32_t>>{{65883, 2}, {65883, 2}, {65884, 2}, {65883, 2}}));
    EXPECT_EQ(host.get("AutopilotAltAlerter"), 3000.0);
    EXPECT_TRUE(host.transmissions.empty());
    // Each detent keeps the baro on show for another 3 s.
    runMs(2500);
    // Comes 2500 ms after the earlier detents. If it did not restart the 3 s, the display would be
    // gone well before the next check, 2900 ms later.
    knob("kap140_InnerKnob", 1);
    runMs(2900);
    EXPECT_TRUE(ap().annunciators().inHg);
    runMs(200);
    EXPECT_TRUE(ap().annunciators().ft);
}

// ---- UP and DN ----

TEST_F(AutopilotPanelTest, UpAndDownInVsModeShowThenStepTheTarget) {
    // Within a hold of 2000 ms the repeats come at about 810, 1140, 1470 and 1800 ms, which makes
    // four steps; a fifth would need more than 2100 ms. At the limits of 1500 and -2000 further
    // repeats send nothing.
    struct Case {
        const char* button;
        int32_t startTarget;
        int32_t holdMs;
        std::vector<int32_t> sent;
    } cases[] = {
        {"kap140_up_button", 0, 100, {}}, // the first press only shows the target
        {"kap140_up_button", 0, 800, {}},
        {"kap140_up_button", 0, 810, {100}},                 // the first repeat after 800 ms ...
        {"kap140_up_button", 0, 2000, {100, 200, 300, 400}}, // ... then every 330 ms
        {"kap140_up_button", 1300, 2000, {1400, 1500}},      // up to 1500
        {"kap140_dn_button", -1800, 2000, {-1900, -2000}},   // down to -2000
        {"kap140_dn_button", 500, 1200, {400, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " held " + std::to_string(c.holdMs));
        // Engaging adopts the present vertical speed as the target, so this has to be set before
        // the panel is engaged to give the row its starting value.
        setVerticalSpeed(c.startTarget);
        buildEngaged();
        runMs(3100); // the target shown at engagement is gone
        ASSERT_FALSE(ap().annunciators().fpm);
        // Drops the target sent at engagement, leaving only the steps made by the button.
        host.transmissions.clear();
        hold(c.button, c.holdMs);
        std::vector<int32_t> sent;
        for (uint32_t data : sentData(ev::AP_VS_VAR_SET_ENGLISH)) {
            sent.push_back(static_cast<int32_t>(data));
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(ap().pitch().vsTarget(), c.sent.empty() ? c.startTarget : c.sent.back());
        EXPECT_TRUE(ap().annunciators().fpm);
        host.setSimVar("AUTOPILOT MASTER", "bool", 0, 0.0);
        avionics::InputMonitor::instance().clear();
    }
}

TEST_F(AutopilotPanelTest, ASecondPressWithin3sStepsAtOnceAndARepeatKeepsTheTargetOnShow) {
    buildEngaged();
    runMs(3100);
    host.transmissions.clear();
    hold("kap140_up_button", 50);
    EXPECT_TRUE(sentData(ev::AP_VS_VAR_SET_ENGLISH).empty());
    // With the 50 ms hold this stays inside the 3 s display, which is why the next press steps the
    // target instead of only showing it.
    runMs(2000);
    hold("kap140_up_button", 50);
    EXPECT_EQ(sentData(ev::AP_VS_VAR_SET_ENGLISH), (std::vector<uint32_t>{100}));
    runMs(2940); // 3 s from the second press
    EXPECT_TRUE(ap().annunciators().fpm);
    runMs(20);
    EXPECT_FALSE(ap().annunciators().fpm);
    // Longer than 3 s, so a display timed from the press alone would have ended before the
    // release.
    hold("kap140_dn_button", 3500); // repeats restart the 3 s display
    EXPECT_TRUE(ap().annunciators().fpm);
}

TEST_F(AutopilotPanelTest, UpOrDownPressedWhileNotEngagedDoesNothing) {
    buildTested();
    hold("kap140_up_button", 2000);
    hold("kap140_dn_button", 2000);
    EXPECT_TRUE(host.transmissions.empty());
    // The target stays at 0 because a step of either button would have moved it by at least 100.
    EXPECT_EQ(ap().pitch().vsTarget(), 0);
    EXPECT_EQ(number(), " 3,000");
}

TEST_F(AutopilotPanelTest, UpOrDownInAltHoldFlies500fpmWhileHeldThenMovesTheHold) {
    // While the altitude at release is less than 20 ft from the old hold of 1000, the hold moves
    // 20 ft from that value: 1019.9 gives 1020 and 981 gives 980. From 20 ft on, the rounded
    // present altitude is the base: 1020 gives 1040. round20 divides by 10, makes an odd quotient
    // even by adding one, and multiplies back: 1075 gives 107, then 108, then 1080. For NaN it
    // gives -2147483640, plus 20.
    struct Case {
        const char* button;
        double altitudeAtRelease;
        int32_t holdAfter;
    } cases[] = {
        {"kap140_up_button", 1000, 1020},
        {"kap140_up_button", 1019.9, 1020},
        {"kap140_up_button", 1020, 1040},
        {"kap140_up_button", 1075, 1100}, // drifted: round20(1075) = 1080, plus 20
        {"kap140_up_button", 1065, 1080}, // round20(1065) = 1060 (q = 106, even)
        {"kap140_dn_button", 987, 980},
        {"kap140_dn_button", 981, 980},
        {"kap140_dn_button", 980, 960},
        {"kap140_dn_button", 975, 960},         // round20(975) = 980, minus 20
        {"kap140_dn_button", -15, -20},         // round20(-15): q = -1 is odd, so 0; minus 20
        {"kap140_up_button", NaN, -2147483620}, // not a number: the integer minimum, held in range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " released at " + std::to_string(c.altitudeAtRelease));
        setAltitude(1000.0);
        buildEngaged();
        tap("kap140_alt");
        frame();
        ASSERT_EQ(ap().pitch().verticalMode(), PitchChannel::Alt);
        // The rows are worked out from a hold of exactly 1000, so the starting point is checked
        // before the button is pressed.
        ASSERT_EQ(ap().pitch().holdAltitude(), 1000);
        host.transmissions.clear();
        press(c.button);
        EXPECT_TRUE(ap().pitch().vsOverride());
        const int32_t rate = std::string(c.button) == "kap140_up_button" ? 500 : -500;
        // The rate of 500 fpm is set by the press itself, before any frame has run.
        EXPECT_EQ(ap().pitch().vsTarget(), rate);
        runMs(300);
        setAltitude(c.altitudeAtRelease);
        release(c.button);
        EXPECT_FALSE(ap().pitch().vsOverride());
        EXPECT_EQ(ap().pitch().holdAltitude(), c.holdAfter);
        // The temporary rate is internal to the hold and is not announced to the host as a new
        // target.
        EXPECT_TRUE(sentData(ev::AP_VS_VAR_SET_ENGLISH).empty());
        EXPECT_EQ(vertical(), "ALT");
        host.setSimVar("AUTOPILOT MASTER", "bool", 0, 0.0);
        avionics::InputMonitor::instance().clear();
    }
}

// ---- ARM and ALT ----

TEST_F(AutopilotPanelTest, ArmSetsTheCaptureAtTheSelectionAndASecondArmResynchronises) {
    buildEngaged();
    // Only the whole feet are armed, so the .9 is dropped and not rounded up to 5401.
    host.set("AutopilotAltAlerter", 5400.9);
    setVerticalSpeed(640.0);
    tap("kap140_arm");
    EXPECT_EQ(ap().pitch().armMode(), PitchChannel::AltArmed);
    EXPECT_EQ(ap().pitch().armedAltitude(), 5400);
    EXPECT_TRUE(host.transmissions.empty());
    // Cancelling the arm takes the present vertical speed as the new target, 640 cut to 600, and
    // sends it. The first press sent nothing.
    tap("kap140_arm");
    EXPECT_EQ(ap().pitch().armMode(), PitchChannel::NoArm);
    EXPECT_EQ(sentData(ev::AP_VS_VAR_SET_ENGLISH), (std::vector<uint32_t>{600}));
}

TEST_F(AutopilotPanelTest, AltTogglesHoldAndTheTargetOnShow) {
    setAltitude(4567.0);
    buildEngaged();
    runMs(3100);
    tap("kap140_alt");
    frame();
    EXPECT_EQ(vertical(), "ALT");
    EXPECT_EQ(ap().pitch().holdAltitude(), 4560); // round20: q = 456 even
    EXPECT_FALSE(ap().annunciators().fpm);
    // Set before the second press, because leaving the hold adopts the vertical speed of that
    // moment: -1250.7 is cut toward zero to -1200.
    setVerticalSpeed(-1250.7);
    tap("kap140_alt");
    frame();
    EXPECT_EQ(vertical(), " VS");
    EXPECT_EQ(ap().pitch().vsTarget(), -1200);
    EXPECT_TRUE(ap().annunciators().fpm);
    EXPECT_EQ(number(), "-1,200");
    // The host's altitude-hold events work the same button.
    host.deliverEvent(ev::AP_ALT_HOLD_ON, 0);
    frame();
    EXPECT_EQ(vertical(), "ALT");
}

// ---- alerter in the panel ----

TEST_F(AutopilotPanelTest, TheAlerterRunsEveryOperatingFrameEngagedOrNot) {
    buildTested();
    // Selection and altitude are 500 ft apart, a distance at which the alerter sounds, and the
    // autopilot is not engaged here.
    host.set("AutopilotAltAlerter", 8000.0);
    setAltitude(7500.0);
    frame();
    EXPECT_FALSE(ap().annunciators().alert); // the annunciator shows the alerter of the frame before
    frame();
    EXPECT_TRUE(ap().annunciators().alert);
    EXPECT_EQ(tonesCreated(), (std::vector<int32_t>{8001}));
    // A knob step re-arms it: after a departure the tone may sound again.
    setAltitude(8000.0);
    runMs(2100);
    setAltitude(8300.0);
    runMs(500);
    // Down and up again leaves the selection at 8000, so the flight that follows repeats the
    // earlier one and differs only in the alerter having been re-armed by the steps.
    knob("kap140_InnerKnob", -1);
    knob("kap140_InnerKnob", 1);
    setAltitude(8000.0);
    runMs(100);
    setAltitude(8300.0);
    runMs(100);
    EXPECT_EQ(tonesCreated(), (std::vector<int32_t>{8001, 8001, 8001}));
}

// ---- pause ----

TEST_F(AutopilotPanelTest, PausedFreezesEverythingButTheControls) {
    buildEngaged();
    tap("kap140_hdg");
    frame();
    const std::string number0 = number();
    host.set("Paused", 1.0);
    // Cleared after the pause is set, so that a single variable written by the panel during the
    // paused frames would be noticed.
    host.moduleWrites.clear();
    host.setSimVar("AUTOPILOT MASTER", "bool", 0, 0.0); // even a disengagement waits
    host.setSimVar("AUTOPILOT YAW DAMPER", "bool", 0, 1.0);
    // Longer than the 3 s the target stays on show, so the fpm annunciator can only still be lit
    // because its timer is not looked at while paused.
    runMs(5000);
    EXPECT_TRUE(ap().engaged());
    EXPECT_EQ(lateral(), "HDG");
    EXPECT_EQ(number(), number0);
    EXPECT_TRUE(ap().annunciators().fpm);
    EXPECT_TRUE(host.moduleWrites.empty());
    EXPECT_EQ(keyEventsOf(Autopilot::YAW_DAMPER_OFF), 0u);
    knob("kap140_InnerKnob", 1); // the controls are still handled
    EXPECT_EQ(host.get("AutopilotAltAlerter"), 3100.0);
    // 0.5 does not count as paused. The disengagement that had been waiting is handled on the very
    // next frame, with its tone.
    host.set("Paused", 0.5);
    frame();
    EXPECT_FALSE(ap().engaged());
    EXPECT_EQ(tonesCreated(), (std::vector<int32_t>{8000}));
}

TEST_F(AutopilotPanelTest, PausedHoldsTheSelfTestWhereItIs) {
    build();
    // Leaves 400 ms of the first stage, which then pass many times over during the pause.
    runMs(1000);
    host.set("Paused", 1.0);
    runMs(10000);
    EXPECT_EQ(ap().testStage(), 0);
    host.set("Paused", 0.0);
    // The clock goes on during the pause, but one frame ends one stage only, as the next is timed
    // from that frame. The test therefore moves to stage 1 and does not skip ahead.
    frame(); // the stage timer ran out long ago: the next stage at once
    EXPECT_EQ(ap().testStage(), 1);
}

// ---- bad input ----

TEST_F(AutopilotPanelTest, ValuesThatAreNotNumbersNeitherCrashNorOverrunTheTexts) {
    // The rows cover NaN, both infinities and finite values too large for a 32-bit integer, since
    // the panel turns these inputs into integers and texts.
    struct Case {
        const char* what;
        double altitude, selected, verticalSpeed, baro;
    } cases[] = {
        {"NaN", NaN, NaN, NaN, NaN},
        {"inf", Inf, Inf, Inf, Inf},
        {"-inf", -Inf, -Inf, -Inf, -Inf},
        {"huge", 1e300, -1e300, 1e300, 1e300},
        {"beyond 32 bits", 3e9, 3e9, -3e9, 3e9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        buildEngaged();
        // The panel is engaged with ordinary values first, so the bad ones reach channels that are
        // already flying.
        setAltitude(c.altitude);
        host.set("AutopilotAltAlerter", c.selected);
        setVerticalSpeed(c.verticalSpeed);
        // The setting is given in both units, because the panel may show either one and the loop
        // further down goes through both.
        host.setSimVar("KOHLSMAN SETTING MB", "bars", 2, c.baro);
        host.setSimVar("KOHLSMAN SETTING MB", "inHg", 2, c.baro);
        // ALT appears twice so that the hold is both entered and left with the bad altitude and
        // vertical speed in place.
        for (const char* button : {"kap140_alt", "kap140_arm", "kap140_alt", "kap140_hdg"}) {
            tap(button);
            frame();
        }
        hold("kap140_up_button", 1000);
        knob("kap140_OuterKnob", 1);
        knob("kap140_InnerKnob", -1);
        hold("kap140_baro_button", 100);
        for (double unit : {0.0, 1.0}) {
            host.set("AutopilotUseMilibars", unit);
            frames(3);
            EXPECT_LE(number().size(), 6u);
        }
        // Disengages at the end, so that the AP annunciation also runs with the bad values still
        // set.
        hold("kap140_ap_button", 0);
        runMs(1000);
        for (const std::string& text : {lateral(), lateralArmed(), vertical(), verticalArmed(), number()}) {
            EXPECT_LE(text.size(), 6u);
        }
        // Text length is not enough: a NaN that got through the control laws would end up in the
        // servo positions, so these are checked for being finite.
        for (const char* servo : {"AileronPosition", "ElevatorPosition"}) {
            EXPECT_TRUE(std::isfinite(host.get(servo))) << servo;
        }
        host.setSimVar("AUTOPILOT MASTER", "bool", 0, 0.0);
        avionics::InputMonitor::instance().clear();
    }
}

// ---- texts shown again after something else filled their field ----

TEST_F(AutopilotPanelTest, ATargetOfZeroAndASelectionOfZeroReadDifferently) {
    // Both the selection and the target are 0 here. The field must still be rewritten when one
    // gives way to the other, because the same number is written as 0,000 for the altitude and .
    // 0 for the vertical speed.
    host.set("AutopilotAltAlerter", 0.0);
    buildTested();
    EXPECT_EQ(number(), " 0,000");
    engageFromHost(); // level: the target on show is 0 fpm
    EXPECT_TRUE(ap().annunciators().fpm);
    EXPECT_EQ(number(), "  .  0");
    runMs(3100);
    EXPECT_TRUE(ap().annunciators().ft);
    EXPECT_EQ(number(), " 0,000");
}

TEST_F(AutopilotPanelTest, ThePowerUpTestGivesWayToTheUnchangedSelection) {
    buildTested();
    ASSERT_EQ(number(), " 3,000");
    // The selection is the same before and after each cycle, so a panel that wrote the field only
    // on a changed altitude would leave 88,888 standing. The second cycle checks that the first
    // left nothing behind.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ap().powerOff();
        EXPECT_EQ(number(), "");
        ap().powerOn();
        // 3000 ms is inside the all-segments stage; the 4400 ms below bring the total to 7400,
        // past the end of the test at 7340.
        runMs(3000);
        EXPECT_EQ(number(), "88,888");
        runMs(4400);
        ASSERT_EQ(ap().testStage(), 4);
        EXPECT_EQ(number(), " 3,000");
    }
}

// ---- the selected altitude written back ----

TEST_F(AutopilotPanelTest, TheAltitudeKnobsStepFromTheLastFiniteSelectionAndNeverWriteANonFiniteOne) {
    // The selection was 3000 ft at the frames before; then the variable holds what the case gives.
    // A finite selection beyond the 32-bit range follows the ordinary rule: it truncates below the
    // knob's limit, so the step is taken (and lost in the double), and its truncation is sent.
    constexpr uint32_t INT32_MIN_BITS = 0x80000000u;
    // For NaN and the infinities the step starts from the last finite selection, 3000, so an outer
    // detent up gives 4000 and an inner one down gives 2900. The sign of the infinity makes no
    // difference.
    struct Case {
        const char* name;
        double held;
        const char* knob;
        int direction;
        double written;
        uint32_t sent;
    } cases[] = {
        {"NaN", NaN, "kap140_OuterKnob", 1, 4000, 4000},
        {"NaN", NaN, "kap140_InnerKnob", -1, 2900, 2900},
        {"inf", Inf, "kap140_OuterKnob", 1, 4000, 4000},
        {"inf", Inf, "kap140_InnerKnob", -1, 2900, 2900},
        {"-inf", -Inf, "kap140_InnerKnob", 1, 3100, 3100},
        {"-inf", -Inf, "kap140_OuterKnob", -1, 2000, 2000},
        {"1e308", 1e308, "kap140_OuterKnob", 1, 1e308, INT32_MIN_BITS},
    };
    buildTested();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.knob + (c.direction > 0 ? " up" : " down"));
        host.set("AutopilotAltAlerter", 3000.0);
        // Lets the panel see the finite selection on its frames. The frame after the bad value is
        // set then checks that this value does not replace the remembered one.
        frames(2);
        host.set("AutopilotAltAlerter", c.held);
        frame();
        host.transmissions.clear();
        // Marks the end of the writes so far, so that the loop below looks only at those caused by
        // the knob.
        const size_t writes = host.moduleWrites.size();
        knob(c.knob, c.direction);
        for (size_t w = writes; w < host.moduleWrites.size(); ++w) {
            EXPECT_TRUE(std::isfinite(host.moduleWrites[w].value)) << host.moduleWrites[w].name;
        }
        EXPECT_EQ(host.get("AutopilotAltAlerter"), c.written);
        EXPECT_EQ(sentData(ev::AP_ALT_VAR_SET_ENGLISH), (std::vector<uint32_t>{c.sent}));
        frames(2);
        EXPECT_TRUE(std::isfinite(host.get("AutopilotAltAlerter")));
    }
}

TEST_F(AutopilotPanelTest, AnEngagedKnobStepFromANonFiniteSelectionArmsTheCaptureThere) {
    buildEngaged();
    // Differs from the 3000 the panel started with, so a result of 5100 shows that the most recent
    // finite selection is used and not the first one.
    host.set("AutopilotAltAlerter", 5000.0);
    frames(2);
    host.set("AutopilotAltAlerter", NaN);
    frame();
    knob("kap140_InnerKnob", 1);
    EXPECT_EQ(host.get("AutopilotAltAlerter"), 5100.0);
    EXPECT_EQ(ap().pitch().armMode(), PitchChannel::AltArmed);
    EXPECT_EQ(ap().pitch().armedAltitude(), 5100);
}

} // namespace
