/*
 * Samples the simulated flight into rows of a trace and turns changes of a few on/off conditions
 * into timed report events. The constructor builds the column list first, then derives from it the
 * readers, their grouping by kind and the watches. After that sample() does the work: when a row
 * is due it fills the row and checks the watches against it, otherwise it checks the watches on
 * live values. Column readers refer to fields of the state, aircraft and receivers, so these must
 * outlive the recorder.
 */
#include "tools/gaugehost/world/TraceRecorder.h"

#include "tools/gaugehost/world/AircraftLink.h"
#include "tools/gaugehost/world/Angles.h"
#include "tools/gaugehost/world/ReceiverLink.h"

#include <limits>
#include <stdexcept>
#include <string_view>

namespace gaugehost::world {
namespace {

constexpr double fpmPerFps = 60.0;
// The cockpit's ADF pointer variable runs 0..100 for a full turn with the nose at 50.
constexpr double adfPointerUnitsPerDegree = 0.2778;
constexpr double adfPointerNose = 50.0;

} // namespace

// Keeps the order of the columns, so that a position in the trace's rows is also the position in
// columns_ and readers_.
std::vector<std::string> TraceRecorder::names(const std::vector<Column>& columns) {
    std::vector<std::string> result;
    result.reserve(columns.size());
    for (const Column& column : columns) {
        result.push_back(column.name);
    }
    return result;
}

// Members are initialised in the order the class declares them: the four references must come
// before columns_, since makeColumns() reads through them, and columns_ before trace_, which takes
// its names from it.
TraceRecorder::TraceRecorder(SimState& state, NamedVariables& named, const AircraftLink& aircraft,
                             const ReceiverLink& receivers)
    : state_(state), named_(named), aircraft_(aircraft), receivers_(receivers), columns_(makeColumns()),
      trace_(names(columns_)) {
    std::vector<int> decimals;
    readers_.reserve(columns_.size());
    for (const Column& column : columns_) {
        decimals.push_back(column.decimals);
        readers_.push_back(column.read);
    }
    trace_.setDecimals(std::move(decimals));
    // Needs readers_ complete, because the grouping stores positions in it.
    groupReaders();
    addWatches();
}

// Lists the columns kind by kind so that fillRow() can handle one kind in one run. The fills of
// kind k lie from kindStart_[k] up to, not including, kindStart_[k + 1], in column order. Columns
// of kinds 0, 1, 0 give fills for columns 0, 2, 1, with kind 0 starting at 0, kind 1 at 2 and the
// next at 3. A kind without columns gets an empty range.
void TraceRecorder::groupReaders() {
    fills_.clear();
    fills_.reserve(readers_.size());
    for (size_t kind = 0; kind < kindCount; ++kind) {
        kindStart_[kind] = fills_.size();
        for (size_t column = 0; column < readers_.size(); ++column) {
            const Reader& reader = readers_[column];
            if (static_cast<size_t>(reader.kind) == kind) {
                fills_.push_back(Fill{reader.source, reader.id, static_cast<uint32_t>(column)});
            }
        }
    }
    // Closes the last kind's range, so kindStart_ needs one element more than there are kinds.
    kindStart_[kindCount] = fills_.size();
}

// The row needs a slot for every column. The order of the passes does not matter, as each fill
// carries its own column, but a new kind needs a pass here or its columns are not written.
void TraceRecorder::fillRow(std::span<double> row) const noexcept {
    using Kind = Reader::Kind;
    fillKind<Kind::Number>(row);
    fillKind<Kind::Flag>(row);
    fillKind<Kind::Integer>(row);
    fillKind<Kind::KiloToMega>(row);
    fillKind<Kind::Named>(row);
    // A fill carries no function or instance, so these columns go back to their full reader.
    for (const Fill& fill : fillsOf(Kind::Function)) {
        const Reader& reader = readers_[fill.column];
        row[fill.column] = reader.read(*this, reader);
    }
}

// The name is looked up once, here, and samples then read by id. The variable should therefore be
// registered before the recorder is built, as ReceiverLink's constructor does for HSI CDI NEEDLE.
TraceRecorder::Reader TraceRecorder::simVar(const char* name, int index) const {
    return Reader([](const TraceRecorder& t,
                     const Reader& reader) { return t.state_.read(reader.id, reader.instance); },
                  state_.find(name), index);
}

TraceRecorder::Reader TraceRecorder::namedVar(const char* name) {
    return Reader(Reader::Kind::Named, nullptr, named_.registerName(name));
}

// The order of this list is the order of the trace's columns, and the number after each name is
// its decimals. addWatches() finds some columns by name, so renaming one means changing it there
// too.
std::vector<TraceRecorder::Column> TraceRecorder::makeColumns() {
    // The world's objects and the host's state stay where they are for the recorder's life.
    const AircraftState& a = aircraft_.aircraft();
    const ControlSurfaces& surfaces = aircraft_.surfaces();
    const NavReading& nav1 = receivers_.nav(0);
    const NavReading& nav2 = receivers_.nav(1);
    const AdfReading& adf1 = receivers_.adf(0);
    return {
        {"latitude", 7, number(a.position.latitudeDegrees)},
        {"longitude", 7, number(a.position.longitudeDegrees)},
        {"altitude", 1, number(a.altitudeFeet)},
        {"altitude_indicated", 1, simVar("INDICATED ALTITUDE", 2)},
        {"selected_altitude", 0, namedVar("AutopilotAltAlerter")},
        {"heading_true", 2, number(a.headingTrueDegrees)},
        {"heading_magnetic", 2, simVar("PLANE HEADING DEGREES MAGNETIC", 0)},
        {"heading_gyro", 2,
         [](const TraceRecorder& t, const Reader&) { return t.aircraft_.gyroHeadingDegrees(); }},
        {"heading_bug", 2, namedVar("AutopilotHeadingBug")},
        {"vertical_speed", 1,
         [](const TraceRecorder& t, const Reader&) {
             // Computed by a function because the field is in feet per second: 10 becomes 600 feet
             // per minute.
             return t.aircraft_.aircraft().verticalSpeedFps * fpmPerFps;
         }},
        {"vs_target", 0, number(state_.autopilot.verticalSpeedFpm)},
        {"bank", 2, number(a.bankDegrees)},
        {"pitch", 2, number(a.pitchDegrees)},
        {"turn_rate", 3, number(a.turnRateDps)},
        {"airspeed", 2, number(a.indicatedKnots)},
        {"ground_speed", 2, number(a.groundSpeedKnots)},
        {"autopilot_master", 0, flag(state_.autopilot.master)},
        {"ap_disable_aileron", 0, namedVar("ApDisableAileron")},
        {"ap_disable_elevator", 0, namedVar("ApDisableElevator")},
        {"aileron_position", 3, namedVar("AileronPosition")},
        {"elevator_position", 3, namedVar("ElevatorPosition")},
        {"aileron_deflection", 3, number(surfaces.aileronLeftDegrees)},
        {"elevator_deflection", 3, number(surfaces.elevatorDegrees)},
        {"elevator_trim", 5, number(state_.elevatorTrim)},
        {"trim_change", 5, [](const TraceRecorder& t, const Reader&) { return t.aircraft_.trimChange(); }},
        {"nav1_frequency", 3, megahertz(state_.nav[0].activeKHz)},
        {"nav1_obs", 2, number(state_.nav[0].obsDegrees)},
        {"nav1_has_nav", 0, flag(nav1.hasNav)},
        {"nav1_radial", 2, number(nav1.radialDegrees)},
        {"nav1_cdi", 2, number(nav1.cdi)},
        {"nav1_tofrom", 0, integer(nav1.toFrom)},
        {"nav1_gs_error", 3, number(nav1.glideSlopeErrorDegrees)},
        {"nav1_gs_flag", 0, flag(nav1.glideSlopeFlag)},
        {"nav1_dme", 3, number(nav1.dmeNm)},
        {"nav1_dme_speed", 1, number(nav1.dmeSpeedKnots)},
        {"nav2_radial", 2, number(nav2.radialDegrees)},
        {"nav2_cdi", 2, number(nav2.cdi)},
        {"hsi_cdi", 2, simVar("HSI CDI NEEDLE", 0)},
        {"adf1_signal", 1, number(adf1.signal)},
        {"adf1_bearing", 2, number(adf1.relativeBearingDegrees)},
        // The station's bearing only while one is received (a gap in the plot otherwise), and the
        // relative bearing the pointer shows, to set beside it.
        {"adf1_station_bearing", 2,
         [](const TraceRecorder& t, const Reader&) {
             return t.receivers_.adf(0).station != nullptr ? t.receivers_.adf(0).relativeBearingDegrees
                                                           : std::numeric_limits<double>::quiet_NaN();
         }},
        {"adf_pointer", 2, namedVar("AdfCdiNeedle")},
        {"adf_pointer_bearing", 2,
         Reader(
             [](const TraceRecorder& t, const Reader& reader) {
                 // Undoes the pointer's scale, 100 units for 360 degrees: 75 gives (75 - 50) /
                 // 0.2778, about 90 degrees, and 25 gives about -90, which wraps to 270.
                 return Angles::wrap360((t.named_.get(reader.id) - adfPointerNose) /
                                        adfPointerUnitsPerDegree);
             },
             named_.registerName("AdfCdiNeedle"), 0)},
        {"bus_voltage", 2, namedVar("FSXBusVoltage")},
        {"avionics_power", 0, namedVar("AvionicsElecPower")},
        {"ambient_temperature", 2, simVar("AMBIENT TEMPERATURE", 0)},
        // The radios' active frequencies in MHz, for the report's radio plots.
        {"com1_active", 3, megahertz(state_.com[0].activeKHz)},
        {"com2_active", 3, megahertz(state_.com[1].activeKHz)},
        {"nav2_frequency", 3, megahertz(state_.nav[1].activeKHz)},
    };
}

// Copies the column's reader and keeps its index, so the watch can take its value from a finished
// row or read it live.
TraceRecorder::Watch TraceRecorder::columnWatch(std::string_view column, OnWhen on, const char* becameOn,
                                                const char* becameOff) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].name == column) {
            return Watch{columns_[i].read, on, becameOn, becameOff, i};
        }
    }
    // Thrown out of the recorder's constructor, so a misspelt column shows at once instead of
    // leaving a watch that does nothing.
    throw std::logic_error("the trace has no column " + std::string(column) + " to watch");
}

// Flags are watched as set or not, named variables against a level: 0.5 for switches held as
// numbers, 8.0 for the bus voltage. The GPS watch has no column, so its default column index must
// lie beyond any row for noteChanges() to read it live.
void TraceRecorder::addWatches() {
    const OnWhen set{true};
    const OnWhen overHalf{false, 0.5};
    watches_ = {
        columnWatch("autopilot_master", set, "autopilot engaged", "autopilot disengaged"),
        columnWatch("ap_disable_aileron", overHalf, "autopilot flies the ailerons", "ailerons released"),
        columnWatch("ap_disable_elevator", overHalf, "autopilot flies the elevator", "elevator released"),
        columnWatch("avionics_power", overHalf, "avionics bus on", "avionics bus off"),
        columnWatch("bus_voltage", OnWhen{false, 8.0}, "main bus on", "main bus off"),
        columnWatch("nav1_has_nav", set, "NAV 1 receives a station", "NAV 1 signal lost"),
        columnWatch("nav1_gs_flag", set, "NAV 1 glideslope alive", "NAV 1 glideslope lost"),
        {simVar("GPS DRIVES NAV1", 0), set, "GPS drives NAV 1", "NAV 1 drives the course again"},
    };
}

void TraceRecorder::sample(double seconds) {
    if (!trace_.due(seconds)) {
        // Watches are checked between rows too, so an event carries the time of the call that saw
        // the change, not of the next row. The empty row makes each watch read its own value.
        noteChanges(seconds, {});
        return;
    }
    trace_.addRowWith(seconds, [this, seconds](std::span<double> row) {
        // Must come before noteChanges(), which takes the watched values from this row; events and
        // row then agree.
        fillRow(row);
        noteChanges(seconds, row);
    });
}

// Reports changes, not states: a watch that reads off, off, on, on gives one event, at the third
// call.
void TraceRecorder::noteChanges(double seconds, std::span<const double> row) {
    for (Watch& watch : watches_) {
        const double value = watch.column < row.size() ? row[watch.column] : watch.value(*this);
        const bool on = watch.on(value);
        // The first call has nothing to compare with and just stores the state, so what is already
        // on at the start gives no event.
        if (watch.known && on != watch.last) {
            std::string text = on ? watch.becameOn : watch.becameOff;
            // The watch is recognised by its text, so this must match the wording in addWatches()
            // or the event loses the station's ident. A switch from one station to another without
            // losing the signal makes no event.
            if (on && watch.becameOn == std::string_view("NAV 1 receives a station") &&
                receivers_.nav(0).station != nullptr) {
                text = "NAV 1 receives " + receivers_.nav(0).station->ident;
            }
            events_.push_back({seconds, ReportEvent::Kind::Mode, std::move(text)});
        }
        watch.last = on;
        watch.known = true;
    }
}

} // namespace gaugehost::world
