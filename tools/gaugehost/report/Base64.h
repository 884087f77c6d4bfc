#pragma once
// Base64 (RFC 4648, with padding) for embedding pictures in the report as data URIs.
#include <cstdint>
#include <span>
#include <string>

namespace gaugehost::world {

class Base64 {
public:
    static std::string encode(std::span<const uint8_t> bytes);
};

} // namespace gaugehost::world
