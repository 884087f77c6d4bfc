// Any bytes as a navaid data set: the reader either refuses the file with an error or returns
// stations that passed the world's checks, never reads or grows without bound.
#include "tools/gaugehost/world/NavaidTable.h"
#include "tools/gaugehost/world/RealNavaids.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const gaugehost::world::RealNavaidFile file = gaugehost::world::RealNavaids::read(in, "fuzz.csv");
        for (const gaugehost::world::Navaid& navaid : file.navaids) {
            gaugehost::world::NavaidTable::validate(navaid); // every station taken is a sound one
        }
        if (file.navaids.size() > 2 * file.rows) {
            std::abort(); // no row stands for more than two stations
        }
    } catch (const std::runtime_error&) {
        // a file without the header the stations need, or with too many rows: refused as a whole
    }
    return 0;
}
