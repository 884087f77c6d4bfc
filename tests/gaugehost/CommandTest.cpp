// The gaugehost program as a user runs it: the built-in scenario end to end with the real modules,
// and clear errors with exit status 2 for a malformed scenario, a missing module or a bad option.
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// Describes how this test itself was built, because the compiler defines the macro for the
// translation unit. run() reads it to decide whether the child needs sanitizer options.
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

struct Outcome {
    // Stays -1 when the command did not end by exiting. A real exit status lies in 0..255, so the
    // two cannot be confused.
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, not an error. Parsing that as JSON then
// throws, which fails the calling test. Binary mode keeps the bytes exactly as the program wrote
// them.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test writes its input below folder, runs the program through the shell and judges the three
// parts of an Outcome together with the files the run left behind.
class Command : public ::testing::Test {
protected:
    void SetUp() override { folder = testing_host::scratchFolder(); }
    // The arguments go to the shell as they are, so callers put single quotes around each path
    // themselves. Every run truncates the same two capture files, which is why both are read into
    // the Outcome before returning: a test can run the command several times and still compare
    // earlier results.
    Outcome run(const std::string& arguments) const {
        // Under the address sanitizer the modules' graphics libraries report what they keep at
        // unload; those reports belong to the modules' own tests, not to the host's exit status.
        const std::string environment = sanitized ? "ASAN_OPTIONS=detect_leaks=0 " : "";
        // An assignment placed before the program's name holds for that one command only, so the
        // test process keeps its own environment.
        const std::string command = environment + "'" + GAUGEHOST_EXECUTABLE + "' " + arguments + " >'" +
                                    (folder / "stdout").string() + "' 2>'" + (folder / "stderr").string() +
                                    "'";
        // std::system returns a wait status, not the exit code, so it has to be unpacked. A shell
        // that cannot find the program exits with 127, which then shows up as an ordinary status.
        const int raw = std::system(command.c_str());
        Outcome outcome;
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        outcome.out = readFile(folder / "stdout");
        outcome.err = readFile(folder / "stderr");
        return outcome;
    }
    // Returns the full path, ready to be quoted into a command. A name with a subfolder needs that
    // folder to exist already, since opening a stream creates no folders.
    fs::path write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any command can read the file.
        std::ofstream(folder / name) << text;
        return folder / name;
    }
    fs::path folder;
};

#if defined(GAUGEHOST_REAL_MODULES)
TEST_F(Command, TheBuiltInScenarioRunsBothModulesEndToEnd) {
    const fs::path out = folder / "out";
    const Outcome outcome = run("-o '" + out.string() + "' --no-progress");
    // Stops here on failure, with both outputs shown, because a failed run may leave no summary to
    // parse below.
    ASSERT_EQ(outcome.status, 0) << outcome.err << outcome.out;
    const nlohmann::json summary = nlohmann::json::parse(readFile(out / "summary.json"));
    // Array equality includes the order, so the avionics module has to be listed before the
    // illumination module.
    EXPECT_EQ(summary["modules"], nlohmann::json({"Zarn.so", "Tovi_Illumination.so"}));
    EXPECT_EQ(summary["modules_unloaded"], true);
    // The built-in scenario grows with the devices; what holds for any length of it:
    const double frameRate = summary["frame_rate"];
    const double seconds = summary["virtual_seconds"];
    // Both ends of the run count as frames: at 30 frames per second, 2 virtual seconds give 60
    // steps and 61 frames. Rounding keeps a product such as 59.999999 from being cut down to 59.
    EXPECT_EQ(summary["frames"], static_cast<int64_t>(std::lround(seconds * frameRate)) + 1);
    EXPECT_EQ(summary["expectations_failed"], 0);
    // Without at least one screenshot the loops below would have nothing to check and pass.
    ASSERT_FALSE(summary["screenshots"].empty());
    // Each screenshot is of all eight surfaces or of the gauges it names, and where it holds both the
    // avionics and its lit layer with light in it, the panel at night goes with them.
    const std::set<std::string> allSurfaces = {"avionics", "lightmap", "c2",      "c1",
                                               "c5",       "c7",       "vc_gxml", "c9"};
    const std::set<std::string> avionicsAndLitLayer = {"avionics", "lightmap"};
    // Groups the files by shot: the part before the gauge's suffix is the key, and the gauges
    // found for it are the set.
    std::map<std::string, std::set<std::string>> shots;
    for (const auto& file : summary["screenshots"]) {
        const std::string name = file.get<std::string>();
        bool known = false;
        for (const char* gauge :
             {"avionics", "lightmap", "c2", "c1", "c5", "c7", "vc_gxml", "c9", "panel-at-night"}) {
            // The known suffixes are tried one by one instead of cutting at the last underscore,
            // because vc_gxml has an underscore of its own and would come out as gxml.
            const std::string suffix = std::string("_") + gauge + ".png";
            // The strict comparison demands a shot name before the suffix: t000.500_avionics.png
            // gives the shot t000.500, while a bare _avionics.png stays unknown.
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                shots[name.substr(0, name.size() - suffix.size())].insert(gauge);
                known = true;
                break;
            }
        }
        EXPECT_TRUE(known) << name;
    }
    int nightPictures = 0;
    // The pair is copied, so taking the night picture out of the set here leaves shots as it was.
    for (auto [shot, gauges] : shots) {
        // erase returns how many entries it removed, so one call both tests for the night picture
        // and takes it out. What remains can then be compared with the two permitted sets.
        if (gauges.erase("panel-at-night") == 1) {
            ++nightPictures;
            EXPECT_TRUE(gauges.count("avionics") == 1 && gauges.count("lightmap") == 1) << shot;
        }
        EXPECT_TRUE(gauges == allSurfaces || gauges == avionicsAndLitLayer) << shot;
    }
    EXPECT_GT(nightPictures, 0) << "the built-in scenario shows the clock by night";
    for (const auto& file : summary["screenshots"]) {
        // file_size throws when the file does not exist, so this also proves that each listed name
        // was really written.
        EXPECT_GT(fs::file_size(out / file.get<std::string>()), 100u) << file;
    }
    int unloads = 0;
    std::ifstream log(out / "events.jsonl");
    // The log holds one complete JSON record per line, so each line is parsed by itself.
    for (std::string line; std::getline(log, line);) {
        const nlohmann::json record = nlohmann::json::parse(line);
        if (record["kind"] == "module_unload") {
            EXPECT_EQ(record["unloaded"], true) << line;
            ++unloads;
        }
    }
    // One unload record for each of the two modules. Counting them matters because the check
    // inside the loop would pass if no such record were logged.
    EXPECT_EQ(unloads, 2);
    // The path begins at the output folder, so this shows that the module's home lies inside the
    // run's own folder.
    EXPECT_TRUE(fs::exists(out / "home/Documents/Brelk/FSX/Zarnwing/dme"));
    // The printed report must give the same frame count as the summary file.
    EXPECT_NE(outcome.out.find(std::to_string(summary["frames"].get<int64_t>()) + " frames"),
              std::string::npos)
        << outcome.out;
}

TEST_F(Command, TheAvionicsModuleRunsUnderItsSiblingName) {
    // Illumination is switched off, so the summary's module list can be compared with this one
    // name alone.
    const fs::path scenario = write("tovi.toml", "[modules]\navionics = \"Tovi\"\nillumination = false\n"
                                                 "[run]\nduration = 1\n[[screenshot]]\nat = 0.5\n");
    const fs::path out = folder / "out";
    const Outcome outcome = run("'" + scenario.string() + "' -o '" + out.string() + "' -q");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const nlohmann::json summary = nlohmann::json::parse(readFile(out / "summary.json"));
    EXPECT_EQ(summary["modules"], nlohmann::json({"Tovi.so"}));
    // The screenshot has no name of its own, so its file is named after its time: 0.5 s becomes
    // t000.500.
    EXPECT_TRUE(fs::exists(out / "t000.500_avionics.png"));
    EXPECT_TRUE(outcome.out.empty()) << "quiet";
}

// --list-named shows, per module, the named variables it uses; every row of the guide names a
// variable its module really registers (a misspelt or stale row is found here).
TEST_F(Command, TheNamedVariablesAreListedPerModuleWithTheGuide) {
    const Outcome outcome = run("--list-named");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const size_t zarn = outcome.out.find("Zarn.so:\n");
    const size_t lights = outcome.out.find("Tovi_Illumination.so:\n");
    ASSERT_NE(zarn, std::string::npos) << outcome.out;
    ASSERT_NE(lights, std::string::npos) << outcome.out;
    // Takes the text between the two headings, which relies on Zarn.so being listed first. With
    // the order reversed the unsigned difference would wrap and the part would run to the end of
    // the output.
    const std::string zarnPart = outcome.out.substr(zarn, lights - zarn);
    const std::string lightsPart = outcome.out.substr(lights);
    EXPECT_NE(zarnPart.find("  Com1FreqInnerKnob"), std::string::npos);
    EXPECT_NE(zarnPart.find("  Com1FailFlag                writes"), std::string::npos) << zarnPart;
    // The column padding is part of the text searched for, so a change of the listing's layout has
    // to be repeated here.
    EXPECT_NE(lightsPart.find("  GlareshieldLightKnob        reads          the master level"),
              std::string::npos)
        << lightsPart;
    const std::string guide = readFile(fs::path(GAUGEHOST_SOURCE_DIR) / "NAMED-VARIABLES.md");
    size_t rows = 0;
    // A table row is recognised by a line that starts with a bar, a space and a backtick, which
    // passes over the header and the separator line.
    for (size_t at = guide.find("\n| `"); at != std::string::npos; at = guide.find("\n| `", at + 1)) {
        // The row start is four characters long, counting the newline, so the name begins at at +
        // 4 and runs to the closing backtick.
        const size_t end = guide.find('`', at + 4);
        const std::string name = guide.substr(at + 4, end - at - 4);
        // From the closing backtick, three characters on lies the start of the second cell. For a
        // row with the name Com1 and the module Zarn.so, at = 0 gives end = 8, the cell starts at
        // 11, and cellEnd = 20 leaves nine characters: the module's name with a space on either
        // side.
        const size_t cellEnd = guide.find('|', end + 3);
        const std::string modules = guide.substr(end + 3, cellEnd - end - 3);
        for (const auto& [module, part] :
             {std::pair{"Zarn.so", &zarnPart}, std::pair{"Tovi_Illumination.so", &lightsPart}}) {
            // The cell may name one module or both, and the variable is then looked for in the
            // listing of each one named.
            if (modules.find(module) != std::string::npos) {
                // The spaces around the name make it match as a whole word: Com1Fail would not be
                // found in a row for Com1FailFlag.
                EXPECT_NE(part->find("  " + name + " "), std::string::npos)
                    << name << " is not used by " << module;
            }
        }
        ++rows;
    }
    // Guards against a table whose layout has changed, for which the loop would find no rows and
    // check nothing.
    EXPECT_GT(rows, 0u) << "the guide's table was not found";
}
#endif

TEST_F(Command, AMalformedScenarioStopsWithItsFileAndLine) {
    const fs::path scenario =
        write("bad.toml", "[run]\nframe_rate = 30\n\n[[action]]\nat = 1\nset = \"X\"\n");
    const Outcome outcome = run("'" + scenario.string() + "' -o '" + (folder / "out").string() + "'");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(scenario.string() + ":4: \"value\" in [[action]] is missing"),
              std::string::npos)
        << outcome.err;
}

#if defined(GAUGEHOST_REAL_MODULES)
// The printed built-in scenario is a starting point a user saves anywhere: it runs as printed, its
// reference pictures still judged.
TEST_F(Command, ThePrintedBuiltInScenarioRunsAsPrintedFromAnotherFolder) {
    const Outcome printed = run("--print-default-scenario");
    ASSERT_EQ(printed.status, 0) << printed.err;
    // The folder has to exist before write() is called, as the stream would otherwise fail to open
    // without a word.
    fs::create_directories(folder / "mine");
    const fs::path scenario = write("mine/mine.toml", printed.out);
    const fs::path out = folder / "out";
    const Outcome outcome = run("'" + scenario.string() + "' -o '" + out.string() + "' -q --no-progress");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The exit status alone would not show that the pictures were judged, so the summary's
    // failures are checked here and the references are counted below.
    const nlohmann::json summary = nlohmann::json::parse(readFile(out / "summary.json"));
    EXPECT_EQ(summary["expectations_failed"], 0);
    size_t references = 0;
    // Counts only lines that begin with the key, so a reference in a commented line does not
    // count.
    for (size_t at = printed.out.find("\nreference = "); at != std::string::npos;
         at = printed.out.find("\nreference = ", at + 1)) {
        ++references;
    }
    // With no reference in the printed text, zero failed expectations would prove nothing about
    // pictures.
    EXPECT_GT(references, 0u);
}

// Accepting references names each file written and whether it is new; a new one in a folder that
// is not there is refused, and nothing is written.
TEST_F(Command, AcceptedReferencesAreNamedAndAMissingFolderIsRefused) {
    // The reference path is relative, and the checks below expect it under the scenario's own
    // folder, not under the folder the test runs in.
    const std::string body = "[modules]\nillumination = false\n[run]\nduration = 0.5\n"
                             "[[screenshot]]\nat = 0.2\nname = \"shot\"\ngauges = [\"avionics\"]\n"
                             "[[expect]]\nscreenshot = \"shot\"\nreference = \"ref/shot_avionics.png\"\n";
    const fs::path scenario = write("accept.toml", body);
    const fs::path reference = folder / "ref" / "shot_avionics.png";
    // The same command is run three times below. Only the state of the ref folder changes in
    // between: absent, then empty, then holding the picture.
    const std::string arguments = "'" + scenario.string() + "' --accept-references -q --no-progress -o '" +
                                  (folder / "out").string() + "'";
    const Outcome refused = run(arguments);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find(scenario.string() + ":9: the folder " + (folder / "ref").string() +
                               " of the new reference shot_avionics.png does not exist"),
              std::string::npos)
        << refused.err;
    // A refused run must not create the folder either, or a second try would succeed by accident.
    EXPECT_FALSE(fs::exists(folder / "ref"));

    fs::create_directory(folder / "ref");
    const Outcome created = run(arguments);
    ASSERT_EQ(created.status, 0) << created.err;
    // The whole output is compared: under -q the accepted file is the only thing printed.
    EXPECT_EQ(created.out, "accepted: " + reference.string() + " (new)\n");
    const Outcome replaced = run(arguments);
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    // The picture from the run before is now in place, so the same command reports a replacement.
    EXPECT_EQ(replaced.out, "accepted: " + reference.string() + " (replaced)\n");
}

// Without the log the summary names no log file, and none is written.
TEST_F(Command, WithoutTheLogNoLogIsNamed) {
    const fs::path scenario = write("short.toml", "[modules]\nillumination = false\n[run]\nduration = 0.3\n");
    const fs::path out = folder / "out";
    const Outcome outcome =
        run("'" + scenario.string() + "' --no-log --no-progress -o '" + out.string() + "'");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The closing report normally tells the user where the log is, so its name has to be gone from
    // there too, with the reason in its place.
    EXPECT_EQ(outcome.out.find("events.jsonl"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("no log (--no-log)"), std::string::npos) << outcome.out;
    EXPECT_FALSE(fs::exists(out / "events.jsonl"));
}

// The run works in its own folder (out/sim); a module named relative to where the user is still loads.
TEST_F(Command, AModulePathRelativeToTheUsersFolderLoads) {
    // Finds the module from the executable's place in the build tree: two folders up, then into
    // avionics. A change of that layout shows up at the assertion below.
    const fs::path zarn = fs::path(GAUGEHOST_EXECUTABLE).parent_path() / ".." / ".." / "avionics" / "Zarn.so";
    ASSERT_TRUE(fs::is_regular_file(zarn)) << zarn;
    // Made relative to the test's working folder, which the child process inherits. The path would
    // lead elsewhere if it were resolved after the program had changed to its own folder.
    const fs::path relative = fs::relative(zarn, fs::current_path());
    ASSERT_TRUE(relative.is_relative());
    const fs::path scenario = write("short.toml", "[run]\nduration = 0.5\n");
    const fs::path out = folder / "out";
    const Outcome outcome = run("'" + scenario.string() + "' --zarn '" + relative.string() + "' -o '" +
                                out.string() + "' --no-progress");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const nlohmann::json summary = nlohmann::json::parse(readFile(out / "summary.json"));
    // Only the first entry is compared, since the scenario does not switch the illumination module
    // off.
    EXPECT_EQ(summary["modules"][0], "Zarn.so");
}
#endif

// The built-in scenario's avionics references catch a device showing the wrong text: with one
// squawk digit keyed differently the transponder shows 4615 where the radios' reference shows 4617
// (the transponder's code expectations fail with it either way). Not judged, as the Windows parity
// run asks, the same pictures neither pass nor fail, and they are still written.
TEST_F(Command, TheBuiltInReferencesCatchAWrongTextOnThePanel) {
    const Outcome printed = run("--print-default-scenario");
    ASSERT_EQ(printed.status, 0) << printed.err;
    std::string text = printed.out;
    // Both lines have to stand together exactly like this in the printed scenario. The time picks
    // out this one press, as the same button may be pressed elsewhere.
    const std::string digit = "at = 14.2\npress = \"xpdr_digit7\"";
    const size_t at = text.find(digit);
    ASSERT_NE(at, std::string::npos)
        << "the built-in scenario no longer keys the squawk's last digit at 14.2 s";
    text.replace(at, digit.size(), "at = 14.2\npress = \"xpdr_digit5\"");
    const fs::path scenario = write("wrong-squawk.toml", text);

    struct Case {
        const char* options;
        int status;
        bool judged;
    };
    // Both cases expect status 1, because the transponder's code expectations fail whether or not
    // pictures are judged. The status therefore cannot tell them apart, and the checks below look
    // at the recorded expectations instead.
    for (const Case& c : {Case{"", 1, true}, Case{"--skip-references", 1, false}}) {
        // Each case has its own output folder, so a picture left by the first cannot satisfy a
        // check of the second.
        const fs::path out = folder / (c.judged ? "judged" : "skipped");
        const Outcome outcome = run("'" + scenario.string() + "' --no-screenshots --no-progress -q " +
                                    c.options + " -o '" + out.string() + "'");
        EXPECT_EQ(outcome.status, c.status) << c.options << outcome.err << outcome.out;
        const nlohmann::json summary = nlohmann::json::parse(readFile(out / "summary.json"));
        std::map<std::string, std::string> pictures; // the avionics references' outcomes by screenshot
        for (const auto& e : summary["expectations"]) {
            const std::string what = e["what"];
            // Picks the avionics pictures out of all expectations by their description, which
            // reads "avionics" at "03-radios" with the quotes included.
            const size_t name = what.find("\"avionics\" at \"");
            if (name != std::string::npos) {
                // Skips the 15 characters of the searched text, so start is the first letter of
                // the screenshot's name. The name runs to the next quote.
                const size_t start = name + 15;
                // A skipped entry is recognised first, whatever its ok says. A failed one keeps
                // its full description, so the pixel count can be looked for below.
                pictures[what.substr(start, what.find('"', start) - start)] = e.contains("skipped")
                                                                                  ? "skipped"
                                                                              : e["ok"] == true ? "ok"
                                                                                                : what;
            }
        }
        // Has to come before the lookups by key, because operator[] on a map would quietly add an
        // empty entry for an absent name.
        ASSERT_EQ(pictures.count("03-radios"), 1u) << c.options;
        if (c.judged) {
            EXPECT_NE(pictures["03-radios"].find("pixel(s) differ"), std::string::npos)
                << pictures["03-radios"];
            // A failed comparison also leaves a picture of the differences next to the run's other
            // files.
            EXPECT_TRUE(fs::exists(out / "03-radios_avionics.diff.png"));
        } else {
            // The run still has failures from the transponder's code, so the list is not expected
            // to be empty, only to contain no picture.
            for (const auto& failure : summary["failures"]) {
                EXPECT_EQ(failure.get<std::string>().find("pixel(s) differ"), std::string::npos) << failure;
            }
            for (const auto& [shot, outcome] : pictures) {
                EXPECT_EQ(outcome, "skipped") << shot;
            }
            EXPECT_TRUE(fs::exists(out / "03-radios_avionics.png"))
                << "the picture is written, for comparing";
            // At least, not exactly: pictures holds the avionics references alone, while
            // references of other gauges may be skipped as well.
            EXPECT_GE(summary["expectations_skipped"].get<size_t>(), pictures.size());
        }
    }
}

TEST_F(Command, AMissingModuleIsNamed) {
    // The output folder is given although the run should stop before it does any work, so that
    // nothing can land in the working folder if it does not.
    const Outcome outcome = run("--zarn /nonexistent/Zarn.so -o '" + (folder / "out").string() + "'");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("avionics module not found: /nonexistent/Zarn.so"), std::string::npos)
        << outcome.err;
}

TEST_F(Command, OptionsAreCheckedAndDocumented) {
    EXPECT_EQ(run("--help").status, 0);
    const Outcome bad = run("--frame-rate fast");
    EXPECT_EQ(bad.status, 2);
    // The message must name the option and quote the value as it was typed.
    EXPECT_NE(bad.err.find("--frame-rate: \"fast\" is not a positive number"), std::string::npos) << bad.err;
    EXPECT_EQ(run("--bogus").status, 2);
    const Outcome both = run("--accept-references --skip-references");
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("exclude each other"), std::string::npos) << both.err;
    // The live cockpit's port: a whole number 0..65535, and only with --serve.
    for (const char* port : {"--serve --port 65536", "--serve --port -1", "--serve --port 80.5",
                             "--serve --port eighty", "--port 8017"}) {
        const Outcome refused = run(port);
        EXPECT_EQ(refused.status, 2) << port;
        // Status 2 alone could come from some other complaint, so the message has to mention the
        // port option.
        EXPECT_NE(refused.err.find("--port"), std::string::npos) << port << ": " << refused.err;
    }
    EXPECT_NE(run("--help").out.find("--serve"), std::string::npos);
    const Outcome printed = run("--print-default-scenario");
    EXPECT_EQ(printed.status, 0);
    EXPECT_NE(printed.out.find("[[action]]"), std::string::npos);
}

TEST_F(Command, NavaidsNearAPointAreListedNearestFirst) {
    const Outcome near = run("--navaids-near 47.26,11.34 --radius 30");
    ASSERT_EQ(near.status, 0) << near.err;
    std::vector<std::string> lines;
    // Cuts the output at each newline. Text after the last newline would be dropped, so every row
    // has to end with one.
    for (size_t start = 0, end; (end = near.out.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(near.out.substr(start, end - start));
    }
    // Exactly four lines also means that there is no heading, so the indices below are the navaids
    // themselves. The assertion keeps lines[3] within range.
    ASSERT_EQ(lines.size(), 4u) << near.out;
    // rfind with position 0 can match only at the start, so comparing it with 0 tests for a
    // prefix.
    EXPECT_EQ(lines[0].rfind("INN   NDB      420.0 kHz", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("3.1 nm"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[3].rfind("EUR   VOR-DME  115.20 MHz", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find("352.7"), std::string::npos) << lines[3]; // true bearing, nearly north

    const fs::path file = write("few.csv", "ident,type,frequency_khz,latitude_deg,longitude_deg,name\n"
                                           "A,NDB,300,10.0,10.0,\n"
                                           "B,NDB,\"3x0\",10.1,10.0,\n");
    const Outcome own = run("--navaids-near 10,10 --navaids '" + file.string() + "'");
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(own.out.rfind("A ", 0), 0u) << own.out;
    EXPECT_NE(own.err.find("few.csv:3:"), std::string::npos) << own.err;

    // In turn: one coordinate only, a latitude beyond 90 degrees, words for numbers, a radius of
    // zero, a radius without a point, and a navaid file that does not exist.
    for (const char* bad :
         {"--navaids-near 47.26", "--navaids-near 95,10", "--navaids-near a,b",
          "--navaids-near 1,1 --radius 0", "--radius 10", "--navaids-near 1,1 --navaids /no/such"}) {
        const Outcome o = run(bad);
        EXPECT_EQ(o.status, 2) << bad;
        EXPECT_FALSE(o.err.empty()) << bad;
    }
}

} // namespace
