#pragma once
// SimConnect VOR list messages as the host sends them: a 28-byte header (size, version, kind 19,
// request id, entry count, entry number, out of) and 77-byte facility entries, packed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testing_host {

struct VorEntry {
    const char* icao = "";
    uint32_t frequency = 0; // Hz
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees
    double altitude = 0.0;  // metres
    uint32_t flags = 0;     // 2 localizer, 4 glide slope, 8 DME
    double glideSlopeLatitude = 0.0;
    double glideSlopeLongitude = 0.0;
};

// A message holding `entries`, claiming `claimed` entries (the real count unless given), cut to
// `cutBytes` fewer bytes than a whole message.
inline std::vector<uint8_t> vorListMessage(const std::vector<VorEntry>& entries, int64_t claimed = -1,
                                           size_t cutBytes = 0) {
    std::vector<uint8_t> bytes(28 + 77 * entries.size(), 0);
    const uint32_t header[7] = {
        static_cast<uint32_t>(bytes.size()),
        1,
        19,
        0,
        static_cast<uint32_t>(claimed < 0 ? static_cast<int64_t>(entries.size()) : claimed),
        0,
        1};
    std::memcpy(bytes.data(), header, sizeof header);
    for (size_t i = 0; i < entries.size(); ++i) {
        const VorEntry& e = entries[i];
        uint8_t* entry = bytes.data() + 28 + 77 * i;
        std::strncpy(reinterpret_cast<char*>(entry), e.icao, 9);
        std::memcpy(entry + 9, &e.latitude, 8);
        std::memcpy(entry + 17, &e.longitude, 8);
        std::memcpy(entry + 25, &e.altitude, 8);
        std::memcpy(entry + 37, &e.frequency, 4);
        std::memcpy(entry + 41, &e.flags, 4);
        std::memcpy(entry + 49, &e.glideSlopeLatitude, 8);
        std::memcpy(entry + 57, &e.glideSlopeLongitude, 8);
        const float angle = 3.0f;
        std::memcpy(entry + 73, &angle, 4);
    }
    bytes.resize(bytes.size() - cutBytes);
    return bytes;
}

} // namespace testing_host
