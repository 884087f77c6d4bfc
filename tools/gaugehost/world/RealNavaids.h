#pragma once
// The world navaid data set (data/navaids/navaids.csv: one station a row, frequencies in kHz for
// every type) read into the world's navaids, and the stations near a point.
//
// Types: VOR, VOR-DME and VORTAC become VORs (the last two with their DME, at its own antenna where
// the row gives one); DME a DME alone; NDB an NDB; NDB-DME an NDB plus a DME alone on the paired VHF
// channel. TACANs are left out: they have no VOR or NDB signal these receivers could use.
//
// Reception range, from the row's usage class and power (nautical miles):
//
//   VHF (VOR, DME)   TERMINAL 25, LO 40, HI 130; BOTH, RNAV or none: power HIGH 130, MEDIUM 70, LOW 40,
//                    none 40
//   NDB              power HIGH 75, MEDIUM 50, LOW 25, none 25
//
// A row that cannot be used (malformed, a required field empty or not a number, a frequency outside
// its band, an unknown type) is reported with its line and skipped, never guessed.
#include "tools/gaugehost/world/Navaid.h"

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace gaugehost::world {

struct RealNavaidFile {
    std::vector<Navaid> navaids;       // every usable station, in the file's order
    std::vector<std::string> problems; // "navaids.csv:123: why", one per skipped row
    size_t rows = 0;                   // data rows read, good or not
    size_t tacansLeftOut = 0;
};

// One station near a point, for listings.
struct NearbyNavaid {
    const Navaid* navaid = nullptr;
    double distanceNm = 0.0;
    double bearingDegrees = 0.0; // true, from the point to the station
};

// The stations' positions sorted by latitude, each with its latitude's trigonometry and its
// station's index, for a search repeated as the aircraft flies: it reads only the band of latitudes
// within reach, a few bytes a station.
struct NavaidPositions {
    struct Entry {
        TrigPoint position;
        size_t index = 0;
    };
    std::vector<Entry> byLatitude;
    size_t stations = 0; // how many stations they were made of
};

class RealNavaids {
public:
    // Data sets of more rows than this are refused: the world set has about eleven thousand.
    static constexpr size_t maxRows = 200000;

    // Reads the data set; `sourceName` names it in problems. A missing header column that the
    // stations need is an error for the whole file (std::runtime_error).
    static RealNavaidFile read(std::istream& in, const std::string& sourceName);
    // As read(), from a file; std::runtime_error when it cannot be opened.
    static RealNavaidFile readFile(const std::string& path);
    // The data set that comes with gaugehost.
    static std::string builtInPath();

    static double vhfRangeNm(std::string_view usage, std::string_view power) noexcept;
    static double ndbRangeNm(std::string_view power) noexcept;

    // The stations within `radiusNm` of `point`, nearest first.
    static std::vector<NearbyNavaid> near(const std::vector<Navaid>& navaids, const GeoPoint& point,
                                          double radiusNm);
    // The same into `result` (emptied first), which keeps its capacity from one search to the next.
    static void near(const std::vector<Navaid>& navaids, const GeoPoint& point, double radiusNm,
                     std::vector<NearbyNavaid>& result);
    // The same through the stations' positions sorted by latitude (positionsOf(navaids)).
    static void near(const std::vector<Navaid>& navaids, const NavaidPositions& positions,
                     const GeoPoint& point, double radiusNm, std::vector<NearbyNavaid>& result);
    static NavaidPositions positionsOf(const std::vector<Navaid>& navaids);
    // |remainder(difference, 360)|: how far apart two longitudes lie, 0 to 180.
    static double longitudeGapDegrees(double difference) noexcept;
    // One line for a listing: ident, type, frequency (MHz for VHF, kHz for an NDB), distance, bearing.
    static std::string describe(const NearbyNavaid& nearby);
};

} // namespace gaugehost::world
