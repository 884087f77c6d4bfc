#pragma once
// The failures a user must fix (missing or unreadable textures, a failing copy) are shown at once in a
// modal box with caption "ERROR" and the error icon; the call returns when the box is closed.
#include <cstdint>
#include <string>

namespace illumination {

constexpr uint32_t MB_ICONERROR = 0x10;

void showErrorMessage(const std::u16string& text) noexcept;

// A number in decimal, for the codes in the messages.
std::u16string decimalText(uint32_t value);

} // namespace illumination
