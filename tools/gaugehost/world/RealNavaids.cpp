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

// The stations within the radius, nearest first; `positionOf(i)` is station i's position.
template <typename PositionOf>
void searchNear(const std::vector<Navaid>& navaids, PositionOf positionOf, const GeoPoint& point,
                double radiusNm, std::vector<NearbyNavaid>& result) {
    result.clear();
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
    for (size_t i = 0; i < navaids.size(); ++i) {
        const GeoPoint& position = positionOf(i);
        if (std::fabs(position.latitudeDegrees - point.latitudeDegrees) > latitudeReach ||
            std::fabs(std::remainder(position.longitudeDegrees - point.longitudeDegrees, 360.0)) >
                longitudeReach) {
            continue;
        }
        const double distance = GreatCircle::distanceNm(point, position);
        if (distance <= radiusNm) {
            result.push_back({&navaids[i], distance, GreatCircle::bearingDegrees(point, position)});
        }
    }
    // Nearest first, equal distances in the file's order; sorted in place (a stable sort would take
    // a buffer each time).
    std::sort(result.begin(), result.end(), [](const NearbyNavaid& a, const NearbyNavaid& b) {
        return a.distanceNm < b.distanceNm || (a.distanceNm == b.distanceNm && a.navaid < b.navaid);
    });
}

} // namespace

void RealNavaids::near(const std::vector<Navaid>& navaids, const GeoPoint& point, double radiusNm,
                       std::vector<NearbyNavaid>& result) {
    searchNear(
        navaids, [&navaids](size_t i) -> const GeoPoint& { return navaids[i].position; }, point, radiusNm,
        result);
}

void RealNavaids::near(const std::vector<Navaid>& navaids, const std::vector<GeoPoint>& positions,
                       const GeoPoint& point, double radiusNm, std::vector<NearbyNavaid>& result) {
    if (positions.size() != navaids.size()) {
        near(navaids, point, radiusNm, result); // not the packed positions of these stations
        return;
    }
    searchNear(
        navaids, [&positions](size_t i) -> const GeoPoint& { return positions[i]; }, point, radiusNm, result);
}

std::vector<GeoPoint> RealNavaids::positionsOf(const std::vector<Navaid>& navaids) {
    std::vector<GeoPoint> positions;
    positions.reserve(navaids.size());
    for (const Navaid& navaid : navaids) {
        positions.push_back(navaid.position);
    }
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
