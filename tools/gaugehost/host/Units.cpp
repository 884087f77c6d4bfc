/*
 * Converts values between named units and the canonical unit of their dimension. The constructor
 * registers every unit through add, which gives it an id and files its spellings under normalised
 * names, then sorts the names for the binary search in find. Linear units convert by a scale and
 * an offset; the others turn into flags or into BCD, whose decimal digits sit in four bits each.
 * Converting to BCD drops fractions and surplus leading digits, so a round trip need not give back
 * the same value.
 */
#include "tools/gaugehost/host/Units.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace gaugehost {
namespace {

constexpr double feetPerMetre = 1.0 / 0.3048;
constexpr double feetPerNauticalMile = 1852.0 / 0.3048;
constexpr double feetPerStatuteMile = 5280.0;
// About 1.6878 ft/s for one knot, from 6076.12 ft in 3600 s.
constexpr double feetPerSecondPerKnot = feetPerNauticalMile / 3600.0;
constexpr double millibarsPerInchHg = 33.8638866667;
constexpr double pi = 3.14159265358979323846;

// Whole part of a non-negative value, 0 for NaN or negative values, capped so the BCD encoders
// never see more digits than they have.
uint32_t wholeDigits(double value, uint32_t modulus) noexcept {
    // The negated comparisons also catch NaN, which fails both. The upper bound matters because
    // casting a double beyond the range of uint32_t is undefined.
    if (!(value >= 0.0) || !(value < 4294967295.0)) {
        return 0;
    }
    // The small addition lifts a quotient that rounding left just under a whole number, such as
    // 11829.9999999, before the cast truncates it. The modulus keeps the low digits: 12345 with
    // modulus 10000 gives 2345.
    return static_cast<uint32_t>(value + 1e-6) % modulus;
}

} // namespace

const char* dimensionName(Dimension dimension) noexcept {
    switch (dimension) {
    case Dimension::Number:
        return "number";
    case Dimension::Boolean:
        return "bool";
    case Dimension::Frequency:
        return "frequency";
    case Dimension::Angle:
        return "angle";
    case Dimension::AngularRate:
        return "angular rate";
    case Dimension::Length:
        return "length";
    case Dimension::Speed:
        return "speed";
    case Dimension::Pressure:
        return "pressure";
    case Dimension::Temperature:
        return "temperature";
    case Dimension::Time:
        return "time";
    case Dimension::Voltage:
        return "voltage";
    case Dimension::Text:
        return "text";
    }
    return "?";
}

// A scale says how many of the unit make one canonical unit, and the offset is added after
// scaling. The entries with neither, such as Hz, degrees, feet, feet per second, millibars,
// Celsius, seconds and volts, are therefore the canonical units.
UnitTable::UnitTable() {
    using D = Dimension;
    using E = UnitEncoding;
    add({"number", "numbers", "scalar", "enum", "mask", "flags", "position", "percent over 100"}, D::Number,
        E::Linear);
    add({"percent", "percentage"}, D::Number, E::Linear, 100.0);
    add({"position 16k"}, D::Number, E::Linear, 16384.0);
    add({"position 32k"}, D::Number, E::Linear, 32768.0);
    add({"position 128"}, D::Number, E::Linear, 128.0);
    add({"bool", "boolean"}, D::Boolean, E::Boolean);
    add({"BCD16"}, D::Number, E::Bcd16);
    add({"BCD32"}, D::Number, E::Bcd32);

    add({"Hz", "hertz"}, D::Frequency, E::Linear);
    add({"KHz", "kilohertz"}, D::Frequency, E::Linear, 1e-3);
    add({"MHz", "megahertz"}, D::Frequency, E::Linear, 1e-6);
    add({"Frequency BCD16"}, D::Frequency, E::FrequencyBcd16);

    add({"degrees", "degree", "deg"}, D::Angle, E::Linear);
    add({"radians", "radian", "rad"}, D::Angle, E::Linear, pi / 180.0);

    add({"degrees per second", "degree per second"}, D::AngularRate, E::Linear);
    add({"radians per second", "radian per second"}, D::AngularRate, E::Linear, pi / 180.0);
    add({"degrees per minute"}, D::AngularRate, E::Linear, 60.0);

    add({"feet", "foot", "ft"}, D::Length, E::Linear);
    add({"meters", "meter", "metres", "metre", "m"}, D::Length, E::Linear, 1.0 / feetPerMetre);
    add({"kilometers", "kilometer", "km"}, D::Length, E::Linear, 1.0 / (1000.0 * feetPerMetre));
    add({"nmile", "nmiles", "nautical mile", "nautical miles", "nm"}, D::Length, E::Linear,
        1.0 / feetPerNauticalMile);
    add({"miles", "mile", "statute miles"}, D::Length, E::Linear, 1.0 / feetPerStatuteMile);

    add({"feet per second", "foot per second", "ft/s"}, D::Speed, E::Linear);
    add({"Feet per minute", "foot per minute", "ft/min", "fpm"}, D::Speed, E::Linear, 60.0);
    // The reciprocal, since the scale leads away from feet per second: 100 ft/s is about 59.25
    // knots.
    add({"knots", "knot", "kts", "kt"}, D::Speed, E::Linear, 1.0 / feetPerSecondPerKnot);
    add({"meters per second", "meter per second", "m/s"}, D::Speed, E::Linear, 1.0 / feetPerMetre);
    add({"meters per minute", "meter per minute"}, D::Speed, E::Linear, 60.0 / feetPerMetre);
    add({"kilometers per hour", "kilometer per hour", "km/h"}, D::Speed, E::Linear,
        3600.0 / (1000.0 * feetPerMetre));
    add({"miles per hour", "mph"}, D::Speed, E::Linear, 3600.0 / feetPerStatuteMile);

    // The modules spell it both ways ("Millibars" and "milibars").
    add({"Millibars", "millibar", "milibars", "milibar", "mbar", "mbars", "mb", "hectopascals", "hectopascal",
         "hpa"},
        D::Pressure, E::Linear);
    add({"bar", "bars"}, D::Pressure, E::Linear, 1e-3);
    add({"inHg", "inches of mercury", "inch of mercury"}, D::Pressure, E::Linear, 1.0 / millibarsPerInchHg);
    add({"pascals", "pascal", "pa"}, D::Pressure, E::Linear, 100.0);
    add({"psi", "pounds per square inch"}, D::Pressure, E::Linear, 0.0145037738);

    add({"Celsius", "degrees celsius", "c"}, D::Temperature, E::Linear);
    // 100 degrees Celsius gives 100 * 1.8 + 32 = 212.
    add({"fahrenheit", "degrees fahrenheit", "f"}, D::Temperature, E::Linear, 1.8, 32.0);
    add({"kelvin"}, D::Temperature, E::Linear, 1.0, 273.15);
    // The offset is in the target unit, so the 273.15 is scaled as well; -273.15 Celsius comes out
    // as 0.
    add({"rankine"}, D::Temperature, E::Linear, 1.8, 273.15 * 1.8);

    add({"seconds", "second", "sec", "s"}, D::Time, E::Linear);
    add({"minutes", "minute", "min"}, D::Time, E::Linear, 1.0 / 60.0);
    add({"hours", "hour"}, D::Time, E::Linear, 1.0 / 3600.0);
    add({"milliseconds", "millisecond", "ms"}, D::Time, E::Linear, 1000.0);

    add({"volts", "volt", "v"}, D::Voltage, E::Linear);
    add({"millivolts", "millivolt"}, D::Voltage, E::Linear, 1000.0);

    add({"string"}, D::Text, E::String);

    // find relies on this order, so a name added later would need another sort.
    std::sort(names_.begin(), names_.end());
}

// The id is the table size after the push, so ids start at 1 and 0 stays free for an unknown unit.
// The first name is the one stored in the definition.
void UnitTable::add(std::initializer_list<const char*> names, Dimension dimension, UnitEncoding encoding,
                    double scale, double offset) {
    units_.push_back(UnitDefinition{dimension, encoding, scale, offset, *names.begin()});
    const auto id = static_cast<UnitId>(units_.size());
    for (const char* name : names) {
        names_.emplace_back(normalise(name), id);
    }
}

std::string foldHostName(std::string_view name, bool upperCase) {
    std::string result;
    result.reserve(name.size());
    bool pendingBlank = false;
    for (char c : name) {
        if (c == ' ' || c == '\t') {
            // Blanks are only remembered here and written before the next character, so leading
            // and trailing ones vanish and a run becomes one: "  Feet   per minute " folds to
            // "feet per minute" in lower case.
            pendingBlank = !result.empty();
            continue;
        }
        if (pendingBlank) {
            result.push_back(' ');
            pendingBlank = false;
        }
        // The character functions are undefined for negative values, which a plain char above 127
        // may have.
        const auto byte = static_cast<unsigned char>(c);
        result.push_back(static_cast<char>(upperCase ? std::toupper(byte) : std::tolower(byte)));
    }
    return result;
}

std::string UnitTable::normalise(std::string_view name) { return foldHostName(name, false); }

UnitId UnitTable::find(std::string_view name) const {
    const std::string key = normalise(name);
    auto it = std::lower_bound(names_.begin(), names_.end(), key,
                               [](const auto& entry, const std::string& k) { return entry.first < k; });
    // The search stops at the first name not below the key, which may be a different name or the
    // end.
    return it != names_.end() && it->first == key ? it->second : 0;
}

// Takes digits from the right into ever higher nibbles: 1827 puts 7 in bits 0 to 3 and 1 in bits
// 12 to 15. Digits beyond the count are dropped, and more than 8 would not fit the result.
uint32_t UnitTable::toBcd(uint32_t decimal, int digits) noexcept {
    uint32_t bcd = 0;
    for (int i = 0; i < digits; ++i) {
        bcd |= (decimal % 10) << (4 * i);
        decimal /= 10;
    }
    return bcd;
}

// Reads from the highest nibble down, so 0x1827 builds up 1, 18, 182, 1827. Bits above the
// requested digits are ignored, and decimal is left untouched on failure.
bool UnitTable::fromBcd(uint32_t bcd, int digits, uint32_t& decimal) noexcept {
    uint32_t value = 0;
    for (int i = digits - 1; i >= 0; --i) {
        const uint32_t nibble = (bcd >> (4 * i)) & 0xF;
        if (nibble > 9) {
            return false;
        }
        value = value * 10 + nibble;
    }
    decimal = value;
    return true;
}

double UnitTable::fromCanonicalEncoded(const UnitDefinition& unit, double canonical) noexcept {
    switch (unit.encoding) {
    case UnitEncoding::Linear:
        return canonical * unit.scale + unit.offset;
    case UnitEncoding::Boolean:
        return canonical != 0.0 ? 1.0 : 0.0;
    case UnitEncoding::Bcd16:
        return toBcd(wholeDigits(canonical, 10000), 4);
    case UnitEncoding::Bcd32:
        return toBcd(wholeDigits(canonical, 100000000), 8);
    case UnitEncoding::FrequencyBcd16:
        // 118.275 MHz -> 11827 (units of 10 kHz, truncated) -> last four digits 1827 -> 0x1827.
        return toBcd(wholeDigits(canonical / 1e4, 10000), 4);
    case UnitEncoding::String:
        return canonical;
    }
    return canonical;
}

double UnitTable::toCanonical(const UnitDefinition& unit, double value) noexcept {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    switch (unit.encoding) {
    case UnitEncoding::Linear:
        // Undoes the steps in reverse order: 212 Fahrenheit gives (212 - 32) / 1.8 = 100.
        return (value - unit.offset) / unit.scale;
    case UnitEncoding::Boolean:
        return value != 0.0 ? 1.0 : 0.0;
    case UnitEncoding::Bcd16:
    case UnitEncoding::Bcd32:
    case UnitEncoding::FrequencyBcd16: {
        const int digits = unit.encoding == UnitEncoding::Bcd32 ? 8 : 4;
        // Checked before the cast below, which is undefined outside the range of uint32_t; NaN
        // fails here too.
        if (!(value >= 0.0) || !(value < 4294967296.0)) {
            return nan;
        }
        uint32_t decimal = 0;
        if (!fromBcd(static_cast<uint32_t>(value), digits, decimal)) {
            // A nibble above 9 is no decimal digit, so a value like 0x1A27 yields NaN instead of a
            // number.
            return nan;
        }
        if (unit.encoding == UnitEncoding::FrequencyBcd16) {
            // The code carries no hundreds of MHz, so adding 10000 restores a leading 1 and the
            // result lies between 100 and 199.99 MHz. The 5 kHz cut from 118.275 MHz on encoding
            // do not come back.
            return (10000.0 + decimal) * 1e4; // 0x1827 -> 118.27 MHz
        }
        return decimal;
    }
    case UnitEncoding::String:
        return value;
    }
    return value;
}

} // namespace gaugehost
