#ifndef RACE_SIM_IDEAL_TIME_H_
#define RACE_SIM_IDEAL_TIME_H_

#include <optional>

#include "car/car.h"
#include "track/track.h"

// The car as it would be if nothing but its weight counted: no axle
// friction, no tread friction, no air drag, no wheel inertia.
Car IdealCar(const Car& car);

// The finish time (s) of the ideal car on this track at this step: what the
// car's shape and weight allow, the bound its losses are measured against.
// None when that car cannot be set on the track or traced, or does not
// finish.
std::optional<double> IdealFinishTime(const Track& track, const Car& car, double step);

#endif  // RACE_SIM_IDEAL_TIME_H_
