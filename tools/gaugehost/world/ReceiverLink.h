#pragma once
// The NAV 1 and NAV 2 receivers with their DMEs and the two ADFs, bound to the host's state: tuned
// by the host's radio state (active frequencies, OBS), they publish the receiver variables the
// modules read ("NAV HAS NAV", "NAV RADIAL", "NAV CDI", "NAV TOFROM", "NAV HAS LOCALIZER",
// "NAV GLIDE SLOPE ERROR", "NAV GS FLAG", "NAV DME", "NAV DMESPEED", "HSI CDI NEEDLE", "ADF SIGNAL",
// "ADF RADIAL", ...). These are computed: a scenario cannot set them while the world runs.
#include "tools/gaugehost/host/SimState.h"
#include "tools/gaugehost/world/AdfReceiver.h"
#include "tools/gaugehost/world/NavReceiver.h"

#include <array>

namespace gaugehost::world {

class ReceiverLink {
public:
    static constexpr int radios = SimState::radioCount;

    ReceiverLink(SimState& state, const NavaidTable& table);
    ReceiverLink(const ReceiverLink&) = delete;
    ReceiverLink& operator=(const ReceiverLink&) = delete;

    void step(const AircraftFix& aircraft, double dt) noexcept;

    const NavReading& nav(int radio) const noexcept { return nav_[static_cast<size_t>(radio)].reading(); }
    const AdfReading& adf(int radio) const noexcept { return adf_[static_cast<size_t>(radio)].reading(); }

private:
    void registerNavVariables();
    void registerAdfVariables();

    SimState& state_;
    const NavaidTable& table_;
    std::array<NavReceiver, radios> nav_;
    std::array<AdfReceiver, radios> adf_;
};

} // namespace gaugehost::world
