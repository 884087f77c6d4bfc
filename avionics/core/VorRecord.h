#pragma once
// One VOR station as the host reported it: its frequency and the whole 77-byte facility entry as
// received, with readers for the entry's fields.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace avionics {

struct VorRecord {
    static constexpr size_t ENTRY_SIZE = 77;
    // Byte offsets inside the entry.
    static constexpr size_t ICAO = 0; // 9 bytes of text
    static constexpr size_t LATITUDE = 9;
    static constexpr size_t LONGITUDE = 17;
    static constexpr size_t ALTITUDE = 25;
    static constexpr size_t MAGNETIC_VARIATION = 33;
    static constexpr size_t FREQUENCY = 37;
    static constexpr size_t FLAGS = 41;
    static constexpr size_t LOCALIZER_COURSE = 45;
    static constexpr size_t GLIDE_SLOPE_LATITUDE = 49;
    static constexpr size_t GLIDE_SLOPE_LONGITUDE = 57;
    static constexpr size_t GLIDE_SLOPE_ALTITUDE = 65;
    static constexpr size_t GLIDE_SLOPE_ANGLE = 73;

    uint32_t frequency = 0; // Hz
    std::array<uint8_t, ENTRY_SIZE> entry{};

    // The ICAO text up to its first zero, at most 9 characters.
    std::string_view icao() const noexcept {
        const char* text = reinterpret_cast<const char*>(entry.data());
        size_t length = 0;
        while (length < 9 && text[length] != '\0') {
            ++length;
        }
        return {text, length};
    }
    double latitude() const noexcept { return field<double>(LATITUDE); }
    double longitude() const noexcept { return field<double>(LONGITUDE); }
    double altitude() const noexcept { return field<double>(ALTITUDE); }
    float magneticVariation() const noexcept { return field<float>(MAGNETIC_VARIATION); }
    uint32_t entryFrequency() const noexcept { return field<uint32_t>(FREQUENCY); }
    uint32_t flags() const noexcept { return field<uint32_t>(FLAGS); }
    float localizerCourse() const noexcept { return field<float>(LOCALIZER_COURSE); }
    double glideSlopeLatitude() const noexcept { return field<double>(GLIDE_SLOPE_LATITUDE); }
    double glideSlopeLongitude() const noexcept { return field<double>(GLIDE_SLOPE_LONGITUDE); }
    double glideSlopeAltitude() const noexcept { return field<double>(GLIDE_SLOPE_ALTITUDE); }
    float glideSlopeAngle() const noexcept { return field<float>(GLIDE_SLOPE_ANGLE); }

    // The same station: the same frequency at the same latitude and longitude, bit for bit (a
    // re-sent entry carries the very same numbers).
    bool samePlaceAs(const VorRecord& other) const noexcept {
        return frequency == other.frequency &&
               std::memcmp(entry.data() + LATITUDE, other.entry.data() + LATITUDE, 2 * sizeof(double)) == 0;
    }

private:
    // The entry is packed, so every field is copied out rather than read in place.
    template <typename T> T field(size_t offset) const noexcept {
        T value{};
        std::memcpy(&value, entry.data() + offset, sizeof value);
        return value;
    }
};

} // namespace avionics
