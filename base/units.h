#ifndef RACE_BASE_UNITS_H_
#define RACE_BASE_UNITS_H_

// Units of the whole program: lengths in inches, weights and forces in
// ounces, times in seconds, angles in radians, energies in ounce-inches and
// moments of inertia in ounce-inch-second squared. A mass is a weight divided
// by the gravity constant.

// Acceleration of gravity (in/s^2).
inline constexpr double kGravity = 386.088;

// Density of air (oz*s^2/in^4), as the run applies it to the drag.
inline constexpr double kAirDensity = 1.8677e-06;

// The results' stand-in for infinity: the radius (in) of a straight piece,
// and the coasting time (s) and distance (in) of a car that would not stop.
inline constexpr double kInfinity = 1000000;

#endif  // RACE_BASE_UNITS_H_
