#ifndef RACE_SIM_IDEAL_TIME_H_
#define RACE_SIM_IDEAL_TIME_H_

#include <optional>

#include "car/car.h"
#include "lane/lane_run.h"
#include "track/track.h"

// The car as it would be if nothing but its weight counted: no axle
// friction, no tread friction, no air drag, no wheel inertia.
Car IdealCar(const Car& car);

// The finish time (s) of the ideal car on this track at this step: what the
// car's shape and weight allow, the bound its losses are measured against.
// None when that car cannot be set on the track or traced, or does not
// finish.
std::optional<double> IdealFinishTime(const Track& track, const Car& car, double step);

// The ideal car of a lane whose path is traced, when it stands and rolls
// where the lane's car does (the same body and wheel radii) and may race:
// its path would be traced the same, so its run takes the lane's path. None
// otherwise.
std::optional<Car> IdealCarOnPath(const LaneRun& lane);

// IdealFinishTime of the lane's car, `ideal` being IdealCarOnPath(lane), run
// on the lane's path rather than traced again: the same time.
std::optional<double> IdealFinishTimeOnPath(const Track& track, const LaneRun& lane,
                                            const Car& ideal);

#endif  // RACE_SIM_IDEAL_TIME_H_
