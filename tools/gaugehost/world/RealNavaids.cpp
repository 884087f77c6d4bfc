#include "tools/gaugehost/world/RealNavaids.h"

#include "tools/gaugehost/system/UserFile.h"
#include "tools/gaugehost/world/Angles.h"
#include "tools/gaugehost/world/CsvReader.h"
#include "tools/gaugehost/world/GreatCircle.h"
#include "tools/gaugehost/world/NavaidTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace gaugehost::world {
namespace {

// The columns the stations are made from; the first six must be in the header.
enum Column : size_t {
    Ident,
    Type,
    FrequencyKhz,
    Latitude,
    Longitude,
    Name,
    Elevation,
    DmeFrequencyKhz,
    DmeLatitude,
    DmeLongitude,
    DmeElevation,
    SlavedVariation,
    MagneticVariation,
    Usage,
    Power,
    ColumnCount
};
constexpr size_t requiredColumns = 6;
constexpr std::array<const char*, ColumnCount> columnNames = {"ident",
                                                              "type",
                                                              "frequency_khz",
                                                              "latitude_deg",
                                                              "longitude_deg",
                                                              "name",
                                                              "elevation_ft",
                                                              "dme_frequency_khz",
                                                              "dme_latitude_deg",
                                                              "dme_longitude_deg",
                                                              "dme_elevation_ft",
                                                              "slaved_variation_deg",
                                                              "magnetic_variation_deg",
                                                              "usageType",
                                                              "power"};

class RowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The positions of the wanted columns in the file's header; absent optional columns stay unset.
struct ColumnMap {
    std::array<std::optional<size_t>, ColumnCount> index;

    explicit ColumnMap(const std::vector<std::string>& header) {
        for (size_t c = 0; c < ColumnCount; ++c) {
            const auto found = std::find(header.begin(), header.end(), columnNames[c]);
            if (found != header.end()) {
                index[c] = static_cast<size_t>(found - header.begin());
            } else if (c < requiredColumns) {
                throw std::runtime_error(std::string("the header has no column \"") + columnNames[c] + "\"");
            }
        }
    }
};

// One row's fields by column, with strict number reading.
class Row {
public:
    Row(const ColumnMap& map, const std::vector<std::string>& fields) : map_(map), fields_(fields) {}

    std::string_view text(Column c) const {
        const auto& i = map_.index[c];
        return i && *i < fields_.size() ? std::string_view(fields_[*i]) : std::string_view();
    }
    // The number in the field, or nullopt when it is empty; anything else is an error.
    std::optional<double> number(Column c) const {
        const std::string_view t = text(c);
        if (t.empty()) {
            return std::nullopt;
        }
        double value = 0.0;
        const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
        if (error != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) {
            throw RowError(std::string(columnNames[c]) + " \"" + std::string(t.substr(0, 40)) +
                           "\" is not a number");
        }
        return value;
    }
    double required(Column c) const {
        const std::optional<double> value = number(c);
        if (!value) {
            throw RowError(std::string(columnNames[c]) + " is empty");
        }
        return *value;
    }

private:
    const ColumnMap& map_;
    const std::vector<std::string>& fields_;
};

uint32_t hertz(double kilohertz, const char* what) {
    // Ten times the highest VHF navaid frequency: anything larger is no frequency of these bands.
    if (!(kilohertz > 0.0) || kilohertz > 1.2e6) {
        throw RowError(std::string(what) + " out of range");
    }
    return static_cast<uint32_t>(std::lround(kilohertz * 1000.0));
}

GeoPoint position(const Row& row, Column latitude, Column longitude) {
    return GeoPoint{row.required(latitude), row.required(longitude)};
}

Navaid common(const Row& row, NavaidKind kind, std::string_view type) {
    Navaid n;
    n.kind = kind;
    n.ident = std::string(row.text(Ident));
    n.name = std::string(row.text(Name));
    n.dataType = std::string(type);
    n.position = position(row, Latitude, Longitude);
    n.elevationFeet = row.number(Elevation).value_or(0.0);
    // A VOR is aligned to its slaved variation; the local variation serves where that is not given.
    n.magneticVariationDegrees =
        row.number(SlavedVariation).value_or(row.number(MagneticVariation).value_or(0.0));
    return n;
}

// The DME's own antenna, where the row gives one apart from the station's.
void placeDme(const Row& row, Navaid& n) {
    const std::optional<double> latitude = row.number(DmeLatitude);
    const std::optional<double> longitude = row.number(DmeLongitude);
    if (latitude && longitude) {
        n.dmeAntenna = GeoPoint{*latitude, *longitude};
        n.dmeAntennaElevationFeet = row.number(DmeElevation).value_or(n.elevationFeet);
    }
}

Navaid vhfStation(const Row& row, NavaidKind kind, std::string_view type, bool dme) {
    Navaid n = common(row, kind, type);
    n.frequencyHz = hertz(row.required(FrequencyKhz), "frequency_khz");
    n.rangeNm = RealNavaids::vhfRangeNm(row.text(Usage), row.text(Power));
    n.dme = dme;
    if (dme) {
        placeDme(row, n);
    }
    return n;
}

// The stations one row stands for (none for a TACAN).
std::vector<Navaid> stationsOf(const Row& row, RealNavaidFile& file) {
    const std::string_view type = row.text(Type);
    if (row.text(Ident).empty()) {
        throw RowError("ident is empty");
    }
    if (type == "VOR") {
        return {vhfStation(row, NavaidKind::Vor, type, false)};
    }
    if (type == "VOR-DME" || type == "VORTAC") {
        return {vhfStation(row, NavaidKind::Vor, type, true)};
    }
    if (type == "DME") {
        return {vhfStation(row, NavaidKind::Dme, type, true)};
    }
    if (type == "NDB" || type == "NDB-DME") {
        Navaid ndb = common(row, NavaidKind::Ndb, type);
        ndb.frequencyHz = hertz(row.required(FrequencyKhz), "frequency_khz");
        ndb.rangeNm = RealNavaids::ndbRangeNm(row.text(Power));
        if (type == "NDB") {
            return {ndb};
        }
        Navaid dme = common(row, NavaidKind::Dme, type);
        dme.frequencyHz = hertz(row.required(DmeFrequencyKhz), "dme_frequency_khz");
        dme.rangeNm = RealNavaids::vhfRangeNm(row.text(Usage), row.text(Power));
        dme.dme = true;
        placeDme(row, dme);
        return {ndb, dme};
    }
    if (type == "TACAN") {
        ++file.tacansLeftOut;
        return {};
    }
    throw RowError("unknown type \"" + std::string(type.substr(0, 40)) + "\"");
}

std::string problem(const std::string& source, size_t line, const std::string& what) {
    return source + ":" + std::to_string(line) + ": " + what;
}

} // namespace

double RealNavaids::vhfRangeNm(std::string_view usage, std::string_view power) noexcept {
    if (usage == "TERMINAL") {
        return 25.0;
    }
    if (usage == "LO") {
        return 40.0;
    }
    if (usage == "HI") {
        return 130.0;
    }
    if (power == "HIGH") {
        return 130.0;
    }
    return power == "MEDIUM" ? 70.0 : 40.0;
}

double RealNavaids::ndbRangeNm(std::string_view power) noexcept {
    if (power == "HIGH") {
        return 75.0;
    }
    return power == "MEDIUM" ? 50.0 : 25.0;
}

RealNavaidFile RealNavaids::read(std::istream& in, const std::string& sourceName) {
    RealNavaidFile file;
    CsvReader reader(in);
    CsvRecord record;
    if (!reader.next(record)) {
        throw std::runtime_error(sourceName + ": the file is empty");
    }
    if (!record.error.empty()) {
        throw std::runtime_error(problem(sourceName, record.line, "header: " + record.error));
    }
    const ColumnMap columns(record.fields);
    const size_t width = record.fields.size();
    while (reader.next(record)) {
        if (++file.rows > maxRows) {
            throw std::runtime_error(sourceName + ": more than " + std::to_string(maxRows) + " rows");
        }
        if (!record.error.empty()) {
            file.problems.push_back(problem(sourceName, record.line, record.error));
            continue;
        }
        if (record.fields.size() != width) {
            file.problems.push_back(problem(sourceName, record.line,
                                            std::to_string(record.fields.size()) +
                                                " fields, the header has " + std::to_string(width)));
            continue;
        }
        try {
            for (Navaid& navaid : stationsOf(Row(columns, record.fields), file)) {
                NavaidTable::validate(navaid);
                file.navaids.push_back(std::move(navaid));
            }
        } catch (const std::exception& e) {
            file.problems.push_back(problem(sourceName, record.line, e.what()));
        }
    }
    return file;
}

RealNavaidFile RealNavaids::readFile(const std::string& path) {
    std::istringstream in(UserFile::read(path, UserFile::navaidDataLimit));
    return read(in, path);
}

std::string RealNavaids::builtInPath() {
#ifdef GAUGEHOST_NAVAIDS_PATH
    return GAUGEHOST_NAVAIDS_PATH;
#else
    return "data/navaids/navaids.csv";
#endif
}

std::vector<NearbyNavaid> RealNavaids::near(const std::vector<Navaid>& navaids, const GeoPoint& point,
                                            double radiusNm) {
    std::vector<NearbyNavaid> result;
    near(navaids, point, radiusNm, result);
    return result;
}

namespace {

// How far from a point a station within the radius can lie, in latitude and in longitude.
struct Reach {
    double latitude;
    double longitude;
};

Reach reachOf(const GeoPoint& point, double radiusNm) noexcept {
    // No great circle between two points is shorter than the arc between their latitudes: stations
    // beyond that are passed over without the trigonometry (the world looks every few seconds through
    // some ten thousand of them). The margin keeps rounding from dropping one on the radius itself.
    const double latitudeReach = Angles::degrees(radiusNm / GreatCircle::earthRadiusNm) + 1e-9;
    // Nor across longitudes: within the band, both latitudes' cosines are at least the band's
    // smallest, c, and a station within the radius r lies less than 2 asin(sin(r / 2R) / c) away
    // in longitude. Near a pole (c small) every longitude is in reach.
    const double smallestCosine =
        std::cos(Angles::radians(std::fmin(90.0, std::fabs(point.latitudeDegrees) + latitudeReach)));
    const double reachSine = std::sin(radiusNm / (2.0 * GreatCircle::earthRadiusNm));
    const double longitudeReach =
        smallestCosine > 0.0 && reachSine < smallestCosine
            ? Angles::degrees(2.0 * std::asin(reachSine / smallestCosine)) * (1.0 + 1e-9) + 1e-9
            : 360.0;
    return Reach{latitudeReach, longitudeReach};
}

// Whether the station at `position` may lie within reach of `point`.
bool inReach(const GeoPoint& position, const GeoPoint& point, const Reach& reach) noexcept {
    return !(std::fabs(position.latitudeDegrees - point.latitudeDegrees) > reach.latitude ||
             RealNavaids::longitudeGapDegrees(position.longitudeDegrees - point.longitudeDegrees) >
                 reach.longitude);
}

// Adds the station at `position` when it lies within the radius of `point`.
void consider(const Navaid& navaid, const GeoPoint& position, const GeoPoint& point, double radiusNm,
              const Reach& reach, std::vector<NearbyNavaid>& result) {
    if (!inReach(position, point, reach)) {
        return;
    }
    const double distance = GreatCircle::distanceNm(point, position);
    if (distance <= radiusNm) {
        result.push_back({&navaid, distance, GreatCircle::bearingDegrees(point, position)});
    }
}

// Nearest first, equal distances in the file's order: a whole order, so the stations may be
// considered in any order. Sorted in place (a stable sort would take a buffer each time).
void sortNearestFirst(std::vector<NearbyNavaid>& result) {
    std::sort(result.begin(), result.end(), [](const NearbyNavaid& a, const NearbyNavaid& b) {
        return a.distanceNm < b.distanceNm || (a.distanceNm == b.distanceNm && a.navaid < b.navaid);
    });
}

} // namespace

void RealNavaids::near(const std::vector<Navaid>& navaids, const GeoPoint& point, double radiusNm,
                       std::vector<NearbyNavaid>& result) {
    result.clear();
    const Reach reach = reachOf(point, radiusNm);
    for (const Navaid& navaid : navaids) {
        consider(navaid, navaid.position, point, radiusNm, reach, result);
    }
    sortNearestFirst(result);
}

void RealNavaids::near(const std::vector<Navaid>& navaids, const NavaidPositions& positions,
                       const GeoPoint& point, double radiusNm, std::vector<NearbyNavaid>& result) {
    if (positions.stations != navaids.size() || !std::isfinite(point.latitudeDegrees)) {
        near(navaids, point, radiusNm, result); // not the positions of these stations, or nowhere
        return;
    }
    result.clear();
    const Reach reach = reachOf(point, radiusNm);
    // The band of latitudes in reach, a little wider than the test in consider() so that rounding
    // cannot leave out a station it would take.
    const double margin = 1e-6;
    const double lowest = point.latitudeDegrees - reach.latitude - margin;
    const double highest = point.latitudeDegrees + reach.latitude + margin;
    const auto& entries = positions.byLatitude;
    auto entry = std::lower_bound(entries.begin(), entries.end(), lowest,
                                  [](const NavaidPositions::Entry& e, double latitude) {
                                      return e.position.point.latitudeDegrees < latitude;
                                  });
    const TrigPoint from(point);
    for (; entry != entries.end() && entry->position.point.latitudeDegrees <= highest; ++entry) {
        if (!inReach(entry->position.point, point, reach)) {
            continue;
        }
        // The forms taking the latitudes' trigonometry: the plain forms' results to the bit.
        const double distance = GreatCircle::distanceNm(from, entry->position);
        if (distance <= radiusNm) {
            result.push_back(
                {&navaids[entry->index], distance, GreatCircle::bearingDegrees(from, entry->position)});
        }
    }
    sortNearestFirst(result);
}

double RealNavaids::longitudeGapDegrees(double difference) noexcept {
    // Between two longitudes of -180..180 the difference lies within 360 either way, and there
    // 360 - |d| is exact (Sterbenz): the remainder's own result without its cost.
    const double gap = std::fabs(difference);
    if (gap <= 360.0) {
        return gap > 180.0 ? 360.0 - gap : gap;
    }
    return std::fabs(std::remainder(difference, 360.0));
}

NavaidPositions RealNavaids::positionsOf(const std::vector<Navaid>& navaids) {
    NavaidPositions positions;
    positions.stations = navaids.size();
    positions.byLatitude.reserve(navaids.size());
    for (size_t i = 0; i < navaids.size(); ++i) {
        // A latitude that is not a number is never within reach (and could not be sorted).
        if (std::isfinite(navaids[i].position.latitudeDegrees)) {
            positions.byLatitude.push_back({TrigPoint(navaids[i].position), i});
        }
    }
    std::sort(positions.byLatitude.begin(), positions.byLatitude.end(),
              [](const NavaidPositions::Entry& a, const NavaidPositions::Entry& b) {
                  return a.position.point.latitudeDegrees < b.position.point.latitudeDegrees ||
                         (a.position.point.latitudeDegrees == b.position.point.latitudeDegrees &&
                          a.index < b.index);
              });
    return positions;
}

std::string RealNavaids::describe(const NearbyNavaid& nearby) {
    const Navaid& n = *nearby.navaid;
    char frequency[32];
    if (n.isVhf()) {
        std::snprintf(frequency, sizeof frequency, "%.2f MHz", n.frequencyHz / 1e6);
    } else {
        std::snprintf(frequency, sizeof frequency, "%.1f kHz", n.frequencyHz / 1e3);
    }
    char line[160];
    std::snprintf(line, sizeof line, "%-5s %-8s %-12s %7.1f nm %05.1f\xC2\xB0", n.ident.c_str(),
                  n.dataType.empty() ? "?" : n.dataType.c_str(), frequency, nearby.distanceNm,
                  nearby.bearingDegrees);
    std::string text = line;
    if (!n.name.empty()) {
        text += "  " + n.name;
    }
    return text;
}

} // namespace gaugehost::world
