/*
 * Works out how soon a car would finish with its losses set to zero, by one of two routes.
 * IdealFinishTime strips a copy of the car and has that copy run alone. The other route saves a
 * second trace: IdealCarOnPath decides whether a traced lane can lend its path, and
 * IdealFinishTimeOnPath then runs the stripped car on it, so the lane must still hold that path.
 * Both routes end in FinishOf, which gives a time or none.
 */
#include "sim/ideal_time.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "sim/car_run.h"
#include "sim/probe_list.h"
#include "sim/run_simulation.h"

Car IdealCar(const Car& car) {
  Car ideal = car;
  for (const CarProperty p : {CarProperty::kAxleFriction, CarProperty::kAxleRub,
                              CarProperty::kTread, CarProperty::kAero, CarProperty::kWheelMoment}) {
    ideal.Set({p, Pairs::kBoth}, 0);
  }
  return ideal;
}

namespace {

// The finish time of a run that reached the finish; none for one that did
// not run or broke off.
std::optional<double> FinishOf(const CarRunOutcome& outcome,
                               const std::vector<ProbeResult>& results) {
  if (outcome.end != CarRunEnd::kRan || outcome.failed || outcome.records == 0) {
    return std::nullopt;
  }
  // Records count from 1, so the count is also the index of the last one: after 3 records the
  // finish is results[3].
  return results[outcome.records].time;
}

// The same body and wheel radii, to the bit: a lane traces the same path
// for both.
bool StandsAlike(const Car& a, const Car& b) {
  const BodyProfile p = a.GetBodyProfile();
  const BodyProfile q = b.GetBodyProfile();
  const auto same = [](double x, double y) {
    // Comparing bits is stricter than ==: 0.0 and -0.0 count as different, while a NaN matches its
    // own bit pattern.
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
  };
  return same(p.nose, q.nose) && same(p.base, q.base) && same(p.length, q.length) &&
         same(p.CMx, q.CMx) && same(p.CMh, q.CMh) && same(p.tilt, q.tilt) &&
         same(a.FrontWheel().GetWheelData().radius, b.FrontWheel().GetWheelData().radius) &&
         same(a.RearWheel().GetWheelData().radius, b.RearWheel().GetWheelData().radius);
}

}  // namespace

std::optional<double> IdealFinishTime(const Track& track, const Car& car, double step) {
  const SoloCarRun run = RunCarAlone(track, IdealCar(car), step, ProbeList());
  return FinishOf(run.outcome, run.results);
}

std::optional<Car> IdealCarOnPath(const LaneRun& lane) {
  if (!lane.Traced() || lane.GetCar() == nullptr) return std::nullopt;
  Car ideal = IdealCar(*lane.GetCar());
  if (!ideal.IsRaceable() || !StandsAlike(ideal, *lane.GetCar())) return std::nullopt;
  return ideal;
}

std::optional<double> IdealFinishTimeOnPath(const Track& track, const LaneRun& lane,
                                            const Car& ideal) {
  std::vector<ProbeResult> results;
  const ProbeList probes;
  RunSimulation simulation(track, lane, &ideal, results, probes);
  CarRunOutcome outcome;
  // Set by hand because no RunCar reports it here, and FinishOf turns down any other end.
  outcome.end = CarRunEnd::kRan;
  outcome.records = simulation.Run();
  outcome.failed = simulation.Failed();
  return FinishOf(outcome, results);
}
