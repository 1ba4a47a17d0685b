#include "sim/ideal_time.h"

#include "sim/car_run.h"
#include "sim/probe_list.h"

Car IdealCar(const Car& car) {
  Car ideal = car;
  for (const CarProperty p : {CarProperty::kAxleFriction, CarProperty::kAxleRub,
                              CarProperty::kTread, CarProperty::kAero, CarProperty::kWheelMoment}) {
    ideal.Set({p, Pairs::kBoth}, 0);
  }
  return ideal;
}

std::optional<double> IdealFinishTime(const Track& track, const Car& car, double step) {
  const SoloCarRun run = RunCarAlone(track, IdealCar(car), step, ProbeList());
  if (run.outcome.end != CarRunEnd::kRan || run.outcome.failed || run.outcome.records == 0) {
    return std::nullopt;
  }
  return run.results[run.outcome.records].time;
}
