#pragma once
// Whether a value read from the host can be fed to a control law. The host may hand over NaN,
// infinities or absurd magnitudes (a failed gauge, a corrupted variable); passed on, one of them would
// poison a controller's integral for ever or reach the flight controls as NaN. Each law names the
// physical range beyond which a reading is taken as unusable for that frame.
namespace avionics::reading {

// Finite and within [-limit, limit]; false for NaN.
constexpr bool usable(double value, double limit) noexcept { return value >= -limit && value <= limit; }

inline constexpr double HEADING_LIMIT = 720.0;        // degrees; the host gives 0 to 360
inline constexpr double TURN_RATE_LIMIT = 1000.0;     // degrees per second
inline constexpr double NEEDLE_LIMIT = 1000.0;        // needle units; full scale is 127
inline constexpr double SERVO_LIMIT = 1000.0;         // servo units; the laws keep them within 53
inline constexpr double VERTICAL_SPEED_LIMIT = 1.0e5; // feet per minute
inline constexpr double ALTITUDE_LIMIT = 1.0e6;       // feet; keeps the altitude arithmetic in 32 bits
inline constexpr double GLIDESLOPE_LIMIT = 90.0;      // degrees
inline constexpr double TRIM_LIMIT = 10.0;            // trim indicator; the host gives -1 to +1
// The frame factor (frame time over 1/18 s) must be positive; beyond a minute's frame the trim step
// and the integrals would no longer mean anything.
inline constexpr double FRAME_FACTOR_LIMIT = 1080.0;

constexpr bool usableFrameFactor(double c) noexcept { return c > 0.0 && c <= FRAME_FACTOR_LIMIT; }

} // namespace avionics::reading
