/*
 * Keeps the simulated aircraft's state and offers it as named variables, found by folded name and
 * then used through a numeric id. The constructor registers them in three groups: radios,
 * autopilot and altimeters; position, heading and time; and plain stored values without a model
 * behind them. Getters and setters work in one canonical unit per dimension, such as hertz,
 * degrees, feet or feet per second, whatever default unit a variable names. read and write turn an
 * id and index into an instance and then go through the registered accessor, while step moves the
 * clock on and runs the registered steps.
 */
#include "tools/gaugehost/host/SimState.h"

#include "tools/gaugehost/host/RadioTuning.h"

#include <cmath>
#include <stdexcept>

namespace gaugehost {
namespace {

constexpr double secondsPerDay = 86400.0;

// fmod keeps the sign of its argument, hence the correction: 725 gives 5, and -10 stays -10 until
// 360 is added to make 350. Infinity would become NaN, so the setters here check for finite input
// before they call it.
double wrap360(double degrees) noexcept {
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) {
        wrapped += 360.0;
    }
    return wrapped;
}

bool finite(double value) noexcept { return std::isfinite(value); }

// kHz from a canonical frequency in Hz, rounded to the nearest kHz (0 when not finite).
int32_t roundedKHz(double hertz) noexcept {
    // Written as a negated range test so that NaN, for which both comparisons are false, also ends
    // up as 0. The upper bound keeps the kHz value below 1e9, which fits int32_t.
    if (!(hertz > 0.0 && hertz < 1e12)) {
        return 0;
    }
    return static_cast<int32_t>(std::lround(hertz / 1000.0));
}

// A single value: every instance reads the one field.
SimState::Getter boolGetter(const bool& flag) { return SimState::Getter::of(&flag, 0); }

// The setter keeps a reference to the flag, so the flag must outlive it. NaN compares unequal to
// 0.0 and would count as true without the second test; here it sets the flag to false.
SimState::Setter boolSetter(bool& flag) {
    return [&flag](int, double value) {
        flag = value != 0.0 && !std::isnan(value);
        return true;
    };
}

SimState::Getter doubleGetter(const double& value) { return SimState::Getter::of(&value, 0); }

// A refused value leaves the target untouched and reports false, which write passes on to its
// caller.
SimState::Setter doubleSetter(double& target) {
    return [&target](int, double value) {
        if (!finite(value)) {
            return false;
        }
        target = value;
        return true;
    };
}

// The active or standby frequency of one kind of radio, in hertz, with the band's own check on set.
template <typename Radios>
std::pair<SimState::Getter, SimState::Setter> frequencyAccess(Radios& radios, bool active,
                                                              bool (*inBand)(int32_t kHz) noexcept) {
    const auto& first = radios[0];
    // The fields hold kHz while the canonical unit is Hz, so the getter is given the factor 1000
    // that roundedKHz divides by: a stored 118300 stands for 118300000 Hz. The stride is the size
    // of a whole radio, so stepping by instance lands on the same field of the next one.
    SimState::Getter get =
        SimState::Getter::of(active ? &first.activeKHz : &first.standbyKHz, sizeof first, 1000.0);
    // The instance is used unchecked as an array position; write has already resolved the caller's
    // index. The band check runs on the rounded kHz, the same number that is stored, so the two
    // can't disagree.
    SimState::Setter set = [&radios, active, inBand](int i, double hertz) {
        const int32_t kHz = roundedKHz(hertz);
        if (!inBand(kHz)) {
            return false;
        }
        auto& r = radios[static_cast<size_t>(i)];
        (active ? r.activeKHz : r.standbyKHz) = kHz;
        return true;
    };
    return {get, set};
}

} // namespace

// The accessors registered here capture this object or references to its fields, so they are good
// only for this object at this address. Registration order matters within the stored group, where
// one variable borrows another's storage.
SimState::SimState(const UnitTable& units) : units_(units) {
    addHostVariables();
    addAircraftVariables();
    addStoredVariables();
}

// Registration and lookup must both pass through here, or a name would be stored under one key and
// searched under another.
std::string SimState::normaliseName(std::string_view name) { return foldHostName(name, true); }

// Ids are positions plus one, so 0 is free to mean "not found". variables_ and readings_ run in
// parallel and must always change together.
SimVarId SimState::addVariable(std::string_view name, Dimension dimension, std::string_view defaultUnitName,
                               int indexCount, Getter get, Setter set) {
    // An unknown unit name throws before either table is touched, so no half-registered variable
    // is left behind in them.
    const UnitId defaultUnit = units_.find(defaultUnitName);
    if (defaultUnit == 0) {
        throw std::logic_error("unknown default unit " + std::string(defaultUnitName));
    }
    // Must be built before the next statement, which moves the getter away.
    const Reading reading{get.field(), indexCount, dimension};
    Variable variable{normaliseName(name), dimension,      defaultUnit,
                      indexCount,          std::move(get), std::move(set)};
    // Registering a name again replaces the entry in place and keeps its id, so ids handed out
    // earlier stay valid and now reach the new accessors. Id 5, for example, is overwritten at
    // position 4.
    if (auto it = index_.find(variable.name); it != index_.end()) {
        variables_[static_cast<size_t>(it->second) - 1] = std::move(variable);
        readings_[static_cast<size_t>(it->second) - 1] = reading;
        return it->second;
    }
    variables_.push_back(std::move(variable));
    readings_.push_back(reading);
    const auto id = static_cast<SimVarId>(variables_.size());
    // The name is read back from the table because the local variable has been moved from.
    index_.emplace(variables_.back().name, id);
    return id;
}

SimVarId SimState::addStoredVariable(std::string_view name, Dimension dimension,
                                     std::string_view defaultUnitName, int indexCount, double initial) {
    // The setter and storeIndex_ keep the address of this vector, and the getter that of its data.
    // The container must therefore not relocate its elements, and the vector must not be resized
    // later. A count of 0 still gets one slot.
    std::vector<double>& store =
        stores_.emplace_back(static_cast<size_t>(indexCount > 0 ? indexCount : 1), initial);
    storeIndex_[normaliseName(name)] = &store;
    const Getter get = Getter::of(store.data());
    // Only NaN is refused. Booleans are reduced to 1.0 or 0.0, so writing 2.5 reads back as 1.0.
    auto set = [&store, dimension](int instance, double value) {
        if (std::isnan(value)) {
            return false;
        }
        store[static_cast<size_t>(instance)] =
            dimension == Dimension::Boolean ? (value != 0.0 ? 1.0 : 0.0) : value;
        return true;
    };
    return addVariable(name, dimension, defaultUnitName, indexCount, get, set);
}

SimVarId SimState::find(std::string_view name) const {
    auto it = index_.find(normaliseName(name));
    return it == index_.end() ? 0 : it->second;
}

// An unknown id and an index that doesn't resolve both give 0.0, so a caller can't tell them from
// a genuine zero.
double SimState::read(SimVarId id, int index) const {
    const Reading* r = reading(id);
    if (r == nullptr) {
        return 0.0;
    }
    const int instance = resolveIndex(r->indexCount, index);
    return instance < 0 ? 0.0 : read(id, *r, instance);
}

// The value must already be in the canonical unit. False covers an unknown id, a variable without
// a setter, an index that doesn't resolve and a value the setter refused.
bool SimState::write(SimVarId id, int index, double canonical) {
    const Variable* v = variable(id);
    if (v == nullptr || !v->set) {
        return false;
    }
    const int instance = resolveIndex(*v, index);
    return instance >= 0 && v->set(instance, canonical);
}

// Reaches only variables made by addStoredVariable, and writing through the pointer skips the
// setter's checks. Indices count from 1, with 0 and below meaning the first slot: index 2 gives
// element 1, and an index past the end gives null.
double* SimState::storage(std::string_view name, int index) {
    auto it = storeIndex_.find(normaliseName(name));
    if (it == storeIndex_.end()) {
        return nullptr;
    }
    const auto instance = static_cast<size_t>(index > 0 ? index - 1 : 0);
    return instance < it->second->size() ? &(*it->second)[instance] : nullptr;
}

double SimState::localSeconds() const noexcept {
    // The day added between the two fmod calls handles times before midnight: zulu 3600 with an
    // offset of -18000 gives -14400, then 72000, which is 20:00 the day before.
    return std::fmod(std::fmod(zuluSeconds + localOffsetSeconds, secondsPerDay) + secondsPerDay,
                     secondsPerDay);
}

void SimState::step(double dt) {
    // The clock moves first, so the steps already see the new time. Past midnight it starts again:
    // 86399.5 plus 1 gives 0.5.
    zuluSeconds = std::fmod(zuluSeconds + dt, secondsPerDay);
    for (const Step& step : steps_) {
        step(dt);
    }
}

void SimState::addHostVariables() {
    using D = Dimension;
    const int n = radioCount;

    auto comFrequency = [this](bool active) { return frequencyAccess(com, active, &tuning::isComFrequency); };
    auto [comActiveGet, comActiveSet] = comFrequency(true);
    addVariable("COM ACTIVE FREQUENCY", D::Frequency, "MHz", n, comActiveGet, comActiveSet);
    auto [comStandbyGet, comStandbySet] = comFrequency(false);
    addVariable("COM STANDBY FREQUENCY", D::Frequency, "MHz", n, comStandbyGet, comStandbySet);
    // Setting one radio's flag leaves the flags of the others as they are.
    addVariable("COM TRANSMIT", D::Boolean, "bool", n, Getter::of(&com[0].transmit, sizeof com[0]),
                [this](int i, double v) {
                    com[static_cast<size_t>(i)].transmit = v != 0.0 && !std::isnan(v);
                    return true;
                });

    auto navFrequency = [this](bool active) { return frequencyAccess(nav, active, &tuning::isNavFrequency); };
    auto [navActiveGet, navActiveSet] = navFrequency(true);
    addVariable("NAV ACTIVE FREQUENCY", D::Frequency, "MHz", n, navActiveGet, navActiveSet);
    auto [navStandbyGet, navStandbySet] = navFrequency(false);
    addVariable("NAV STANDBY FREQUENCY", D::Frequency, "MHz", n, navStandbyGet, navStandbySet);
    addVariable("NAV OBS", D::Angle, "degrees", n, Getter::of(&nav[0].obsDegrees, sizeof nav[0]),
                [this](int i, double degrees) {
                    if (!finite(degrees)) {
                        return false;
                    }
                    nav[static_cast<size_t>(i)].obsDegrees = wrap360(degrees);
                    return true;
                });

    // ADF frequencies are kept in tenths of a kHz, or 100 Hz units, so they need their own
    // accessors: 350.5 kHz arrives as 350500 Hz and is stored as 3505.
    auto adfFrequency = [this](bool active) {
        const Getter get =
            Getter::of(active ? &adf[0].activeTenths : &adf[0].standbyTenths, sizeof adf[0], 100.0);
        Setter set = [this, active](int i, double hertz) {
            if (!(hertz > 0.0 && hertz < 1e9)) {
                return false;
            }
            const auto tenths = static_cast<int32_t>(std::lround(hertz / 100.0));
            if (!tuning::isAdfFrequency(tenths)) {
                return false;
            }
            AdfRadio& r = adf[static_cast<size_t>(i)];
            (active ? r.activeTenths : r.standbyTenths) = tenths;
            return true;
        };
        return std::make_pair(get, set);
    };
    auto [adfActiveGet, adfActiveSet] = adfFrequency(true);
    addVariable("ADF ACTIVE FREQUENCY", D::Frequency, "KHz", n, adfActiveGet, adfActiveSet);
    auto [adfStandbyGet, adfStandbySet] = adfFrequency(false);
    addVariable("ADF STANDBY FREQUENCY", D::Frequency, "KHz", n, adfStandbyGet, adfStandbySet);

    addVariable("TRANSPONDER CODE", D::Number, "number", 1, Getter::of(&transponderCode, 0, 1.0),
                [this](int, double code) {
                    // The code is a plain decimal number whose digits are the squawk, so 1200 is
                    // stored as 1200. The range test comes first to exclude NaN and keep the cast
                    // valid; 1200.5 fails the floor test.
                    if (!(code >= 0.0 && code <= 7777.0) || code != std::floor(code) ||
                        !tuning::isSquawk(static_cast<int32_t>(code))) {
                        return false;
                    }
                    transponderCode = static_cast<int32_t>(code);
                    return true;
                });

    // A reference to the member, not a copy, so the accessors that capture it still reach the
    // autopilot after this function returns. The mode flags are independent here: setting one
    // doesn't clear another.
    HostAutopilot& ap = autopilot;
    addVariable("AUTOPILOT MASTER", D::Boolean, "bool", 0, boolGetter(ap.master), boolSetter(ap.master));
    addVariable("AUTOPILOT YAW DAMPER", D::Boolean, "bool", 0, boolGetter(ap.yawDamper),
                boolSetter(ap.yawDamper));
    addVariable("AUTOPILOT HEADING LOCK", D::Boolean, "bool", 0, boolGetter(ap.headingLock),
                boolSetter(ap.headingLock));
    addVariable("AUTOPILOT NAV1 LOCK", D::Boolean, "bool", 0, boolGetter(ap.nav1Lock),
                boolSetter(ap.nav1Lock));
    addVariable("AUTOPILOT WING LEVELER", D::Boolean, "bool", 0, boolGetter(ap.wingLeveler),
                boolSetter(ap.wingLeveler));
    addVariable("AUTOPILOT APPROACH HOLD", D::Boolean, "bool", 0, boolGetter(ap.approachHold),
                boolSetter(ap.approachHold));
    addVariable("AUTOPILOT BACKCOURSE HOLD", D::Boolean, "bool", 0, boolGetter(ap.backcourseHold),
                boolSetter(ap.backcourseHold));
    addVariable("AUTOPILOT ALTITUDE LOCK", D::Boolean, "bool", 0, boolGetter(ap.altitudeLock),
                boolSetter(ap.altitudeLock));
    // The host's attitude hold is read under both names.
    addVariable("AUTOPILOT PITCH HOLD", D::Boolean, "bool", 0, boolGetter(ap.attitudeHold),
                boolSetter(ap.attitudeHold));
    addVariable("AUTOPILOT ATTITUDE HOLD", D::Boolean, "bool", 0, boolGetter(ap.attitudeHold),
                boolSetter(ap.attitudeHold));
    addVariable("AUTOPILOT VERTICAL HOLD", D::Boolean, "bool", 0, boolGetter(ap.verticalHold),
                boolSetter(ap.verticalHold));
    addVariable("AUTOPILOT HEADING LOCK DIR", D::Angle, "degrees", 0, doubleGetter(ap.headingBugDegrees),
                [&ap](int, double degrees) {
                    if (!finite(degrees)) {
                        return false;
                    }
                    ap.headingBugDegrees = wrap360(degrees);
                    return true;
                });
    addVariable("AUTOPILOT ALTITUDE LOCK VAR", D::Length, "feet", 0, doubleGetter(ap.altitudeFeet),
                doubleSetter(ap.altitudeFeet));
    // Stored in feet per minute but exchanged in feet per second, the canonical speed: 1800 stored
    // reads as 30, and writing 30 stores 1800.
    addVariable(
        "AUTOPILOT VERTICAL HOLD VAR", D::Speed, "feet per minute", 0,
        [&ap](int) { return ap.verticalSpeedFpm / 60.0; },
        [&ap](int, double feetPerSecond) {
            if (!finite(feetPerSecond)) {
                return false;
            }
            ap.verticalSpeedFpm = feetPerSecond * 60.0;
            return true;
        });
    addVariable("ELEVATOR TRIM INDICATOR", D::Number, "position", 0, doubleGetter(elevatorTrim),
                [this](int, double v) {
                    // fmin ignores a NaN operand, so without this test NaN would come out as full
                    // trim, 1.0. Finite values beyond the range are clamped, not refused: 1.7
                    // becomes 1.0.
                    if (!finite(v)) {
                        return false;
                    }
                    elevatorTrim = std::fmax(-1.0, std::fmin(1.0, v));
                    return true;
                });

    Setter kohlsmanSet = [this](int i, double millibars) {
        if (!(millibars > 0.0 && millibars < 2000.0)) {
            return false;
        }
        kohlsmanMb[static_cast<size_t>(i)] = millibars;
        return true;
    };
    // Both names share one pair of accessors in millibars; they differ only in default unit, so a
    // write through one shows in the other.
    const Getter kohlsmanGet = Getter::of(kohlsmanMb.data());
    addVariable("KOHLSMAN SETTING MB", D::Pressure, "millibars", altimeterCount, kohlsmanGet, kohlsmanSet);
    addVariable("KOHLSMAN SETTING HG", D::Pressure, "inHg", altimeterCount, kohlsmanGet, kohlsmanSet);
    // A plain altimeter: true altitude corrected by the difference between the setting and the
    // sea-level pressure (temperature effects are left to a later atmosphere model).
    addVariable("INDICATED ALTITUDE", D::Length, "feet", altimeterCount, [this](int i) {
        return altitudeFeet + (kohlsmanMb[static_cast<size_t>(i)] - seaLevelPressureMb) * feetPerMillibar;
    });
}

void SimState::addAircraftVariables() {
    using D = Dimension;
    // Radians is only the default unit; the field and its accessors use degrees.
    addVariable("PLANE LATITUDE", D::Angle, "radians", 0, doubleGetter(latitudeDegrees),
                doubleSetter(latitudeDegrees));
    addVariable("PLANE LONGITUDE", D::Angle, "radians", 0, doubleGetter(longitudeDegrees),
                doubleSetter(longitudeDegrees));
    addVariable("PLANE ALTITUDE", D::Length, "feet", 0, doubleGetter(altitudeFeet),
                doubleSetter(altitudeFeet));
    // Writing a height moves the aircraft and leaves the ground alone: 1000 above ground at 500
    // sets the altitude to 1500. Writing GROUND ALTITUDE instead keeps the altitude and changes
    // this height.
    addVariable(
        "PLANE ALT ABOVE GROUND", D::Length, "feet", 0,
        [this](int) { return altitudeFeet - groundAltitudeFeet; },
        [this](int, double feet) {
            if (!finite(feet)) {
                return false;
            }
            altitudeFeet = groundAltitudeFeet + feet;
            return true;
        });
    addVariable("GROUND ALTITUDE", D::Length, "meters", 0, doubleGetter(groundAltitudeFeet),
                doubleSetter(groundAltitudeFeet));
    addVariable("PLANE HEADING DEGREES TRUE", D::Angle, "radians", 0, doubleGetter(headingTrueDegrees),
                [this](int, double degrees) {
                    if (!finite(degrees)) {
                        return false;
                    }
                    headingTrueDegrees = wrap360(degrees);
                    return true;
                });
    // Only the true heading is stored. True 5 with a variation of 10 reads as 355, and writing 355
    // gives 365, wrapped back to 5. Changing MAGVAR therefore shifts the magnetic heading and not
    // the true one.
    Getter magnetic = [this](int) { return wrap360(headingTrueDegrees - magneticVariationDegrees); };
    Setter setMagnetic = [this](int, double degrees) {
        if (!finite(degrees)) {
            return false;
        }
        headingTrueDegrees = wrap360(degrees + magneticVariationDegrees);
        return true;
    };
    addVariable("PLANE HEADING DEGREES MAGNETIC", D::Angle, "radians", 0, magnetic, setMagnetic);
    // Without a gyro model the heading indicator reads the magnetic heading.
    addVariable("PLANE HEADING DEGREES GYRO", D::Angle, "radians", 0, magnetic, setMagnetic);
    addVariable("MAGVAR", D::Angle, "degrees", 0, doubleGetter(magneticVariationDegrees),
                doubleSetter(magneticVariationDegrees));
    addVariable("SEA LEVEL PRESSURE", D::Pressure, "millibars", 0, doubleGetter(seaLevelPressureMb),
                doubleSetter(seaLevelPressureMb));
    addVariable("ZULU TIME", D::Time, "seconds", 0, doubleGetter(zuluSeconds), [this](int, double seconds) {
        if (!finite(seconds)) {
            return false;
        }
        zuluSeconds = std::fmod(std::fmod(seconds, secondsPerDay) + secondsPerDay, secondsPerDay);
        return true;
    });
    // Setting local time moves the zulu clock and keeps the offset: 72000 with an offset of -18000
    // gives 90000, wrapped to 3600.
    addVariable(
        "LOCAL TIME", D::Time, "seconds", 0, [this](int) { return localSeconds(); },
        [this](int, double seconds) {
            if (!finite(seconds)) {
                return false;
            }
            zuluSeconds = std::fmod(std::fmod(seconds - localOffsetSeconds, secondsPerDay) + secondsPerDay,
                                    secondsPerDay);
            return true;
        });
}

void SimState::addStoredVariables() {
    using D = Dimension;
    const int n = radioCount;
    // Initial values go into the store unconverted, so they must be in the canonical unit and not
    // the default one: a start of 100 knots would have to be given as about 168.8 feet per second.
    addStoredVariable("AIRSPEED INDICATED", D::Speed, "knots", 0, 0.0);
    addStoredVariable("AIRSPEED TRUE", D::Speed, "knots", 0, 0.0);
    addStoredVariable("GROUND VELOCITY", D::Speed, "knots", 0, 0.0);
    addStoredVariable("VELOCITY WORLD Y", D::Speed, "feet per second", 0, 0.0);
    // Must follow the registration above, since storage returns null for a name it doesn't know.
    // VERTICAL SPEED then reads the same slot and has no setter of its own; it changes through
    // VELOCITY WORLD Y.
    double* verticalSpeed = storage("VELOCITY WORLD Y", 0);
    addVariable("VERTICAL SPEED", D::Speed, "feet per second", 0, Getter::of(verticalSpeed, 0));
    addStoredVariable("DELTA HEADING RATE", D::AngularRate, "radians per second", 0, 0.0);
    addStoredVariable("AILERON LEFT DEFLECTION", D::Angle, "radians", 0, 0.0);
    addStoredVariable("AMBIENT TEMPERATURE", D::Temperature, "celsius", 0, 15.0);
    addStoredVariable("ELECTRICAL MAIN BUS VOLTAGE", D::Voltage, "volts", 0, 28.0);
    addStoredVariable("CIRCUIT AVIONICS ON", D::Boolean, "bool", 0, 1.0);
    addStoredVariable("GPS DRIVES NAV1", D::Boolean, "bool", 0, 0.0);
    addStoredVariable("SIM ON GROUND", D::Boolean, "bool", 0, 0.0);

    // Receiver outputs: set by scenarios until the navaid receivers compute them.
    addStoredVariable("NAV HAS NAV", D::Boolean, "bool", n, 0.0);
    addStoredVariable("NAV HAS LOCALIZER", D::Boolean, "bool", n, 0.0);
    addStoredVariable("NAV HAS GLIDE SLOPE", D::Boolean, "bool", n, 0.0);
    addStoredVariable("NAV HAS DME", D::Boolean, "bool", n, 0.0);
    addStoredVariable("NAV GS FLAG", D::Boolean, "bool", n, 0.0);
    // Kept as written, without the wrapping NAV OBS gets: 370 stays 370.
    addStoredVariable("NAV RADIAL", D::Angle, "degrees", n, 0.0);
    addStoredVariable("NAV CDI", D::Number, "number", n, 0.0);
    addStoredVariable("NAV GSI", D::Number, "number", n, 0.0);
    addStoredVariable("NAV GLIDE SLOPE ERROR", D::Angle, "degrees", n, 0.0);
    addStoredVariable("NAV TOFROM", D::Number, "number", n, 0.0);
    addStoredVariable("NAV DME", D::Length, "nmiles", n, 0.0);
    addStoredVariable("NAV DMESPEED", D::Speed, "knots", n, 0.0);
    // The HSI values are registered with count 0, like the other single values, and not per radio.
    addStoredVariable("HSI CDI NEEDLE", D::Number, "number", 0, 0.0);
    addStoredVariable("HSI GSI NEEDLE", D::Number, "number", 0, 0.0);
    addStoredVariable("HSI CDI NEEDLE VALID", D::Boolean, "bool", 0, 0.0);
    addStoredVariable("ADF SIGNAL", D::Number, "number", n, 0.0);
    addStoredVariable("ADF RADIAL", D::Angle, "degrees", n, 0.0);
}

} // namespace gaugehost
