#include "avionics/core/HeadingDriver.h"

#include <cmath>

namespace avionics {

void HeadingDriver::bind() {
    drift_.registerName("GyroDriftAngle");
    output_.registerName("HsiHeading");
    heading_.bind("PLANE HEADING DEGREES MAGNETIC", "degrees", 0);
}

void HeadingDriver::update() const noexcept {
    // One correction only: the indicator expects 0..360 from a drift of less than a turn, and shows
    // exactly 360 rather than 0 for north.
    double indicated = heading_.read() + drift_.get();
    if (indicated < 0.0) {
        indicated += 360.0;
    } else if (indicated > 360.0) {
        indicated -= 360.0;
    }
    // A heading or drift that is no finite number gives no heading: the card keeps the last one
    // rather than being handed NaN or an infinity.
    if (std::isfinite(indicated)) {
        output_.set(indicated);
    }
}

} // namespace avionics
