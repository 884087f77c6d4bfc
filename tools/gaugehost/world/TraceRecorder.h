#pragma once
// Takes the trace's rows from the world and the host's state (the aircraft, the controls, the
// receivers, the autopilot's variables), and notes the changes of state a builder wants to see on
// the time axis: the autopilot engaging and letting go, the buses, a NAV signal found or lost.
#include "tools/gaugehost/host/NamedVariables.h"
#include "tools/gaugehost/host/SimState.h"
#include "tools/gaugehost/report/FlightReport.h"
#include "tools/gaugehost/world/FlightTrace.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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
    // What a column or a watch reads, as a plain function and the ids it needs: a row every frame
    // makes some fifty such reads, each one call through a pointer, where a std::function's wrapper
    // (and, for a watch, a second one inside it) cost more than the read itself.
    struct Reader {
        using Read = double (*)(const TraceRecorder& recorder, const Reader& reader);
        // A captureless lambda taking the recorder and the reader.
        template <typename Function>
        requires std::convertible_to<Function, Read> Reader(Function function) : read(function) {}
        Reader(Read function, int32_t variable, int index) : read(function), id(variable), instance(index) {}
        double operator()(const TraceRecorder& recorder) const { return read(recorder, *this); }

        Read read;
        int32_t id = 0; // a simulation variable's or a named variable's
        int32_t instance = 0;
    };
    struct Column {
        std::string name;
        int decimals; // in the CSV: the resolution the value needs
        Reader read;
    };
    static constexpr size_t noColumn = static_cast<size_t>(-1);
    struct Watch {
        Reader value;
        bool (*on)(double value);
        const char* becameOn;
        const char* becameOff;
        // The row's column of the same value, when there is one: a frame with a row reads it once.
        size_t column = noColumn;
        bool last = false;
        bool known = false;
    };
    std::vector<Column> makeColumns();
    void addWatches();
    Watch columnWatch(std::string_view column, bool (*on)(double), const char* becameOn,
                      const char* becameOff) const;
    Reader simVar(const char* name, int index) const;
    Reader namedVar(const char* name);
    static std::vector<std::string> names(const std::vector<Column>& columns);
    // The changes of state at `seconds`, from the row just taken (empty: none taken).
    void noteChanges(double seconds, std::span<const double> row);

    SimState& state_;
    NamedVariables& named_;
    const AircraftLink& aircraft_;
    const ReceiverLink& receivers_;
    std::vector<Column> columns_;
    // The columns' readers alone, packed: a row goes through them all, and only through them.
    std::vector<Reader> readers_;
    FlightTrace trace_;
    std::vector<Watch> watches_;
    std::vector<ReportEvent> events_;
};

} // namespace gaugehost::world
