// libFuzzer target: the event bridge's dispatch on messages as SimConnect hands them over, any bytes
// and any size. Nothing past the given size may be read; an event reaches at most one action of the
// autopilot it is linked to; a VOR list stores at most the entries its bytes hold, and delivering the
// same message again leaves the station table's size unchanged.
#include "avionics/core/SimEventBridge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Counts the calls; answers with values from the input's first bytes, extreme ones included.
class CountingAutopilot : public avionics::RollChannelLink,
                          public avionics::PitchChannelLink,
                          public avionics::AutopilotLink {
public:
    void bugStep(int32_t) override { ++calls; }
    void moveBug(int32_t) override { ++calls; }
    double headingBug() const override { return bug; }
    void navButton() override { ++calls; }
    void hdgButton() override { ++calls; }
    void revButton() override { ++calls; }
    void aprButton() override { ++calls; }
    int32_t vsTarget() const override { return target; }
    void setVsTarget(int32_t feetPerMinute) override {
        ++calls;
        target = feetPerMinute;
    }
    void altButton() override { ++calls; }
    void innerKnob(bool) override { ++calls; }
    double selectedAltitude() const override { return altitude; }

    int calls = 0;
    double bug = 0.0;
    int32_t target = 0;
    double altitude = 0.0;
};

double pick(uint8_t selector) {
    constexpr double values[] = {0.0,
                                 45.7,
                                 -359.9,
                                 3000.0,
                                 1e308,
                                 -1e308,
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::denorm_min(),
                                 2147483648.0,
                                 -2147483649.0};
    return values[selector % (sizeof values / sizeof values[0])];
}

constexpr uint32_t KIND_VOR_LIST = 19;
constexpr size_t VOR_ENTRIES_OFFSET = 28;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    CountingAutopilot autopilot;
    if (size > 0) {
        autopilot.bug = pick(data[0]);
        autopilot.altitude = pick(data[size - 1]);
        autopilot.target = static_cast<int32_t>(data[size / 2]) * 100 - 12800;
    }
    avionics::SimEventBridge bridge; // never opened: the sends it makes go nowhere
    bridge.setLinks(&autopilot, &autopilot, &autopilot);
    const auto messageSize = static_cast<uint32_t>(size);

    bridge.dispatch(data, messageSize);
    if (autopilot.calls > 1) {
        std::abort(); // one event, one action
    }
    const size_t stored = bridge.stations().size();
    uint32_t kind = 0;
    if (size >= 12) {
        std::memcpy(&kind, data + 8, 4);
    }
    const size_t held =
        size > VOR_ENTRIES_OFFSET ? (size - VOR_ENTRIES_OFFSET) / avionics::VorRecord::ENTRY_SIZE : 0;
    if (stored > (kind == KIND_VOR_LIST ? held : 0)) {
        std::abort();
    }
    for (const auto& [frequency, record] : bridge.stations()) {
        if (frequency != record.frequency || frequency != record.entryFrequency()) {
            std::abort();
        }
    }

    bridge.dispatch(data, messageSize); // the host sends its list again
    if (bridge.stations().size() != stored) {
        std::abort();
    }
    // Cut short by any amount, the message is read only as far as it goes.
    bridge.dispatch(data, messageSize / 2);
    if (bridge.stations().size() != stored) {
        std::abort(); // the first half of a list holds no station the whole list lacked
    }
    return 0;
}
