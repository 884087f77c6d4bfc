// The live cockpit's parts that need no browser: the control table and the requests it accepts,
// live actions joining a run, and the saved scenario read back and replayed.
#include "tests/support/ScratchFolder.h"
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/host/HostEvents.h"
#include "tools/gaugehost/scenario/ScenarioParser.h"
#include "tools/gaugehost/scenario/ScenarioRunner.h"
#include "tools/gaugehost/serve/LiveControls.h"
#include "tools/gaugehost/serve/LiveServer.h"
#include "tools/gaugehost/serve/LiveSession.h"
#include "tools/gaugehost/world/World.h"
#include "tools/gaugehost/world/WorldScenarioReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace gaugehost {

// Declared outside the unnamed namespace on purpose: inside it the name would have internal
// linkage and would not refer to the function defined elsewhere in gaugehost.
const char* liveScenarioText() noexcept;

namespace {

namespace fs = std::filesystem;

std::string outFolder() { return (testing_host::scratchFolder() / "out").string(); }

// Reads the log of a finished run, one record per line. A log that cannot be opened gives an empty
// list, so callers have to check for records they expect.
std::vector<nlohmann::json> logOf(const std::string& out) {
    std::vector<nlohmann::json> records;
    std::ifstream in(out + "/events.jsonl");
    for (std::string line; std::getline(in, line);) {
        records.push_back(nlohmann::json::parse(line));
    }
    return records;
}

TEST(LiveControls, RequestsBecomeActionsOnlyWhenTheControlAndValueSuitIt) {
    // A refused request needs no more than its first two fields. The defaults below fill in the
    // rest and are not looked at.
    struct Case {
        LiveRequest request;
        bool accepted;
        Action::Type type = Action::Type::Set;
        double value = 0.0; // set: the value; step: by
    };
    const Case cases[] = {
        {{"Com1FreqInnerKnob", "turn", "1"}, true, Action::Type::Step, 1.0},
        {{"Com1FreqInnerKnob", "turn", "-1"}, true, Action::Type::Step, -1.0},
        {{"Com1FreqInnerKnob", "turn", "0"}, false},
        {{"Com1FreqInnerKnob", "turn", "2"}, false},
        {{"Com1FreqInnerKnob", "turn", "1x"}, false},
        {{"Com1FreqInnerKnob", "turn", ""}, false},
        {{"Com1FreqInnerKnob", "press", ""}, false},
        {{"kap140_ap_button", "press", ""}, true, Action::Type::Set, 1.0},
        {{"kap140_ap_button", "release", ""}, true, Action::Type::Set, 0.0},
        {{"kap140_ap_button", "press", "5"}, false},
        {{"kap140_ap_button", "hold", ""}, false},
        {{"Com1OnOff", "set", "0"}, true, Action::Type::Set, 0.0},
        {{"Com1OnOff", "set", "2"}, false},
        {{"Com1OnOff", "set", "0.5"}, false},
        {{"xpdr_onoff_knob_pos", "set", "4"}, true, Action::Type::Set, 4.0},
        {{"xpdr_onoff_knob_pos", "set", "5"}, false},
        {{"xpdr_onoff_knob_pos", "set", "-1"}, false},
        {{"GlareshieldLightKnob", "set", "127"}, true, Action::Type::Set, 127.0},
        {{"GlareshieldLightKnob", "set", "128"}, false},
        {{"GlareshieldLightKnob", "set", "99999999999999999999"}, false},
        {{"AP_MASTER", "raise", ""}, true, Action::Type::Event, 0.0},
        {{"AP_MASTER", "raise", "1"}, false},
        {{"AP_MASTER", "press", ""}, false},
        {{"com1freqinnerknob", "turn", "1"}, false}, // names are matched exactly
        {{"Com1FailFlag", "set", "1"}, false},       // written by the module, not a control
        {{"../../etc/passwd", "set", "1"}, false},
        {{"", "", ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.control + " " + c.request.operation + " '" + c.request.value + "'");
        std::string error;
        const std::optional<Action> action = LiveControls::actionFor(c.request, error);
        // Stops at a mismatch, because the checks below read the action only when there is one.
        ASSERT_EQ(action.has_value(), c.accepted) << error;
        if (!action) {
            // A refusal has to say why, since the text is all the caller gets.
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(action->type, c.type);
        if (c.type == Action::Type::Step) {
            // A turn becomes a single step whose sign is the direction.
            EXPECT_EQ(action->by, c.value);
            EXPECT_EQ(action->count, 1);
        } else if (c.type == Action::Type::Set) {
            EXPECT_EQ(action->value, c.value);
            EXPECT_EQ(action->target.name, c.request.control);
        } else {
            EXPECT_EQ(action->eventId, HostEvents::idOf("AP_MASTER").value());
        }
    }
}

TEST(LiveControls, TheTableHasOnePlaceAndDistinctKeysForEachControl) {
    std::set<std::string> names;
    std::set<std::string> keys;
    const auto table = LiveControls::table();
    for (const LiveControl& control : table) {
        SCOPED_TRACE(control.name);
        EXPECT_TRUE(names.insert(control.name).second) << "listed twice";
        ASSERT_NE(control.keys[0], '\0') << "every control has keys";
        std::string key;
        // The keys are one string separated by spaces. The loop runs onto the terminating zero
        // before it stops, so the last key is checked as well: "a b" gives a at the space and b at
        // the end.
        for (const char* k = control.keys;; ++k) {
            if (*k == ' ' || *k == '\0') {
                // The set is shared by all controls, so a key used by two different controls is
                // found as well as one repeated within a control.
                EXPECT_TRUE(keys.insert(key).second) << "key " << key << " used twice";
                key.clear();
                if (*k == '\0') {
                    break;
                }
            } else {
                key += *k;
            }
        }
        if (control.kind == LiveControl::Kind::Event) {
            EXPECT_TRUE(HostEvents::idOf(control.name).has_value()) << "no such host event";
        }
        // A width of 0 marks a control without a place of its own, which has no bounds or overlap
        // to check.
        if (control.w == 0) {
            continue;
        }
        EXPECT_GE(control.x, 0);
        EXPECT_GE(control.y, 0);
        EXPECT_LE(control.x + control.w, 1024);
        EXPECT_LE(control.y + control.h, 447);
        for (const LiveControl& other : table) {
            if (&other == &control || other.w == 0) {
                continue;
            }
            // Two rectangles are apart when one ends before the other begins, in either direction.
            // Touching edges are allowed: x 0 with width 10 ends at 10, where a neighbour may
            // start.
            const bool apart = control.x + control.w <= other.x || other.x + other.w <= control.x ||
                               control.y + control.h <= other.y || other.y + other.h <= control.y;
            EXPECT_TRUE(apart) << "overlaps " << other.name;
        }
    }
    // Checks that the JSON is well formed and leaves out no control.
    const nlohmann::json json = nlohmann::json::parse(LiveControls::json());
    EXPECT_EQ(json.size(), table.size());
}

// A live press and release that arrive within one frame still reach the modules as two changes,
// a frame apart, and in the order they came, after what the timeline had due.
TEST(LiveRun, ActionsOnOneTargetArriveAFrameApartInOrder) {
    const std::string out = outFolder();
    Host host;
    Scenario scenario = ScenarioParser(&host.state())
                            .parseText("[modules]\navionics = \"none\"\nillumination = false\n"
                                       "[run]\nframe_rate = 10\nduration = 2\n"
                                       "[[action]]\nat = 0.5\nset = \"Timeline\"\nvalue = 7\n",
                                       "live.toml");
    RunOptions options;
    options.outDir = out;
    ScenarioRunner runner(host, std::move(scenario), options);
    ASSERT_TRUE(runner.start()) << runner.result().error;
    // At 10 frames per second these are the frames 0 to 4, so the next one is frame 5 at 0.5 s,
    // the same frame in which the timeline's own action is due.
    for (int i = 0; i < 5; ++i) {
        runner.frame();
    }
    Action press;
    press.type = Action::Type::Set;
    press.target.name = "Button";
    press.value = 1.0;
    Action release = press;
    release.value = 0.0;
    Action other = press;
    other.target.name = "Other";
    // The returned time is when the action will take effect. The release finds its target already
    // taken at 0.5 and moves one frame on to 0.6, while the other target still gets 0.5 although
    // it was added later.
    EXPECT_DOUBLE_EQ(runner.addAction(press), 0.5);
    EXPECT_DOUBLE_EQ(runner.addAction(release), 0.6);
    EXPECT_DOUBLE_EQ(runner.addAction(other), 0.5);
    while (!runner.done()) {
        runner.frame();
    }
    // Ends the run before its log is read back.
    runner.finish();
    std::vector<std::string> writes;
    for (const nlohmann::json& r : logOf(out)) {
        // The kind is tested first because only some records have a source, and a const JSON
        // object must not be indexed with an absent key.
        if (r["kind"] == "named_write" && r["source"] == "cockpit") {
            writes.push_back(r["name"].get<std::string>() + "=" + std::to_string(r["value"].get<int>()) +
                             "@" + std::to_string(r["frame"].get<int>()));
        }
    }
    // Within frame 5 the timeline's action comes before the live ones, and those keep the order in
    // which they were added.
    const std::vector<std::string> expected = {"Timeline=7@5", "Button=1@5", "Other=1@5", "Button=0@6"};
    EXPECT_EQ(writes, expected);
}

TEST(LiveSession, AnExplicitDurationIsRaisedToCoverWhatWasDone) {
    // The duration has a comment behind it and another table after it, so the new value has to be
    // put in place without spoiling the rest of the text.
    const std::string origin =
        "[run]\nframe_rate = 30\nduration = 2 # short\n[modules]\navionics = \"none\"\n";
    const std::vector<LiveEntry> entries = {{LiveEntry::Kind::Set, 4.5, "Com1OnOff", 1.0}};
    const std::string text = LiveSession::scenarioText(origin, "origin.toml", entries);
    Host host;
    const Scenario scenario = ScenarioParser(&host.state()).parseText(text, "saved.toml");
    // The last entry is at 4.5 s and the saved run goes on for one second after it.
    EXPECT_DOUBLE_EQ(scenario.duration, 5.5);
    ASSERT_EQ(scenario.actions.size(), 1u);
    EXPECT_DOUBLE_EQ(scenario.actions[0].at, 4.5);
    // A long enough duration is kept as written.
    const std::string kept = LiveSession::scenarioText("[run]\nduration = 60\n", "o.toml", entries);
    EXPECT_NE(kept.find("duration = 60\n"), std::string::npos);
}

// A port already taken is an error that names it, never a server that quietly listens elsewhere.
TEST(LiveServer, APortInUseIsRefusedWithItsNumber) {
    LiveSession session;
    LiveServer first(session);
    std::string error;
    // Port 0 lets the system choose a free port, so the test does not depend on a fixed one.
    // port() then gives the number chosen.
    ASSERT_TRUE(first.start(0, error)) << error;
    ASSERT_GT(first.port(), 0);
    LiveServer second(session);
    EXPECT_FALSE(second.start(first.port(), error));
    EXPECT_NE(error.find("127.0.0.1:" + std::to_string(first.port())), std::string::npos) << error;
    EXPECT_EQ(second.port(), 0);
}

// Pictures a page asked for lately are the ones worth making; the large textures are made on demand.
TEST(LiveSession, APictureIsWantedForAFewSecondsAfterAPageAskedForIt) {
    LiveSession session;
    EXPECT_FALSE(session.wanted("c1"));
    // Asking has a lasting effect even when there is nothing to return: it marks this picture as
    // wanted, and only this one.
    EXPECT_EQ(session.picture("c1"), nullptr); // not made yet, but asked for
    EXPECT_TRUE(session.wanted("c1"));
    EXPECT_FALSE(session.wanted("c2"));
    session.publishPicture("c1", "png");
    ASSERT_NE(session.picture("c1"), nullptr);
    EXPECT_EQ(*session.picture("c1"), "png");
}

#if defined(GAUGEHOST_REAL_MODULES)
// Every control of the page is a named variable the loaded modules register or read: a misspelled name in the
// table would be a dead control.
TEST(LiveControls, EveryNamedControlIsReadByTheModules) {
    const std::string out = outFolder();
    Host host;
    world::World world(host);
    // The world's own section names are passed in so that the parser accepts those tables too.
    Scenario scenario = ScenarioParser(&host.state(), world::WorldScenarioReader::sectionNames())
                            .parseText(liveScenarioText(), "<live cockpit>");
    RunOptions options;
    options.outDir = out;
    options.zarnPath = GAUGEHOST_ZARN_MODULE;
    options.illuminationPath = GAUGEHOST_ILLUMINATION_MODULE;
    options.duration = 1.0;
    options.screenshots = false;
    // The world has to read the scenario before it is moved into the runner below.
    world.configure(scenario, out, 30.0, 1.0);
    world.attach(options);
    const RunResult result = ScenarioRunner(host, std::move(scenario), options).run();
    ASSERT_EQ(result.exitCode, RunResult::Passed) << result.error;
    NamedVariables& named = host.namedVariables();
    for (const LiveControl& control : LiveControls::table()) {
        // Event controls raise a host event and have no named variable, so they are left out.
        if (control.kind != LiveControl::Kind::Event) {
            const int32_t id = named.find(control.name);
            // A pulled knob's variable is registered and read as the knob turns.
            const NamedVariables::Use& use = named.use(id);
            // find gives 0 for a name that was never registered, which is how a misspelled control
            // shows up.
            EXPECT_TRUE(id != 0 && (use.readByModule || use.registeredByModule))
                << control.name << " is read by no module";
        }
    }
}

// What a user did live, saved and replayed: the knob's steps and the AP button reach the modules
// again at their times, and each mark is a screenshot.
TEST(LiveSession, ASavedScenarioParsesAndReplaysWithItsMarks) {
    // The entries are not in order of time: the mark at 4.6 s stands between the press and its
    // release at about 4.533 s. The pair still has to be joined.
    const std::vector<LiveEntry> entries = {
        {LiveEntry::Kind::Turn, 4.0, "Com1FreqInnerKnob", 1.0},
        {LiveEntry::Kind::Turn, 4.0 + 1.0 / 30.0, "Com1FreqInnerKnob", 1.0},
        {LiveEntry::Kind::Press, 4.5, "kap140_ap_button", 1.0},
        {LiveEntry::Kind::Mark, 4.6, "mark-01", 0.0},
        {LiveEntry::Kind::Release, 4.5 + 1.0 / 30.0, "kap140_ap_button", 0.0},
        {LiveEntry::Kind::Event, 5.0, "HEADING_BUG_INC", 0.0},
    };
    const std::string text = LiveSession::scenarioText(liveScenarioText(), "<live cockpit>", entries);
    const std::string out = outFolder();
    Host host;
    world::World world(host);
    Scenario scenario = ScenarioParser(&host.state(), world::WorldScenarioReader::sectionNames())
                            .parseText(text, "saved.toml");
    // Six entries become four actions: two turns, one press that takes in its release, and one
    // event. The mark becomes the screenshot counted below.
    ASSERT_EQ(scenario.actions.size(), 4u);
    EXPECT_EQ(scenario.actions[2].type, Action::Type::Press);
    // The time between press and release turns into the hold, here one frame at 30 frames per
    // second.
    EXPECT_NEAR(scenario.actions[2].hold, 1.0 / 30.0, 1e-12);
    ASSERT_EQ(scenario.screenshotsAt.size(), 1u);
    RunOptions options;
    options.outDir = out;
    options.zarnPath = GAUGEHOST_ZARN_MODULE;
    options.illuminationPath = GAUGEHOST_ILLUMINATION_MODULE;
    world.configure(scenario, out, scenario.frameRate, scenario.effectiveDuration());
    world.attach(options);
    const RunResult result = ScenarioRunner(host, std::move(scenario), options).run();
    ASSERT_EQ(result.exitCode, RunResult::Passed) << result.error;
    EXPECT_TRUE(fs::exists(out + "/mark-01_avionics.png"));
    int fractionSteps = 0;
    int apPresses = 0;
    int headingBug = 0;
    for (const nlohmann::json& r : logOf(out)) {
        const std::string line = r.dump();
        // Searches the whole record as text, so the event is found whichever field carries its
        // name. Only records from 4 s on are counted, when the first entry falls due.
        fractionSteps += line.find("COM_RADIO_FRACT_INC") != std::string::npos && r["t"] >= 4.0 ? 1 : 0;
        // Counts the write of 1 only, so the write of 0 at the release does not make it two
        // presses.
        apPresses += r["kind"] == "named_write" && r["name"] == "kap140_ap_button" && r["value"] == 1 ? 1 : 0;
        headingBug += line.find("HEADING_BUG_INC") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(fractionSteps, 2);
    EXPECT_EQ(apPresses, 1);
    // At least one, because the text search may meet the event's name in more than one record.
    EXPECT_GE(headingBug, 1);
}
#endif

} // namespace
} // namespace gaugehost
