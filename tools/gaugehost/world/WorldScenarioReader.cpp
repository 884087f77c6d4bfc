/*
 * Turns the world's sections of a scenario into WorldSettings, and converts stations between the
 * host's VorStation entries and the world's Navaid. readFile() loads the text, readText() parses
 * it and read() walks the document, handing each section that is present to its own function; an
 * absent section leaves the defaults. Mistakes end in a ScenarioError, with a line where one is
 * known. The two conversions work on values alone: feet and metres are exchanged there, and the
 * station flags stand for the kind, the DME and the glideslope.
 */
#include "tools/gaugehost/world/WorldScenarioReader.h"

#include "tools/gaugehost/scenario/ScenarioError.h"
#include "tools/gaugehost/scenario/ScenarioSection.h"
#include "tools/gaugehost/system/UserFile.h"
#include "tools/gaugehost/world/Angles.h"
#include "tools/gaugehost/world/NavaidTable.h"
#include "tools/gaugehost/world/RealNavaids.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace gaugehost::world {
namespace {

constexpr double metresPerFoot = 0.3048;
// How far before the localizer station the glideslope is placed when the scenario gives neither
// its position nor a distance.
constexpr double defaultGlideSlopeDistanceNm = 1.4;

using Table = ScenarioSection;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Matches without regard to case. VOR-DME is no kind of its own: it gives Vor and sets `dme`,
// which the caller uses as the default for the "dme" key. Both fail calls must not return, as the
// code after them relies on the type being there and the function has no value left to give.
NavaidKind kindOf(Table& t, bool& dme) {
    const toml::node* node = t.find("type");
    const std::optional<std::string> type = t.string("type");
    if (!type) {
        t.failHere(t.where("type") + " is missing (VOR, VOR-DME, ILS or NDB)");
    }
    const std::string name = upper(*type);
    dme = name == "VOR-DME";
    if (name == "VOR" || name == "VOR-DME") {
        return NavaidKind::Vor;
    }
    if (name == "ILS") {
        return NavaidKind::Ils;
    }
    if (name == "NDB") {
        return NavaidKind::Ndb;
    }
    t.fail(*node, t.where("type") + " must be VOR, VOR-DME, ILS or NDB, not \"" + *type + "\"");
}

// Ranges in nautical miles. The scenario's "type" cannot give Dme, but the switch covers it; the
// last return only serves a value outside the enumeration.
double defaultRange(NavaidKind kind) {
    switch (kind) {
    case NavaidKind::Vor:
        return 60.0;
    case NavaidKind::Ils:
        return 25.0;
    case NavaidKind::Ndb:
        return 30.0;
    case NavaidKind::Dme:
        return 60.0;
    }
    return 40.0;
}

// Reads one entry; `number` counts from 1 and names the entry in messages. The kind is read first
// because the unit of the frequency, the default range and the ILS keys depend on it.
Navaid readNavaid(const std::string& file, const toml::table& table, int number) {
    Table t(file, table, "[[navaid]] " + std::to_string(number));
    Navaid n;
    bool dme = false;
    n.kind = kindOf(t, dme);
    n.ident = t.string("ident").value_or("");
    if (n.ident.empty() || n.ident.size() > 8) {
        t.failHere("a navaid needs an \"ident\" of 1 to 8 characters");
    }
    const double frequency = t.requiredNumber("frequency");
    // MHz for VHF stations, kHz for NDBs, to the nearest Hz.
    const double hertz = std::round(frequency * (n.kind == NavaidKind::Ndb ? 1e3 : 1e6));
    // Converting a double outside the range of uint32_t is undefined, so anything not between 0
    // and 4e9 becomes 0 and is left to validate() below.
    n.frequencyHz = hertz > 0.0 && hertz < 4e9 ? static_cast<uint32_t>(hertz) : 0u;
    n.position = {t.requiredNumber("latitude"), t.requiredNumber("longitude")};
    n.elevationFeet = t.number("elevation", 0.0);
    n.magneticVariationDegrees = t.number("magnetic_variation", 0.0);
    n.rangeNm = t.number("range", defaultRange(n.kind));
    // The key wins over the type: a VOR-DME with dme = false has no DME, and an ILS with dme =
    // true has one.
    n.dme = t.boolean("dme").value_or(dme);
    if (n.kind == NavaidKind::Ils) {
        n.localizerCourseDegrees = t.requiredNumber("localizer_course");
        n.localizerWidthDegrees = t.number("localizer_width", n.localizerWidthDegrees);
        n.glideSlope = t.boolean("glideslope").value_or(true);
        // The course is magnetic and the variation is added to make it true. The default
        // glideslope position lies back along the approach: course 250 with variation 10 is 260
        // true, and 260 + 180 wraps to a bearing of 80 from the station.
        const double trueCourse = n.localizerCourseDegrees + n.magneticVariationDegrees;
        const double distance = t.number("glideslope_distance", defaultGlideSlopeDistanceNm);
        const GeoPoint fallback =
            GreatCircle::destination(n.position, Angles::wrap360(trueCourse + 180.0), distance);
        // Latitude and longitude fall back separately, so giving just one of them mixes it with
        // the other half of the computed point.
        n.glideSlopePosition = {t.number("glideslope_latitude", fallback.latitudeDegrees),
                                t.number("glideslope_longitude", fallback.longitudeDegrees)};
        n.glideSlopeElevationFeet = t.number("glideslope_elevation", n.elevationFeet);
        n.glideSlopeAngleDegrees = t.number("glideslope_angle", n.glideSlopeAngleDegrees);
        // The default never reaches beyond the station itself: with range = 8 it is at most 8. A
        // range given in the scenario is not limited here.
        n.glideSlopeRangeNm = t.number("glideslope_range", std::min(n.glideSlopeRangeNm, n.rangeNm));
    }
    t.finish();
    try {
        // Validated last, when every field has its value. The error is raised again through the
        // section so that it points at this entry of the scenario.
        NavaidTable::validate(n);
    } catch (const NavaidError& error) {
        t.failHere(error.what());
    }
    return n;
}

void readWind(const std::string& file, const toml::table& table, WorldSettings& settings) {
    Table t(file, table, "[wind]");
    settings.wind.fromDegreesTrue = t.number("from", 0.0);
    settings.wind.knots = t.number("speed", 0.0);
    if (settings.wind.knots < 0.0 || settings.wind.knots > 200.0) {
        // find() can be dereferenced because the default of 0 passes the check: a speed out of
        // range must have been written in the file.
        t.fail(*t.find("speed"), t.where("speed") + " must lie in 0..200 knots");
    }
    t.finish();
}

void readFlightModel(const std::string& file, const toml::table& table, WorldSettings& settings) {
    Table t(file, table, "[flight_model]");
    FlightModel::Parameters& p = settings.flightModel;
    p.cruiseKnots = t.number("cruise_speed", p.cruiseKnots);
    // The limits come from the parameters while the message spells them out, so a change to one
    // needs the other changed too.
    if (p.cruiseKnots < p.minimumKnots || p.cruiseKnots > p.maximumKnots) {
        t.fail(*t.find("cruise_speed"), t.where("cruise_speed") + " must lie in 50..160 knots");
    }
    t.finish();
}

void readTrace(const std::string& file, const toml::table& table, WorldSettings& settings) {
    Table t(file, table, "[trace]");
    // An interval of 0 sets no spacing between rows; World then reckons with one row per frame.
    settings.traceInterval = t.number("interval", 0.0);
    if (settings.traceInterval < 0.0 || settings.traceInterval > 3600.0) {
        t.fail(*t.find("interval"), t.where("interval") + " must lie in 0..3600 seconds");
    }
    settings.traceCsv = t.boolean("csv").value_or(true);
    settings.report = t.boolean("report").value_or(true);
    t.finish();
}

// A data set named by the scenario is found next to it; "real" is the one that comes with gaugehost.
std::string navaidFilePath(const std::string& file, const std::string& value) {
    if (value == "real") {
        return RealNavaids::builtInPath();
    }
    // A relative path is taken from the scenario's folder, not the current one: "data/nav.txt" in
    // "flights/a.toml" gives "flights/data/nav.txt". Only the exact word "real" is special, so a
    // file of that name can be reached as "./real".
    std::filesystem::path path(value);
    if (path.is_relative()) {
        path = std::filesystem::path(file).parent_path() / path;
    }
    std::error_code ec;
    // Made absolute now, so that a later change of the current folder does not matter. If that
    // fails, the path is used as it stands rather than throwing.
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal().string();
}

void readWorld(const std::string& file, const toml::table& table, WorldSettings& settings) {
    Table t(file, table, "[world]");
    if (const std::optional<std::string> navaids = t.string("navaids")) {
        if (navaids->empty()) {
            t.fail(*t.find("navaids"), t.where("navaids") + " must be \"real\" or the path of a navaid file");
        }
        settings.navaidFile = navaidFilePath(file, *navaids);
    }
    settings.navaidRadiusNm = t.number("navaid_radius", settings.navaidRadiusNm);
    // Written as a negated range because TOML allows nan, which fails both comparisons and is
    // therefore refused as well.
    if (!(settings.navaidRadiusNm >= 10.0 && settings.navaidRadiusNm <= 1000.0)) {
        t.fail(*t.find("navaid_radius"), t.where("navaid_radius") + " must lie in 10..1000 nm");
    }
    t.finish();
}

// Checks before as_table(), which gives null for any other type. The reference points into the
// parsed document and lasts only as long as it does.
const toml::table& tableOf(const std::string& file, const toml::node& node, const std::string& name) {
    if (!node.is_table()) {
        throw ScenarioError(file, lineOf(node), name + " must be a table");
    }
    return *node.as_table();
}

} // namespace

const std::vector<std::string>& WorldScenarioReader::sectionNames() {
    // These are the sections read() looks up; a new one belongs in both places.
    static const std::vector<std::string> names{"navaid", "wind", "flight_model", "trace", "world"};
    return names;
}

WorldSettings WorldScenarioReader::readText(std::string_view text, const std::string& sourceName) {
    toml::table root;
    try {
        root = toml::parse(text, sourceName);
    } catch (const toml::parse_error& error) {
        // The parser's exception is turned into a ScenarioError here, so callers need to handle
        // one type for a syntax error and a wrong value alike.
        throw ScenarioError(sourceName, static_cast<int>(error.source().begin.line),
                            std::string(error.description()));
    }
    return read(root, sourceName);
}

WorldSettings WorldScenarioReader::read(const toml::table& root, const std::string& sourceName) {
    WorldSettings settings;
    if (const toml::node* navaids = root.get("navaid")) {
        // This check is what allows as_table() to be dereferenced for each entry below.
        if (!navaids->is_array_of_tables()) {
            throw ScenarioError(sourceName, lineOf(*navaids), "navaid must be written as [[navaid]] entries");
        }
        int number = 0;
        for (auto&& entry : *navaids->as_array()) {
            settings.navaids.push_back(readNavaid(sourceName, *entry.as_table(), ++number));
        }
    }
    if (const toml::node* wind = root.get("wind")) {
        readWind(sourceName, tableOf(sourceName, *wind, "[wind]"), settings);
    }
    if (const toml::node* model = root.get("flight_model")) {
        readFlightModel(sourceName, tableOf(sourceName, *model, "[flight_model]"), settings);
    }
    if (const toml::node* trace = root.get("trace")) {
        readTrace(sourceName, tableOf(sourceName, *trace, "[trace]"), settings);
    }
    if (const toml::node* world = root.get("world")) {
        readWorld(sourceName, tableOf(sourceName, *world, "[world]"), settings);
    }
    return settings;
}

WorldSettings WorldScenarioReader::readFile(const std::string& path) {
    std::string text;
    try {
        text = UserFile::read(path, UserFile::scenarioLimit);
    } catch (const UserFileError& error) {
        // The file could not be read, so there is no line to name and 0 is given.
        throw ScenarioError(path, 0, error.reason());
    }
    return readText(text, path);
}

Navaid WorldScenarioReader::fromStation(const VorStation& station) {
    Navaid n;
    // The localizer flag alone decides between ILS and VOR; an entry without it becomes a Vor
    // whatever its other flags say.
    const bool localizer = (station.flags & simconnect::vorHasLocalizer) != 0;
    n.kind = localizer ? NavaidKind::Ils : NavaidKind::Vor;
    n.ident = station.ident;
    n.frequencyHz = station.frequencyHz;
    n.position = {station.latitudeDegrees, station.longitudeDegrees};
    // Navaid keeps heights in feet, the station entry in metres: 304.8 m becomes 1000 ft.
    n.elevationFeet = station.altitudeMetres / metresPerFoot;
    n.magneticVariationDegrees = station.magneticVariation;
    // The range is not taken from the entry but from the kind: 25 nm for a localizer, 60 for a
    // VOR.
    n.rangeNm = defaultRange(n.kind);
    n.dme = (station.flags & simconnect::vorHasDme) != 0;
    if (localizer) {
        n.localizerCourseDegrees = station.localizerCourse;
        n.glideSlope = (station.flags & simconnect::vorHasGlideSlope) != 0;
        n.glideSlopePosition = {station.glideSlopeLatitude, station.glideSlopeLongitude};
        n.glideSlopeElevationFeet = station.glideSlopeAltitude / metresPerFoot;
        n.glideSlopeAngleDegrees = station.glideSlopeAngle;
    }
    return n;
}

// The reverse of fromStation(), but not without loss: range and localizer width are not passed on,
// and the angles are narrowed to float.
VorStation WorldScenarioReader::toStation(const Navaid& n) {
    VorStation station;
    station.ident = n.ident;
    station.latitudeDegrees = n.position.latitudeDegrees;
    station.longitudeDegrees = n.position.longitudeDegrees;
    station.altitudeMetres = n.elevationFeet * metresPerFoot;
    station.magneticVariation = static_cast<float>(n.magneticVariationDegrees);
    station.frequencyHz = n.frequencyHz;
    // A DME alone sends no VOR signal: the entry carries only its DME.
    station.flags = n.kind == NavaidKind::Dme ? 0U : simconnect::vorHasNavSignal;
    if (n.dme) {
        station.flags |= simconnect::vorHasDme;
    }
    // The flags add up: an ILS with DME and glideslope carries the NAV signal, DME, localizer and
    // glideslope bits together.
    if (n.kind == NavaidKind::Ils) {
        station.flags |= simconnect::vorHasLocalizer;
        station.localizerCourse = static_cast<float>(n.localizerCourseDegrees);
        if (n.glideSlope) {
            station.flags |= simconnect::vorHasGlideSlope;
        }
    }
    // Without a glideslope the entry carries the station's own position, as the host gives it.
    const bool glideSlope = n.kind == NavaidKind::Ils && n.glideSlope;
    station.glideSlopeLatitude =
        glideSlope ? n.glideSlopePosition.latitudeDegrees : n.position.latitudeDegrees;
    station.glideSlopeLongitude =
        glideSlope ? n.glideSlopePosition.longitudeDegrees : n.position.longitudeDegrees;
    station.glideSlopeAltitude = (glideSlope ? n.glideSlopeElevationFeet : n.elevationFeet) * metresPerFoot;
    station.glideSlopeAngle = static_cast<float>(glideSlope ? n.glideSlopeAngleDegrees : 0.0);
    return station;
}

} // namespace gaugehost::world
