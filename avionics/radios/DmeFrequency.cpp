/*
 * Keeps the frequency on its 0.05 MHz grid: the steps assume a valid pair and leave a valid one,
 * so load() checks the file's values before taking them.
 */
#include "avionics/radios/DmeFrequency.h"

#include "avionics/core/StateFile.h"

#include <array>

namespace avionics {

bool DmeFrequency::valid(int32_t mhz, int32_t hundredths) noexcept {
    return mhz >= LOWEST_MHZ && mhz <= HIGHEST_MHZ && hundredths >= 0 && hundredths <= 95 &&
           hundredths % 5 == 0;
}

void DmeFrequency::stepMhz(bool up) noexcept {
    mhz += up ? 1 : -1;
    if (mhz > HIGHEST_MHZ) {
        mhz = LOWEST_MHZ;
    } else if (mhz < LOWEST_MHZ) {
        mhz = HIGHEST_MHZ;
    }
}

void DmeFrequency::stepTenth(bool up) noexcept {
    hundredths += up ? 10 : -10;
    // The wrap adds or removes a whole 100 and leaves mhz alone: 95 up is 105, then 5; 0 down is
    // -10, then 90.
    if (hundredths > 95) {
        hundredths -= 100;
    } else if (hundredths < 0) {
        hundredths += 100;
    }
}

bool DmeFrequency::applyPull(bool pulled) noexcept {
    // Pulling turns 85 into 80 and pushing turns 80 into 85; a value already on the right step is
    // left as it is.
    if (pulled && hundredths % 10 == 5) {
        hundredths -= 5;
        return true;
    }
    if (!pulled && hundredths % 10 == 0) {
        hundredths += 5;
        return true;
    }
    return false;
}

bool DmeFrequency::load(const std::u16string& path) {
    std::array<int32_t, 2> values{};
    if (!StateFile::readInt32s(path, values) || !valid(values[0], values[1])) {
        mhz = LOWEST_MHZ;
        hundredths = 0;
        return false;
    }
    mhz = values[0];
    hundredths = values[1];
    return true;
}

bool DmeFrequency::save(const std::u16string& path) const {
    const std::array<int32_t, 2> values{mhz, hundredths};
    return StateFile::writeInt32s(path, values);
}

} // namespace avionics
