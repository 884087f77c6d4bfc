#include "tools/gaugehost/world/TraceRecorder.h"

#include "tools/gaugehost/world/AircraftLink.h"
#include "tools/gaugehost/world/ReceiverLink.h"

namespace gaugehost::world {
namespace {

constexpr double fpmPerFps = 60.0;

} // namespace

std::vector<std::string> TraceRecorder::names(const std::vector<Column>& columns) {
    std::vector<std::string> result;
    for (const Column& column : columns) {
        result.push_back(column.name);
    }
    return result;
}

TraceRecorder::TraceRecorder(SimState& state, NamedVariables& named, const AircraftLink& aircraft,
                             const ReceiverLink& receivers)
    : state_(state), named_(named), aircraft_(aircraft), receivers_(receivers), columns_(makeColumns()),
      trace_(names(columns_)) {
    row_.resize(columns_.size());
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
        {"latitude", [&a]() { return a.aircraft().position.latitudeDegrees; }},
        {"longitude", [&a]() { return a.aircraft().position.longitudeDegrees; }},
        {"altitude", [&a]() { return a.aircraft().altitudeFeet; }},
        {"altitude_indicated", simVar("INDICATED ALTITUDE", 2)},
        {"selected_altitude", namedVar("AutopilotAltAlerter")},
        {"heading_true", [&a]() { return a.aircraft().headingTrueDegrees; }},
        {"heading_magnetic", simVar("PLANE HEADING DEGREES MAGNETIC", 0)},
        {"heading_gyro", [&a]() { return a.gyroHeadingDegrees(); }},
        {"heading_bug", namedVar("AutopilotHeadingBug")},
        {"vertical_speed", [&a]() { return a.aircraft().verticalSpeedFps * fpmPerFps; }},
        {"vs_target", [&s]() { return s.autopilot.verticalSpeedFpm; }},
        {"bank", [&a]() { return a.aircraft().bankDegrees; }},
        {"pitch", [&a]() { return a.aircraft().pitchDegrees; }},
        {"turn_rate", [&a]() { return a.aircraft().turnRateDps; }},
        {"airspeed", [&a]() { return a.aircraft().indicatedKnots; }},
        {"ground_speed", [&a]() { return a.aircraft().groundSpeedKnots; }},
        {"autopilot_master", [&s]() { return s.autopilot.master ? 1.0 : 0.0; }},
        {"ap_disable_aileron", namedVar("ApDisableAileron")},
        {"ap_disable_elevator", namedVar("ApDisableElevator")},
        {"aileron_position", namedVar("AileronPosition")},
        {"elevator_position", namedVar("ElevatorPosition")},
        {"aileron_deflection", [&a]() { return a.surfaces().aileronLeftDegrees; }},
        {"elevator_deflection", [&a]() { return a.surfaces().elevatorDegrees; }},
        {"elevator_trim", [&s]() { return s.elevatorTrim; }},
        {"trim_change", [&a]() { return a.trimChange(); }},
        {"nav1_frequency", [&s]() { return s.nav[0].activeKHz / 1000.0; }},
        {"nav1_obs", [&s]() { return s.nav[0].obsDegrees; }},
        {"nav1_has_nav", [&r]() { return r.nav(0).hasNav ? 1.0 : 0.0; }},
        {"nav1_radial", [&r]() { return r.nav(0).radialDegrees; }},
        {"nav1_cdi", [&r]() { return r.nav(0).cdi; }},
        {"nav1_tofrom", [&r]() { return static_cast<double>(r.nav(0).toFrom); }},
        {"nav1_gs_error", [&r]() { return r.nav(0).glideSlopeErrorDegrees; }},
        {"nav1_gs_flag", [&r]() { return r.nav(0).glideSlopeFlag ? 1.0 : 0.0; }},
        {"nav1_dme", [&r]() { return r.nav(0).dmeNm; }},
        {"nav1_dme_speed", [&r]() { return r.nav(0).dmeSpeedKnots; }},
        {"nav2_radial", [&r]() { return r.nav(1).radialDegrees; }},
        {"nav2_cdi", [&r]() { return r.nav(1).cdi; }},
        {"hsi_cdi", simVar("HSI CDI NEEDLE", 0)},
        {"adf1_signal", [&r]() { return r.adf(0).signal; }},
        {"adf1_bearing", [&r]() { return r.adf(0).relativeBearingDegrees; }},
        {"bus_voltage", namedVar("FSXBusVoltage")},
        {"avionics_power", namedVar("AvionicsElecPower")},
        {"ambient_temperature", simVar("AMBIENT TEMPERATURE", 0)},
    };
}

void TraceRecorder::addWatches() {
    const SimState& s = state_;
    const ReceiverLink& r = receivers_;
    const std::function<double()> avionics = namedVar("AvionicsElecPower");
    const std::function<double()> bus = namedVar("FSXBusVoltage");
    const std::function<double()> gps = simVar("GPS DRIVES NAV1", 0);
    watches_ = {
        {[&s]() { return s.autopilot.master; }, "autopilot engaged", "autopilot disengaged"},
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
    for (size_t i = 0; i < columns_.size(); ++i) {
        row_[i] = columns_[i].read();
    }
    trace_.addRow(seconds, row_);
}

} // namespace gaugehost::world
