/*
 * Turns the argument list into CommandLine fields in one pass from left to right, and holds the
 * help text. Options that take a value pull it from the list through two local helpers, and the
 * number and coordinate checks above them refuse malformed text. The first bad argument ends the
 * pass with a message in error. Rules that involve two options are checked after the pass, because
 * options may come in any order. Module paths are made absolute last, once everything else has
 * been accepted.
 */
#include "tools/gaugehost/CommandLine.h"

#include "tools/gaugehost/scenario/ScenarioSection.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace gaugehost {
namespace {

// Accepts the text only if strtod uses all of it: "1e3" gives 1000, while "30fps" stops at the "f"
// and is refused. An empty text needs its own test, since strtod would return 0 with end already
// at the terminator. The isfinite test refuses "inf", "nan" and overflows such as "1e999". The
// value is overwritten even when the result is false, so callers must look at the result first.
bool number(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(value);
}

// "LAT,LON" in degrees, north and east positive.
bool point(const std::string& text, CommandLine::Point& out) {
    // The split is at the first comma, so in "47.26,11.34,5" the second part is "11.34,5", which
    // number() refuses.
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
        return false;
    }
    double latitude = 0.0;
    double longitude = 0.0;
    // The range tests rely on || stopping at the first failure: they are reached only when both
    // numbers have parsed. The limits themselves are allowed, so "90,-180" is a valid point.
    if (!number(text.substr(0, comma), latitude) || !number(text.substr(comma + 1), longitude) ||
        latitude < -90.0 || latitude > 90.0 || longitude < -180.0 || longitude > 180.0) {
        return false;
    }
    // Written only after both halves have passed, so a refused text leaves the caller's point as
    // it was.
    out = {latitude, longitude};
    return true;
}

} // namespace

// The text is a literal that the caller must not free. The defaults it quotes for the output
// folder (out) and the radius (50) are set by the initialisers in the struct, so both places have
// to change together.
const char* CommandLine::usage() noexcept {
    return "usage: gaugehost [SCENARIO.toml] [options]\n"
           "Runs the gauge modules in a simulated host over a scenario (the built-in one without a file).\n"
           "\n"
           "  -o, --out DIR            output folder (default: out)\n"
           "      --zarn PATH          the avionics module Zarn.so\n"
           "      --illumination PATH  the illumination module Tovi_Illumination.so\n"
           "      --frame-rate N       frames per second (overrides [run] frame_rate)\n"
           "      --duration S         seconds of virtual time (overrides [run] duration)\n"
           "      --no-screenshots     skip the screenshots\n"
           "      --no-log             do not write events.jsonl\n"
           "      --progress, --no-progress\n"
           "                           progress bar on standard error (default: when it is a terminal)\n"
           "      --strict             a cockpit action on a named variable no module reads is an error\n"
           "      --accept-references  the surfaces at the screenshot expectations become their new\n"
           "                           reference pictures\n"
           "      --skip-references    the screenshot expectations' pictures are written but not\n"
           "                           judged (a run whose text is drawn apart from the references')\n"
           "  -q, --quiet              print only errors and failed expectations\n"
           "      --profile            measure the host's own share of the frame time\n"
           "      --print-default-scenario\n"
           "                           print the built-in scenario and stop\n"
           "      --list-variables     print the simulation variables and units the host knows\n"
           "      --list-events        print the host events the host knows\n"
           "      --navaids-near LAT,LON\n"
           "                           print the navaids within --radius NM (default 50) of a point,\n"
           "                           nearest first, from the world data set or --navaids FILE\n"
           "      --list-named         load the modules and print the named variables each registers\n"
           "      --serve              run the modules in real time with the live cockpit in a browser\n"
           "                           (SCENARIO optional) on 127.0.0.1; Ctrl-C stops\n"
           "      --port N             the live cockpit's port (default 8017; 0: a free one)\n"
           "  -h, --help               this text\n"
           "\n"
           "Exit status: 0 all expectations met, 1 an expectation failed, 2 bad scenario, arguments or\n"
           "module, 3 a module crashed.\n";
}

// Fields are not reset on entry, and a failure keeps what earlier arguments have already set, so a
// caller should start from a fresh object and use the fields only after true. On success error is
// left untouched.
bool CommandLine::parse(const std::vector<std::string>& arguments, std::string& error) {
    bool radiusGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Takes the next argument as the value and moves i past it, so the loop does not see it
        // again as an option. The value is taken whatever it begins with, which lets
        // "--navaids-near -33.9,18.4" through although it starts with a minus sign. The reference
        // a still names the option after i has moved, so messages quote the right one.
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                error = a + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        // Stores a number only when it parses and has the required sign; otherwise out stays as it
        // was. A true result therefore means that out holds a value, which the callers rely on
        // when they dereference it straight afterwards.
        auto numeric = [&](std::optional<double>& out, bool positive) {
            std::string text;
            double v = 0.0;
            if (!value(text)) {
                return false;
            }
            if (!number(text, v) || (positive ? !(v > 0.0) : v < 0.0)) {
                error = a;
                error.append(": \"").append(text).append("\" is not a ");
                error.append(positive ? "positive number" : "number");
                return false;
            }
            out = v;
            return true;
        };
        bool ok = true;
        if (a == "-o" || a == "--out") {
            ok = value(outDir);
        } else if (a == "--zarn") {
            ok = value(zarnPath);
        } else if (a == "--illumination") {
            ok = value(illuminationPath);
        } else if (a == "--frame-rate") {
            ok = numeric(frameRate, true);
            // numeric() has already refused zero and below, so this catches the rest: "0.5" is
            // positive but still too low, and 1 and 1000 are both allowed.
            if (ok && !(*frameRate >= 1.0 && *frameRate <= 1000.0)) {
                error = "--frame-rate: between 1 and 1000 frames per second";
                ok = false;
            }
        } else if (a == "--duration") {
            ok = numeric(duration, true);
            // The limit itself is accepted. The message spells the number out, so a change to
            // maxScenarioDuration has to be made in the text as well.
            if (ok && *duration > maxScenarioDuration) {
                error = "--duration: at most 86400 seconds";
                ok = false;
            }
        } else if (a == "--strict") {
            strict = true;
        } else if (a == "--accept-references") {
            acceptReferences = true;
        } else if (a == "--skip-references") {
            skipReferences = true;
        } else if (a == "--list-named") {
            listNamed = true;
        } else if (a == "--no-screenshots") {
            screenshots = false;
        } else if (a == "--no-log") {
            log = false;
        } else if (a == "--progress") {
            // Storing either value, even false, fills the optional and so overrides the terminal
            // default. If both progress options are given, the later one wins.
            progress = true;
        } else if (a == "--no-progress") {
            progress = false;
        } else if (a == "-q" || a == "--quiet") {
            quiet = true;
        } else if (a == "--profile") {
            profile = true;
        } else if (a == "--print-default-scenario") {
            printDefaultScenario = true;
        } else if (a == "--list-variables") {
            listVariables = true;
        } else if (a == "--list-events") {
            listEvents = true;
        } else if (a == "--navaids-near") {
            std::string text;
            CommandLine::Point where;
            ok = value(text);
            if (ok && !point(text, where)) {
                // Only the first 60 characters are quoted, so a very long argument cannot flood
                // the message.
                error = "--navaids-near: \"" + text.substr(0, 60) +
                        "\" is not LAT,LON in degrees (-90..90, -180..180)";
                ok = false;
            }
            if (ok) {
                navaidsNear = where;
            }
        } else if (a == "--radius") {
            // Parsed into a local so that navaidRadiusNm keeps its default of 50 until a good
            // value arrives. radiusGiven is needed because "--radius 50" cannot be told from the
            // default by its value, yet it still requires --navaids-near.
            std::optional<double> radius;
            ok = numeric(radius, true);
            if (ok && *radius > 1000.0) {
                error = "--radius: at most 1000 nm";
                ok = false;
            }
            if (ok) {
                navaidRadiusNm = *radius;
                radiusGiven = true;
            }
        } else if (a == "--navaids") {
            ok = value(navaidFile);
        } else if (a == "--serve") {
            serve = true;
        } else if (a == "--port") {
            std::string text;
            double v = 0.0;
            ok = value(text);
            // Zero is a valid port here, so only negative values are refused at the lower end. The
            // floor comparison refuses fractions such as "80.5". These checks also guarantee that
            // the cast to int below loses nothing.
            if (ok && (!number(text, v) || v < 0.0 || v > 65535.0 || v != std::floor(v))) {
                error = "--port: \"" + text.substr(0, 20) + "\" is not a port number (0 to 65535)";
                ok = false;
            }
            if (ok) {
                port = static_cast<int>(v);
            }
        } else if (a == "-h" || a == "--help") {
            help = true;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            ok = false;
        } else if (scenarioPath.empty()) {
            scenarioPath = a;
        } else {
            error = "more than one scenario file given (" + scenarioPath + ", " + a + ")";
            ok = false;
        }
        // The single exit for a bad argument: each branch that clears ok has already put the
        // reason in error.
        if (!ok) {
            return false;
        }
    }
    if (acceptReferences && skipReferences) {
        error = "--accept-references and --skip-references exclude each other";
        return false;
    }
    // This tests whether a port was given, not its value, so "--port 0" without --serve is refused
    // too.
    if (port && !serve) {
        error = "--port goes with --serve";
        return false;
    }
    if (!navaidsNear && (radiusGiven || !navaidFile.empty())) {
        error = "--radius and --navaids go with --navaids-near";
        return false;
    }
    // A run works in its own folder (out/sim), so module paths are taken from where the user is.
    for (std::string* path : {&zarnPath, &illuminationPath}) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(*path, ec);
        // An empty path means that no module was named and must stay empty; made absolute, it
        // could turn into the current folder. If the conversion fails, the path stays as typed.
        // Normalising works on the text alone, so the file need not exist: from /home/u,
        // "../m/./Zarn.so" becomes "/home/m/Zarn.so".
        if (!path->empty() && !ec) {
            *path = absolute.lexically_normal().string();
        }
    }
    return true;
}

} // namespace gaugehost
