#pragma once
// The name of a per-unit variable or file, formed from a pattern with one %d ("Com%dFreqInnerKnob",
// "Com_%d.txt") and the unit's index, bounded to its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace avionics {

struct IndexedName {
    static constexpr size_t CAPACITY = 48;
    char text[CAPACITY] = {};

    IndexedName(const char* pattern, int32_t index) noexcept {
        std::snprintf(text, sizeof text, pattern, static_cast<int>(index));
    }
};

} // namespace avionics
