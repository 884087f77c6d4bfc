#include "tools/gaugehost/world/TraceRecorder.h"

#include "tools/gaugehost/world/AircraftLink.h"
#include "tools/gaugehost/world/Angles.h"
#include "tools/gaugehost/world/ReceiverLink.h"

#include <limits>

namespace gaugehost::world {
namespace {

constexpr double fpmPerFps = 60.0;
// The cockpit's ADF pointer variable runs 0..100 for a full turn with the nose at 50.
constexpr double adfPointerUnitsPerDegree = 0.2778;
constexpr double adfPointerNose = 50.0;

} // namespace

std::vector<std::string> TraceRecorder::names(const std::vector<Column>& columns) {
    std::vector<std::string> result;
    result.reserve(columns.size());
    for (const Column& column : columns) {
        result.push_back(column.name);
    }
    return result;
}

TraceRecorder::TraceRecorder(SimState& state, NamedVariables& named, const AircraftLink& aircraft,
                             const ReceiverLink& receivers)
    : state_(state), named_(named), aircraft_(aircraft), receivers_(receivers), columns_(makeColumns()),
      trace_(names(columns_)) {
    std::vector<int> decimals;
    for (const Column& column : columns_) {
        decimals.push_back(column.decimals);
    }
    trace_.setDecimals(std::move(decimals));
    addWatches();
}

std::function<double()> TraceRecorder::simVar(const char* name, int index, double scale) const {
    const SimVarId id = state_.find(name);
    const SimState* state = &state_;
    return [state, id, index, scale]() { return state->read(id, index) * scale; };
}

std::function<double()> TraceRecorder::namedVar(const char* name) {
    const int32_t id = named_.registerName(name);
    const NamedVariables* named = &named_;
    return [named, id]() { return named->get(id); };
}

std::vector<TraceRecorder::Column> TraceRecorder::makeColumns() {
    const AircraftLink& a = aircraft_;
    const ReceiverLink& r = receivers_;
    const SimState& s = state_;
    return {
        {"latitude", 7, [&a]() { return a.aircraft().position.latitudeDegrees; }},
        {"longitude", 7, [&a]() { return a.aircraft().position.longitudeDegrees; }},
        {"altitude", 1, [&a]() { return a.aircraft().altitudeFeet; }},
        {"altitude_indicated", 1, simVar("INDICATED ALTITUDE", 2)},
        {"selected_altitude", 0, namedVar("AutopilotAltAlerter")},
        {"heading_true", 2, [&a]() { return a.aircraft().headingTrueDegrees; }},
        {"heading_magnetic", 2, simVar("PLANE HEADING DEGREES MAGNETIC", 0)},
        {"heading_gyro", 2, [&a]() { return a.gyroHeadingDegrees(); }},
        {"heading_bug", 2, namedVar("AutopilotHeadingBug")},
        {"vertical_speed", 1, [&a]() { return a.aircraft().verticalSpeedFps * fpmPerFps; }},
        {"vs_target", 0, [&s]() { return s.autopilot.verticalSpeedFpm; }},
        {"bank", 2, [&a]() { return a.aircraft().bankDegrees; }},
        {"pitch", 2, [&a]() { return a.aircraft().pitchDegrees; }},
        {"turn_rate", 3, [&a]() { return a.aircraft().turnRateDps; }},
        {"airspeed", 2, [&a]() { return a.aircraft().indicatedKnots; }},
        {"ground_speed", 2, [&a]() { return a.aircraft().groundSpeedKnots; }},
        {"autopilot_master", 0, [&s]() { return s.autopilot.master ? 1.0 : 0.0; }},
        {"ap_disable_aileron", 0, namedVar("ApDisableAileron")},
        {"ap_disable_elevator", 0, namedVar("ApDisableElevator")},
        {"aileron_position", 3, namedVar("AileronPosition")},
        {"elevator_position", 3, namedVar("ElevatorPosition")},
        {"aileron_deflection", 3, [&a]() { return a.surfaces().aileronLeftDegrees; }},
        {"elevator_deflection", 3, [&a]() { return a.surfaces().elevatorDegrees; }},
        {"elevator_trim", 5, [&s]() { return s.elevatorTrim; }},
        {"trim_change", 5, [&a]() { return a.trimChange(); }},
        {"nav1_frequency", 3, [&s]() { return s.nav[0].activeKHz / 1000.0; }},
        {"nav1_obs", 2, [&s]() { return s.nav[0].obsDegrees; }},
        {"nav1_has_nav", 0, [&r]() { return r.nav(0).hasNav ? 1.0 : 0.0; }},
        {"nav1_radial", 2, [&r]() { return r.nav(0).radialDegrees; }},
        {"nav1_cdi", 2, [&r]() { return r.nav(0).cdi; }},
        {"nav1_tofrom", 0, [&r]() { return static_cast<double>(r.nav(0).toFrom); }},
        {"nav1_gs_error", 3, [&r]() { return r.nav(0).glideSlopeErrorDegrees; }},
        {"nav1_gs_flag", 0, [&r]() { return r.nav(0).glideSlopeFlag ? 1.0 : 0.0; }},
        {"nav1_dme", 3, [&r]() { return r.nav(0).dmeNm; }},
        {"nav1_dme_speed", 1, [&r]() { return r.nav(0).dmeSpeedKnots; }},
        {"nav2_radial", 2, [&r]() { return r.nav(1).radialDegrees; }},
        {"nav2_cdi", 2, [&r]() { return r.nav(1).cdi; }},
        {"hsi_cdi", 2, simVar("HSI CDI NEEDLE", 0)},
        {"adf1_signal", 1, [&r]() { return r.adf(0).signal; }},
        {"adf1_bearing", 2, [&r]() { return r.adf(0).relativeBearingDegrees; }},
        // The station's bearing only while one is received (a gap in the plot otherwise), and the
        // relative bearing the pointer shows, to set beside it.
        {"adf1_station_bearing", 2,
         [&r]() {
             return r.adf(0).station != nullptr ? r.adf(0).relativeBearingDegrees
                                                : std::numeric_limits<double>::quiet_NaN();
         }},
        {"adf_pointer", 2, namedVar("AdfCdiNeedle")},
        {"adf_pointer_bearing", 2,
         [pointer = namedVar("AdfCdiNeedle")]() {
             return Angles::wrap360((pointer() - adfPointerNose) / adfPointerUnitsPerDegree);
         }},
        {"bus_voltage", 2, namedVar("FSXBusVoltage")},
        {"avionics_power", 0, namedVar("AvionicsElecPower")},
        {"ambient_temperature", 2, simVar("AMBIENT TEMPERATURE", 0)},
        // The radios' active frequencies in MHz, for the report's radio plots.
        {"com1_active", 3, [&s]() { return s.com[0].activeKHz / 1000.0; }},
        {"com2_active", 3, [&s]() { return s.com[1].activeKHz / 1000.0; }},
        {"nav2_frequency", 3, [&s]() { return s.nav[1].activeKHz / 1000.0; }},
    };
}

void TraceRecorder::addWatches() {
    const SimState& s = state_;
    const ReceiverLink& r = receivers_;
    const std::function<double()> avionics = namedVar("AvionicsElecPower");
    const std::function<double()> bus = namedVar("FSXBusVoltage");
    const std::function<double()> gps = simVar("GPS DRIVES NAV1", 0);
    const std::function<double()> aileronServo = namedVar("ApDisableAileron");
    const std::function<double()> elevatorServo = namedVar("ApDisableElevator");
    watches_ = {
        {[&s]() { return s.autopilot.master; }, "autopilot engaged", "autopilot disengaged"},
        {[aileronServo]() { return aileronServo() > 0.5; }, "autopilot flies the ailerons",
         "ailerons released"},
        {[elevatorServo]() { return elevatorServo() > 0.5; }, "autopilot flies the elevator",
         "elevator released"},
        {[avionics]() { return avionics() > 0.5; }, "avionics bus on", "avionics bus off"},
        {[bus]() { return bus() > 8.0; }, "main bus on", "main bus off"},
        {[&r]() { return r.nav(0).hasNav; }, "NAV 1 receives a station", "NAV 1 signal lost"},
        {[&r]() { return r.nav(0).glideSlopeFlag; }, "NAV 1 glideslope alive", "NAV 1 glideslope lost"},
        {[gps]() { return gps() != 0.0; }, "GPS drives NAV 1", "NAV 1 drives the course again"},
    };
}

void TraceRecorder::sample(double seconds) {
    for (Watch& watch : watches_) {
        const bool on = watch.on();
        if (watch.known && on != watch.last) {
            std::string text = on ? watch.becameOn : watch.becameOff;
            if (on && watch.becameOn == std::string_view("NAV 1 receives a station") &&
                receivers_.nav(0).station != nullptr) {
                text = "NAV 1 receives " + receivers_.nav(0).station->ident;
            }
            events_.push_back({seconds, ReportEvent::Kind::Mode, std::move(text)});
        }
        watch.last = on;
        watch.known = true;
    }
    if (!trace_.due(seconds)) {
        return;
    }
    trace_.addRowWith(seconds, [this](std::span<double> row) {
        for (size_t i = 0; i < columns_.size(); ++i) {
            row[i] = columns_[i].read();
        }
    });
}

} // namespace gaugehost::world
