#pragma once
// The heading bug as the heading loop follows it: a large bug change is followed at a rate that grows
// by 0.01 degree per update up to 1.5 degrees per update, and settles exactly on the bug once within a
// degree of it, so that a turn starts gently.
namespace avionics {

struct HeadingSlew {
    static constexpr double RATE_STEP = 0.01;   // degrees per update, per update
    static constexpr double FASTEST_RATE = 1.5; // degrees per update
    static constexpr double SETTLE_WITHIN = 1.0;

    double heading = 0.0; // degrees, the slewed value
    double target = 0.0;  // degrees
    double rate = 0.0;    // degrees per update

    // One update toward `target`.
    void advance() noexcept;
};

} // namespace avionics
