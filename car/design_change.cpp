/*
 * Holds the table of design changes and makes one on a copy of a car, leaving the original as it
 * was. Callers can use HasRub to choose how much of the table DesignChanges hands out, then pass
 * each row to ChangedCar.
 */
#include "car/design_change.h"

#include <iterator>

namespace {

// CMx is measured forward from the rear axle: toward the rear is less.
constexpr DesignChange kChanges[] = {
    {"weight +0.1 oz", CarProperty::kWeight, 0.1, false},
    {"CMx 0.1 in toward the rear", CarProperty::kCMx, -0.1, false},
    {"CMh +0.1 in", CarProperty::kCMh, 0.1, false},
    {"axle friction -0.01 (both axles)", CarProperty::kAxleFriction, -0.01, false},
    {"tread -0.001 (all wheels)", CarProperty::kTread, -0.001, false},
    {"aero -0.05", CarProperty::kAero, -0.05, false},
    {"wheel moment -10 %", CarProperty::kWheelMoment, -0.10, true},
    {"cross-section -10 %", CarProperty::kCross, -0.10, true},
    {"rub -10 % (both axles)", CarProperty::kAxleRub, -0.10, true},
};

// Checks the count, not the order: the rub row must stay last, since leaving it out means taking
// the first eight.
static_assert(std::size(kChanges) == kDesignChangeCountWithRub);

}  // namespace

std::span<const DesignChange> DesignChanges(bool rub) {
  return std::span<const DesignChange>(kChanges).first(rub ? kDesignChangeCountWithRub
                                                           : kDesignChangeCount);
}

bool HasRub(const Car& car) {
  return car.Get({CarProperty::kAxleRub, Pairs::kFront}) != 0 ||
         car.Get({CarProperty::kAxleRub, Pairs::kRear}) != 0;
}

Car ChangedCar(const Car& car, const DesignChange& change, double sign) {
  Car changed = car;
  const auto apply = [&](Pairs pairs) {
    const CarAttribute attribute{change.property, pairs};
    const double value = car.Get(attribute);
    // With -0.10 relative, sign 1 gives 0.9 of the value and -1 gives 1.1, so the two don't undo
    // each other exactly.
    changed.Set(attribute, change.relative ? value * (1 + sign * change.amount)
                                           : value + sign * change.amount);
  };
  if (CarAttribute{change.property}.PerPair()) {
    apply(Pairs::kFront);
    apply(Pairs::kRear);
  } else {
    apply(Pairs::kBoth);
  }
  return changed;
}
