#pragma once
// The radios keep their display texts as small zero-terminated UTF-16 buffers of fixed size. Texts are
// formatted narrow with snprintf (bounded) and widened one byte per unit into those buffers.
#include <cstddef>
#include <string_view>

namespace avionics {

// Copies `narrow` up to its terminating zero into `wide`, cut to N - 1 units and always terminated.
template <size_t N> void widenInto(char16_t (&wide)[N], const char* narrow) noexcept {
    static_assert(N > 0);
    size_t i = 0;
    for (; i + 1 < N && narrow[i] != '\0'; ++i) {
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(narrow[i]));
    }
    wide[i] = u'\0';
}

// The text of a buffer up to its terminating zero (or its end when it has none).
template <size_t N> std::u16string_view textOf(const char16_t (&wide)[N]) noexcept {
    size_t length = 0;
    while (length < N && wide[length] != u'\0') {
        ++length;
    }
    return std::u16string_view(wide, length);
}

} // namespace avionics
