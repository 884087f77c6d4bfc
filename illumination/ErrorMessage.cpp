/*
 * Shows error texts in a modal box and turns numbers into text for them.
 */
#include "illumination/ErrorMessage.h"

#include "host/HostServices.h"
#include "illumination/ConfigText.h"

#include <cstdio>

namespace illumination {

void showErrorMessage(const std::u16string& text) noexcept {
    host::messageBox(text.c_str(), u"ERROR", MB_ICONERROR);
}

std::u16string decimalText(uint32_t value) {
    char digits[16];
    // The largest value, 4294967295, needs ten digits and a terminator.
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
    return widenBytes(digits);
}

} // namespace illumination
