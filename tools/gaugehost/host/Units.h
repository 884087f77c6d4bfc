#pragma once
// The units the modules read simulation variables in. Every variable is held in one canonical unit
// per dimension (Hz, degrees, feet, feet per second, millibars, Celsius, ...); a unit id says how to
// turn that canonical value into the unit the caller asked for, and back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gaugehost {

enum class Dimension {
    Number,      // plain numbers, positions, enums
    Boolean,     // 0 or 1
    Frequency,   // canonical Hz
    Angle,       // canonical degrees
    AngularRate, // canonical degrees per second
    Length,      // canonical feet
    Speed,       // canonical feet per second
    Pressure,    // canonical millibars
    Temperature, // canonical degrees Celsius
    Time,        // canonical seconds
    Voltage,     // canonical volts
    Text,        // strings (only through calculator code)
};

const char* dimensionName(Dimension dimension) noexcept;

// How a unit maps the canonical value: linear (value = canonical * scale + offset) or one of the
// encodings the radios use.
enum class UnitEncoding {
    Linear,
    Boolean,        // any non-zero value reads 1
    Bcd16,          // a decimal number as four BCD digits (1200 -> 0x1200)
    Bcd32,          // a decimal number as eight BCD digits
    FrequencyBcd16, // a frequency as the BCD digits of its tens, units, tenths and hundredths of MHz
    String,
};

// Aligned, with what a conversion needs first: a read in a unit touches one cache line of the table.
struct alignas(64) UnitDefinition {
    Dimension dimension;
    UnitEncoding encoding;
    double scale;
    double offset;
    std::string name; // as first spelled in the table
};

using UnitId = int32_t; // 0 = unknown unit

// A host name as the host compares it: blanks trimmed and collapsed to one, letters in one case.
std::string foldHostName(std::string_view name, bool upperCase);

class UnitTable {
public:
    UnitTable();

    // The id of a unit name, matched without regard to case or repeated blanks; 0 when unknown.
    UnitId find(std::string_view name) const;
    const UnitDefinition* definition(UnitId id) const noexcept {
        return id <= 0 || static_cast<size_t>(id) > units_.size() ? nullptr
                                                                  : &units_[static_cast<size_t>(id) - 1];
    }

    // The canonical value expressed in `unit`. Booleans and BCD encodings apply to any dimension;
    // a linear unit of another dimension than the variable's is not converted (the caller decides).
    // Inline for the linear units, those of nearly every read.
    static double fromCanonical(const UnitDefinition& unit, double canonical) noexcept {
        if (unit.encoding == UnitEncoding::Linear) {
            return canonical * unit.scale + unit.offset;
        }
        return fromCanonicalEncoded(unit, canonical);
    }
    // The reverse: a value given in `unit` as the canonical value.
    static double toCanonical(const UnitDefinition& unit, double value) noexcept;

    // Names compared by the table: lower case, blanks trimmed and collapsed.
    static std::string normalise(std::string_view name);

    // BCD helpers shared with the radio rules.
    static uint32_t toBcd(uint32_t decimal, int digits) noexcept;
    // False when a nibble is not a decimal digit.
    static bool fromBcd(uint32_t bcd, int digits, uint32_t& decimal) noexcept;

private:
    static double fromCanonicalEncoded(const UnitDefinition& unit, double canonical) noexcept;
    void add(std::initializer_list<const char*> names, Dimension dimension, UnitEncoding encoding,
             double scale = 1.0, double offset = 0.0);

    std::vector<UnitDefinition> units_;
    std::vector<std::pair<std::string, UnitId>> names_; // sorted by normalised name
};

} // namespace gaugehost
