#pragma once
// Takes the trace's rows from the world and the host's state (the aircraft, the controls, the
// receivers, the autopilot's variables), and notes the changes of state a builder wants to see on
// the time axis: the autopilot engaging and letting go, the buses, a NAV signal found or lost.
#include "tools/gaugehost/host/NamedVariables.h"
#include "tools/gaugehost/host/SimState.h"
#include "tools/gaugehost/report/FlightReport.h"
#include "tools/gaugehost/world/FlightTrace.h"

#include <array>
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
    // What a column or a watch reads. Most are a field of the world or of the host's state, read
    // in place through its address (as a number, a flag or an integer); the others are a plain
    // function with the ids it needs. A row every frame makes some fifty reads: one small loop over
    // packed readers, not fifty calls into as many scattered functions, each cold in the
    // instruction cache once the modules' repaint has run.
    struct Reader {
        using Read = double (*)(const TraceRecorder& recorder, const Reader& reader);
        enum class Kind : uint8_t {
            Function,
            Number,     // a double
            Flag,       // a bool, as 1 or 0
            Integer,    // an int
            KiloToMega, // an int32_t in thousands of the column's unit (a frequency in kHz, as MHz)
            Named,      // a named variable
        };
        // A captureless lambda taking the recorder and the reader.
        template <typename Function>
        requires std::convertible_to<Function, Read> Reader(Function function) : read(function) {}
        Reader(Read function, int32_t variable, int index)
            : read(function), id(variable), instance(static_cast<int16_t>(index)) {}
        Reader(Kind of, const void* field, int32_t variable = 0) : source(field), id(variable), kind(of) {}
        double operator()(const TraceRecorder& recorder) const {
            switch (kind) {
            case Kind::Number:
                return recorder.readAs<Kind::Number>(source, id);
            case Kind::Flag:
                return recorder.readAs<Kind::Flag>(source, id);
            case Kind::Integer:
                return recorder.readAs<Kind::Integer>(source, id);
            case Kind::KiloToMega:
                return recorder.readAs<Kind::KiloToMega>(source, id);
            case Kind::Named:
                return recorder.readAs<Kind::Named>(source, id);
            case Kind::Function:
                break;
            }
            return read(recorder, *this);
        }

        Read read = nullptr;
        const void* source = nullptr;
        int32_t id = 0; // a simulation variable's or a named variable's
        int16_t instance = 0;
        Kind kind = Kind::Function;
    };
    // A value read in place, by its kind: the one form both a watch's reader and a row's loops use.
    template <Reader::Kind kind> double readAs(const void* source, int32_t id) const noexcept {
        if constexpr (kind == Reader::Kind::Number) {
            return *static_cast<const double*>(source);
        } else if constexpr (kind == Reader::Kind::Flag) {
            return *static_cast<const bool*>(source) ? 1.0 : 0.0;
        } else if constexpr (kind == Reader::Kind::Integer) {
            return static_cast<double>(*static_cast<const int*>(source));
        } else if constexpr (kind == Reader::Kind::KiloToMega) {
            return *static_cast<const int32_t*>(source) / 1000.0;
        } else {
            static_assert(kind == Reader::Kind::Named);
            return named_.get(id);
        }
    }
    static Reader number(const double& field) { return Reader(Reader::Kind::Number, &field); }
    static Reader flag(const bool& field) { return Reader(Reader::Kind::Flag, &field); }
    static Reader integer(const int& field) { return Reader(Reader::Kind::Integer, &field); }
    static Reader megahertz(const int32_t& kiloHertz) { return Reader(Reader::Kind::KiloToMega, &kiloHertz); }
    struct Column {
        std::string name;
        int decimals; // in the CSV: the resolution the value needs
        Reader read;
    };
    static constexpr size_t noColumn = static_cast<size_t>(-1);
    // When a watched value counts as on: when it is not zero, or above a threshold (a test, not a
    // call through a pointer, for the few the watches need).
    struct OnWhen {
        bool nonZero = false;
        double above = 0.0;
        bool operator()(double value) const noexcept { return nonZero ? value != 0.0 : value > above; }
    };
    struct Watch {
        Reader value;
        OnWhen on;
        const char* becameOn;
        const char* becameOff;
        // The row's column of the same value, when there is one: a frame with a row reads it once.
        size_t column = noColumn;
        bool last = false;
        bool known = false;
    };
    std::vector<Column> makeColumns();
    void addWatches();
    Watch columnWatch(std::string_view column, OnWhen on, const char* becameOn, const char* becameOff) const;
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
    // The same grouped by kind, so that a row is a few tight loops, one per kind, with no choice to
    // make per column: what to read, and where in the row it goes.
    struct Fill {
        const void* source;
        int32_t id;
        uint32_t column;
    };
    static constexpr size_t kindCount = static_cast<size_t>(Reader::Kind::Named) + 1;
    std::vector<Fill> fills_;                       // ordered by kind
    std::array<size_t, kindCount + 1> kindStart_{}; // fills_[kindStart_[k], kindStart_[k + 1]) are of kind k
    std::span<const Fill> fillsOf(Reader::Kind kind) const noexcept {
        const auto k = static_cast<size_t>(kind);
        return std::span<const Fill>(fills_).subspan(kindStart_[k], kindStart_[k + 1] - kindStart_[k]);
    }
    void groupReaders();
    template <Reader::Kind kind> void fillKind(std::span<double> row) const noexcept {
        for (const Fill& f : fillsOf(kind)) {
            row[f.column] = readAs<kind>(f.source, f.id);
        }
    }
    void fillRow(std::span<double> row) const noexcept;
    FlightTrace trace_;
    std::vector<Watch> watches_;
    std::vector<ReportEvent> events_;
};

} // namespace gaugehost::world
