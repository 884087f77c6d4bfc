#pragma once
// The simulated aircraft as the modules see it: radios, the host's autopilot values, altimeters,
// position and attitude, receivers, electrical and environment values, time of day. Every value is
// held in its dimension's canonical unit (see Units.h) and published under its simulation-variable
// name through a table of getters and setters, so that world components (flight model, navaids,
// electrical system) can be added as separate classes that read and write the same state.
#include "tools/gaugehost/host/FieldRead.h"
#include "tools/gaugehost/host/Units.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace gaugehost {

using SimVarId = int32_t; // 0 = unknown variable

struct ComRadio {
    int32_t activeKHz = 118000;
    int32_t standbyKHz = 118000;
    bool transmit = false;
};

struct NavRadio {
    int32_t activeKHz = 108000;
    int32_t standbyKHz = 108000;
    double obsDegrees = 0.0;
};

struct AdfRadio {
    int32_t activeTenths = 3500; // tenths of a kHz
    int32_t standbyTenths = 3500;
};

// The host's own autopilot: the modules use its master switch and keep its sub-modes off.
struct HostAutopilot {
    bool master = false;
    bool yawDamper = false;
    bool headingLock = false;
    bool nav1Lock = false;
    bool wingLeveler = false;
    bool approachHold = false;
    bool backcourseHold = false;
    bool localizerHold = false;
    bool altitudeLock = false;
    bool attitudeHold = false;
    bool verticalHold = false;
    double headingBugDegrees = 0.0;
    double altitudeFeet = 0.0;
    double verticalSpeedFpm = 0.0;
};

class SimState {
public:
    static constexpr int radioCount = 2;
    static constexpr int altimeterCount = 3;
    // Feet of indicated altitude per millibar of altimeter setting (1000 ft per inch of mercury).
    static constexpr double feetPerMillibar = 1000.0 / 33.8638866667;

    // How a variable is read: a field of the state in place (see FieldRead), or anything else
    // through a function.
    class Getter {
    public:
        Getter() = default;
        template <typename Function>
        requires(!std::is_same_v<std::decay_t<Function>, Getter> &&
                 std::is_invocable_r_v<double, const Function&, int>) Getter(Function function)
            : call_(std::move(function)) {} // NOLINT: implicit, as a std::function

        // The double at `first`; instance i at `first` + i * `stride` bytes.
        static Getter of(const double* first, size_t stride = sizeof(double)) noexcept {
            return Getter(FieldRead::of(first, stride));
        }
        // The whole number at `first` (instance i `stride` bytes on) times `scale`.
        static Getter of(const int32_t* first, size_t stride, double scale) noexcept {
            return Getter(FieldRead::of(first, stride, scale));
        }
        // 1.0 when the flag at `first` (instance i `stride` bytes on) is set, else 0.0.
        static Getter of(const bool* first, size_t stride) noexcept {
            return Getter(FieldRead::of(first, stride));
        }

        explicit operator bool() const noexcept { return field_.inPlace() || static_cast<bool>(call_); }
        // Throws std::bad_function_call when empty, as a std::function.
        double operator()(int instance) const {
            return field_.inPlace() ? field_(instance) : call_(instance);
        }
        const FieldRead& field() const noexcept { return field_; }

    private:
        explicit Getter(FieldRead field) noexcept : field_(field) {}

        FieldRead field_;
        std::function<double(int index)> call_;
    };
    using Setter = std::function<bool(int index, double canonical)>;

    struct Variable {
        std::string name; // upper case, single blanks
        Dimension dimension = Dimension::Number;
        UnitId defaultUnit = 0; // what a read in "number" gives for a dimensioned variable
        int indexCount = 0;     // 0: one instance; n: indices 1..n (index 0 reads instance 1)
        Getter get;
        Setter set; // empty: read-only
    };
    // What a read of a variable needs, for every variable in id order, two to a cache line: the
    // modules' every-frame reads touch a few lines of this table, not a line of each variable's.
    struct alignas(32) Reading {
        FieldRead field; // not in place: read through the variable's getter
        int32_t indexCount = 0;
        Dimension dimension = Dimension::Number;
    };

    explicit SimState(const UnitTable& units);
    SimState(const SimState&) = delete;
    SimState& operator=(const SimState&) = delete;

    // --- the variable table -------------------------------------------------------------------
    // Adds (or replaces) a variable; `defaultUnitName` is a name of the unit table.
    SimVarId addVariable(std::string_view name, Dimension dimension, std::string_view defaultUnitName,
                         int indexCount, Getter get, Setter set = {});
    // A variable with storage of its own (one value per index), writable by scenarios and components.
    SimVarId addStoredVariable(std::string_view name, Dimension dimension, std::string_view defaultUnitName,
                               int indexCount, double initial);
    SimVarId find(std::string_view name) const;
    const Variable* variable(SimVarId id) const noexcept {
        if (id <= 0 || static_cast<size_t>(id) > variables_.size()) {
            return nullptr;
        }
        return &variables_[static_cast<size_t>(id) - 1];
    }
    const std::vector<Variable>& variables() const noexcept { return variables_; }
    // Null for an unknown id.
    const Reading* reading(SimVarId id) const noexcept {
        if (id <= 0 || static_cast<size_t>(id) > readings_.size()) {
            return nullptr;
        }
        return &readings_[static_cast<size_t>(id) - 1];
    }
    // Canonical value of an instance resolved for `reading`, the reading of variable `id`.
    double read(SimVarId id, const Reading& reading, int instance) const {
        return reading.field.inPlace() ? reading.field(instance)
                                       : variables_[static_cast<size_t>(id) - 1].get(instance);
    }

    // The instance an index selects, or -1 when the variable has no such instance.
    static int resolveIndex(int indexCount, int index) noexcept {
        if (indexCount == 0 || index == 0) {
            return 0; // index 0 of a numbered variable reads its first instance
        }
        return index < 0 || index > indexCount ? -1 : index - 1;
    }
    static int resolveIndex(const Variable& variable, int index) noexcept {
        return resolveIndex(variable.indexCount, index);
    }
    // Canonical value; 0.0 for an unknown id or index.
    double read(SimVarId id, int index) const;
    // Sets a canonical value; false when the variable is read-only, unknown or refuses the value.
    bool write(SimVarId id, int index, double canonical);
    // Storage of a stored variable (for world components), or null.
    double* storage(std::string_view name, int index);

    static std::string normaliseName(std::string_view name);

    // --- state owned by the host ---------------------------------------------------------------
    std::array<ComRadio, radioCount> com;
    std::array<NavRadio, radioCount> nav;
    std::array<AdfRadio, radioCount> adf;
    int32_t transponderCode = 1200; // four octal digits written as a decimal number
    HostAutopilot autopilot;
    std::array<double, altimeterCount> kohlsmanMb{1013.25, 1013.25, 1013.25};
    double elevatorTrim = 0.0; // -1..+1

    // --- aircraft and world (plain values until the world components take them over) ------------
    double latitudeDegrees = 0.0;
    double longitudeDegrees = 0.0;
    double altitudeFeet = 0.0;       // true altitude above sea level
    double groundAltitudeFeet = 0.0; // terrain elevation below the aircraft
    double headingTrueDegrees = 0.0;
    double magneticVariationDegrees = 0.0; // east positive: magnetic = true - variation
    double seaLevelPressureMb = 1013.25;
    std::string title = "Zarnwing";

    // Time of day: seconds since midnight UTC and the local offset from UTC, in seconds.
    double zuluSeconds = 12.0 * 3600.0;
    double localOffsetSeconds = 0.0;
    double localSeconds() const noexcept;

    // --- time ----------------------------------------------------------------------------------
    // A part of the simulated world that moves with time (the world as a whole, today): stepped once
    // per frame by dt seconds, in the order added, after the scenario's actions of that frame and
    // before the gauges run; not while paused.
    using Step = std::function<void(double dt)>;
    void addStep(Step step) { steps_.push_back(std::move(step)); }
    size_t stepCount() const noexcept { return steps_.size(); }
    // One frame of simulated time: the time of day advances and every component steps.
    void step(double dt);

    const UnitTable& units() const noexcept { return units_; }

private:
    void addHostVariables();
    void addAircraftVariables();
    void addStoredVariables();

    const UnitTable& units_;
    std::vector<Variable> variables_;
    std::vector<Reading> readings_; // one per variable, in the same order
    std::map<std::string, SimVarId, std::less<>> index_;
    std::deque<std::vector<double>> stores_; // storage of stored variables, stable addresses
    std::map<std::string, std::vector<double>*, std::less<>> storeIndex_;
    std::vector<Step> steps_;
};

} // namespace gaugehost
