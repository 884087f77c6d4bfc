// libFuzzer target: a scenario file holding any bytes, read by the host's reader and by the world's
// reader of its sections, as gaugehost reads a scenario before it runs. Every problem must come out as
// a scenario error naming the file and a line; nothing else may be thrown, and nothing read or written
// outside the text.
#include "tools/gaugehost/host/SimState.h"
#include "tools/gaugehost/host/Units.h"
#include "tools/gaugehost/scenario/ScenarioError.h"
#include "tools/gaugehost/scenario/ScenarioParser.h"
#include "tools/gaugehost/world/WorldScenarioReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

const std::string SOURCE = "fuzzed.toml";

void checkError(const gaugehost::ScenarioError& error) {
    // The message is bounded, whatever the text quotes, and names the file.
    const std::string_view message = error.what();
    if (error.file() != SOURCE || error.line() < 0 || message.find(SOURCE) == std::string_view::npos ||
        message.size() > 4096) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const gaugehost::UnitTable units;
    static const gaugehost::SimState known(units); // the simulation variables a scenario may name
    const gaugehost::ScenarioParser parser(&known, gaugehost::world::WorldScenarioReader::sectionNames());
    try {
        parser.parseText(text, SOURCE);
    } catch (const gaugehost::ScenarioError& error) {
        checkError(error);
    }
    try {
        gaugehost::world::WorldScenarioReader::readText(text, SOURCE);
    } catch (const gaugehost::ScenarioError& error) {
        checkError(error);
    }
    return 0;
}
