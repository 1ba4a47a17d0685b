/*
 * Runs a copy of the car without its losses down a lane of its own, with no probes, and takes the
 * time of the last record.
 */
#include "sim/ideal_time.h"

#include <memory>
#include <vector>

#include "lane/lane_run.h"
#include "sim/probe_list.h"
#include "sim/run_simulation.h"

Car IdealCar(const Car& car) {
  Car ideal = car;
  for (const CarProperty p : {CarProperty::kAxleFriction, CarProperty::kTread, CarProperty::kAero,
                              CarProperty::kWheelMoment}) {
    ideal.Set({p, Pairs::kBoth}, 0);
  }
  return ideal;
}

std::optional<double> IdealFinishTime(const Track& track, const Car& car, double step) {
  LaneRun lane(&track);
  lane.SetCar(std::make_unique<Car>(IdealCar(car)));
  lane.SetStep(step);
  if (!lane.SetOnTrack() || !lane.Trace()) return std::nullopt;
  const ProbeList noProbes;
  std::vector<ProbeResult> results;
  RunSimulation run(track, lane, results, noProbes);
  const std::size_t count = run.Run();
  if (run.Failed() || count == 0) return std::nullopt;
  // Records count from 1, slot 0 being for a car that could not start, so the last is at count.
  return results[count].time;
}
