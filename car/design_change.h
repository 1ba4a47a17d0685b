#ifndef RACE_CAR_DESIGN_CHANGE_H_
#define RACE_CAR_DESIGN_CHANGE_H_

#include <cstddef>
#include <span>

#include "car/car.h"
#include "car/car_attribute.h"

// A change a builder can make to a car: by `amount` in the attribute's
// unit, or by that fraction of its value when `relative`. A change of an
// axle or wheel property is made to each pair from its own value. The
// sensitivity weighs each of them, and a fit tells how many runs it takes to
// see each one.
struct DesignChange {
  const char* label;
  CarProperty property;
  double amount;
  bool relative;
};

// How many changes there are: those of every car, and one more of a rub,
// which only cars that have one are weighed for.
inline constexpr std::size_t kDesignChangeCount = 8;
inline constexpr std::size_t kDesignChangeCountWithRub = kDesignChangeCount + 1;

// Every change, in the order the sensitivity races them; with `rub`, the
// rub's change last. A race of cars without a rub is weighed, and printed,
// as it was before the rub existed.
std::span<const DesignChange> DesignChanges(bool rub = false);

// True when an axle of the car has a rub, so that lessening it is a change
// worth weighing.
bool HasRub(const Car& car);

// The car with the change made `sign` times (1 or -1). It may make a value
// the car cannot have (a negative friction): ask the car whether it races.
Car ChangedCar(const Car& car, const DesignChange& change, double sign);

#endif  // RACE_CAR_DESIGN_CHANGE_H_
