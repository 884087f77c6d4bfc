// Runs of the test module through the whole host: the contract's order of calls, surfaces, the
// services the module reaches by name, expectations, screenshots, the log and the state files.
#include "platform/GaugeHostDC.h"
#include "tests/gaugehost/TestRecord.h"
#include "tests/support/ScratchFolder.h"
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/outputs/OutputManifest.h"
#include "tools/gaugehost/scenario/ScenarioError.h"
#include "tools/gaugehost/scenario/ScenarioParser.h"
#include "tools/gaugehost/scenario/ScenarioRunner.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace gaugehost {
namespace {

namespace fs = std::filesystem;

// Runs a compiled test module through a real Host under scenarios written as inline text, then
// checks what came out. Most tests hand their text to the fixture's run(), which parses it against
// the host's state and drives a ScenarioRunner from loading the module to unloading it. Results
// are read from four places: the RunResult, the host's state, the record list the module appends
// to, and the files in the output folder named here. That record list is shared by the whole test
// program, so it has to be emptied before each run whose records are counted. Tests that need
// special options, a look inside a running module or a fresh host build the runner themselves.
std::string outFolder() { return (testing_host::scratchFolder() / "out").string(); }

// Each test gets a new fixture object, so host state does not leak from one test to the next. The
// output folder's name is computed before the host is built, in the order the members are
// declared.
class ModuleRun : public ::testing::Test {
protected:
    // Parses, runs to the end and returns the result; the module is closed and unloaded by then,
    // so only records, host state and output files are left to inspect. The file name given to the
    // parser is just a label: it is the "run.toml" prefix the tests look for in messages.
    RunResult run(const std::string& text) {
        // The list outlives each run, so without this a second run in the same test would count
        // the records of the first.
        test::moduleRecords().clear();
        Scenario scenario = ScenarioParser(&host.state()).parseText(text, "run.toml");
        RunOptions options;
        options.outDir = out;
        options.zarnPath = GAUGEHOST_TEST_MODULE;
        ScenarioRunner runner(host, std::move(scenario), options);
        return runner.run();
    }
    // Counts whole-string matches: "dispatch exception" is not found inside a longer record.
    size_t count(const std::string& record) const {
        const auto& r = test::moduleRecords();
        return static_cast<size_t>(std::count(r.begin(), r.end(), record));
    }
    // Reads back the log of the latest run. A malformed line makes parse throw and so fails the
    // test, while a missing file gives an empty list, so callers have to check for the records
    // they need.
    std::vector<nlohmann::json> log() const {
        std::vector<nlohmann::json> records;
        std::ifstream in(out + "/events.jsonl");
        for (std::string line; std::getline(in, line);) {
            records.push_back(nlohmann::json::parse(line)); // every line is one JSON object
        }
        return records;
    }

    static constexpr const char* header = "[modules]\navionics = \"Zarn\"\nillumination = false\n";
    std::string out = outFolder();
    // One host serves every run() call within a test, so its state carries over between them.
    // Tests that compare several independent runs create a local Host instead.
    Host host;
};

// Compares the complete record list, so an extra, missing or swapped call fails the test. The
// final "static destructor" record is the sign that the library was really unloaded and not merely
// told to shut down.
TEST_F(ModuleRun, TheHostCallsTheModuleInTheContractsOrder) {
    const RunResult result = run(std::string(header) + "[run]\nframe_rate = 10\nduration = 0.1\n");
    ASSERT_EQ(result.exitCode, RunResult::Passed) << result.error;
    // Both ends of the duration get a frame: at 10 frames per second, 0.1 s gives one at 0 and one
    // at 0.1 s.
    EXPECT_EQ(result.frames, 2);
    const std::vector<std::string> expected = {
        "module init",
        "testA service 2",
        "simconnect ready",
        "install routine",
        "testA service 3",
        "testA service 14",
        "testB service 2",
        "install routine",
        "testB service 3",
        "testB service 14",
        // frame 0: pre-update of every gauge, SimConnect between the callbacks, then pre-draw
        "testA service 6",
        "testB service 6",
        "dispatch open",
        "dispatch vor 0  0",
        "dispatch exception",
        "testA service 10",
        "testB service 10",
        // frame 1
        "testA service 6",
        "testB service 6",
        "testA service 10",
        "testB service 10",
        // closing and unloading
        "testA service 12",
        "kill routine",
        "testB service 12",
        "kill routine",
        "module deinit",
        "static destructor",
    };
    EXPECT_EQ(test::moduleRecords(), expected);
    EXPECT_TRUE(result.allUnloaded);
}

// The duration is far below the 0.1 s between frames, so the run ends after the frame at 0. A
// service sent at every frame is then still counted exactly once.
TEST_F(ModuleRun, ExtraServicesAreSentWhenAsked) {
    const RunResult result =
        run(std::string(header) + "[run]\nframe_rate = 10\nduration = 0.0001\nextra_services = true\n");
    ASSERT_EQ(result.exitCode, RunResult::Passed) << result.error;
    for (const char* service : {"testA service 4", "testA service 5", "testA service 16", "testA service 7",
                                "testA service 11", "testA service 13"}) {
        EXPECT_EQ(count(service), 1u) << service;
    }
}

// Steps the runner by hand instead of calling run(), because the surfaces have to be examined
// while the module is still loaded. The order is start(), frame() until done(), the checks, then
// finish().
TEST_F(ModuleRun, EachElementGetsAHostSurfaceAndTheHostSeesWhichImagesChanged) {
    Scenario scenario =
        ScenarioParser(&host.state()).parseText(std::string(header) + "[run]\nduration = 0.2\n", "s");
    RunOptions options;
    options.outDir = out;
    options.zarnPath = GAUGEHOST_TEST_MODULE;
    ScenarioRunner runner(host, std::move(scenario), options);
    // The assertion stops the test when the module could not be set up; the lines below index into
    // its gauges.
    ASSERT_TRUE(runner.start()) << runner.result().error;
    while (!runner.done()) {
        runner.frame();
    }
    // These references point into the runner's own module and gauge objects, so they are used only
    // before finish().
    GaugeModule& module = *runner.modules().at(0);
    ASSERT_EQ(module.gauges().size(), 2u);
    GaugeModule::Gauge& a = module.gauges()[0];
    GaugeModule::Gauge& b = module.gauges()[1];
    void* const deviceContext = a.element->deviceContext; // a packed field: read by value
    EXPECT_EQ(deviceContext, a.surface->deviceContext()) << "the device context is at element + 0x74";
    const platform::GaugeHostDC* dc = platform::asGaugeHostDC(a.surface->deviceContext());
    EXPECT_EQ(dc->magic, platform::GAUGE_HOST_DC_MAGIC);
    EXPECT_EQ(dc->width, 64);
    EXPECT_EQ(dc->height, 32);
    // A row takes at least four bytes for each pixel, here 4 * 64 = 256; it may be longer, so code
    // walking the rows has to use the stride and not the width.
    EXPECT_GE(dc->stride, 4 * dc->width);
    EXPECT_EQ(b.surface->width(), 48);
    EXPECT_EQ(b.surface->height(), 48) << "no default height: square";
    // The last pixel of the 64 x 32 surface shows that the fill reached the far corner and is
    // fully opaque. The untouched surface of the second gauge still reads as zero, which is
    // transparent.
    EXPECT_EQ(a.surface->pixel(63, 31), 0xFF336699u);
    EXPECT_EQ(b.surface->pixel(0, 0), 0u);
    // The first gauge is seen to change its image once in each frame, so the count equals the
    // number of frames run.
    EXPECT_EQ(a.imageChanges, runner.result().frames);
    EXPECT_EQ(b.imageChanges, 0) << "testB never clears bit 31";
    EXPECT_TRUE(a.surface->recordIntact());
    runner.finish();
}

// Steps "TestCommand" through 1 to 6, half a second apart, and each value makes the module use
// another part of the host. The expectations check the effects from the host's side at chosen
// times, and the records checked after the run show what was dispatched back to the module.
TEST_F(ModuleRun, TheModuleReachesTheHostServicesByName) {
    // The standby frequency tells the two increments apart: 121.875 becomes 121.900 by the
    // module's own event, seen at 0.6 s, and 121.925 by the scenario's event at 3.6 s, seen at 3.7
    // s. The count for "simconnect" is therefore 1 and not 2. The local time starts one second
    // before 14:00, so the hour reads 14 at 1.2 s, and "Test Aircraft" has 13 characters.
    // Transponder codes are written with one hexadecimal digit for each code digit, as 0x7700.
    const RunResult result = run(std::string(header) + R"(
[run]
frame_rate = 20
[aircraft]
title = "Test Aircraft"
[radios]
com1 = { active = 118.000, standby = 121.875 }
[time]
local = 13:59:59
[[action]]
at = 0.5
set = "TestCommand"
value = 1
[[action]]
at = 1.0
set = "TestCommand"
value = 2
[[action]]
at = 1.5
set = "TestCommand"
value = 3
[[action]]
at = 2.0
set = "TestCommand"
value = 4
[[action]]
at = 2.5
set = "TestCommand"
value = 5
[[action]]
at = 3.0
set = "TestCommand"
value = 6
[[action]]
at = 3.5
event = "HEADING_BUG_INC"
[[action]]
at = 3.6
event = "COM_RADIO_FRACT_INC"
[[expect]]
at = 0.6
named = "TestComStandby"
equals = 121.900
tolerance = 1e-9
[[expect]]
from = 0
to = 4
event = "COM_RADIO_FRACT_INC"
sent_by = "simconnect"
count = 1
[[expect]]
from = 0
to = 4
event = "XPNDR_SET"
data = 0x7700
sent_by = "key_event"
[[expect]]
at = 2.1
simvar = "TRANSPONDER CODE:1"
unit = "BCD16"
equals = 0x7700
[[expect]]
from = 2.5
to = 2.5
sound = 8001
count = 1
[[expect]]
from = 0
to = 4
message_box = "ERROR: Bitmap tovi_c1_l.bmp not found."
[[expect]]
at = 3.0
named = "TestTitleLength"
equals = 13
[[expect]]
at = 1.2
named = "TestLocalHour"
equals = 14
[[expect]]
at = 3.7
simvar = "COM STANDBY FREQUENCY:1"
equals = 121.925
tolerance = 1e-9
)");
    // Prints the first failed expectation with the error, and tests for an empty list first
    // because a run that failed in set-up may have none.
    ASSERT_EQ(result.exitCode, RunResult::Passed)
        << result.error << (result.failures.empty() ? "" : result.failures[0]);
    // All nine entries have to be judged; an expectation dropped without notice would leave the
    // exit code at Passed but lower this number.
    EXPECT_EQ(result.expectationsPassed, 9);

    EXPECT_EQ(count("dispatch event 1001 data 0"), 1u) << "only the host-raised, masked event";
    EXPECT_EQ(count("dispatch event 1002 data 0"), 1u) << "only the host-raised, plain event";
    EXPECT_EQ(count("message box answered 1"), 1u);
    EXPECT_EQ(count("dispatch exception"), 2u) << "the unknown name and the unmapped transmission";
    // One increment is one degree. If the masked event had been applied as well, the bug would
    // stand one step further.
    EXPECT_DOUBLE_EQ(host.state().autopilot.headingBugDegrees, 1.0)
        << "the module's transmission moved the bug; the masked keyboard event did not";
}

// Time in the module comes from the frame count and not from the real clock, so the values can be
// compared exactly. Starting at 5000 ms, 2.0 s later reads 7000, and the second frame, 1 / 25 s =
// 40 ms later, reads 5040. The later moment is written first, so the entries need not be in order
// of time.
TEST_F(ModuleRun, VirtualTimeAdvancesByTheFrameRate) {
    const RunResult result = run(std::string(header) + R"(
[run]
frame_rate = 25
[host]
clock_start_ms = 5000
[[expect]]
at = 2.0
named = "TestClockMs"
equals = 7000
[[expect]]
at = 0.04
named = "TestClockMs"
equals = 5040
)");
    EXPECT_EQ(result.exitCode, RunResult::Passed)
        << (result.failures.empty() ? result.error : result.failures[0]);
    // Three seconds hold 75 steps of 40 ms, and the frame at 0 makes 76.
    EXPECT_EQ(result.frames, 76) << "0 to 3 s (one second after the last entry) at 25 frames per second";
}

TEST_F(ModuleRun, FailedExpectationsFailTheRunWithFileAndLine) {
    const RunResult result = run(std::string(header) + R"([run]
duration = 1
[[expect]]
at = 0.5
named = "TestComStandby"
equals = 130
[[expect]]
from = 0
to = 1
sound = 8000
)");
    EXPECT_EQ(result.exitCode, RunResult::ExpectationsFailed);
    ASSERT_EQ(result.failures.size(), 2u);
    // rfind with position 0 can match only at the start, so this is a prefix test. The text after
    // "118" is left open.
    EXPECT_EQ(
        result.failures[0].rfind("run.toml:6: expectation failed at 0.500 s: \"TestComStandby\" is 118", 0),
        0u)
        << result.failures[0];
    // With no "count" given, a sound expectation asks for at least one start, so zero starts in
    // the window is a failure.
    EXPECT_NE(result.failures[1].find("sound 8000 started 0 time(s) between 0.000 s and 1.000 s"),
              std::string::npos)
        << result.failures[1];
}

// The test module's command 5 creates sound 8001 without the loop flag, plays it and stops it at once
// (at every frame while the command stands: once at 2.5 s, the frame it is set).
struct SoundCase {
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters, digits or underscores.
    const char* name;
    const char* keys; // after "sound = 8001"
    // Whether the run as a whole should pass; the scenario holds a single expectation, so its
    // outcome decides.
    bool ok;
    // Part of the outcome's text, which is checked for passing cases as well as failing ones.
    const char* what;
};

// ModuleRun already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in Test a second time.
class SoundExpectations : public ModuleRun, public ::testing::WithParamInterface<SoundCase> {};

// Appends the case's keys to an expectation on sound 8001 and reads the verdict from summary.json,
// so the test covers the written summary together with the judgement.
TEST_P(SoundExpectations, CountStartsOrStopsAndCanAskForTheLoopFlag) {
    const SoundCase& c = GetParam();
    const RunResult result = run(std::string(header) + "[run]\nduration = 3\nframe_rate = 20\n" +
                                 "[[action]]\nat = 2.5\nset = \"TestCommand\"\nvalue = 5\n" +
                                 "[[expect]]\nsound = 8001\n" + c.keys);
    EXPECT_EQ(result.exitCode == RunResult::Passed, c.ok);
    std::ifstream in(out + "/summary.json");
    const nlohmann::json summary = nlohmann::json::parse(in);
    // Stops here unless there is exactly one entry, because the next line reads element 0.
    ASSERT_EQ(summary["expectations"].size(), 1u);
    EXPECT_NE(summary["expectations"][0]["what"].get<std::string>().find(c.what), std::string::npos)
        << summary["expectations"][0]["what"];
}

// Windows include both ends, so from 2.5 to 2.5 catches the single frame in which the sound is
// started and stopped. The sound has no loop flag: asking for a looped start finds 0 and fails,
// while asking for 0 looped stops passes. The last window closes at 2.4 s, before the command is
// set, and so finds no stop.
INSTANTIATE_TEST_SUITE_P(
    Keys, SoundExpectations,
    ::testing::Values(
        SoundCase{"Started", "from = 2.5\nto = 2.5\ncount = 1\n", true, "sound 8001 started 1 time(s)"},
        SoundCase{"Stopped", "from = 2.5\nto = 2.5\nstopped = true\ncount = 1\n", true,
                  "sound 8001 stopped 1 time(s)"},
        SoundCase{"NotLooped", "from = 2.5\nto = 2.5\nlooped = false\ncount = 1\n", true,
                  "sound 8001 (not looped) started 1 time(s)"},
        SoundCase{"LoopedMissing", "from = 2.5\nto = 2.5\nlooped = true\n", false,
                  "sound 8001 (looped) started 0 time(s)"},
        SoundCase{"LoopedStopNone", "from = 2.5\nto = 2.5\nlooped = true\nstopped = true\ncount = 0\n", true,
                  "sound 8001 (looped) stopped 0 time(s)"},
        SoundCase{"StopBeforeTheWindow", "from = 0\nto = 2.4\nstopped = true\n", false,
                  "sound 8001 stopped 0 time(s) between 0.000 s"}),
    [](const auto& info) { return std::string(info.param.name); });

// The parser rejects these entries by throwing, so no module is loaded. Both keys are refused on
// an event expectation, even though the rest of the entry is in order.
TEST_F(ModuleRun, SoundKeysAreForSoundExpectationsOnly) {
    for (const char* keys : {"stopped = true\n", "looped = true\n"}) {
        EXPECT_THROW(
            ScenarioParser(&host.state())
                .parseText(std::string(header) + "[[expect]]\nevent = \"ADF1_RADIO_SWAP\"\nto = 1\n" + keys,
                           "run.toml"),
            std::exception)
            << keys;
    }
    // Here the entry is for a sound, where "looped" belongs, but its value is the number 1 and not
    // true or false.
    EXPECT_THROW(
        ScenarioParser(&host.state())
            .parseText(std::string(header) + "[[expect]]\nsound = 8002\nto = 1\nlooped = 1\n", "run.toml"),
        std::exception);
}

// Values over a window: a heading that crosses north, then turns away, and a clock that runs.
TEST_F(ModuleRun, AValueOverAWindowStaysInItsBandOrReachesIt) {
    struct Case {
        const char* keys; // the [[expect]] entry after its first line
        bool ok;
        const char* what; // a part of the outcome's text
    };
    // On the circle, 358 and 2 both lie 2 from 0 and vary by 4; as plain numbers they vary by 356.
    // Relative to "Ref", 2 - 350 = -348 is 12 on the circle at 1 s, 10 - 355 = -345 is 15 at 2 s,
    // and 11 - 355 is 16 at 3 s, which 15 ± 1 still admits. Limits are inclusive: the clock may
    // read 1000 at 1.0 s and first breaks "max = 1000" at 1.1 s. The last window lies between the
    // frames at 0 and 0.1 s, and a window without a frame fails although nothing broke its limit.
    const Case cases[] = {
        {"named = \"Hdg\"\nstays = true\nto = 1.9\nequals = 0\ntolerance = 3\nangular = true\n", true,
         "stayed within 0 ± 3 (on the circle) from 0.000 s to 1.900 s (worst 358 at 0.000 s)"},
        {"named = \"Hdg\"\nstays = true\nto = 1.9\nequals = 0\ntolerance = 3\n", false,
         "left 0 ± 3 at 0.000 s: 358; worst 358 at 0.000 s"},
        {"named = \"Hdg\"\nstays = true\nfrom = 0.5\nto = 2.5\nequals = 0\ntolerance = 3\nangular = true\n",
         false, "left 0 ± 3 (on the circle) at 2.000 s: 10; worst 10 at 2.000 s"},
        {"named = \"Hdg\"\nreaches = true\nfrom = 0.5\nto = 4\nmin = 9\nmax = 20\n", true,
         "reached at least 9, at most 20 at 2.000 s (10)"},
        {"named = \"Hdg\"\nreaches = true\nfrom = 1\nto = 4\nmin = 12\nmax = 20\n", false,
         "never reached at least 12, at most 20 within 1.000 s to 4.000 s; nearest 11 at 3.000 s"},
        {"named = \"Hdg\"\nstays = true\nto = 1.9\nangular = true\nspan_max = 5\n", true, "held from"},
        {"named = \"Hdg\"\nstays = true\nto = 1.9\nspan_max = 5\n", false, "varied by 356 (2 to 358)"},
        {"named = \"Hdg\"\nstays = true\nfrom = 2\nto = 4\nequals = 15\ntolerance = 1\n"
         "relative_to = \"named:Ref\"\nangular = true\n",
         true, "\"Hdg\" - \"Ref\" stayed within 15 ± 1"},
        {"named = \"Hdg\"\nreaches = true\nfrom = 0\nto = 1.5\nequals = 12\ntolerance = 0.5\n"
         "relative_to = \"named:Ref\"\nangular = true\n",
         true, "reached 12 ± 0.5 (on the circle) at 1.000 s"},
        {"named = \"TestClockMs\"\nstays = true\nto = 1.5\nmax = 1000\n", false,
         "left at most 1000 at 1.100 s: 1100"},
        {"named = \"TestClockMs\"\nstays = true\nto = 1\nmin = 0\nmax = 1000\n", true,
         "stayed within at least 0, at most 1000 from 0.000 s to 1.000 s"},
        {"named = \"Hdg\"\nstays = true\nfrom = 0.01\nto = 0.02\nmax = 400\n", false,
         "no frame fell within 0.010 s to 0.020 s"},
    };
    // One run serves all cases. "Hdg" holds 358, then 2 from 1 s, 10 from 2 s and 11 from 3 s;
    // "Ref" holds 350, then 355 from 2 s. Changing a time or value here changes the numbers in
    // nearly all the expected texts.
    std::string text = std::string(header) + R"([run]
frame_rate = 10
duration = 4
[named]
Hdg = 358
Ref = 350
[[action]]
at = 1
set = "Hdg"
value = 2
[[action]]
at = 2
set = "Hdg"
value = 10
[[action]]
at = 2
set = "Ref"
value = 355
[[action]]
at = 3
set = "Hdg"
value = 11
)";
    std::vector<int> lines;
    for (const Case& c : cases) {
        // The text ends with a newline at this point, so the entry about to be appended starts one
        // line after the newlines counted so far. That line number is the key by which its outcome
        // is found later.
        lines.push_back(static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1);
        text += std::string("[[expect]]\n") + c.keys;
    }
    const RunResult result = run(text);
    ASSERT_TRUE(result.error.empty()) << result.error;
    // Some cases are meant to fail, so the run as a whole has to fail on expectations, while the
    // empty error shows that it was set up and ran.
    EXPECT_EQ(result.exitCode, RunResult::ExpectationsFailed);
    ASSERT_EQ(result.outcomes.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Outcomes are looked up by line and not by position, so the test does not depend on the
        // order in which windows of different length are judged.
        const auto outcome =
            std::find_if(result.outcomes.begin(), result.outcomes.end(),
                         [&](const ExpectationOutcome& o) { return o.where.line == lines[i]; });
        ASSERT_NE(outcome, result.outcomes.end()) << "line " << lines[i];
        EXPECT_EQ(outcome->ok, cases[i].ok) << cases[i].keys << outcome->what;
        EXPECT_NE(outcome->what.find(cases[i].what), std::string::npos) << cases[i].keys << outcome->what;
    }
    // The moment a value was reached is in the summary and in the log.
    std::ifstream summary(out + "/summary.json");
    const nlohmann::json s = nlohmann::json::parse(summary);
    ASSERT_EQ(s["expectations"].size(), std::size(cases));
    // Entries 3 and 8 are the two "reaches" cases that succeed. Just the first has its time
    // checked here, and every other entry must have no such time. The indices follow the order of
    // the table, so a case inserted above them means adjusting these two numbers.
    for (const nlohmann::json& e : s["expectations"]) {
        if (e["where"] == "run.toml:" + std::to_string(lines[3])) {
            EXPECT_EQ(e["reached_at"], 2.0);
        } else if (e["where"] != "run.toml:" + std::to_string(lines[8])) {
            EXPECT_FALSE(e.contains("reached_at")) << e;
        }
    }
    int logged = 0;
    for (const nlohmann::json& record : log()) {
        logged += record["kind"] == "expectation" && record.contains("reached_at") ? 1 : 0;
    }
    // The same two successful cases, counted in the log; the "reaches" case that failed adds
    // nothing.
    EXPECT_EQ(logged, 2);
}

// The test module fills testA's 64 x 32 surface with 0x336699 at every draw; the DME file is seeded
// from [documents] and left alone by the test module.
TEST_F(ModuleRun, PixelsAndStateFilesAreJudgedAsTheyAre) {
    struct Case {
        const char* keys; // the [[expect]] entry after its first line
        bool ok;
        const char* what; // a part of the outcome's text
    };
    // Regions run from the first corner up to but not including the second: [0, 0, 10, 10] holds
    // 100 pixels and [60, 30, 64, 32] holds 4 * 2 = 8. The colour 0x346798 is one off in each
    // channel, so it matches within 2 and not within 0; without "within", the limit is 40. Gauge
    // names are matched by case, so "testa" finds nothing. For files, int32 values are compared as
    // four bytes each, lowest first, and the length has to agree: [113] describes 4 bytes and
    // fails against 8.
    const Case cases[] = {
        {"pixels = \"testA\"\nat = 0.5\nregion = [0, 0, 10, 10]\ncolour = 0x336699\nmin = 100\n", true,
         "pixels within 40 of 0x336699 in [0, 0, 10, 10] of \"testA\": 100, expected at least 100"},
        {"pixels = \"testA\"\nat = 0.5\nregion = [60, 30, 64, 32]\ncolour = 0x346798\nwithin = 2\nmin = "
         "8\nmax = 8\n",
         true, ": 8, expected"},
        {"pixels = \"testA\"\nat = 0.5\nregion = [0, 0, 10, 10]\ncolour = 0x346798\nwithin = 0\nmin = 1\n",
         false, ": 0, expected at least 1"},
        {"pixels = \"testA\"\nat = 0.5\nregion = [0, 0, 10, 10]\ncolour = 0xDB1200\nmin = 1\n", false,
         ": 0, expected at least 1"},
        {"pixels = \"testA\"\nat = 0.5\nregion = [0, 0, 10, 10]\ncolour = 0x336699\nmax = 99\n", false,
         ": 100, expected at most 99"},
        {"pixels = \"testa\"\nat = 0.5\nregion = [0, 0, 10, 10]\ncolour = 0x336699\nmin = 1\n", false,
         "no gauge of that name has a surface"},
        {"pixels = \"testA\"\nat = 0.5\nregion = [0, 0, 65, 10]\ncolour = 0x336699\nmin = 1\n", false,
         "reaches past the 64 x 32 surface"},
        {"file = \"dme\"\nint32 = [113, 85]\n", true, "state file Zarnwing/dme holds 8 bytes"},
        {"file = \"dme\"\nbytes = [113, 0, 0, 0, 85, 0, 0, 0]\n", true, "[113, 0, 0, 0, 85, 0, 0, 0]"},
        {"file = \"dme\"\nint32 = [113, 80]\n", false, "expected [113, 0, 0, 0, 80, 0, 0, 0]"},
        {"file = \"dme\"\nint32 = [113]\n", false, "holds 8 bytes"},
        {"file = \"dmee\"\nint32 = [113, 85]\n", false, "is missing after the modules unloaded"},
    };
    // The [documents] entry gives the file expectations their content; they are judged after the
    // modules have unloaded, when a module has had its last chance to write.
    std::string text = std::string(header) + "[run]\nduration = 1\n[documents]\ndme = [113, 85]\n";
    std::vector<int> lines;
    for (const Case& c : cases) {
        lines.push_back(static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1);
        text += std::string("[[expect]]\n") + c.keys;
    }
    const RunResult result = run(text);
    ASSERT_TRUE(result.error.empty()) << result.error;
    EXPECT_EQ(result.exitCode, RunResult::ExpectationsFailed);
    ASSERT_EQ(result.outcomes.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto outcome =
            std::find_if(result.outcomes.begin(), result.outcomes.end(),
                         [&](const ExpectationOutcome& o) { return o.where.line == lines[i]; });
        ASSERT_NE(outcome, result.outcomes.end()) << "line " << lines[i];
        EXPECT_EQ(outcome->ok, cases[i].ok) << cases[i].keys << outcome->what;
        EXPECT_NE(outcome->what.find(cases[i].what), std::string::npos) << cases[i].keys << outcome->what;
    }
}

// The clock never breaks "min = 0" in the part of the window that was run, yet the expectation
// fails: a "stays" window has to be seen through to its end. The run is built by hand because the
// fixture's run() takes no duration.
TEST_F(ModuleRun, AWindowCutShortByTheRunDoesNotHold) {
    Scenario scenario = ScenarioParser(&host.state())
                            .parseText(std::string(header) + "[[expect]]\nnamed = \"TestClockMs\"\n"
                                                             "stays = true\nto = 3\nmin = 0\n",
                                       "run.toml");
    RunOptions options;
    options.outDir = out;
    options.zarnPath = GAUGEHOST_TEST_MODULE;
    // Ends the run at 1 s although the expectation's window reaches to 3 s.
    options.duration = 1.0;
    const RunResult result = ScenarioRunner(host, std::move(scenario), options).run();
    ASSERT_EQ(result.failures.size(), 1u) << result.error;
    EXPECT_NE(result.failures[0].find("the run ended at 1.000 s, before the window's end"), std::string::npos)
        << result.failures[0];
}

// A window that ends between two frames is judged at the first frame after its end, which the run
// reached: it holds when every frame inside it held.
TEST_F(ModuleRun, AWindowEndingBetweenFramesHoldsWhenTheRunGoesOn) {
    Scenario scenario = ScenarioParser(&host.state())
                            .parseText(std::string(header) + "[[expect]]\nnamed = \"TestClockMs\"\n"
                                                             "stays = true\nfrom = 0.5\nto = 1.49\nmin = 0\n",
                                       "run.toml");
    RunOptions options;
    options.outDir = out;
    options.zarnPath = GAUGEHOST_TEST_MODULE;
    options.frameRate = 18.0; // frames at 1.444 and 1.5 s: none at 1.49
    // Carries the run well past the frame at 1.5 s, the first one after the window's end. This is
    // what separates the case from a window cut short.
    options.duration = 3.0;
    const RunResult result = ScenarioRunner(host, std::move(scenario), options).run();
    EXPECT_TRUE(result.failures.empty()) << (result.failures.empty() ? "" : result.failures[0]);
    EXPECT_EQ(result.exitCode, RunResult::Passed) << result.error;
}

// A misspelt name in a scenario is reported, never silently passed over.
TEST_F(ModuleRun, AMisspeltNameOrGaugeIsAScenarioError) {
    struct Case {
        const char* entry;
        const char* error;
    };
    const Case cases[] = {
        {"[[expect]]\nat = 0.5\nnamed = \"TestComStandbyy\"\nequals = 0\n",
         "run.toml:4: the named variable \"TestComStandbyy\" was never registered by a module nor written by "
         "anything but this scenario; did you mean \"TestComStandby\""},
        // Given by the scenario's [named] alone, and used by no module: it only reads back what was set.
        {"[named]\nTestComStandbyy = 1\n[[expect]]\nat = 0.5\nnamed = \"TestComStandbyy\"\nequals = 1\n",
         "run.toml:6: the named variable \"TestComStandbyy\" was never registered by a module nor written by "
         "anything but this scenario; did you mean \"TestComStandby\""},

        {"[[expect]]\nnamed = \"TestClockMss\"\nstays = true\nfrom = 0.2\nto = 0.5\nmin = 0\n",
         "run.toml:4: the named variable \"TestClockMss\" was never registered"},
        {"[[expect]]\nnamed = \"TestClockMs\"\nreaches = true\nto = 0.5\nmin = 0\nrelative_to = "
         "\"named:TestClok\"\n",
         "run.toml:4: the named variable \"TestClok\" was never registered"},
        {"[[screenshot]]\nat = 0.2\ngauges = [\"testA\", \"testC\"]\n",
         "run.toml:4: no gauge \"testC\" is installed (the modules installed: testA, testB)"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(std::string(header) + c.entry);
        // A wrong name counts as a fault of the scenario, with the exit code for set-up errors,
        // and not as an expectation that failed.
        EXPECT_EQ(result.exitCode, RunResult::SetupFailed) << c.entry;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
}

// The action writes "Flap" at 0.1 s, which is enough for an expectation on it to be accepted at
// 0.5 s. The second name is the module's "TestComStandby" in small letters, so names of variables
// are found without regard to case, unlike names of gauges.
TEST_F(ModuleRun, ANamedVariableWrittenByTheCockpitOrAModuleCanBeExpected) {
    const RunResult result = run(std::string(header) + R"([[action]]
at = 0.1
set = "Flap"
value = 2
[[expect]]
at = 0.5
named = "Flap"
equals = 2
[[expect]]
at = 0.5
named = "testcomstandby"
min = 118
)");
    EXPECT_EQ(result.exitCode, RunResult::Passed) << result.error;
}

// "Never" holds trivially for an event number the host does not have or a sound no module created:
// such an expectation is named in a warning; one on a real event or a created sound is not.
TEST_F(ModuleRun, AnExpectationNothingCouldMeetIsReported) {
    const RunResult result = run(std::string(header) + R"([run]
duration = 1
[[action]]
at = 0.2
set = "TestCommand"
value = 5
[[expect]]
event = 999999
to = 1
count = 0
[[expect]]
event = "XPNDR_SET"
to = 1
count = 0
[[expect]]
sound = 123456
to = 1
count = 0
[[expect]]
sound = 8001
from = 0.5
to = 1
count = 0
[[expect]]
sound = 8001
to = 0.1
count = 0
)");
    // The last one is judged before the module makes its sound, which it does later in the run: a
    // sound that exists by the end is no reason for a warning.
    EXPECT_EQ(result.exitCode, RunResult::Passed) << result.error;
    const std::vector<std::string> expected = {
        "run.toml:10: this expectation holds only because event 999999 is no host event (gaugehost "
        "--list-events lists them), so nothing could have met it",
        "run.toml:18: this expectation holds only because no module created sound 123456 during this run, so "
        "nothing could have met it"};
    // The whole list is compared, so a warning about one of the other three expectations would
    // fail the test too.
    EXPECT_EQ(result.warnings, expected);
}

// Covers names set by an action and names set in [named]. "TestCommand", which the module does
// read, is set as well and must draw no warning. The run still passes, because a warning alone
// does not change the exit code.
TEST_F(ModuleRun, ACockpitActionOnANameNoModuleReadsIsReported) {
    const std::string text = std::string(header) + R"([run]
duration = 1
[[action]]
at = 0.5
set = "TestCommandd"
value = 1
[[action]]
at = 0.6
set = "TestCommand"
value = 0
[named]
TestClockMss = 5
TestComStandby = 1
)";
    const RunResult result = run(text);
    EXPECT_EQ(result.exitCode, RunResult::Passed) << result.error;
    // A misspelt name gets the nearest names a module uses; one a module uses itself (the module
    // registers and writes "TestComStandby") is spelt right and merely went unread: nothing offered.
    const std::vector<std::string> expected = {
        "run.toml:6: no module read the named variable \"TestCommandd\" that the scenario sets here during "
        "this run; did you mean \"TestCommand\", \"TestComStandby\"?",
        "run.toml:15: no module read the named variable \"TestClockMss\" that the scenario sets here during "
        "this run; did you mean \"TestClockMs\"?",
        "run.toml:16: no module read the named variable \"TestComStandby\" that the scenario sets here "
        "during "
        "this run"};
    EXPECT_EQ(result.warnings, expected);
    // Guards the use of the first warning in the loop below.
    ASSERT_FALSE(result.warnings.empty());
    int logged = 0;
    for (const nlohmann::json& record : log()) {
        // The text is looked at only in records of the kind "warning"; the first condition keeps
        // the comparison away from records of other kinds.
        logged += record["kind"] == "warning" && record["text"] == result.warnings[0] ? 1 : 0;
    }
    EXPECT_EQ(logged, 1);

    // The same scenario on a fresh host, now in strict mode: what was a warning becomes the run's
    // error, with the exit code for set-up errors. Using the first host again would start from the
    // state the first run left behind.
    Host strictHost;
    Scenario scenario = ScenarioParser(&strictHost.state()).parseText(text, "run.toml");
    RunOptions options;
    options.outDir = out;
    options.zarnPath = GAUGEHOST_TEST_MODULE;
    options.strict = true;
    const RunResult strict = ScenarioRunner(strictHost, std::move(scenario), options).run();
    EXPECT_EQ(strict.exitCode, RunResult::SetupFailed);
    EXPECT_EQ(strict.error.rfind("run.toml:6: no module read the named variable \"TestCommandd\"", 0), 0u)
        << strict.error;
}

// Two clocks are told apart here: the run's own time, by which actions and expectations are
// placed, goes on during the pause, and the simulated time of day stands still. Without that, the
// action that ends the pause at 2 s would never come due.
TEST_F(ModuleRun, PauseFreezesTheWorldButNotTheGauges) {
    const RunResult result = run(std::string(header) + R"(
[run]
frame_rate = 10
duration = 3
[time]
utc = 10:00:00
[[action]]
at = 1
pause = true
[[action]]
at = 2
pause = false
[[expect]]
at = 1.5
named = "Paused"
equals = 1
[[expect]]
at = 2.5
named = "Paused"
equals = 0
)");
    EXPECT_EQ(result.exitCode, RunResult::Passed);
    // 10:00:00 is 36000 s, and two of the three seconds run unpaused, which gives 36002. The small
    // margin allows for rounding when time is added up frame by frame.
    EXPECT_NEAR(host.state().zuluSeconds, 10 * 3600.0 + 2.0, 1e-6) << "3 s run, 1 s of it paused";
    // The gauge is still updated at every frame, paused or not: 3 s at 10 frames per second plus
    // the frame at 0 makes 31.
    EXPECT_EQ(count("testA service 6"), 31u);
}

// Checks the files against the result and not just their presence: the picture is decoded, the log
// is parsed line by line, and the summary has to repeat the frame count.
TEST_F(ModuleRun, ScreenshotsLogAndSummaryAreWritten) {
    const RunResult result = run(std::string(header) + R"(
[run]
duration = 0.5
[[screenshot]]
at = 0.2
name = "first"
[[screenshot]]
at = 0.3
gauges = ["testB"]
)");
    ASSERT_EQ(result.exitCode, RunResult::Passed) << result.error;
    // Without "gauges", a screenshot takes both installed gauges and writes one picture for each;
    // without "name", the file is named after its time, so 0.3 s becomes "t000.300".
    const std::vector<std::string> expected = {"first_testA.png", "first_testB.png", "t000.300_testB.png"};
    EXPECT_EQ(result.screenshots, expected);
    cairo_surface_t* png = cairo_image_surface_create_from_png((out + "/first_testA.png").c_str());
    // Cairo returns a surface object even when the file cannot be read, so the status has to be
    // checked before its size or pixels are used.
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 64);
    EXPECT_EQ(cairo_image_surface_get_height(png), 32);
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png));
    EXPECT_EQ(pixels[0], 0xFF336699u);
    cairo_surface_destroy(png);

    // A set is enough because the test asks whether each kind of record occurs, not how often; a
    // count of 1 below means "at least one such record".
    std::set<std::string> kinds;
    for (const nlohmann::json& record : log()) {
        ASSERT_TRUE(record.contains("t") && record.contains("frame") && record.contains("kind")) << record;
        kinds.insert(record["kind"].get<std::string>());
    }
    for (const char* kind : {"run_start", "module_load", "simconnect_open", "gauge_install", "screenshot",
                             "module_unload", "run_end"}) {
        EXPECT_EQ(kinds.count(kind), 1u) << kind;
    }
    std::ifstream summary(out + "/summary.json");
    const nlohmann::json s = nlohmann::json::parse(summary);
    EXPECT_EQ(s["frames"], result.frames);
    EXPECT_EQ(s["exit_code"], 0);
}

// The run keeps a list of the files it wrote, and the next run into the same folder removes what
// is listed. The test places other files around that list and adds entries to it that lead outside
// the folder, then checks what a second run removes.
TEST_F(ModuleRun, ARunReplacesWhatAnEarlierRunWroteAndNothingElse) {
    const std::string shots =
        std::string(header) + "[run]\nduration = 0.5\n[[screenshot]]\nat = 0.2\nname = \"old\"\n";
    ASSERT_EQ(run(shots).exitCode, RunResult::Passed);
    ASSERT_TRUE(fs::exists(fs::path(out) / "old_testA.png"));
    // The user's own files in the same folder, and one outside it that a forged list names.
    const fs::path outside =
        fs::path(out).parent_path() / (fs::path(out).filename().string() + "-outside.txt");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next run begins.
    std::ofstream(fs::path(out) / "notes.txt") << "mine";
    fs::create_directories(fs::path(out) / "mine");
    std::ofstream(fs::path(out) / "mine" / "a.png") << "mine";
    std::ofstream(outside) << "mine";
    fs::create_symlink(outside, fs::path(out) / "link-out");
    {
        // Opened for appending, so the list written by the first run stays and the added lines
        // follow it: one path through the parent folder, one absolute path and one link inside the
        // folder. The surrounding braces close the stream before the next run reads the list.
        std::ofstream list(fs::path(out) / OutputManifest::fileName, std::ios::app);
        list << "../" << outside.filename().string() << "\n" << outside.string() << "\nlink-out\n";
    }

    const RunResult second = run(std::string(header) + "[run]\nduration = 0.5\n");
    ASSERT_EQ(second.exitCode, RunResult::Passed) << second.error;
    // The second scenario takes no screenshot, so the old pictures can only be gone because they
    // were removed, not because they were overwritten.
    EXPECT_FALSE(fs::exists(fs::path(out) / "old_testA.png"));
    EXPECT_FALSE(fs::exists(fs::path(out) / "old_testB.png"));
    EXPECT_FALSE(fs::is_symlink(fs::path(out) / "link-out")) << "a listed link goes, not what it points at";
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(fs::path(out) / "notes.txt"));
    EXPECT_TRUE(fs::exists(fs::path(out) / "mine" / "a.png"));
    EXPECT_TRUE(fs::exists(fs::path(out) / "summary.json"));
    // This file lies beside the output folder and not in it, so the test removes it itself.
    fs::remove(outside);

    // A list this program did not write is not followed.
    std::ofstream(fs::path(out) / "keep.png") << "x";
    // This replaces the whole list instead of adding to it. Both names are plain files inside the
    // folder and would be acceptable entries, so they survive because of the list itself and not
    // because of how they are spelt.
    std::ofstream(fs::path(out) / OutputManifest::fileName) << "keep.png\nnotes.txt\n";
    ASSERT_EQ(run(std::string(header) + "[run]\nduration = 0.1\n").exitCode, RunResult::Passed);
    EXPECT_TRUE(fs::exists(fs::path(out) / "keep.png"));
    EXPECT_TRUE(fs::exists(fs::path(out) / "notes.txt"));
}

// A gauge's surface against its reference picture: accepted, then compared, within a tolerance and
// a count of pixels allowed to differ, with a difference image when it fails.
TEST_F(ModuleRun, AScreenshotIsComparedWithItsReferencePicture) {
    // The text ends inside the [[expect]] entry, so keys appended to it later, such as "tolerance
    // = 9", belong to that expectation. The reference path is relative and is resolved against the
    // scenario's folder.
    const std::string scenario = std::string(header) + R"([run]
duration = 0.5
[[screenshot]]
at = 0.2
name = "face"
[[expect]]
screenshot = "face"
reference = "ref/face_testA.png"
)";
    // Every call uses its own Host, so the runs differ only in the scenario text, the two options
    // and the files on disk.
    auto runWith = [&](const std::string& text, bool accept, bool skip = false) {
        test::moduleRecords().clear();
        Host local;
        Scenario parsed = ScenarioParser(&local.state()).parseText(text, "run.toml");
        // The text was not read from a file, so the folder that relative references start from has
        // to be set by hand.
        parsed.folder = out;
        RunOptions options;
        // Pictures of the run go to a subfolder, apart from the reference in "ref", so clearing
        // old output does not touch the reference.
        options.outDir = out + "/run";
        options.zarnPath = GAUGEHOST_TEST_MODULE;
        options.acceptReferences = accept;
        options.skipReferences = skip;
        return ScenarioRunner(local, std::move(parsed), options).run();
    };
    const fs::path reference = fs::path(out) / "ref" / "face_testA.png";
    // Without acceptance, a missing reference is a failed expectation, and its message names the
    // option that would create one.
    RunResult missing = runWith(scenario, false);
    ASSERT_EQ(missing.failures.size(), 1u) << missing.error;
    EXPECT_NE(missing.failures[0].find("cannot read the reference " + reference.string()), std::string::npos)
        << missing.failures[0];
    EXPECT_NE(missing.failures[0].find("--accept-references"), std::string::npos);

    // A new reference in a folder that is not there (a misspelt one) is refused before the frames.
    const RunResult misspelt = runWith(scenario, true);
    EXPECT_EQ(misspelt.exitCode, RunResult::SetupFailed);
    EXPECT_NE(misspelt.error.find("the folder " + reference.parent_path().string() +
                                  " of the new reference face_testA.png does not exist"),
              std::string::npos)
        << misspelt.error;
    // The refused run must not have created the folder either.
    EXPECT_FALSE(fs::exists(reference.parent_path()));
    fs::create_directory(reference.parent_path());
    const RunResult created = runWith(scenario, true);
    ASSERT_EQ(created.exitCode, RunResult::Passed) << created.error;
    ASSERT_EQ(created.references.size(), 1u);
    // The first acceptance creates the file and the second finds it there and replaces it;
    // "replaced" tells the two apart even though the picture is the same.
    EXPECT_TRUE(created.references[0].accepted);
    EXPECT_FALSE(created.references[0].replaced);
    ASSERT_TRUE(fs::exists(reference));
    const RunResult replaced = runWith(scenario, true);
    ASSERT_EQ(replaced.references.size(), 1u);
    EXPECT_TRUE(replaced.references[0].replaced);
    const RunResult same = runWith(scenario, false);
    EXPECT_EQ(same.exitCode, RunResult::Passed) << (same.failures.empty() ? same.error : same.failures[0]);
    ASSERT_EQ(same.references.size(), 1u);
    // An equal picture leaves the name of the difference image empty.
    EXPECT_TRUE(same.references[0].difference.empty());
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Keeps the bytes of the picture as drawn by the module; the loop below compares every later
    // run's output with them.
    const std::string surfacePicture = bytesOf(fs::path(out) / "run" / "face_testA.png");
    EXPECT_FALSE(surfacePicture.empty());

    // Three pixels of the reference off by 10 in blue.
    cairo_surface_t* png = cairo_image_surface_create_from_png(reference.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    // The reference is copied to a surface of known format, 32 bits for each pixel with blue in
    // the lowest byte, so that its pixels can be changed as whole numbers.
    cairo_surface_t* changed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 32);
    cairo_t* cr = cairo_create(changed);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo needs a flush before its pixels are touched directly and a mark_dirty afterwards, or
    // it may work from stale contents.
    cairo_surface_flush(changed);
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(changed));
    for (int i = 0; i < 3; ++i) {
        // Adds to the lowest byte only: blue goes from 0x99 to 0xA3 and does not carry into green.
        pixels[i] += 10;
    }
    cairo_surface_mark_dirty(changed);
    ASSERT_EQ(cairo_surface_write_to_png(changed, reference.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(changed);
    cairo_surface_destroy(png);

    struct Case {
        const char* keys;
        bool ok;
    };
    // Both limits are inclusive. The pixels are off by 10, so a tolerance of 10 accepts them and 9
    // does not; three pixels differ, so max_differing accepts them at 3 and not at 2. With neither
    // key, any difference fails.
    const Case cases[] = {{"", false},
                          {"tolerance = 9\n", false},
                          {"tolerance = 10\n", true},
                          {"max_differing = 2\n", false},
                          {"max_differing = 3\n", true}};
    for (const Case& c : cases) {
        const RunResult result = runWith(scenario + c.keys, false);
        ASSERT_TRUE(result.error.empty()) << result.error;
        EXPECT_EQ(result.exitCode == RunResult::Passed, c.ok) << c.keys;
        // Alike within the tolerance is not the same picture: the surface is written, not the reference.
        EXPECT_EQ(bytesOf(fs::path(out) / "run" / "face_testA.png"), surfacePicture) << c.keys;
        if (!c.ok) {
            ASSERT_EQ(result.failures.size(), 1u);
            EXPECT_NE(result.failures[0].find("3 pixel(s) differ"), std::string::npos) << result.failures[0];
            EXPECT_TRUE(fs::exists(fs::path(out) / "run" / "face_testA.diff.png"));
            EXPECT_EQ(result.references.at(0).difference, "face_testA.diff.png");
        }
    }

    // Not judged, the differing picture neither passes nor fails; it is still written, for a
    // comparison made elsewhere, and the summary says so.
    const RunResult skipped = runWith(scenario, false, true);
    EXPECT_EQ(skipped.exitCode, RunResult::Passed) << skipped.error;
    // A skipped expectation is counted on its own, so the exit code Passed does not mean that the
    // picture was compared.
    EXPECT_EQ(skipped.expectationsPassed, 0);
    EXPECT_EQ(skipped.expectationsSkipped, 1);
    ASSERT_EQ(skipped.outcomes.size(), 1u);
    EXPECT_TRUE(skipped.outcomes[0].skipped);
    EXPECT_NE(skipped.outcomes[0].what.find("not judged (--skip-references)"), std::string::npos);
    EXPECT_TRUE(fs::exists(fs::path(out) / "run" / "face_testA.png"));
    // Earlier failing runs wrote a difference image to this same folder; its absence shows that
    // none was made now and none was left over.
    EXPECT_FALSE(fs::exists(fs::path(out) / "run" / "face_testA.diff.png"));
    std::ifstream summaryFile(fs::path(out) / "run" / "summary.json");
    const nlohmann::json summary = nlohmann::json::parse(summaryFile);
    EXPECT_EQ(summary["expectations_skipped"], 1);
    EXPECT_EQ(summary["expectations"][0]["skipped"], true);
}

TEST(ScreenshotReferenceParsing, MistakesAreNamedWithTheirLine) {
    struct Case {
        const char* entry;
        int line;
        const char* reason;
    };
    const std::string shots = "[[screenshot]]\nat = 1\nname = \"face\"\ngauges = [\"avionics\"]\n";
    const Case cases[] = {
        {"[[expect]]\nscreenshot = \"fase\"\nreference = \"ref/face_avionics.png\"\n", 6,
         "no [[screenshot]] is named \"fase\"; did you mean \"face\"?"},
        {"[[expect]]\nscreenshot = \"face\"\nreference = \"ref/front.png\"\n", 5, "say which gauge"},
        {"[[expect]]\nscreenshot = \"face\"\nreference = \"ref/face_lightmap.png\"\n", 5,
         "does not take the gauge \"lightmap\""},
        {"[[expect]]\nscreenshot = \"face\"\nreference = \"ref/face_avionics.png\"\ntolerance = 300\n", 8,
         "0 to 255"},
        {"[[expect]]\nscreenshot = \"face\"\nreference = \"ref/face_avionics.bmp\"\n", 5, "a .png picture"},
        {"[[expect]]\nscreenshot = \"face\"\nreference = \"ref/face_avionics.png\"\nmax_diffring = 3\n", 8,
         "unknown key \"max_diffring\""},
    };
    for (const Case& c : cases) {
        Host host;
        try {
            ScenarioParser(&host.state()).parseText(shots + c.entry, "refs.toml");
            // Reached only when the parser did not throw. It records the failure without leaving
            // the loop, so the remaining cases are still tried.
            ADD_FAILURE() << "accepted: " << c.entry;
        } catch (const ScenarioError& error) {
            EXPECT_EQ(error.line(), c.line) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

// Checks the rule for list entries by itself, without touching the disk. Names within the folder
// are accepted, with subfolders too; absolute paths and paths that climb out are not, even when
// the climb comes after a folder name, as in "a/../../x".
TEST(OutputManifestTest, OnlyNamesInsideTheFolderMayBeRemoved) {
    // The list holds one name on each line, so a name containing a line break could not be read
    // back as the same entry. "home" is the folder below the output folder that holds the module's
    // state files.
    const std::pair<const char*, bool> cases[] = {
        {"first_avionics.png", true},
        {"home", true},
        {"a/b.png", true},
        {"", false},
        {"../x", false},
        {"/etc/passwd", false},
        {"a/../../x", false},
        {"./x", false},
        {".gaugehost-files", false},
        {"a\nb", false},
    };
    for (const auto& [entry, safe] : cases) {
        EXPECT_EQ(OutputManifest::safeEntry(entry), safe) << entry;
    }
}

// Seeds the module's files from [documents] and reads them back byte by byte, since their exact
// layout is what the module depends on. Everything lies below the run's own output folder and not
// in the real home folder.
TEST_F(ModuleRun, TheModulesStateFilesLiveInTheSandboxHome) {
    const RunResult result = run(std::string(header) + R"(
[run]
duration = 0.1
[documents]
com1_channels = ["121.500", "", "118.275"]
dme = [113, 85]
vfr_code = 4617
)");
    ASSERT_EQ(result.exitCode, RunResult::Passed) << result.error;
    const fs::path folder = fs::path(out) / "home/Documents/Brelk/FSX/Zarnwing";
    // Read in binary so that the carriage returns are kept and can be compared.
    std::ifstream com(folder / "Com_1.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(com)), std::istreambuf_iterator<char>());
    // The empty channel in the middle keeps its line, so 118.275 stays the third channel. Three
    // channels were given, but the file has 32 lines.
    EXPECT_EQ(text.substr(0, 20), "121.500\r\n\r\n118.275\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 32);
    std::ifstream xpdr(folder / "xpdr", std::ios::binary);
    char code[4] = {};
    xpdr.read(code, 4);
    EXPECT_EQ(xpdr.gcount(), 4);
    // The code 4617 is stored as 0x4617, one hexadecimal digit for each code digit, in four bytes
    // with the lowest first: 17 46 00 00. The length is given because the string would otherwise
    // end at the first zero byte.
    EXPECT_EQ(std::string(code, 4), std::string("\x17\x46\x00\x00", 4));
    EXPECT_EQ(fs::file_size(folder / "dme"), 8u);
    // This second folder exists although the scenario gives no document for it.
    EXPECT_TRUE(fs::is_directory(fs::path(out) / "home/Documents/Brelk/FSX/Toviwing"));
}

TEST_F(ModuleRun, SetUpProblemsAreClearErrors) {
    struct Case {
        const char* module;
        const char* scenario;
        const char* message;
    };
    // At 10 frames per second a frame lasts 0.1 s, so two steps 0.05 s apart cannot fall on
    // separate frames. The string is a named variable because the table below keeps a pointer to
    // its characters.
    const std::string tooShort = std::string(header) + "[run]\nframe_rate = 10\n[[action]]\nat = 1\n"
                                                       "step = \"Knob\"\ncount = 2\ninterval = 0.05\n";
    // Three stages of set-up: a path that does not exist, a real shared library that lacks what a
    // gauge module must offer, and a usable module with a scenario that does not fit the frame
    // rate.
    const Case cases[] = {
        {"/nonexistent/Zarn.so", header, "avionics module not found: /nonexistent/Zarn.so"},
        {"/lib/x86_64-linux-gnu/libm.so.6", header, "is not a gauge module"},
        {GAUGEHOST_TEST_MODULE, tooShort.c_str(), "run.toml:6: \"interval\" 0.05 s is shorter than a frame"},
    };
    for (const Case& c : cases) {
        // A fresh host for each case, so a failed set-up cannot influence the next one.
        Host local;
        Scenario scenario = ScenarioParser(&local.state()).parseText(c.scenario, "run.toml");
        RunOptions options;
        options.outDir = out;
        options.zarnPath = c.module;
        const RunResult result = ScenarioRunner(local, std::move(scenario), options).run();
        EXPECT_EQ(result.exitCode, RunResult::SetupFailed) << c.module;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    }
}

TEST_F(ModuleRun, ASetValueTheHostRefusesStopsTheRunAtItsLine) {
    const RunResult result = run(std::string(header) + R"([run]
duration = 1
[[action]]
at = 0.5
set_simvar = "COM ACTIVE FREQUENCY:1"
unit = "MHz"
value = 140
)");
    EXPECT_EQ(result.exitCode, RunResult::SetupFailed);
    EXPECT_NE(result.error.find("run.toml:6: cannot set \"COM ACTIVE FREQUENCY:1\" in \"MHz\" to 140"),
              std::string::npos)
        << result.error;
    EXPECT_EQ(count("module deinit"), 1u) << "the modules are still closed and unloaded";
}

} // namespace
} // namespace gaugehost
