/*
 * Runs the NAV and ADF receivers from the host's radio state and lets the modules read the results
 * as host variables. The constructor registers the variables with callbacks into the receivers;
 * step() then tunes and updates the receivers, and a read returns what the latest step left.
 * Because the callbacks hold pointers and references into this object, it must outlive their use.
 */
#include "tools/gaugehost/world/ReceiverLink.h"

#include "tools/gaugehost/world/FlightModel.h"

#include <functional>
#include <utility>

namespace gaugehost::world {
namespace {

constexpr double feetPerNm = GreatCircle::feetPerNm;
constexpr double fpsPerKnot = FlightModel::feetPerSecondPerKnot;

double flag(bool on) noexcept { return on ? 1.0 : 0.0; }

} // namespace

// The receivers are already constructed when the body runs, so the callbacks can refer to them.
// The table is kept by reference and must outlive this object.
ReceiverLink::ReceiverLink(SimState& state, const NavaidTable& table) : state_(state), table_(table) {
    registerNavVariables();
    registerAdfVariables();
}

void ReceiverLink::registerNavVariables() {
    using D = Dimension;
    const int n = radios;
    // One read-only variable per receiver output, indices 1..2.
    auto nav = [this, n](const char* name, Dimension dimension, const char* unit,
                         std::function<double(const NavReading&)> value) {
        // The instance indexes the array directly, so the host must pass 0 for NAV 1 and 1 for NAV
        // 2. The accessor is moved into the callback because it has to live on after this function
        // returns.
        state_.addVariable(name, dimension, unit, n, [this, value = std::move(value)](int instance) {
            return value(nav_[static_cast<size_t>(instance)].reading());
        });
    };
    nav("NAV HAS NAV", D::Boolean, "bool", [](const NavReading& r) { return flag(r.hasNav); });
    nav("NAV HAS LOCALIZER", D::Boolean, "bool", [](const NavReading& r) { return flag(r.hasLocalizer); });
    nav("NAV HAS GLIDE SLOPE", D::Boolean, "bool", [](const NavReading& r) { return flag(r.hasGlideSlope); });
    nav("NAV HAS DME", D::Boolean, "bool", [](const NavReading& r) { return flag(r.hasDme); });
    nav("NAV GS FLAG", D::Boolean, "bool", [](const NavReading& r) { return flag(r.glideSlopeFlag); });
    nav("NAV RADIAL", D::Angle, "degrees", [](const NavReading& r) { return r.radialDegrees; });
    nav("NAV CDI", D::Number, "number", [](const NavReading& r) { return r.cdi; });
    nav("NAV GSI", D::Number, "number", [](const NavReading& r) { return r.gsi; });
    nav("NAV GLIDE SLOPE ERROR", D::Angle, "degrees",
        [](const NavReading& r) { return r.glideSlopeErrorDegrees; });
    nav("NAV TOFROM", D::Number, "number", [](const NavReading& r) { return static_cast<double>(r.toFrom); });
    // Length and speed go to the host in feet and feet per second although the variables name
    // nmiles and knots: 2 nm is handed over as about 12,152. Angles stay in degrees.
    nav("NAV DME", D::Length, "nmiles", [](const NavReading& r) { return r.dmeNm * feetPerNm; });
    nav("NAV DMESPEED", D::Speed, "knots", [](const NavReading& r) { return r.dmeSpeedKnots * fpsPerKnot; });

    // The HSI shows NAV 1.
    const NavReceiver& first = nav_[0];
    state_.addVariable("HSI CDI NEEDLE", D::Number, "number", 0,
                       [&first](int) { return first.reading().cdi; });
    state_.addVariable("HSI GSI NEEDLE", D::Number, "number", 0,
                       [&first](int) { return first.reading().gsi; });
    state_.addVariable("HSI CDI NEEDLE VALID", D::Boolean, "bool", 0,
                       [&first](int) { return flag(first.reading().hasNav); });
    // Validity follows the same field as NAV GS FLAG, not hasGlideSlope.
    state_.addVariable("HSI GSI NEEDLE VALID", D::Boolean, "bool", 0,
                       [&first](int) { return flag(first.reading().glideSlopeFlag); });
    state_.addVariable("HSI HAS LOCALIZER", D::Boolean, "bool", 0,
                       [&first](int) { return flag(first.reading().hasLocalizer); });
}

void ReceiverLink::registerAdfVariables() {
    using D = Dimension;
    state_.addVariable("ADF SIGNAL", D::Number, "number", radios,
                       [this](int instance) { return adf_[static_cast<size_t>(instance)].reading().signal; });
    state_.addVariable("ADF RADIAL", D::Angle, "degrees", radios, [this](int instance) {
        return adf_[static_cast<size_t>(instance)].reading().relativeBearingDegrees;
    });
}

void ReceiverLink::step(const AircraftFix& aircraft, double dt) noexcept {
    for (size_t i = 0; i < nav_.size(); ++i) {
        const NavRadio& radio = state_.nav[i];
        // Receivers are tuned in Hz: 110300 kHz becomes 110,300,000, which fits 32 bits.
        nav_[i].update(table_, static_cast<uint32_t>(radio.activeKHz) * 1000u, radio.obsDegrees, aircraft,
                       dt);
        const AdfRadio& adf = state_.adf[i];
        // The ADF's frequency is in tenths of a kHz, hence 100: 3505 becomes 350,500 Hz.
        adf_[i].update(table_, static_cast<uint32_t>(adf.activeTenths) * 100u, aircraft, dt);
    }
}

} // namespace gaugehost::world
