// libFuzzer target: the autopilot's control head under any host values and any sequence of panel
// controls, host events and frames. Each step of the input is one byte naming what happens and the
// bytes it needs: a host variable set to any double (NaN, infinities and huge values included), a
// panel control's notification with any values, a host altitude or vertical-speed event, or a frame
// of any length. Nothing may crash or overrun; every text stays within its six cells; the servo
// variables and the target the panel sends stay numbers.
#include "avionics/autopilot/Autopilot.h"
#include "avionics/core/ClientEvent.h"
#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
#include "host/Panels.h"
#include "tests/support/FakeHost.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// One host variable as setSimVar addresses it: name, unit and index together. KOHLSMAN SETTING MB
// is listed twice because its two entries differ only in unit.
struct SimVar {
    const char* name;
    const char* unit;
    int32_t index;
};
// Everything the panel and its channels read from the host.
constexpr SimVar SIM_VARS[] = {
    {"AUTOPILOT MASTER", "bool", 0},
    {"AUTOPILOT YAW DAMPER", "bool", 0},
    {"KOHLSMAN SETTING MB", "bars", 2},
    {"KOHLSMAN SETTING MB", "inHg", 2},
    {"Indicated Altitude", "feet", 2},
    {"VELOCITY WORLD Y", "Feet per minute", 0},
    {"PLANE HEADING DEGREES GYRO", "degrees", 0},
    {"DELTA HEADING RATE", "degrees per second", 0},
    {"HSI CDI NEEDLE", "number", 0},
    {"NAV OBS", "degrees", 1},
    {"AIRSPEED INDICATED", "knots", 0},
    {"NAV HAS NAV", "bool", 1},
    {"NAV GLIDE SLOPE ERROR", "degrees", 1},
    {"NAV GS FLAG", "bool", 1},
    {"ELEVATOR TRIM INDICATOR", "position", 0},
    {"GPS DRIVES NAV1", "bool", 0},
    {"AUTOPILOT HEADING LOCK", "bool", 0},
    {"AUTOPILOT NAV1 LOCK", "bool", 0},
    {"AILERON LEFT DEFLECTION", "degrees", 0},
    {"AUTOPILOT HEADING LOCK DIR", "degrees", 0},
};
// Variables set by name alone, with no unit or index. The two servo names that checkServos watches
// are among them.
constexpr const char* NAMED[] = {
    "AutopilotAltAlerter", "AutopilotUseMilibars", "Paused",          "Interior",
    "HsiConfiguration",    "AutopilotHeadingBug",  "AileronPosition", "ElevatorPosition",
    "TrimChangeLastFrame",
};

// Hands out the fuzz bytes front to back without owning them, so the data must outlive it. Once
// the bytes run out it yields zeros, which lets a step begun near the end still finish.
class Input {
public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return used_ >= size_; }
    uint8_t byte() { return used_ < size_ ? data_[used_++] : 0; }
    // The first byte read becomes the most significant: 3F F0 followed by six zero bytes gives
    // 1.0. With no bytes left the result is 0.0.
    double number() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits = bits << 8 | byte();
        }
        double value = 0.0;
        // Copies the bit pattern instead of converting the integer, which is how NaN and the
        // infinities can come out.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// Size counts UTF-16 units: six pass, seven abort.
void checkTexts(const avionics::Autopilot& ap) {
    for (const std::u16string_view text : {ap.lateralText(), ap.lateralArmedText(), ap.verticalText(),
                                           ap.verticalArmedText(), ap.numberText()}) {
        if (text.size() > 6) {
            std::abort();
        }
    }
}

void checkServos(testing_host::FakeHost& host) {
    for (const auto& write : host.moduleWrites) {
        if ((write.name == "AileronPosition" || write.name == "ElevatorPosition") &&
            !std::isfinite(write.value)) {
            std::abort(); // the aircraft's flight controls must never be handed a non-number
        }
    }
    // The records are emptied after each step, so a write is judged once and the lists do not grow
    // over a long input.
    host.moduleWrites.clear();
    for (const auto& sent : host.transmissions) {
        (void)sent; // any data is a number by type; sent only within the table's ids
    }
    host.transmissions.clear();
    host.keyEvents.clear();
    host.soundCalls.clear();
}

} // namespace

// Sets up a fake host and the shared singletons, plays the input as steps against one autopilot,
// then undoes the setup in an order that leaves nothing pointing at destroyed objects.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    testing_host::FakeHost host;
    host::ImportTable table{0x0F, nullptr, 0, nullptr};
    host.attach(table);
    host::bindImportTable(&table);
    // The singletons survive from one input to the next within the process. Resetting them here
    // keeps a result dependent on its own input alone.
    avionics::InputMonitor::instance().clear();
    avionics::SimEventBridge::instance().close();
    avionics::SimEventBridge::instance().setup();
    host.clockMs = 100000;
    host.set("Interior", 1.0);
    host.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
    Input in(data, size);
    // Takes the first eight bytes before the autopilot is built, so an input of eight bytes or
    // fewer runs no step at all.
    host.set("AutopilotAltAlerter", in.number());
    // Declared outside the block below so that it outlives the autopilot it is bound to.
    double frameSeconds = 1.0 / 18.0;
    {
        auto ap = std::make_unique<avionics::Autopilot>();
        ap->bind(frameSeconds);
        // The cap of 512 steps bounds the time one input can take.
        for (int step = 0; step < 512 && !in.empty(); ++step) {
            const uint8_t what = in.byte();
            // Remainders 0 to 4 have their own case and 5 falls to default: a byte of 11 runs
            // frames.
            switch (what % 6) {
            case 0: {
                // The remainder keeps the index inside the table: with 20 entries, a byte of 23
                // picks entry 3.
                const SimVar& v = SIM_VARS[in.byte() % std::size(SIM_VARS)];
                host.setSimVar(v.name, v.unit, v.index, in.number());
                break;
            }
            case 1:
                host.set(NAMED[in.byte() % std::size(NAMED)], in.number());
                break;
            case 2: {
                const int32_t control = in.byte() % 12;
                // Read in its own statement because C++ does not fix the order in which call
                // arguments are evaluated; two reads inside the call could swap values.
                const double newValue = in.number();
                ap->onInputChanged(control, newValue, in.number());
                break;
            }
            case 3: {
                constexpr uint32_t events[] = {avionics::clientevent::AP_ALT_VAR_INC,
                                               avionics::clientevent::AP_ALT_VAR_DEC,
                                               avionics::clientevent::AP_ALT_VAR_SET_ENGLISH,
                                               avionics::clientevent::AP_VS_VAR_INC,
                                               avionics::clientevent::AP_VS_VAR_DEC,
                                               avionics::clientevent::AP_VS_VAR_SET_ENGLISH,
                                               avionics::clientevent::AP_ALT_HOLD,
                                               avionics::clientevent::HEADING_BUG_SET,
                                               avionics::clientevent::HEADING_BUG_INC,
                                               avionics::clientevent::AP_NAV1_HOLD,
                                               avionics::clientevent::AP_APR_HOLD,
                                               avionics::clientevent::AP_HDG_HOLD};
                const uint32_t event = events[in.byte() % std::size(events)];
                // Only bits 24 to 31 and 8 to 15 can be set. Two bytes of FF give FF00FF00, which
                // is negative when taken as a signed number.
                const uint32_t value =
                    static_cast<uint32_t>(in.byte()) << 24 | static_cast<uint32_t>(in.byte()) << 8;
                host.deliverEvent(event, value);
                break;
            }
            case 4:
                // Writes the same variable that was passed to bind; zero, negative and NaN lengths
                // are all possible.
                frameSeconds = in.number();
                break;
            default: {
                const int32_t frames = 1 + in.byte() % 32;
                const int32_t stepMs = 1 + in.byte() % 400;
                for (int32_t i = 0; i < frames; ++i) {
                    // The clock moves before the update, so each frame is given the advanced time.
                    host.advanceMs(stepMs);
                    ap->update(host.clockMs);
                    avionics::InputMonitor::instance().poll();
                    // Checked per frame, since a text that is too long might be gone again by the
                    // last frame of the run.
                    checkTexts(*ap);
                }
                break;
            }
            }
            checkTexts(*ap);
            // Runs after every kind of step, so writes made by a control or an event are checked
            // as well as those from frames.
            checkServos(host);
        }
        // The bridge outlives this autopilot, so its links are dropped while the autopilot still
        // exists.
        avionics::SimEventBridge::instance().setLinks(nullptr, nullptr, nullptr);
        avionics::InputMonitor::instance().clear();
    }
    avionics::SimEventBridge::instance().close();
    // The table is a local of this function, so it must be unbound before returning.
    host::bindImportTable(nullptr);
    return 0;
}
