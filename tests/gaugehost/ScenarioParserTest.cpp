// Scenario files: what a good one turns into, and the file, line and reason for a bad one.
#include "tools/gaugehost/scenario/ScenarioParser.h"
#include "tests/support/ScratchFolder.h"
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/scenario/DefaultScenario.h"
#include "tools/gaugehost/scenario/ScenarioError.h"
#include "tools/gaugehost/system/UserFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace gaugehost {
namespace {

// Gives ScenarioParser TOML as text or as files and compares what comes out: a Scenario, field by
// field, or a ScenarioError with its file, line and words. The parser is handed the state of a
// Host, so each test owns one and starts from a fresh state. Scenarios are parsed here but not
// run; times and durations are therefore checked as numbers, not by waiting for frames. Good
// scenarios come first, then a table of bad ones, then size limits, booleans and the refusal of
// unsuitable paths.
class ScenarioParsing : public ::testing::Test {
protected:
    Scenario parse(const std::string& text) {
        // The second argument is only the name that errors carry; the content comes from the
        // string.
        return ScenarioParser(&host.state()).parseText(text, "test.toml");
    }
    // GoogleTest builds a new fixture for each test, so no state set through one Host reaches
    // another test.
    Host host;
};

TEST_F(ScenarioParsing, TheBuiltInScenarioParses) {
    // Calls the parser directly instead of through parse(), so that an error would carry the
    // built-in scenario's own name.
    const Scenario s = ScenarioParser(&host.state()).parseText(defaultScenarioText(), defaultScenarioName);
    EXPECT_EQ(s.avionics, "Zarn");
    EXPECT_TRUE(s.illumination);
    EXPECT_FALSE(s.actions.empty());
    EXPECT_FALSE(s.screenshotsAt.empty());
    // A run shorter than its last timed entry would end before that entry was due or judged.
    EXPECT_GE(s.effectiveDuration(), s.lastTimedEntry());
}

TEST_F(ScenarioParsing, AScenarioBecomesInitialValuesActionsScreenshotsAndExpectations) {
    // One text touches many sections at once, because the checks below also depend on how entries
    // from different sections are ordered in the same list.
    const Scenario s = parse(R"(
[run]
frame_rate = 60
[radios]
com1 = { active = 118.275, standby = 121.5 }
transponder = 4617
[time]
utc = 09:15:00
local_offset = -5
[named]
Com1OnOff = true
[simvars]
"NAV HAS NAV:2" = 1
"NAV RADIAL:1" = { value = 1.5, unit = "radians" }
[documents]
com1_channels = ["121.500", ""]
dme = [113, 85]
[[stations]]
ident = "ABC"
frequency = 113.85
latitude = 47
longitude = 8
[[action]]
at = 1
step = "Com1FreqInnerKnob"
count = 3
interval = 0.5
[[action]]
at = 2
press = "Com1StbySwitch"
hold = 0.4
[[action]]
at = 3
event = "HEADING_BUG_SET"
data = -10
[[screenshot]]
at = 4
gauges = ["avionics"]
[[expect]]
at = 5
simvar = "COM STANDBY FREQUENCY:1"
unit = "MHz"
equals = 121.5
[[expect]]
from = 1
to = 5
event = "com_radio_fract_inc"
count = 3
)");
    EXPECT_EQ(s.frameRate, 60.0);
    // Six targets in the order written: COM1 active, COM1 standby, transponder, Com1OnOff, NAV HAS
    // NAV and NAV RADIAL. The time, channel, DME and station entries go to fields of their own, so
    // adding a radio or variable above shifts the indices used below.
    ASSERT_EQ(s.initial.size(), 6u);
    // A radio key is stored as the simulation variable it stands for: com1 supplies index 1, and
    // the plain number is taken in MHz.
    EXPECT_EQ(s.initial[0].target.name, "COM ACTIVE FREQUENCY");
    EXPECT_EQ(s.initial[0].target.index, 1);
    EXPECT_EQ(s.initial[0].target.unit, "MHz");
    EXPECT_EQ(s.initial[3].target.name, "Com1OnOff");
    // Entries under [named] share the list with simulation variables, and this flag is what tells
    // them apart.
    EXPECT_FALSE(s.initial[3].target.simVar);
    // The number after the colon in "NAV HAS NAV:2" is split off into the index.
    EXPECT_EQ(s.initial[4].target.index, 2);
    EXPECT_EQ(s.initial[5].target.unit, "radians");
    // Time of day is kept as seconds since midnight: 32400 + 900 = 33300.
    EXPECT_EQ(s.zuluSeconds, 9 * 3600.0 + 15 * 60.0);
    EXPECT_EQ(s.localOffsetHours, -5.0);
    // The channel list may be absent, so it is asserted before it is dereferenced. Slot 0 belongs
    // to com1.
    ASSERT_TRUE(s.comChannels[0]);
    // The blank second channel still counts as an entry, so positions in the list are kept.
    EXPECT_EQ(s.comChannels[0]->size(), 2u);
    ASSERT_EQ(s.stations.size(), 1u);
    // MHz in the file become whole hertz. 113.85 has no exact binary form, so a conversion that
    // truncated instead of rounding could miss by one.
    EXPECT_EQ(s.stations[0].frequencyHz, 113850000u);
    ASSERT_EQ(s.actions.size(), 3u);
    EXPECT_EQ(s.actions[1].type, Action::Type::Press);
    // Event data is unsigned, so -10 is kept as its 32-bit pattern, 4294967286.
    EXPECT_EQ(s.actions[2].data, static_cast<uint32_t>(-10));
    ASSERT_EQ(s.expectations.size(), 2u);
    // The event name is turned into its number while parsing, and the lower-case spelling in the
    // text is accepted.
    EXPECT_EQ(s.expectations[1].eventId, 65639u);
    EXPECT_EQ(s.expectations[1].count, 3);
    // The latest end wins, not the last start. The steps end at 1 + 2 x 0.5 = 2 s, the press at
    // 2.4 s and the screenshot is at 4 s, while the event window closes at 5 s.
    EXPECT_EQ(s.lastTimedEntry(), 5.0);
    // With no duration under [run], the run goes on one second past the last entry: 5 + 1.
    EXPECT_EQ(s.effectiveDuration(), 6.0);
}

// Two windows cover the two forms of reference: a simulation variable with an angular comparison,
// and a named value marked by a prefix.
TEST_F(ScenarioParsing, AValueOverAWindowKeepsItsBandReferenceAndSpan) {
    const Scenario s = parse(R"(
[[expect]]
simvar = "PLANE HEADING DEGREES MAGNETIC"
unit = "radians"
stays = true
from = 10
to = 20
equals = 0
tolerance = 0.1
relative_to = "AUTOPILOT HEADING LOCK DIR"
angular = true
[[expect]]
named = "Level"
reaches = true
to = 30
min = 5
span_max = 40
relative_to = "named:Base"
)");
    ASSERT_EQ(s.expectations.size(), 2u);
    const Expectation& stays = s.expectations[0];
    EXPECT_EQ(stays.window, Expectation::Window::Stays);
    EXPECT_EQ(stays.from, 10.0);
    // A window is judged at its end, so the check time is "to" and not "from".
    EXPECT_EQ(stays.checkTime(), 20.0);
    ASSERT_TRUE(stays.relativeTo);
    EXPECT_TRUE(stays.relativeTo->simVar);
    EXPECT_EQ(stays.relativeTo->unit, "radians") << "the reference is read in the value's unit";
    EXPECT_TRUE(stays.angular);
    const Expectation& reaches = s.expectations[1];
    EXPECT_EQ(reaches.window, Expectation::Window::Reaches);
    // "from" is left out in the text, and the window then opens at the start of the run.
    EXPECT_EQ(reaches.from, 0.0);
    ASSERT_TRUE(reaches.relativeTo);
    EXPECT_FALSE(reaches.relativeTo->simVar);
    // The "named:" prefix selects the kind of reference and is not part of the stored name.
    EXPECT_EQ(reaches.relativeTo->name, "Base");
    EXPECT_EQ(reaches.spanMax, 40.0);
    // The end of a window counts as a timed entry: 20 and 30 here, so 30.
    EXPECT_EQ(s.lastTimedEntry(), 30.0);
}

struct BadScenario {
    const char* text;
    // Counted from 1. A wrong key or value is reported on its own line, while a missing key, or a
    // fault of the entry as a whole, is reported on the line of the entry's header. With a blank
    // first line, an [[action]] without "at" gives 2.
    int line;
    // A fragment that must occur somewhere in the message, so wording around it can change without
    // touching the row.
    const char* reason;
};

class MalformedScenario : public ::testing::TestWithParam<BadScenario> {
protected:
    // Rebuilt for each row, so a rejected scenario cannot influence the next one.
    Host host;
};

TEST_P(MalformedScenario, NamesTheFileTheLineAndTheProblem) {
    const BadScenario& bad = GetParam();
    try {
        ScenarioParser(&host.state()).parseText(bad.text, "bad.toml");
        // Reached only when the parser did not throw. FAIL also returns from the test, and any
        // other exception type escapes the catch below and is reported by GoogleTest.
        FAIL() << "accepted: " << bad.text;
    } catch (const ScenarioError& error) {
        EXPECT_EQ(error.file(), "bad.toml");
        // The line is checked twice, here as a number and below as part of the text, because the
        // two could drift apart.
        EXPECT_EQ(error.line(), bad.line) << error.what();
        EXPECT_NE(std::string(error.what()).find(bad.reason), std::string::npos) << error.what();
        const std::string prefix = "bad.toml:" + std::to_string(bad.line) + ": ";
        if (bad.line > 0) {
            // Searching backwards from position 0 can match only at the start, so this is a
            // starts-with test.
            EXPECT_EQ(std::string(error.what()).rfind(prefix, 0), 0u) << error.what();
        }
    }
}

// Numbers worth tracing: two steps 86400 s apart from 1 s end at 1 + 86400 = 86401, and 100000
// steps of 1 s end at 1 + 99999 = 100000. Three steps from 1.9 s without an interval end at 2.1,
// so the default interval is 0.1 s. 4294968496 is 2^32 + 1200: cut to 32 bits it would pass as
// code 1200, so the range must be checked before narrowing. A new row needs its line counted from
// the \n marks in its text.
INSTANTIATE_TEST_SUITE_P(
    Errors, MalformedScenario,
    ::testing::Values(
        BadScenario{"[run]\nframe_rate = 30\nduration = = 4\n", 3, ""},
        BadScenario{"[run]\nframe_rat = 30\n", 2, "unknown key \"frame_rat\" in [run]"},
        // A misspelt key is answered with the nearest key the entry takes.
        BadScenario{"[run]\nduraton = 30\n", 2,
                    "unknown key \"duraton\" in [run]; did you mean \"duration\""},
        BadScenario{"[[action]]\nat = 1\nstep = \"A\"\ncuont = 3\n", 4,
                    "unknown key \"cuont\" in [[action]]; did you mean \"count\""},
        BadScenario{"[[action]]\nat = 1\nstep = \"A\"\nintervall = 3\n", 4,
                    "unknown key \"intervall\" in [[action]]; did you mean \"interval\""},
        BadScenario{"[runn]\n", 1, "unknown section \"runn\""},
        BadScenario{"[run]\nframe_rate = \"fast\"\n", 2, "must be a number"},
        BadScenario{"[run]\nframe_rate = -5\n", 2, "between 1 and 1000"},
        BadScenario{"[modules]\navionics = \"Zorn\"\n", 2, "\"Zarn\", \"Tovi\" or \"none\""},
        BadScenario{"[radios]\ncom1 = { active = 117.5 }\n", 2, "COM frequency"},
        BadScenario{"[radios]\nnav1 = { standby = 110.525 }\n", 2, "NAV frequency"},
        BadScenario{"[radios]\ntransponder = 1280\n", 2, "four digits 0-7"},
        BadScenario{"[time]\nutc = \"25:00\"\n", 2, "not a valid time of day"},
        BadScenario{"[simvars]\n\"NAV HAZ NAV:1\" = 1\n", 2, "unknown simulation variable \"NAV HAZ NAV\""},
        BadScenario{"[simvars]\n\"NAV RADIAL:7\" = 1\n", 2, "has no index 7"},
        BadScenario{"[simvars]\n\"NAV RADIAL:1\" = { value = 1, unit = \"parsecs\" }\n", 2, "unknown unit"},
        BadScenario{"[simvars]\n\"NAV RADIAL:1\" = { value = 1, unit = \"MHz\" }\n", 2,
                    "is a frequency unit"},
        BadScenario{"\n[[action]]\nset = \"Com1OnOff\"\nvalue = 1\n", 2, "needs \"at\""},
        BadScenario{"[[action]]\nat = 1\nset = \"A\"\nstep = \"B\"\nvalue = 1\n", 1, "exactly one of"},
        BadScenario{"[[action]]\nat = -1\nset = \"A\"\nvalue = 1\n", 2, "between 0 and"},
        // Every length in an action is bounded like a time, and so is where the action ends.
        BadScenario{"[[action]]\nat = 1\npress = \"A\"\nhold = 1e308\n", 4,
                    "\"hold\" in [[action]] must be at most 86400 seconds"},
        BadScenario{"[[action]]\nat = 1\npress = \"A\"\nhold = inf\n", 4, "must be a finite number"},
        BadScenario{"[[action]]\nat = 1\npress = \"A\"\nhold = nan\n", 4, "must be a finite number"},
        BadScenario{"[[action]]\nat = 1\nstep = \"A\"\ncount = 100000\ninterval = 1e300\n", 5,
                    "\"interval\" in [[action]] must be at most 86400 seconds"},
        BadScenario{"[[action]]\nat = 1\nstep = \"A\"\ncount = 2\ninterval = 86400\n", 1,
                    "this action ends at 86401 s, after the longest run (86400 s)"},
        BadScenario{"[[action]]\nat = 1\nstep = \"A\"\ncount = 100000\ninterval = 1\n", 1,
                    "this action ends at 100000 s"},
        BadScenario{"\n[[action]]\nat = 1\npress = \"A\"\nhold = 90000\n", 5, "must be at most 86400"},
        BadScenario{"\n[[action]]\nat = 80000\npress = \"A\"\nhold = 8000\n", 2,
                    "this action ends at 88000 s"},
        BadScenario{"[[action]]\nat = 1\nevent = \"COM_RADIO_FRACT_INCC\"\n", 3, "unknown host event"},
        BadScenario{"[[action]]\nat = 1\nset = \"A\"\n", 1, "\"value\" in [[action]] is missing"},
        BadScenario{"[[action]]\nat = 1\nset = \"A\"\nvalue = 1\nvalu = 2\n", 5, "unknown key \"valu\""},
        BadScenario{"[[screenshot]]\nat = 1\nname = \"../x\"\n", 3, "without folders"},
        BadScenario{"[[expect]]\nat = 1\nnamed = \"A\"\n", 1, "needs \"equals\", \"min\" or \"max\""},
        BadScenario{"[[expect]]\nfrom = 3\nto = 2\nsound = 8000\n", 3, "must not be before"},
        BadScenario{"[[expect]]\nat = 2\nevent = \"AP_MASTER\"\n", 1, "needs \"to\""},
        BadScenario{"[action]\nat = 1\n", 1, "[[action]] entries"},
        // Values expected over a window.
        BadScenario{"[[expect]]\nnamed = \"A\"\nstays = true\nreaches = true\nto = 2\nmax = 1\n", 4,
                    "\"stays\" or \"reaches\", not both"},
        BadScenario{"[[expect]]\nnamed = \"A\"\nstays = true\nfrom = 1\nmax = 1\n", 1,
                    "a \"stays\" expectation needs \"to\""},
        BadScenario{"[[expect]]\nnamed = \"A\"\nreaches = true\nfrom = 3\nto = 2\nmax = 1\n", 5,
                    "must not be before"},
        BadScenario{"[[expect]]\nnamed = \"A\"\nstays = true\nto = 2\n", 1,
                    "needs \"equals\", \"min\" or \"max\""},
        BadScenario{"[[expect]]\nnamed = \"A\"\nstays = true\nat = 1\nto = 2\nmax = 1\n", 4, "not \"at\""},
        BadScenario{"[[expect]]\nnamed = \"A\"\nat = 1\nto = 2\nmax = 1\n", 4, "belongs to a window"},
        BadScenario{"[[expect]]\nnamed = \"A\"\nstays = false\nto = 2\nmax = 1\n", 3, "can only be true"},
        BadScenario{"[[expect]]\nnamed = \"A\"\nstays = 1\nto = 2\nmax = 1\n", 3, "must be true or false"},
        BadScenario{
            "[[expect]]\nnamed = \"A\"\nstays = true\nto = 2\nmax = 1\nrelative_to = \"NAV RADIAL:9\"\n", 6,
            "has no index 9"},
        BadScenario{"[[expect]]\nnamed = \"A\"\nstays = true\nto = 2\nmax = 1\nrelative_to = \"named:\"\n", 6,
                    "needs a name"},
        BadScenario{"[[expect]]\nnamed = \"A\"\nstays = true\nto = 2\nspan_max = -1\n", 5,
                    "must not be negative"},
        BadScenario{"[[expect]]\nnamed = \"A\"\nstays = true\nto = 2\nmin = 3\nmax = 1\n", 6,
                    "must not be below \"min\""},
        BadScenario{"[[expect]]\nnamed = \"A\"\nreaches = true\nto = 2\nmax = 1\nspan_mx = 3\n", 6,
                    "unknown key \"span_mx\""},
        // Pixels of a surface and state files.
        BadScenario{"[[expect]]\npixels = \"avionics\"\nregion = [0, 0, 1, 1]\ncolour = 0\nmin = 1\n", 1,
                    "needs \"at\""},
        BadScenario{"[[expect]]\npixels = \"avionics\"\nat = 1\nregion = [0, 0, 1]\ncolour = 0\nmin = 1\n", 1,
                    "needs \"region\""},
        BadScenario{"[[expect]]\npixels = \"avionics\"\nat = 1\nregion = [5, 0, 5, 1]\ncolour = 0\nmin = 1\n",
                    4, "x1 above x0"},
        BadScenario{
            "[[expect]]\npixels = \"avionics\"\nat = 1\nregion = [0, -1, 1, 1]\ncolour = 0\nmin = 1\n", 4,
            "whole pixel positions"},
        BadScenario{"[[expect]]\npixels = \"avionics\"\nat = 1\nregion = [0, 0, 1, 1]\nmin = 1\n", 1,
                    "needs \"colour\""},
        BadScenario{"[[expect]]\npixels = \"avionics\"\nat = 1\nregion = [0, 0, 1, 1]\ncolour = 0\n", 1,
                    "needs \"min\" or \"max\""},
        BadScenario{"[[expect]]\npixels = \"avionics\"\nat = 1\nregion = [0, 0, 1, 1]\ncolour = 0\nmin = "
                    "1\nwithin = 300\n",
                    7, "0 to 255"},
        BadScenario{
            "[[expect]]\npixels = \"avionics\"\nat = 1\nregion = [0, 0, 1, 1]\ncolour = 0\nmin = 1\nmn = 2\n",
            7, "unknown key \"mn\""},
        BadScenario{"[[expect]]\nfile = \"../dme\"\nint32 = [1]\n", 2, "without folders"},
        BadScenario{"[[expect]]\nfile = \"dme\"\n", 1, "takes \"bytes\""},
        BadScenario{"[[expect]]\nfile = \"dme\"\nbytes = [1]\nint32 = [1]\n", 1, "not both"},
        BadScenario{"[[expect]]\nfile = \"dme\"\nbytes = [256]\n", 3, "0 to 255"},
        BadScenario{"[[expect]]\nfile = \"dme\"\nint32 = [4294967296]\n", 3, "whole 32-bit numbers"},
        BadScenario{"[[expect]]\nfile = \"dme\"\nint32 = [1]\nat = 2\n", 4, "unknown key \"at\""},
        BadScenario{"[run]\nduration = 2\n[[action]]\nat = 1\nset = \"A\"\nvalue = 1\n[[action]]\nat = 1.9\n"
                    "step = \"B\"\ncount = 3\n",
                    7, "this entry ends at 2.1 s, after the end of the run ([run] duration 2 s)"},
        // Values a scenario must not get away with.
        BadScenario{
            "[[stations]]\nident = \"ABC\"\nfrequency = 113.85\nlatitude = 1\nlongitude = 2\nrange = 40\n", 6,
            "unknown key \"range\" in [[stations]]"},
        BadScenario{"[[stations]]\nident = \"ABC\"\nfrequency = 113.85\nlatitude = 1\nlongitude = 2\n"
                    "magnetic_variation = 1e308\n",
                    6, "between -180 and 180 degrees"},
        BadScenario{"[documents]\nvfr_code = 4294968496\n", 2, "four digits 0-7"},
        BadScenario{"[radios]\ntransponder = 4294968496\n", 2, "four digits 0-7"},
        BadScenario{"[documents]\ndme = [9223372036854775807, -1]\n", 2,
                    "holds two 32-bit numbers; 9223372036854775807 does not fit"},
        BadScenario{"[run]\nduration = true\n", 2, "\"duration\" in [run] must be a number, not a boolean"},
        BadScenario{"[run]\nframe_rate = 1e-300\n", 2, "between 1 and 1000 frames per second"},
        BadScenario{"[aircraft]\naltitude = true\n", 2, "must be a number, not a boolean"},
        BadScenario{"[[action]]\nat = 1\nsett = \"Com1OnOff\"\nvalue = 1\n", 3,
                    "unknown key \"sett\" in [[action]]; did you mean \"set\""},
        BadScenario{"[[expect]]\nat = 1\nnamd = \"A\"\nequals = 1\n", 3,
                    "unknown key \"namd\" in [[expect]]; did you mean \"named\""},
        BadScenario{"[[screenshot]]\nat = 1\nname = \"a\\u0007b\"\n", 3, "no control characters"}));

// An error quotes what it objects to, so input of any length could end up in the message. Both
// places are tried: a known key with a ten-million-character value, and a key of that length.
TEST(ScenarioLimits, AHugeNameGivesAShortMessage) {
    Host host;
    for (const std::string& key : {std::string("name"), std::string(10'000'000, 'k')}) {
        const std::string text =
            "[[screenshot]]\nat = 1\n" + key + " = \"" + std::string(10'000'000, 'x') + "\"\n";
        try {
            ScenarioParser(&host.state()).parseText(text, "big.toml");
            FAIL() << "accepted";
        } catch (const ScenarioError& error) {
            const std::string message = error.what();
            // The bound leaves room for the position, the reason and a shortened quotation.
            EXPECT_LT(message.size(), 1200u);
            // Prints only the first 200 characters, so a failure here does not flood the log.
            EXPECT_EQ(message.rfind("big.toml:3: ", 0), 0u) << message.substr(0, 200);
        }
    }
}

// The DME's file is written as the scenario gives it, out of the DME's band too: that is how a
// scenario shows what the module makes of a damaged file.
TEST(ScenarioLimits, TheDmeFileTakesAnyPairOf32BitNumbers) {
    Host host;
    // The pairs run from a plain value with -1 to both ends of the 32-bit range. The smallest is
    // written as -2147483647 - 1 because 2147483648 does not fit an int, so negating it would not
    // have type int.
    for (const std::pair<int32_t, int32_t>& pair :
         {std::pair<int32_t, int32_t>{113, -1}, {5000, 200}, {-2147483647 - 1, 2147483647}}) {
        const Scenario s = ScenarioParser(&host.state())
                               .parseText("[documents]\ndme = [" + std::to_string(pair.first) + ", " +
                                              std::to_string(pair.second) + "]\n",
                                          "dme.toml");
        // The frequency is optional in a Scenario, so its presence is asserted before it is read.
        ASSERT_TRUE(s.dmeFrequency.has_value());
        EXPECT_EQ(*s.dmeFrequency, pair);
    }
}

// The counterpart of the table rows that refuse true for a duration or an altitude: a boolean is
// taken where the value is a switch or is compared with one.
TEST(ScenarioLimits, ABooleanIsAValueForSwitchesAndExpectations) {
    Host host;
    const Scenario s =
        ScenarioParser(&host.state())
            .parseText("[power]\navionics = true\n[aircraft]\non_ground = true\n[[action]]\nat = 1\n"
                       "set = \"Com1OnOff\"\nvalue = false\n[[expect]]\nat = 1\nnamed = \"Paused\"\n"
                       "equals = true\n",
                       "ok.toml");
    // One value each from [power] and [aircraft], in that order. The assertion must stop the test
    // here, since the next two lines index without a bounds check.
    ASSERT_EQ(s.initial.size(), 2u);
    EXPECT_EQ(s.initial[0].value, 1.0);
    EXPECT_EQ(s.initial[1].value, 1.0);
    // at() throws if the list is empty, so a lost entry fails the test instead of reading past the
    // end. False is stored as 0.0, as true is stored as 1.0 above.
    EXPECT_EQ(s.actions.at(0).value, 0.0);
    EXPECT_EQ(s.expectations.at(0).equals, 1.0);
}

TEST(ScenarioFiles, AMissingFileIsAnError) {
    Host host;
    try {
        ScenarioParser(&host.state()).parseFile("/nonexistent/scenario.toml");
        FAIL();
    } catch (const ScenarioError& error) {
        // No line number stands between the path and the reason, since no line was ever read.
        EXPECT_NE(std::string(error.what()).find("/nonexistent/scenario.toml: cannot open"),
                  std::string::npos);
    }
}

// What a user may name as the scenario but is no scenario: each refused at once, before it is read
// (a FIFO would block the open, /dev/zero and a huge file would be read into all memory).
TEST(ScenarioFiles, WhatIsNotARegularFileOfASaneSizeIsRefusedAtOnce) {
    namespace fs = std::filesystem;
    const fs::path folder = testing_host::scratchFolder();
    const fs::path fifo = folder / "fifo.toml";
    // Asserted, because without the FIFO its row would fail for a different reason, a missing
    // file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = folder / "huge.toml";
    std::ofstream(huge) << "# a comment\n";
    // One byte over the limit, the smallest size that must be refused. Growing a file this way
    // fills it with zero bytes.
    fs::resize_file(huge, UserFile::scenarioLimit + 1); // sparse: no disk is used
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {folder, "is a folder, not a file"},
        {fifo, "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {huge, "is larger than 16 MiB"},
    };
    Host host;
    for (const auto& c : cases) {
        try {
            ScenarioParser(&host.state()).parseFile(c.path.string());
            // Records the failure without leaving the loop, so the remaining paths are still
            // tried.
            ADD_FAILURE() << "accepted " << c.path;
        } catch (const ScenarioError& error) {
            // The message must begin with path, colon and reason. A refusal with a line number in
            // between would mean that the content had been parsed.
            EXPECT_EQ(std::string(error.what()).rfind(c.path.string() + ": " + c.reason, 0), 0u)
                << error.what();
        }
    }
    // At the bound the file is read and judged as TOML (its zeros are no scenario, on line 2).
    fs::resize_file(huge, UserFile::scenarioLimit);
    // The limit is inclusive: one byte less than the refused size must get past the size check and
    // fail on content instead.
    try {
        ScenarioParser(&host.state()).parseFile(huge.string());
        ADD_FAILURE() << "zeros accepted as a scenario";
    } catch (const ScenarioError& error) {
        EXPECT_EQ(error.line(), 2) << error.what();
    }
}

} // namespace
} // namespace gaugehost
