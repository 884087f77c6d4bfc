#pragma once
// Takes the trace's rows from the world and the host's state (the aircraft, the controls, the
// receivers, the autopilot's variables), and notes the changes of state a builder wants to see on
// the time axis: the autopilot engaging and letting go, the buses, a NAV signal found or lost.
#include "tools/gaugehost/host/NamedVariables.h"
#include "tools/gaugehost/host/SimState.h"
#include "tools/gaugehost/report/FlightReport.h"
#include "tools/gaugehost/world/FlightTrace.h"

#include <functional>
#include <string>
#include <vector>

namespace gaugehost::world {

class AircraftLink;
class ReceiverLink;

class TraceRecorder {
public:
    TraceRecorder(SimState& state, NamedVariables& named, const AircraftLink& aircraft,
                  const ReceiverLink& receivers);
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    FlightTrace& trace() noexcept { return trace_; }
    const FlightTrace& trace() const noexcept { return trace_; }
    const std::vector<ReportEvent>& events() const noexcept { return events_; }

    // One sample at `seconds`: a row when one is due, and the changes of state either way.
    void sample(double seconds);

private:
    struct Column {
        std::string name;
        int decimals; // in the CSV: the resolution the value needs
        std::function<double()> read;
    };
    struct Watch {
        std::function<bool()> on;
        const char* becameOn;
        const char* becameOff;
        bool last = false;
        bool known = false;
    };
    std::vector<Column> makeColumns();
    void addWatches();
    std::function<double()> simVar(const char* name, int index, double scale = 1.0) const;
    std::function<double()> namedVar(const char* name);
    static std::vector<std::string> names(const std::vector<Column>& columns);

    SimState& state_;
    NamedVariables& named_;
    const AircraftLink& aircraft_;
    const ReceiverLink& receivers_;
    std::vector<Column> columns_;
    FlightTrace trace_;
    std::vector<Watch> watches_;
    std::vector<ReportEvent> events_;
};

} // namespace gaugehost::world
