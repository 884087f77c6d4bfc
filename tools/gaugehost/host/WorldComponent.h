#pragma once
// A part of the simulated world that moves with time: a flight model, a navaid receiver, the
// electrical system, the environment. Each is added to the SimState and stepped once per frame, in
// the order added, after the scenario's actions of that frame and before the gauges run.
namespace gaugehost {

class SimState;

class WorldComponent {
public:
    virtual ~WorldComponent() = default;
    virtual const char* name() const noexcept = 0;
    // Advances the component by dt seconds of simulated time (not called while paused).
    virtual void step(SimState& state, double dt) = 0;
};

} // namespace gaugehost
