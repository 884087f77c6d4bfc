#pragma once
// What a scenario says about the world beyond the host's own sections: navaids, wind, the flight
// model's cruise speed and how the trace and the report are taken.
#include "tools/gaugehost/world/FlightModel.h"
#include "tools/gaugehost/world/Navaid.h"

#include <string>
#include <vector>

namespace gaugehost::world {

struct WorldSettings {
    std::vector<Navaid> navaids; // [[navaid]] entries, in the order given
    // [world] navaids: a navaid data set file (absolute; "real" is the one that comes with
    // gaugehost), empty for none; its stations within `navaidRadiusNm` of the aircraft join the world.
    std::string navaidFile;
    double navaidRadiusNm = 200.0;
    Wind wind; // [wind]
    FlightModel::Parameters flightModel;
    double traceInterval = 0.0; // [trace] interval: seconds between rows, 0 = every frame
    bool traceCsv = true;       // [trace] csv: write out/trace.csv
    bool report = true;         // [trace] report: write out/report.html
};

} // namespace gaugehost::world
