/*
 * Turns the TOML text of a scenario into a Scenario: starting values, stations, timed actions,
 * screenshots and expectations. parseFile loads the text and hands it to parseText, which parses
 * it and runs a Reader over the root table. The Reader passes its sections to handlers that fill
 * one shared Scenario, and the first mistake stops the parse with a ScenarioError naming file and
 * line. Screenshots must be read before the expectations that refer to them, and the duration
 * check needs the timed entries in place. The Scenario methods at the end work out times from
 * those entries.
 */
#include "tools/gaugehost/scenario/ScenarioParser.h"
#include "tools/gaugehost/system/UserFile.h"

#include "tools/gaugehost/scenario/DefaultScenario.h"

#include "tools/gaugehost/host/HostEvents.h"
#include "tools/gaugehost/host/RadioTuning.h"
#include "tools/gaugehost/host/SimState.h"
#include "tools/gaugehost/scenario/ScenarioError.h"
#include "tools/gaugehost/scenario/ScenarioSection.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace gaugehost {
namespace {

using Section = ScenarioSection;

// %g drops trailing zeros and keeps six significant digits, so 12.0 reads "12 s" and 0.25 reads
// "0.25 s". Such a number takes at most 13 characters, which leaves the buffer ample room for the
// unit.
std::string formatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

// The message in readRun spells out these two limits as text, so they have to change together.
constexpr double minFrameRate = 1.0;
constexpr double maxFrameRate = 1000.0;
// Applies in both directions, as readStation compares the absolute value in feet. Its message
// repeats the number as text.
constexpr double maxElevationFeet = 100000.0;
// A screenshot name is a file name prefix; the gauge's name and ".png" are added to it.
constexpr size_t maxScreenshotName = 64;

// One Reader serves one document. Handlers keep nothing in it between calls: results go into the
// Scenario they are given. With a SimState at hand, simulation variables typed by the scenario's
// writer are checked for name, index and unit; with null they are accepted after normalising the
// name.
class Reader {
public:
    // The SimState is kept as a pointer and the extension names as a reference, so both must
    // outlive the Reader. parseText meets this with a temporary Reader that is gone at the end of
    // its statement.
    Reader(std::string file, const SimState* known, const std::vector<std::string>& extensions)
        : file_(std::move(file)), known_(known), extensions_(extensions) {}

    Scenario read(const toml::table& root);

private:
    // Being noreturn lets callers go straight on after a failed check: tableOf, for instance,
    // dereferences the node right after its test and relies on not getting there with a wrong
    // type.
    [[noreturn]] void fail(const toml::node& node, const std::string& what) const {
        throw ScenarioError(file_, lineOf(node), what);
    }
    SourceLocation at(const toml::node& node) const { return SourceLocation{file_, lineOf(node)}; }

    const toml::table& tableOf(const toml::node& node, const std::string& name) const {
        if (!node.is_table()) {
            fail(node, name + " must be a table, not " + typeName(node));
        }
        return *node.as_table();
    }
    // Proves that the entries are tables, which is why read() can dereference entry.as_table()
    // without a test. A plain [action] table in place of [[action]] is refused here.
    const toml::array& arrayOfTables(const toml::node& node, const std::string& name) const {
        if (!node.is_array_of_tables()) {
            fail(node, name + " must be written as [[" + name + "]] entries");
        }
        return *node.as_array();
    }

    VariableRef simVarRef(const toml::node& node, std::string_view text, std::string unit) const;
    VariableRef namedRef(const toml::node& node, std::string_view text) const;
    uint32_t eventIdOf(const toml::node& node) const;
    double timeOfDay(const toml::node& node, const std::string& what) const;

    void readRun(Section& s, Scenario& scenario);
    void readModules(Section& s, Scenario& scenario);
    void readHost(Section& s, Scenario& scenario);
    void readAircraft(Section& s, Scenario& scenario);
    void readPower(Section& s, Scenario& scenario);
    void readRadios(Section& s, Scenario& scenario);
    void readTime(Section& s, Scenario& scenario);
    void readNamed(const toml::table& table, Scenario& scenario);
    void readSimVars(const toml::table& table, Scenario& scenario);
    void readDocuments(Section& s, Scenario& scenario);
    void readStation(Section& s, Scenario& scenario);
    void readAction(Section& s, Scenario& scenario);
    void readScreenshot(Section& s, Scenario& scenario);
    void readExpectation(Section& s, Scenario& scenario);
    void readValueExpectation(Section& s, Expectation& e);
    void readPixelExpectation(Section& s, Expectation& e);
    void readFileExpectation(Section& s, Expectation& e);
    void readReferenceExpectation(Section& s, Expectation& e, const Scenario& scenario);
    void readWindow(Section& s, Expectation& e, const char* kind);
    VariableRef variableOf(Section& s, const char* namedKey, const char* simKey);
    double angle(Section& s, const char* key, double low, double high, double fallback) const;

    // The names and units come from literals in the handlers and bypass simVarRef, so a
    // misspelling in one of those literals is not noticed here. Index 0 means that the variable
    // has no index, as in describe().
    void addSimVar(Scenario& scenario, const toml::node& node, const char* name, int index, const char* unit,
                   double value) const {
        VariableRef ref;
        ref.simVar = true;
        ref.name = name;
        ref.index = index;
        ref.unit = unit;
        scenario.initial.push_back(InitialValue{ref, value, at(node)});
    }
    // simVar keeps its default here, which is what marks the reference as a named variable.
    void addNamed(Scenario& scenario, const toml::node& node, const char* name, double value) const {
        VariableRef ref;
        ref.name = name;
        scenario.initial.push_back(InitialValue{ref, value, at(node)});
    }

    std::string file_;
    const SimState* known_;
    // Sections that read() must accept without reading them; without this list they would be
    // reported as unknown.
    const std::vector<std::string>& extensions_;
};

// Splits the text at its last colon: "NAV OBS:1" gives the name "NAV OBS" and index 1, while text
// without a colon keeps the default index. The unit may be empty, and the unit checks are then
// skipped.
VariableRef Reader::simVarRef(const toml::node& node, std::string_view text, std::string unit) const {
    VariableRef ref;
    ref.simVar = true;
    std::string_view name = text;
    if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        const std::string digits(text.substr(colon + 1));
        // With at most two digits, stoi cannot overflow and the index stays within 0 to 99. A
        // sign, a blank or nothing at all after the colon is refused.
        if (digits.empty() || digits.size() > 2 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            fail(node, "\"" + std::string(text) + "\": the index after ':' must be a small whole number");
        }
        ref.index = std::stoi(digits);
        name = text.substr(0, colon);
    }
    ref.name = SimState::normaliseName(name);
    ref.unit = std::move(unit);
    if (known_ != nullptr) {
        // An id of 0 means that the name was not found. This has to be settled before variable(id)
        // is dereferenced below.
        const SimVarId id = known_->find(ref.name);
        if (id == 0) {
            fail(node, "unknown simulation variable \"" + ref.name + "\"");
        }
        const SimState::Variable& variable = *known_->variable(id);
        // Index 0 counts as none given, so "NAME:0" passes just as "NAME" does.
        if (ref.index != 0 && SimState::resolveIndex(variable, ref.index) < 0) {
            fail(node, ref.name + " has no index " + std::to_string(ref.index));
        }
        if (!ref.unit.empty()) {
            const UnitId unitId = known_->units().find(ref.unit);
            // The result of find is not tested on its own: an unknown unit shows up as a missing
            // definition.
            const UnitDefinition* definition = known_->units().definition(unitId);
            if (definition == nullptr) {
                fail(node, "unknown unit \"" + ref.unit + "\"");
            }
            // Boolean and BCD units say how a value is encoded rather than what it measures, so
            // they go with a variable of whatever dimension, as do units of dimension Number.
            // Otherwise the dimensions must agree: a length unit on a variable that holds an angle
            // is refused.
            const bool encoding = definition->encoding == UnitEncoding::Boolean ||
                                  definition->encoding == UnitEncoding::Bcd16 ||
                                  definition->encoding == UnitEncoding::Bcd32;
            if (!encoding && definition->dimension != variable.dimension &&
                definition->dimension != Dimension::Number) {
                fail(node, "unit \"" + ref.unit + "\" is a " + dimensionName(definition->dimension) +
                               " unit, but " + ref.name + " is a " + dimensionName(variable.dimension));
            }
        }
    }
    return ref;
}

// Named variables are not looked up in the SimState, so a misspelt one passes unnoticed here; an
// empty name is the one thing refused. That also catches a "relative_to" of just "named:".
VariableRef Reader::namedRef(const toml::node& node, std::string_view text) const {
    if (text.empty()) {
        fail(node, "a named variable needs a name");
    }
    VariableRef ref;
    ref.name = std::string(text);
    return ref;
}

// The number is tested while it still has 64 bits, because casting first would turn 4294967297
// into 1. Names are resolved through HostEvents, and both forms end in the same id.
uint32_t Reader::eventIdOf(const toml::node& node) const {
    if (node.is_integer()) {
        const int64_t id = node.as_integer()->get();
        if (id <= 0 || id > 0xFFFFFFFFLL) {
            fail(node, "an event number must be a positive 32-bit number");
        }
        return static_cast<uint32_t>(id);
    }
    if (!node.is_string()) {
        fail(node, "an event is given by its name or number, not " + std::string(typeName(node)));
    }
    const std::string name(node.as_string()->get());
    auto id = HostEvents::idOf(name);
    if (!id) {
        fail(node, "unknown host event \"" + name + "\"");
    }
    return *id;
}

// Takes a TOML time or a text and returns seconds since midnight: 14:30:00 gives 14 * 3600 + 30 *
// 60 = 52200. A text may leave out the seconds, which then stay 0.
double Reader::timeOfDay(const toml::node& node, const std::string& what) const {
    int hour = 0;
    int minute = 0;
    double second = 0.0;
    if (node.is_time()) {
        const toml::time t = node.as_time()->get();
        hour = t.hour;
        minute = t.minute;
        // TOML keeps the fraction apart in nanoseconds: 500000000 of them add 0.5 s.
        second = t.second + t.nanosecond * 1e-9;
    } else if (node.is_string()) {
        const std::string text(node.as_string()->get());
        char extra = 0;
        // The last %c is there to catch leftovers: "14:30:00x" fills four fields and is refused,
        // "14:30:00" fills three and "14:30" fills two.
        const int fields = std::sscanf(text.c_str(), "%d:%d:%lf%c", &hour, &minute, &second, &extra);
        if (fields < 2 || fields > 3) {
            fail(node, what + " must be a time of day such as 14:30:00");
        }
    } else {
        fail(node, what + " must be a time of day such as 14:30:00, not " + typeName(node));
    }
    // Covers both forms. The seconds must be below 60, so 59.999 passes and 60 does not, and the
    // result stays below 86400.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0.0 || second >= 60.0) {
        fail(node, what + " is not a valid time of day");
    }
    return hour * 3600.0 + minute * 60.0 + second;
}

void Reader::readRun(Section& s, Scenario& scenario) {
    scenario.frameRate = s.number("frame_rate", scenario.frameRate);
    // Written as "not inside the range" so that NaN, for which both comparisons are false, is
    // refused too. The Scenario's default rate must itself lie in the range, because the message
    // dereferences the key's node, which exists only if the key was given.
    if (!(scenario.frameRate >= minFrameRate && scenario.frameRate <= maxFrameRate)) {
        s.fail(*s.find("frame_rate"), "\"frame_rate\" in [run] must be between 1 and 1000 frames per second");
    }
    // 0 stands for no duration given. effectiveDuration() then derives the length from the timed
    // entries, and read() skips its check for late ones.
    scenario.duration = s.time("duration").value_or(0.0);
    scenario.extraServices = s.boolean("extra_services").value_or(false);
    scenario.logEveryNamedWrite = s.boolean("log_every_named_write").value_or(false);
    scenario.screenshots = s.boolean("screenshots").value_or(true);
}

void Reader::readModules(Section& s, Scenario& scenario) {
    // The comparison is exact, including case. A missing key leaves the Scenario's default in
    // place.
    if (auto avionics = s.string("avionics")) {
        if (*avionics != "Zarn" && *avionics != "Tovi" && *avionics != "none") {
            s.fail(*s.find("avionics"), "\"avionics\" in [modules] must be \"Zarn\", \"Tovi\" or \"none\"");
        }
        scenario.avionics = *avionics;
    }
    scenario.illumination = s.boolean("illumination").value_or(true);
}

void Reader::readHost(Section& s, Scenario& scenario) {
    scenario.simConnectAvailable = s.boolean("simconnect").value_or(true);
    // A missing key leaves kohlsmanStepMb as it was, so "not given" stays distinguishable from a
    // number. The negated test refuses NaN along with 0, negative steps and steps above 10.
    if (auto step = s.number("kohlsman_step_mb")) {
        if (!(*step > 0.0 && *step <= 10.0)) {
            s.fail(*s.find("kohlsman_step_mb"),
                   "\"kohlsman_step_mb\" in [host] must be above 0 and at most 10");
        }
        scenario.kohlsmanStepMb = step;
    }
    scenario.rxpInstalled = s.boolean("rxp_installed").value_or(false);
    if (auto home = s.string("home")) {
        if (*home != "sandbox" && *home != "user") {
            s.fail(*s.find("home"), "\"home\" in [host] must be \"sandbox\" or \"user\"");
        }
        scenario.sandboxHome = *home == "sandbox";
    }
    if (auto start = s.integer("clock_start_ms")) {
        // The upper limit is the largest int32_t, so the cast below cannot change the value.
        if (*start < 0 || *start > 2147483647) {
            s.fail(*s.find("clock_start_ms"),
                   "\"clock_start_ms\" in [host] must be between 0 and 2147483647");
        }
        scenario.clockStartMs = static_cast<int32_t>(*start);
    }
    if (auto entries = s.integer("vor_entries_per_message")) {
        if (*entries < 1 || *entries > 1000) {
            s.fail(*s.find("vor_entries_per_message"),
                   "\"vor_entries_per_message\" must be between 1 and 1000");
        }
        scenario.vorEntriesPerMessage = static_cast<uint32_t>(*entries);
    }
}

void Reader::readAircraft(Section& s, Scenario& scenario) {
    if (auto title = s.string("title")) {
        scenario.title = *title;
    }
    if (auto folder = s.string("folder")) {
        if (folder->empty()) {
            s.fail(*s.find("folder"), "\"folder\" in [aircraft] must not be empty");
        }
        scenario.aircraftFolder = *folder;
    }
    struct Field {
        const char* key;
        const char* variable;
        const char* unit;
    };
    // Links a scenario key to the simulation variable it sets and the unit it is given in. A new
    // plain key needs just a row here; one with limits also needs a check after the loop, as
    // latitude and longitude have.
    static const Field fields[] = {
        {"latitude", "PLANE LATITUDE", "degrees"},
        {"longitude", "PLANE LONGITUDE", "degrees"},
        {"ground_altitude", "GROUND ALTITUDE", "feet"},
        {"altitude", "PLANE ALTITUDE", "feet"},
        {"magnetic_variation", "MAGVAR", "degrees"},
        {"heading", "PLANE HEADING DEGREES TRUE", "degrees"},
        {"airspeed", "AIRSPEED INDICATED", "knots"},
        {"true_airspeed", "AIRSPEED TRUE", "knots"},
        {"ground_speed", "GROUND VELOCITY", "knots"},
        {"vertical_speed", "VELOCITY WORLD Y", "feet per minute"},
        {"on_ground", "SIM ON GROUND", "bool"},
    };
    for (const Field& field : fields) {
        // The unit column doubles as a switch: a "bool" row is read with s.value, as the switches
        // in [power] are, and the other rows with s.number. A key that is absent adds no initial
        // value, so leaving it out does not set the variable to 0.
        const bool flag = std::string_view(field.unit) == "bool";
        if (auto value = flag ? s.value(field.key) : s.number(field.key)) {
            addSimVar(scenario, *s.find(field.key), field.variable, 0, field.unit, *value);
        }
    }
    // By now the loop has already stored the position. That does no harm, since a failure throws
    // and the half-filled Scenario is dropped with it.
    if (auto latitude = s.number("latitude"); latitude && std::fabs(*latitude) > 90.0) {
        s.fail(*s.find("latitude"), "\"latitude\" in [aircraft] must be between -90 and 90 degrees");
    }
    if (auto longitude = s.number("longitude"); longitude && std::fabs(*longitude) > 180.0) {
        s.fail(*s.find("longitude"), "\"longitude\" in [aircraft] must be between -180 and 180 degrees");
    }
}

void Reader::readPower(Section& s, Scenario& scenario) {
    if (auto avionics = s.value("avionics")) {
        addNamed(scenario, *s.find("avionics"), "AvionicsElecPower", *avionics);
    }
    // One key feeds two variables, a named one and a simulation variable, so that code reading
    // either of them finds the same voltage.
    if (auto volts = s.number("bus_voltage")) {
        addNamed(scenario, *s.find("bus_voltage"), "FSXBusVoltage", *volts);
        addSimVar(scenario, *s.find("bus_voltage"), "ELECTRICAL MAIN BUS VOLTAGE", 0, "volts", *volts);
    }
    if (auto circuit = s.value("avionics_circuit")) {
        addSimVar(scenario, *s.find("avionics_circuit"), "CIRCUIT AVIONICS ON", 0, "bool", *circuit);
    }
}

void Reader::readRadios(Section& s, Scenario& scenario) {
    // Reads one radio's table. The validity check is an auto parameter because the three checks
    // passed below are lambdas of different types. The index tells two radios of a kind apart:
    // com1 and com2 set the same variables at index 1 and 2. A radio that is not given sets
    // nothing.
    auto radio = [&](const char* key, const char* activeVar, const char* standbyVar, const char* unit,
                     int index, auto valid, const char* band) {
        const toml::node* node = s.find(key);
        if (node == nullptr) {
            return;
        }
        // The nested table gets a Section of its own, so messages name the radio and not just
        // [radios], and it needs its own finish() at the end.
        Section r(file_, tableOf(*node, std::string("\"") + key + "\" in [radios]"),
                  std::string("[radios] ") + key);
        for (const char* field : {"active", "standby"}) {
            if (auto value = r.number(field)) {
                if (!valid(*value)) {
                    r.fail(*r.find(field), r.where(field) + " must be " + band);
                }
                // The first letter is enough to tell "active" from "standby"; a further field in
                // this list would need a different test.
                addSimVar(scenario, *r.find(field), field[0] == 'a' ? activeVar : standbyVar, index, unit,
                          *value);
            }
        }
        // rfind with position 0 matches at the start only, which makes it a prefix test. It holds
        // for nav1 and nav2; for the COM and ADF radios "obs" is not looked up.
        if (std::string_view(key).rfind("nav", 0) == 0) {
            if (auto obs = r.number("obs")) {
                addSimVar(scenario, *r.find("obs"), "NAV OBS", index, "degrees", *obs);
            }
        }
        r.finish();
    };
    // The check wants whole kHz. 118.3 has no exact binary form, so the product may fall a hair
    // beside 118300; lround brings it back, where a plain cast could give 118299. The value stored
    // for the variable stays in MHz as written.
    auto com = [](double mhz) {
        return tuning::isComFrequency(static_cast<int32_t>(std::lround(mhz * 1000.0)));
    };
    auto nav = [](double mhz) {
        return tuning::isNavFrequency(static_cast<int32_t>(std::lround(mhz * 1000.0)));
    };
    // ADF frequencies are checked in tenths of a kHz: 350.5 becomes 3505.
    auto adf = [](double khz) {
        return tuning::isAdfFrequency(static_cast<int32_t>(std::lround(khz * 10.0)));
    };
    const char* comBand = "a COM frequency, 118.000 to 136.975 MHz in 25 kHz steps";
    const char* navBand = "a NAV frequency, 108.00 to 117.95 MHz in 50 kHz steps";
    radio("com1", "COM ACTIVE FREQUENCY", "COM STANDBY FREQUENCY", "MHz", 1, com, comBand);
    radio("com2", "COM ACTIVE FREQUENCY", "COM STANDBY FREQUENCY", "MHz", 2, com, comBand);
    radio("nav1", "NAV ACTIVE FREQUENCY", "NAV STANDBY FREQUENCY", "MHz", 1, nav, navBand);
    radio("nav2", "NAV ACTIVE FREQUENCY", "NAV STANDBY FREQUENCY", "MHz", 2, nav, navBand);
    radio("adf", "ADF ACTIVE FREQUENCY", "ADF STANDBY FREQUENCY", "KHz", 1, adf,
          "an ADF frequency, 100 to 1799.9 kHz");
    if (auto code = s.integer("transponder")) {
        // The code's four digits are held as an ordinary decimal number, so squawk 1200 is the
        // integer 1200. The range test comes first so that the cast to 32 bits gets a number that
        // fits; isSquawk then decides on the code.
        if (*code < 0 || *code > 7777 || !tuning::isSquawk(static_cast<int32_t>(*code))) {
            s.fail(*s.find("transponder"),
                   "\"transponder\" in [radios] must be four digits 0-7, such as 1200");
        }
        addSimVar(scenario, *s.find("transponder"), "TRANSPONDER CODE", 1, "number",
                  static_cast<double>(*code));
    }
}

void Reader::readTime(Section& s, Scenario& scenario) {
    // Both keys are parsed before the clash between them is reported, so a malformed time is named
    // first. With neither key, both times keep their defaults.
    if (const toml::node* utc = s.find("utc")) {
        scenario.zuluSeconds = timeOfDay(*utc, s.where("utc"));
    }
    if (const toml::node* local = s.find("local")) {
        scenario.localSeconds = timeOfDay(*local, s.where("local"));
    }
    scenario.localOffsetHours = s.number("local_offset", 0.0);
    // The fallback of 0 passes this test, so a failure means that the key exists and its node can
    // be dereferenced for the line number.
    if (std::fabs(scenario.localOffsetHours) > 14.0) {
        s.fail(*s.find("local_offset"), "\"local_offset\" in [time] must be between -14 and 14 hours");
    }
    if (scenario.zuluSeconds && scenario.localSeconds) {
        s.failHere("[time] takes \"utc\" or \"local\", not both");
    }
}

void Reader::readNamed(const toml::table& table, Scenario& scenario) {
    for (auto&& [key, node] : table) {
        std::optional<double> value;
        if (node.is_boolean()) {
            value = node.as_boolean()->get() ? 1.0 : 0.0;
        } else if (node.is_number()) {
            value = node.value<double>();
        }
        // One test for two cases: a text or table has left the value empty, and TOML also allows
        // inf and nan as numbers, which are no use as a starting value.
        if (!value || !std::isfinite(*value)) {
            fail(node,
                 "named variable \"" + std::string(key.str()) + "\" in [named] must be a number or boolean");
        }
        scenario.initial.push_back(InitialValue{namedRef(node, key.str()), *value, at(node)});
    }
}

void Reader::readSimVars(const toml::table& table, Scenario& scenario) {
    for (auto&& [key, node] : table) {
        std::string unit;
        std::optional<double> value;
        if (node.is_table()) {
            // The long form { value = ..., unit = "..." } is a small section of its own, so
            // messages name the variable. The short forms, a bare number or boolean, leave the
            // unit empty.
            Section v(file_, *node.as_table(), "[simvars] \"" + std::string(key.str()) + "\"");
            value = v.requiredValue("value");
            unit = v.string("unit").value_or("");
            v.finish();
        } else if (node.is_boolean()) {
            value = node.as_boolean()->get() ? 1.0 : 0.0;
        } else if (node.is_number()) {
            value = node.value<double>();
        } else {
            fail(node, "simulation variable \"" + std::string(key.str()) +
                           "\" in [simvars] must be a number, a boolean or { value = ..., unit = \"...\" }");
        }
        // The key is checked as a variable after its value has been read, so with both wrong the
        // value is reported first.
        scenario.initial.push_back(InitialValue{simVarRef(node, key.str(), unit), *value, at(node)});
    }
}

void Reader::readDocuments(Section& s, Scenario& scenario) {
    // Radio 0 reads com1_channels and radio 1 reads com2_channels. A missing key leaves that
    // radio's channels untouched, while an empty array replaces them with an empty list.
    for (int radio = 0; radio < 2; ++radio) {
        const std::string key = "com" + std::to_string(radio + 1) + "_channels";
        const toml::node* node = s.find(key);
        if (node == nullptr) {
            continue;
        }
        if (!node->is_array()) {
            s.fail(*node, s.where(key) + " must be an array of channel texts such as \"121.500\"");
        }
        std::vector<std::string> channels;
        // Empty texts are kept as entries, since dropping them would shift the channels that
        // follow.
        for (auto&& entry : *node->as_array()) {
            if (!entry.is_string()) {
                s.fail(entry,
                       s.where(key) + " holds texts only, such as \"121.500\" or \"\" for an empty channel");
            }
            channels.emplace_back(entry.as_string()->get());
        }
        if (channels.size() > 32) {
            s.fail(*node, s.where(key) + " has more than 32 channels");
        }
        scenario.comChannels[radio] = std::move(channels);
    }
    if (const toml::node* node = s.find("dme")) {
        const toml::array* pair = node->as_array();
        // The order of the tests matters: null first, then the size, then the two elements, so
        // neither is touched before it is known to exist.
        if (pair == nullptr || pair->size() != 2 || !(*pair)[0].is_integer() || !(*pair)[1].is_integer()) {
            s.fail(*node, s.where("dme") + " must be [MHz, hundredths], such as [113, 85]");
        }
        // The file holds two 32-bit numbers. Values outside the DME's band are written as given, so
        // that a scenario can show what the module makes of a damaged file.
        for (const toml::node& part : *pair) {
            // Tested at 64 bits, ahead of the casts below that would silently cut off a larger
            // number.
            const int64_t number = part.as_integer()->get();
            if (number < std::numeric_limits<int32_t>::min() ||
                number > std::numeric_limits<int32_t>::max()) {
                s.fail(part, s.where("dme") + " holds two 32-bit numbers; " + std::to_string(number) +
                                 " does not fit");
            }
        }
        scenario.dmeFrequency = std::make_pair(static_cast<int32_t>((*pair)[0].as_integer()->get()),
                                               static_cast<int32_t>((*pair)[1].as_integer()->get()));
    }
    if (auto code = s.integer("vfr_code")) {
        if (*code < 0 || *code > 7777 || !tuning::isSquawk(static_cast<int32_t>(*code))) {
            s.fail(*s.find("vfr_code"), s.where("vfr_code") + " must be four digits 0-7, such as 1200");
        }
        scenario.vfrCode = static_cast<int32_t>(*code);
    }
}

// Converts units on the way in: the scenario gives MHz and feet, the station holds Hz and metres.
// Error messages therefore speak of the scenario's units, not the stored ones.
void Reader::readStation(Section& s, Scenario& scenario) {
    VorStation station;
    station.ident = s.string("ident").value_or("");
    if (station.ident.empty() || station.ident.size() > 8) {
        s.failHere("a station needs an \"ident\" of 1 to 8 characters");
    }
    const double mhz = s.requiredNumber("frequency");
    // Rounding to whole kHz first gives an exact result: 113.85 MHz becomes 113850 kHz and then
    // 113850000 Hz. The top of the band, 117950000 Hz, still fits in 32 bits.
    const auto kHz = static_cast<int32_t>(std::lround(mhz * 1000.0));
    if (!tuning::isNavFrequency(kHz)) {
        s.fail(*s.find("frequency"), "station frequency must be 108.00 to 117.95 MHz in 50 kHz steps");
    }
    station.frequencyHz = static_cast<uint32_t>(kHz) * 1000u;
    station.latitudeDegrees = s.requiredNumber("latitude");
    station.longitudeDegrees = s.requiredNumber("longitude");
    if (std::fabs(station.latitudeDegrees) > 90.0 || std::fabs(station.longitudeDegrees) > 180.0) {
        s.failHere("station latitude must be within ±90 and longitude within ±180 degrees");
    }
    // Feet to metres: 1000 ft is stored as 304.8 m. The limit on the elevation is tested further
    // down, on the number in feet.
    station.altitudeMetres = s.number("elevation", 0.0) * 0.3048;
    station.magneticVariation = static_cast<float>(angle(s, "magnetic_variation", -180.0, 180.0, 0.0));
    // A station starts with a navigation signal. DME is on unless "dme" is false, while localizer
    // and glideslope have to be asked for.
    station.flags = simconnect::vorHasNavSignal;
    if (s.boolean("dme").value_or(true)) {
        station.flags |= simconnect::vorHasDme;
    }
    if (s.boolean("localizer").value_or(false)) {
        station.flags |= simconnect::vorHasLocalizer;
    }
    station.localizerCourse = static_cast<float>(angle(s, "localizer_course", 0.0, 360.0, 0.0));
    if (s.boolean("glideslope").value_or(false)) {
        station.flags |= simconnect::vorHasGlideSlope;
    }
    // A glideslope without coordinates of its own takes those of the station. Its elevation does
    // not follow the station's and defaults to 0 feet.
    station.glideSlopeLatitude = s.number("glideslope_latitude", station.latitudeDegrees);
    station.glideSlopeLongitude = s.number("glideslope_longitude", station.longitudeDegrees);
    station.glideSlopeAltitude = s.number("glideslope_elevation", 0.0) * 0.3048;
    station.glideSlopeAngle = static_cast<float>(angle(s, "glideslope_angle", 0.0, 90.0, 3.0));
    if (std::fabs(station.glideSlopeLatitude) > 90.0 || std::fabs(station.glideSlopeLongitude) > 180.0) {
        s.failHere("glideslope latitude must be within ±90 and longitude within ±180 degrees");
    }
    // Reads the keys again because the fields already hold metres. A key that is not given has
    // nothing to check.
    for (const char* key : {"elevation", "glideslope_elevation"}) {
        if (auto feet = s.number(key); feet && std::fabs(*feet) > maxElevationFeet) {
            s.fail(*s.find(key), s.where(key) + " must be within ±100000 feet");
        }
    }
    s.finish();
    scenario.stations.push_back(std::move(station));
}

// Both limits are allowed values. The fallback must lie within them: the failure path dereferences
// the key's node, which is null if the key was left out.
double Reader::angle(Section& s, const char* key, double low, double high, double fallback) const {
    const double degrees = s.number(key, fallback);
    if (degrees < low || degrees > high) {
        s.fail(*s.find(key), s.where(key) + " must be between " + std::to_string(static_cast<int>(low)) +
                                 " and " + std::to_string(static_cast<int>(high)) + " degrees");
    }
    return degrees;
}

// Builds the reference from whichever of the two keys is present. Callers make sure beforehand
// that there is exactly one; with both or neither the result is an empty reference, not an error.
VariableRef Reader::variableOf(Section& s, const char* namedKey, const char* simKey) {
    const toml::node* named = s.find(namedKey);
    const toml::node* sim = s.find(simKey);
    if ((named != nullptr) == (sim != nullptr)) {
        return {};
    }
    const toml::node& node = named != nullptr ? *named : *sim;
    if (!node.is_string()) {
        s.fail(node, s.where(named != nullptr ? namedKey : simKey) + " must be a variable name");
    }
    const std::string name(node.as_string()->get());
    if (named != nullptr) {
        return namedRef(node, name);
    }
    // "unit" is looked up on this path only; a named variable has returned before it.
    VariableRef ref = simVarRef(node, name, s.string("unit").value_or(""));
    return ref;
}

void Reader::readAction(Section& s, Scenario& scenario) {
    Action action;
    action.where = at(s.table());
    // -1 marks a missing time, as 0 is a valid one: the start of the run.
    action.at = s.time("at").value_or(-1.0);
    if (action.at < 0.0) {
        s.failHere("an [[action]] needs \"at\", its time in seconds");
    }
    int kinds = 0;
    for (const char* key : {"set", "set_simvar", "step", "step_simvar", "press", "press_simvar", "release",
                            "release_simvar", "event", "pause"}) {
        // Counting, rather than stopping at the first match, is what lets an entry with two kinds
        // be refused. The chain of branches below depends on it: its last branch takes "pause" for
        // granted. A new kind must be added here, to the list of allowed keys and to the chain.
        kinds += s.has(key) ? 1 : 0;
    }
    if (kinds != 1) {
        // A misspelt key is the likely reason; it is named first.
        s.allowOnly({"at", "set", "set_simvar", "step", "step_simvar", "press", "press_simvar", "release",
                     "release_simvar", "event", "pause", "value", "unit", "by", "count", "interval", "hold",
                     "released", "data"});
        s.failHere(
            "an [[action]] takes exactly one of set, set_simvar, step, step_simvar, press, release, event, "
            "pause");
    }
    if (s.has("set") || s.has("set_simvar")) {
        action.type = Action::Type::Set;
        action.target = variableOf(s, "set", "set_simvar");
        action.value = s.requiredValue("value");
    } else if (s.has("step") || s.has("step_simvar")) {
        action.type = Action::Type::Step;
        action.target = variableOf(s, "step", "step_simvar");
        action.by = s.number("by", 1.0);
        // Without further keys a step is made once, by 1. The count is limited while it still has
        // 64 bits, so the cast to int is exact.
        const int64_t count = s.integer("count").value_or(1);
        if (count < 1 || count > 100000) {
            s.fail(*s.find("count"), "\"count\" must be between 1 and 100000");
        }
        action.count = static_cast<int>(count);
        action.interval = s.span("interval", 0.1);
    } else if (s.has("press") || s.has("press_simvar")) {
        action.type = Action::Type::Press;
        action.target = variableOf(s, "press", "press_simvar");
        // A press with no other keys carries the value 1, a released value of 0 and a hold of 0.2
        // s.
        action.value = s.value("value", 1.0);
        action.released = s.value("released", 0.0);
        action.hold = s.span("hold", 0.2);
    } else if (s.has("release") || s.has("release_simvar")) {
        // A release is stored as a plain Set. It differs from "set" in that its value defaults to
        // 0, while "set" insists on one.
        action.type = Action::Type::Set;
        action.target = variableOf(s, "release", "release_simvar");
        action.value = s.value("value", 0.0);
    } else if (const toml::node* event = s.find("event")) {
        action.type = Action::Type::Event;
        action.eventId = eventIdOf(*event);
        const double data = s.number("data", 0.0);
        // Accepts the signed and the unsigned 32-bit range together, -2147483648 to 4294967295.
        // The comparison with floor refuses fractions such as 1.5.
        if (data != std::floor(data) || data < -2147483648.0 || data > 4294967295.0) {
            s.fail(*s.find("data"), "\"data\" must be a whole 32-bit number");
        }
        // Converting a negative double straight to an unsigned type is undefined in C++, so it
        // passes through int32_t first: -1 becomes 4294967295.
        action.data =
            data < 0.0 ? static_cast<uint32_t>(static_cast<int32_t>(data)) : static_cast<uint32_t>(data);
    } else {
        action.type = Action::Type::Pause;
        action.pause = s.boolean("pause").value_or(true);
    }
    s.finish();
    // Each of at, hold and interval is bounded on its own; together they must still end in a run.
    if (action.end() > maxScenarioDuration) {
        // The entry has been read in full at this point, because end() depends on the time and on
        // what the kind of action adds to it.
        s.failHere("this action ends at " + formatSeconds(action.end()) + ", after the longest run (" +
                   formatSeconds(maxScenarioDuration) + "); make it shorter or start it earlier");
    }
    scenario.actions.push_back(std::move(action));
}

void Reader::readScreenshot(Section& s, Scenario& scenario) {
    Screenshot shot;
    shot.where = at(s.table());
    shot.at = s.time("at").value_or(-1.0);
    if (shot.at < 0.0) {
        s.failHere("a [[screenshot]] needs \"at\", its time in seconds");
    }
    shot.name = s.string("name").value_or("");
    // The name becomes the start of a file name, so a separator or a dot name would lead to a
    // different folder. An empty name passes this and the following checks, and leaves the
    // screenshot unnamed.
    if (shot.name.find_first_of("/\\") != std::string::npos || shot.name == "." || shot.name == "..") {
        s.fail(*s.find("name"), "a screenshot name is a file name prefix without folders");
    }
    if (shot.name.size() > maxScreenshotName) {
        s.fail(*s.find("name"), "a screenshot name is at most " + std::to_string(maxScreenshotName) +
                                    " characters, not " + std::to_string(shot.name.size()));
    }
    // Where char is signed, the bytes of UTF-8 characters beyond ASCII are negative; the test for
    // c >= 0 keeps them from counting as control characters.
    if (std::any_of(shot.name.begin(), shot.name.end(), [](char c) { return c >= 0 && c < 0x20; })) {
        s.fail(*s.find("name"), "a screenshot name holds no control characters");
    }
    // Without this key the gauge list stays empty, which readReferenceExpectation takes as no
    // restriction.
    if (const toml::node* gauges = s.find("gauges")) {
        if (!gauges->is_array()) {
            s.fail(*gauges, "\"gauges\" of a screenshot must be an array of gauge names");
        }
        for (auto&& gauge : *gauges->as_array()) {
            if (!gauge.is_string()) {
                s.fail(gauge, "\"gauges\" of a screenshot holds gauge names (texts)");
            }
            shot.gauges.emplace_back(gauge.as_string()->get());
        }
    }
    s.finish();
    scenario.screenshotsAt.push_back(std::move(shot));
}

// The start defaults to 0 but the end has to be given. Both may be equal, which makes the window a
// single moment. The kind is just the subject of the error message.
void Reader::readWindow(Section& s, Expectation& e, const char* kind) {
    e.from = s.time("from").value_or(0.0);
    e.to = s.time("to").value_or(-1.0);
    if (e.to < 0.0) {
        s.failHere(std::string(kind) + " needs \"to\", the end of its time window in seconds");
    }
    if (e.to < e.from) {
        s.fail(*s.find("to"), "\"to\" must not be before \"from\"");
    }
}

// Two forms share this method: a check at one moment with "at", or over a window with "stays" or
// "reaches". The limits after them, "equals", "min" and "max", apply to both forms.
void Reader::readValueExpectation(Section& s, Expectation& e) {
    e.type = Expectation::Type::Value;
    e.target = variableOf(s, "named", "simvar");
    const std::optional<bool> stays = s.boolean("stays");
    const std::optional<bool> reaches = s.boolean("reaches");
    if (stays && reaches) {
        s.fail(*s.find("reaches"), "an [[expect]] takes \"stays\" or \"reaches\", not both");
    }
    // The code below asks whether the keys are present, not what they hold, so "stays = false"
    // would select a window. Refusing false here makes present and true the same thing.
    for (const char* key : {"stays", "reaches"}) {
        if (const toml::node* node = s.find(key); node != nullptr && !node->as_boolean()->get()) {
            s.fail(*node, s.where(key) + " can only be true; leave it out for a check at one moment");
        }
    }
    if (stays || reaches) {
        e.window = stays ? Expectation::Window::Stays : Expectation::Window::Reaches;
        if (s.has("at")) {
            s.fail(*s.find("at"), "a value expected over a window takes \"from\" and \"to\", not \"at\"");
        }
        readWindow(s, e, stays ? "a \"stays\" expectation" : "a \"reaches\" expectation");
        if (auto span = s.number("span_max")) {
            if (*span < 0.0) {
                s.fail(*s.find("span_max"), "\"span_max\" must not be negative");
            }
            e.spanMax = span;
        }
    } else {
        // These keys would have no effect on a check at one moment, so they are refused with a
        // hint at what is missing.
        for (const char* key : {"from", "to", "span_max"}) {
            if (s.has(key)) {
                s.fail(*s.find(key), s.where(key) +
                                         " belongs to a window: add stays = true or reaches = true, or use "
                                         "\"at\" for a check at one moment");
            }
        }
        e.at = s.time("at").value_or(-1.0);
        if (e.at < 0.0) {
            s.failHere("a value expectation needs \"at\", the time to check it");
        }
    }
    e.equals = s.value("equals");
    e.tolerance = s.number("tolerance", e.tolerance);
    e.minimum = s.number("min");
    e.maximum = s.number("max");
    // span_max is read only in the window form, so a window may rest on it alone, while a check at
    // one moment needs one of the other three.
    if (!e.equals && !e.minimum && !e.maximum && !e.spanMax) {
        s.failHere("a value expectation needs \"equals\", \"min\" or \"max\"");
    }
    if (e.minimum && e.maximum && *e.minimum > *e.maximum) {
        s.fail(*s.find("max"), "\"max\" must not be below \"min\"");
    }
    if (e.tolerance < 0.0) {
        s.fail(*s.find("tolerance"), "\"tolerance\" must not be negative");
    }
    if (const toml::node* relative = s.find("relative_to")) {
        if (!relative->is_string() || relative->as_string()->get().empty()) {
            s.fail(*relative, "\"relative_to\" must name a variable: \"NAME[:i]\" or \"named:Name\"");
        }
        // The view points into the TOML node, which outlives this call. "named:Foo" refers to the
        // named variable Foo; text without the prefix is read as a simulation variable with an
        // optional index.
        const std::string_view text = relative->as_string()->get();
        constexpr std::string_view namedPrefix = "named:";
        if (text.substr(0, namedPrefix.size()) == namedPrefix) {
            e.relativeTo = namedRef(*relative, text.substr(namedPrefix.size()));
        } else {
            // The other variable takes the target's unit so that the two values can be compared. A
            // named target has no unit to pass on, and the unit stays empty.
            e.relativeTo = simVarRef(*relative, text, e.target.simVar ? e.target.unit : std::string());
        }
    }
    e.angular = s.boolean("angular").value_or(false);
}

void Reader::readPixelExpectation(Section& s, Expectation& e) {
    e.type = Expectation::Type::Pixels;
    e.gauge = s.string("pixels").value_or("");
    if (e.gauge.empty()) {
        s.fail(*s.find("pixels"),
               "\"pixels\" names the gauge whose surface is looked at, such as \"avionics\"");
    }
    e.at = s.time("at").value_or(-1.0);
    if (e.at < 0.0) {
        s.failHere("a pixels expectation needs \"at\", the time to look");
    }
    const toml::node* region = s.find("region");
    const toml::array* corners = region != nullptr ? region->as_array() : nullptr;
    // as_array() gives null for a region that is not an array, so a missing key, a wrong type and
    // a wrong number of corners all end in this one message.
    if (corners == nullptr || corners->size() != 4) {
        s.failHere("a pixels expectation needs \"region\" = [x0, y0, x1, y1], in pixels of the surface");
    }
    for (size_t i = 0; i < 4; ++i) {
        const toml::node& corner = *corners->get(i);
        if (!corner.is_integer() || corner.as_integer()->get() < 0 || corner.as_integer()->get() > 100000) {
            s.fail(corner, "\"region\" holds four whole pixel positions from 0 on");
        }
        e.region[i] = static_cast<int32_t>(corner.as_integer()->get());
    }
    // The right and bottom edges are outside the region: [10, 20, 11, 21] is a single pixel, and
    // equal edges would hold none.
    if (e.region[2] <= e.region[0] || e.region[3] <= e.region[1]) {
        s.fail(*region,
               "\"region\" must have x1 above x0 and y1 above y0 (the right and bottom edges excluded)");
    }
    const std::optional<int64_t> colour = s.integer("colour");
    if (!colour || *colour < 0 || *colour > 0xFFFFFF) {
        s.failHere("a pixels expectation needs \"colour\", 0xRRGGBB");
    }
    e.colour = static_cast<uint32_t>(*colour);
    // The fallback is the Expectation's own default, so that number is kept in one place.
    const int64_t within = s.integer("within").value_or(e.within);
    if (within < 0 || within > 255) {
        s.fail(*s.find("within"), "\"within\" is how far each channel may be from the colour, 0 to 255");
    }
    e.within = static_cast<int32_t>(within);
    e.minimum = s.number("min");
    e.maximum = s.number("max");
    if (!e.minimum && !e.maximum) {
        s.failHere("a pixels expectation needs \"min\" or \"max\", a number of pixels");
    }
    if (e.minimum && e.maximum && *e.minimum > *e.maximum) {
        s.fail(*s.find("max"), "\"max\" must not be below \"min\"");
    }
}

// Both ways of writing the content end up in e.bytes, so whoever compares the file needs to know
// just one form. An empty array gives an empty list of bytes.
void Reader::readFileExpectation(Section& s, Expectation& e) {
    e.type = Expectation::Type::File;
    e.fileName = s.string("file").value_or("");
    if (e.fileName.empty() || e.fileName.find_first_of("/\\") != std::string::npos || e.fileName == "." ||
        e.fileName == "..") {
        s.fail(*s.find("file"), "\"file\" names a state file, such as \"dme\", without folders");
    }
    const toml::node* bytes = s.find("bytes");
    const toml::node* int32s = s.find("int32");
    // The two null tests are equal when both keys are missing and when both are given, so one
    // comparison refuses either case.
    if ((bytes == nullptr) == (int32s == nullptr)) {
        s.failHere("a file expectation takes \"bytes\" (0..255 each) or \"int32\" (little-endian), not both");
    }
    const toml::node* list = bytes != nullptr ? bytes : int32s;
    if (!list->is_array()) {
        s.fail(*list, "the file's content is an array of numbers");
    }
    for (auto&& item : *list->as_array()) {
        // An entry that is not an integer becomes -1, which the range test for bytes refuses. For
        // "int32" -1 is a proper value, so that branch has to ask is_integer() again.
        const int64_t value = item.is_integer() ? item.as_integer()->get() : -1;
        if (bytes != nullptr) {
            if (value < 0 || value > 255) {
                s.fail(item, "\"bytes\" holds whole numbers from 0 to 255");
            }
            e.bytes.push_back(static_cast<uint8_t>(value));
        } else {
            if (!item.is_integer() || value < -2147483648LL || value > 2147483647LL) {
                s.fail(item, "\"int32\" holds whole 32-bit numbers");
            }
            // Going through int32_t keeps the bit pattern, so -1 gives four bytes of 255. The loop
            // then takes the lowest byte first: 258 is 0x102 and gives 2, 1, 0, 0. Shifting makes
            // this independent of the host's byte order.
            const auto bits = static_cast<uint32_t>(static_cast<int32_t>(value));
            for (int shift = 0; shift < 32; shift += 8) {
                e.bytes.push_back(static_cast<uint8_t>((bits >> shift) & 0xFFu));
            }
        }
    }
}

// Ties a reference picture to a screenshot by name, so the Scenario must already hold its
// screenshots; read() sees to that by handling them before the expectations.
void Reader::readReferenceExpectation(Section& s, Expectation& e, const Scenario& scenario) {
    e.type = Expectation::Type::Screenshot;
    e.screenshot = s.string("screenshot").value_or("");
    // With two screenshots of the same name, the first one in the list is taken.
    const auto entry = std::find_if(scenario.screenshotsAt.begin(), scenario.screenshotsAt.end(),
                                    [&](const Screenshot& shot) { return shot.name == e.screenshot; });
    // An empty name needs its own test, because a screenshot without a name has an empty one too
    // and would match.
    if (e.screenshot.empty() || entry == scenario.screenshotsAt.end()) {
        std::vector<std::string> names;
        for (const Screenshot& shot : scenario.screenshotsAt) {
            if (!shot.name.empty()) {
                names.push_back(shot.name);
            }
        }
        s.fail(*s.find("screenshot"), "no [[screenshot]] is named \"" + shortened(e.screenshot) + "\"" +
                                          didYouMean(e.screenshot, names));
    }
    // The time comes from the screenshot, so this kind of expectation does not look up an "at" of
    // its own.
    e.at = entry->at;
    e.reference = s.string("reference").value_or("");
    // Five characters are the shortest name with something in front of ".png". Testing the size
    // first also keeps size() - 4 from wrapping around in the substr call.
    if (e.reference.size() < 5 || e.reference.size() > 1024 ||
        e.reference.substr(e.reference.size() - 4) != ".png") {
        s.failHere("a screenshot expectation needs \"reference\", the path of a .png picture");
    }
    // The gauge: given, or the end of the reference's name ("ref/<screenshot>_<gauge>.png").
    e.gauge = s.string("gauge").value_or("");
    if (e.gauge.empty()) {
        // For screenshot "cruise" and reference "ref/cruise_avionics.png", the base is
        // "cruise_avionics.png" and the prefix "cruise_": 19 - 7 - 4 leaves the 8 characters of
        // "avionics". Without a slash, find_last_of gives npos, and adding 1 wraps it to 0, the
        // whole text.
        const std::string base = e.reference.substr(e.reference.find_last_of('/') + 1);
        const std::string prefix = e.screenshot + "_";
        // The size test demands at least one character for the gauge: "cruise_.png" has 11,
        // exactly 7 + 4, and is refused.
        if (base.rfind(prefix, 0) == 0 && base.size() > prefix.size() + 4) {
            e.gauge = base.substr(prefix.size(), base.size() - prefix.size() - 4);
        } else {
            s.failHere("say which gauge with \"gauge\", or name the reference \"" + shortened(e.screenshot) +
                       "_<gauge>.png\"");
        }
    }
    // An empty gauge list on the screenshot accepts whatever gauge is named here.
    if (!entry->gauges.empty() &&
        std::find(entry->gauges.begin(), entry->gauges.end(), e.gauge) == entry->gauges.end()) {
        s.failHere("the [[screenshot]] \"" + shortened(e.screenshot) + "\" does not take the gauge \"" +
                   shortened(e.gauge) + "\"");
    }
    const int64_t tolerance = s.integer("tolerance").value_or(0);
    if (tolerance < 0 || tolerance > 255) {
        s.fail(*s.find("tolerance"), "\"tolerance\" is how far each channel may differ, 0 to 255");
    }
    e.pixelTolerance = static_cast<int32_t>(tolerance);
    e.maxDiffering = s.integer("max_differing").value_or(0);
    if (e.maxDiffering < 0) {
        s.fail(*s.find("max_differing"), "\"max_differing\" is a number of pixels, 0 or more");
    }
}

void Reader::readExpectation(Section& s, Scenario& scenario) {
    Expectation e;
    e.where = at(s.table());
    int kinds = 0;
    for (const char* key :
         {"named", "simvar", "event", "sound", "message_box", "pixels", "file", "screenshot"}) {
        // As in readAction, an entry must name exactly one kind. The branches below count on it,
        // down to the last one, which takes "message_box" for granted. A new kind needs adding
        // here, to the allowed keys and to the branches.
        kinds += s.has(key) ? 1 : 0;
    }
    if (kinds != 1) {
        // A misspelt key is the likely reason; it is named first.
        s.allowOnly({"named",   "simvar",     "event",    "sound",       "message_box",  "pixels",   "file",
                     "at",      "from",       "to",       "equals",      "tolerance",    "min",      "max",
                     "unit",    "stays",      "reaches",  "relative_to", "angular",      "span_max", "data",
                     "sent_by", "count",      "at_least", "region",      "colour",       "within",   "bytes",
                     "int32",   "screenshot", "gauge",    "reference",   "max_differing"});
        s.failHere(
            "an [[expect]] takes exactly one of named, simvar, event, sound, message_box, pixels, file, "
            "screenshot");
    }
    if (s.has("named") || s.has("simvar")) {
        readValueExpectation(s, e);
    } else if (s.has("pixels")) {
        readPixelExpectation(s, e);
    } else if (s.has("file")) {
        readFileExpectation(s, e);
    } else if (s.has("screenshot")) {
        readReferenceExpectation(s, e, scenario);
    } else {
        // Events, sounds and message boxes are counted over a window, so they share "from", "to"
        // and the count keys further down. The other kinds bring their own timing.
        readWindow(s, e, "this expectation");
        if (const toml::node* event = s.find("event")) {
            e.type = Expectation::Type::Event;
            e.eventId = eventIdOf(*event);
            // An event given by number may have no name; its number then stands in as text.
            const char* name = HostEvents::nameOf(e.eventId);
            e.eventName = name != nullptr ? name : std::to_string(e.eventId);
            if (auto data = s.number("data")) {
                // The same range and conversion as for an action's data, so -1 here equals a sent
                // -1, both being 4294967295.
                if (*data != std::floor(*data) || *data < -2147483648.0 || *data > 4294967295.0) {
                    s.fail(*s.find("data"), "\"data\" must be a whole 32-bit number");
                }
                e.data = *data < 0.0 ? static_cast<uint32_t>(static_cast<int32_t>(*data))
                                     : static_cast<uint32_t>(*data);
            }
            // "any" is accepted but sets nothing: like a missing key, it leaves the default
            // sender.
            if (auto sender = s.string("sent_by")) {
                if (*sender == "simconnect") {
                    e.sender = Expectation::Sender::SimConnect;
                } else if (*sender == "key_event") {
                    e.sender = Expectation::Sender::KeyEvent;
                } else if (*sender != "any") {
                    s.fail(*s.find("sent_by"),
                           "\"sent_by\" must be \"simconnect\", \"key_event\" or \"any\"");
                }
            }
        } else if (s.has("sound")) {
            e.type = Expectation::Type::Sound;
            const int64_t sound = s.integer("sound").value_or(0);
            if (sound < 0 || sound > 2147483647) {
                s.fail(*s.find("sound"), "\"sound\" must be a sound id such as 8000");
            }
            e.soundId = static_cast<int32_t>(sound);
            e.soundStopped = s.boolean("stopped").value_or(false);
            // Kept as an optional, unlike "stopped", so that a key left out remains different from
            // "looped = false".
            e.soundLooped = s.boolean("looped");
        } else {
            e.type = Expectation::Type::MessageBox;
            e.text = s.string("message_box").value_or("");
        }
        if (auto count = s.integer("count")) {
            if (*count < 0) {
                s.fail(*s.find("count"), "\"count\" must not be negative");
            }
            e.count = *count;
        }
        if (auto atLeast = s.integer("at_least")) {
            // Depends on "count" having been read just above, since the two keys exclude each
            // other.
            if (*atLeast < 0 || e.count) {
                s.fail(*s.find("at_least"), "\"at_least\" must not be negative nor given with \"count\"");
            }
            e.atLeast = *atLeast;
        }
    }
    s.finish();
    scenario.expectations.push_back(std::move(e));
}

Scenario Reader::read(const toml::table& root) {
    Scenario scenario;
    scenario.file = file_;
    using Handler = void (Reader::*)(Section&, Scenario&);
    // Handlers run in the order of this table, not in the order of the file, and a section that is
    // missing leaves the Scenario's defaults. A new section with its own table needs only a row
    // here to be read and to count as known.
    const std::pair<const char*, Handler> sections[] = {
        {"run", &Reader::readRun},     {"modules", &Reader::readModules},
        {"host", &Reader::readHost},   {"aircraft", &Reader::readAircraft},
        {"power", &Reader::readPower}, {"radios", &Reader::readRadios},
        {"time", &Reader::readTime},   {"documents", &Reader::readDocuments},
    };
    std::set<std::string> known;
    for (const auto& [name, handler] : sections) {
        known.insert(name);
        if (const toml::node* node = root.get(name)) {
            Section section(file_, tableOf(*node, std::string("[") + name + "]"),
                            std::string("[") + name + "]");
            (this->*handler)(section, scenario);
            section.finish();
        }
    }
    known.insert({"named", "simvars", "stations", "action", "screenshot", "expect"});
    known.insert(extensions_.begin(), extensions_.end());
    // The world's own sections, read by the world (tools/gaugehost/world/WorldScenarioReader).
    known.insert({"navaid", "wind", "flight_model", "trace", "world"});
    // Appended after the starting values from [aircraft], [power] and [radios], with [simvars]
    // last, so an explicit entry for the same variable stands later in scenario.initial.
    if (const toml::node* named = root.get("named")) {
        readNamed(tableOf(*named, "[named]"), scenario);
    }
    if (const toml::node* simvars = root.get("simvars")) {
        readSimVars(tableOf(*simvars, "[simvars]"), scenario);
    }
    // The order of the rows matters: "screenshot" has to come before "expect", or no reference
    // expectation would find its screenshot.
    const std::pair<const char*, Handler> lists[] = {
        {"stations", &Reader::readStation},
        {"action", &Reader::readAction},
        {"screenshot", &Reader::readScreenshot},
        {"expect", &Reader::readExpectation},
    };
    for (const auto& [name, handler] : lists) {
        if (const toml::node* node = root.get(name)) {
            for (auto&& entry : arrayOfTables(*node, name)) {
                Section section(file_, *entry.as_table(), std::string("[[") + name + "]]");
                (this->*handler)(section, scenario);
            }
        }
    }
    // Runs after the handlers, so a mistake inside a known section is reported ahead of an unknown
    // section name.
    for (auto&& [key, node] : root) {
        if (known.count(std::string(key.str())) == 0) {
            fail(node, "unknown section \"" + std::string(key.str()) +
                           "\" (known: run, modules, host, aircraft, power, radios, time, named, simvars, "
                           "documents, "
                           "stations, action, screenshot, expect, navaid, wind, flight_model, trace)");
        }
    }
    // Applies only to a duration given in [run], as a derived one reaches past the last entry
    // anyway. The error carries the late entry's own location, not that of the duration.
    if (scenario.duration > 0.0) {
        if (const auto late = scenario.firstEntryAfter(scenario.duration)) {
            throw ScenarioError(late->where.file, late->where.line,
                                "this entry ends at " + formatSeconds(late->seconds) +
                                    ", after the end of the run ([run] duration " +
                                    formatSeconds(scenario.duration) +
                                    "); make the duration longer or leave it out");
        }
    }
    return scenario;
}

} // namespace

Scenario ScenarioParser::parseText(std::string_view text, const std::string& sourceName) const {
    toml::table root;
    try {
        root = toml::parse(text, sourceName);
    } catch (const toml::parse_error& error) {
        // Syntax errors are turned into ScenarioError, so they reach the caller in the same form
        // as errors in the content, with file and line.
        throw ScenarioError(sourceName, static_cast<int>(error.source().begin.line),
                            std::string(error.description()));
    }
    Scenario scenario = Reader(sourceName, known_, extensionSections_).read(root);
    scenario.text = std::string(text);
    // The Reader works on references into the table, so the table can be moved only after it is
    // done. The Scenario then shares ownership of the document, which keeps sections that are not
    // read here available.
    scenario.document = std::make_shared<const toml::table>(std::move(root));
    if (sourceName == defaultScenarioName) {
        scenario.folder = defaultScenarioFolder();
    }
    return scenario;
}

// Adds to parseText what depends on the file's place on disk: the scenario's folder and the
// resolved aircraft folder. A scenario parsed from text alone keeps its aircraft folder as
// written.
Scenario ScenarioParser::parseFile(const std::string& path) const {
    std::string text;
    try {
        text = UserFile::read(path, UserFile::scenarioLimit);
    } catch (const UserFileError& error) {
        throw ScenarioError(path, 0, error.reason());
    }
    Scenario scenario = parseText(text, path);
    scenario.folder = std::filesystem::path(path).parent_path().string();
    // An aircraft folder is named relative to the scenario file.
    const std::string& folder = scenario.aircraftFolder;
    if (folder != "synthetic" && folder != "none" && !std::filesystem::path(folder).is_absolute()) {
        // For /s/runs/x.toml, the folder "../planes/a" becomes /s/planes/a. The new path is
        // complete before it is assigned, which matters because "folder" refers to the very string
        // being replaced. "synthetic", "none" and absolute paths are left as they are.
        scenario.aircraftFolder =
            (std::filesystem::path(path).parent_path() / folder).lexically_normal().string();
    }
    return scenario;
}

// For messages: a named variable is just its quoted name, a simulation variable reads like "NAV
// OBS:1" in "degrees". Index 0 and an empty unit are left out.
std::string VariableRef::describe() const {
    if (!simVar) {
        return "\"" + name + "\"";
    }
    std::string text = "\"" + name + (index != 0 ? ":" + std::to_string(index) : std::string()) + "\"";
    if (!unit.empty()) {
        text += " in \"" + unit + "\"";
    }
    return text;
}

// The single place that says which time counts for a kind of entry: an action's end, a
// screenshot's moment, an expectation's check time. The two searches below build on it, so a new
// kind of timed entry has to be added here.
void Scenario::forEachTimedEntry(const std::function<void(const TimedEntry&)>& visit) const {
    for (const Action& a : actions) {
        visit({a.end(), a.where});
    }
    for (const Screenshot& s : screenshotsAt) {
        visit({s.at, s.where});
    }
    for (const Expectation& e : expectations) {
        visit({e.checkTime(), e.where});
    }
}

// Gives 0 for a scenario without timed entries.
double Scenario::lastTimedEntry() const {
    double last = 0.0;
    forEachTimedEntry([&](const TimedEntry& entry) { last = std::max(last, entry.seconds); });
    return last;
}

// "First" means first in the file, not earliest in time: of the entries beyond the limit, the one
// with the lowest line is returned, so the message points at the topmost. Empty if there is none.
std::optional<Scenario::TimedEntry> Scenario::firstEntryAfter(double seconds) const {
    std::optional<TimedEntry> first;
    forEachTimedEntry([&](const TimedEntry& entry) {
        // An entry that falls exactly on the limit is not late.
        if (entry.seconds > seconds && (!first || entry.where.line < first->where.line)) {
            first = entry;
        }
    });
    return first;
}

// Without a given duration the run lasts one second beyond the last entry: a last entry at 12.5 s
// gives 13.5 s, and a scenario with no timed entries runs for 1 s.
double Scenario::effectiveDuration() const { return duration > 0.0 ? duration : lastTimedEntry() + 1.0; }

} // namespace gaugehost
