#ifndef RACE_SIM_SIM_CONSTANTS_H_
#define RACE_SIM_SIM_CONSTANTS_H_

inline constexpr double kGravity = 386.088;        // in/s^2
inline constexpr double kInfinity = 1000000;       // radius of a straight piece; never-stopping coast
inline constexpr double kAirDensity = 1.8677e-06;  // oz*s^2/in^4

#endif  // RACE_SIM_SIM_CONSTANTS_H_
