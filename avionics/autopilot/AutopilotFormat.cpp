#include "avionics/autopilot/AutopilotFormat.h"

#include "avionics/radios/RadioText.h"

#include <cstdio>

namespace avionics {
namespace {

// Room for the widest text the formats below can give ("%6.3f" of the largest double is 300-odd
// characters); snprintf cuts anything longer and only the first six characters are used.
constexpr size_t SCRATCH = 24;

// Characters 1 and 2, the separator, then characters 3 to 5 of `t`: the layout of the vertical-speed
// and altitude texts. Both formats have a field width of six, so `t` always has those characters.
void rearrange(const char (&t)[SCRATCH], char separator, char16_t (&out)[AutopilotFormat::FIELD_CAPACITY]) {
    const char text[] = {t[1], t[2], separator, t[3], t[4], t[5], '\0'};
    widenInto(out, text);
}

} // namespace

void AutopilotFormat::verticalSpeed(int32_t feetPerMinute, char16_t (&out)[FIELD_CAPACITY]) noexcept {
    char t[SCRATCH] = {};
    std::snprintf(t, sizeof t, "%6d", static_cast<int>(feetPerMinute));
    const char separator = (t[2] == ' ' || t[2] == '-') ? '.' : ',';
    rearrange(t, separator, out);
}

void AutopilotFormat::baro(double setting, bool hectopascals, char16_t (&out)[FIELD_CAPACITY]) noexcept {
    char t[SCRATCH] = {};
    std::snprintf(t, sizeof t, hectopascals ? "%6.3f" : "%5.2f ", setting);
    t[6] = '\0'; // both formats are at least six wide; a longer text is cut to the field
    t[2] = ',';
    widenInto(out, t);
}

void AutopilotFormat::selectedAltitude(int32_t feet, char16_t (&out)[FIELD_CAPACITY]) noexcept {
    char t[SCRATCH] = {};
    std::snprintf(t, sizeof t, "%06d", static_cast<int>(feet));
    if (t[1] == '0') {
        t[1] = ' ';
    }
    rearrange(t, ',', out);
}

} // namespace avionics
