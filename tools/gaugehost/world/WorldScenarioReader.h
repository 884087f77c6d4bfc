#pragma once
// Reads the world's sections of a scenario (TOML) and converts between the host's VOR stations
// ([[stations]], and the SimConnect facility list) and the world's navaids.
//
//   [[navaid]]            type = "VOR" | "VOR-DME" | "ILS" | "NDB", ident, frequency (MHz; kHz for
//                         an NDB), latitude, longitude, elevation (ft), magnetic_variation (degrees,
//                         east positive), range (nm), dme (bool); ILS: localizer_course (magnetic),
//                         localizer_width, glideslope (bool, default true), glideslope_latitude,
//                         glideslope_longitude (default: glideslope_distance nm, 1.4, before the
//                         localizer along the approach), glideslope_elevation, glideslope_angle,
//                         glideslope_range
//   [wind]                from (degrees true), speed (knots)
//   [flight_model]        cruise_speed (knots)
//   [trace]               interval (seconds, 0 = every frame), csv (bool), report (bool)
//   [world]               navaids ("real" for the world data set that comes with gaugehost, or the
//                         path of a file in its format, relative to the scenario's folder),
//                         navaid_radius (nm, 10..1000, default 200)
//
// Every problem is a ScenarioError naming the file, the line and what is wrong.
#include "tools/gaugehost/host/SimConnectServer.h"
#include "tools/gaugehost/world/WorldSettings.h"

#include <toml++/toml.h>

#include <string>
#include <string_view>
#include <vector>

namespace gaugehost::world {

class WorldScenarioReader {
public:
    // The section names this reader owns (the host's parser leaves them to it).
    static const std::vector<std::string>& sectionNames();

    static WorldSettings readText(std::string_view text, const std::string& sourceName);
    // The world's sections of a document already parsed (the host's reader parsed the file).
    static WorldSettings read(const toml::table& root, const std::string& sourceName);
    static WorldSettings readFile(const std::string& path);

    // The host's [[stations]] entry as a navaid (a VOR, or an ILS when it has a localizer).
    static Navaid fromStation(const VorStation& station);
    // A VHF navaid as the host's facility entry; flags for the localizer, glideslope and DME.
    static VorStation toStation(const Navaid& navaid);
};

} // namespace gaugehost::world
