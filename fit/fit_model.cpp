/*
 * Turns a fit problem into tables linked by index, then answers requests for finish times from
 * them. The constructor derives the columns, the distinct variants and the columns acting on each,
 * and these stay fixed afterwards. TimesAt cuts each point down to one key a variant, has RaceCars
 * run the keys not yet stored, and reads its whole answer from times_. The pool's work writes only
 * to a local vector, and times_ is filled after it.
 */
#include "fit/fit_model.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/worker_pool.h"
#include "sim/car_run.h"

namespace {

// Two runs are at one weight when their weights are the same number.
std::optional<double> RunWeight(const MeasuredRun& run, const Car& car) {
  // A run that states the car's own weight gets none, so it shares a variant with runs that state
  // no weight.
  if (run.weightOz && *run.weightOz != car.Weight()) return run.weightOz;
  return std::nullopt;
}

}  // namespace

std::optional<double> FinishTime(const Track& track, const Car& car, double step,
                                 const ProbeList& probes) {
  if (car.WhyNotRaceable()) return std::nullopt;
  const SoloCarRun run = RunCarAlone(track, car, step, probes);
  // The last record is read at index count, so zero records must be ruled out first. With 3
  // probes, the finish is the record for probe 4.
  const std::size_t count = run.outcome.records;
  // The finish answers the probe after the file's own.
  if (run.outcome.end != CarRunEnd::kRan || run.outcome.failed || count == 0 ||
      run.results[count].probe != probes.Count() + 1) {
    return std::nullopt;
  }
  return run.results[count].time;
}

FitModel::FitModel(const FitProblem& problem, WorkerPool* pool) : problem_(problem), pool_(pool) {
  std::vector<std::size_t> carsWithRuns;
  for (const MeasuredRun& run : problem.runs) carsWithRuns.push_back(run.car);
  // Sorted first, because std::unique drops only neighbouring duplicates.
  std::sort(carsWithRuns.begin(), carsWithRuns.end());
  carsWithRuns.erase(std::unique(carsWithRuns.begin(), carsWithRuns.end()), carsWithRuns.end());

  for (const FitParameterSpec& spec : problem.parameters) {
    // Lane offsets get no column, as they change no car.
    if (spec.scope == FitScope::kLane || !spec.attribute) continue;
    const std::optional<FitAttributeRange> range = FitRangeOf(spec.attribute->property);
    if (!range) continue;
    const auto clamp = [&](double value) { return std::clamp(value, range->lower, range->upper); };
    if (spec.scope == FitScope::kCar) {
      // A car without runs gets no column, though it still counts in the mean below.
      for (const std::size_t car : carsWithRuns) {
        columns_.push_back({FitScope::kCar, *spec.attribute, car, *range,
                            clamp(problem.cars[car].Get(*spec.attribute))});
      }
    } else {
      double sum = 0;
      for (const Car& car : problem.cars) sum += car.Get(*spec.attribute);
      const double mean = problem.cars.empty() ? 0 : sum / static_cast<double>(problem.cars.size());
      columns_.push_back({FitScope::kAllCars, *spec.attribute, std::nullopt, *range, clamp(mean)});
    }
  }

  // Each distinct car and weight, in the order the runs first name them.
  for (const MeasuredRun& run : problem.runs) {
    const FitVariant variant{run.car, RunWeight(run, problem.cars[run.car])};
    const auto same = [&](const FitVariant& v) {
      return v.car == variant.car && v.weightOz == variant.weightOz;
    };
    const auto found = std::find_if(variants_.begin(), variants_.end(), same);
    // Taken before the push_back, which may invalidate found. For a new variant the index equals
    // the current size, which is the place it is about to fill.
    variantOfRun_.push_back(static_cast<std::size_t>(found - variants_.begin()));
    if (found == variants_.end()) variants_.push_back(variant);
  }
  for (const FitVariant& variant : variants_) {
    std::vector<std::size_t> acting;
    // Ascending k fixes the order of the numbers in a key, which KeyOf writes and TimesAt reads
    // back.
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      if (columns_[k].scope == FitScope::kAllCars || columns_[k].car == variant.car) {
        acting.push_back(k);
      }
    }
    columnsOfVariant_.push_back(std::move(acting));
  }
  times_.resize(variants_.size());
}

Car FitModel::CarAt(std::size_t car, const std::vector<double>& x,
                    std::optional<double> weightOz) const {
  Car made = problem_.cars[car];
  if (weightOz) made.Set(CarAttribute{CarProperty::kWeight}, *weightOz);
  for (std::size_t k = 0; k < columns_.size(); ++k) {
    if (columns_[k].scope == FitScope::kAllCars || columns_[k].car == car) {
      made.Set(columns_[k].attribute, x[k]);
    }
  }
  return made;
}

// With one column for each of three cars and x = {0.1, 0.2, 0.3}, the second car's key is {0.2}.
// Changing x[0] leaves that key alone, so its stored time still serves.
std::vector<double> FitModel::KeyOf(std::size_t variant, const std::vector<double>& x) const {
  std::vector<double> key;
  for (const std::size_t k : columnsOfVariant_[variant]) key.push_back(x[k]);
  return key;
}

std::vector<std::optional<double>> FitModel::RaceCars(const std::vector<Car>& cars) const {
  const ProbeList& probes = problem_.probes ? *problem_.probes : noProbes_;
  std::vector<std::optional<double>> times(cars.size());
  ForEachPiece(pool_, cars.size(), [&](std::size_t k) {
    // Each piece writes only its own element of a vector sized beforehand, so the order in which
    // pieces finish does not matter.
    times[k] = FinishTime(*problem_.track, cars[k], problem_.step, probes);
  });
  return times;
}

std::vector<std::vector<std::optional<double>>> FitModel::TimesAt(
    const std::vector<std::vector<double>>& points) {
  // What has not been raced yet, each once.
  std::set<std::pair<std::size_t, std::vector<double>>> wanted;
  for (const std::vector<double>& x : points) {
    for (std::size_t v = 0; v < variants_.size(); ++v) {
      std::vector<double> key = KeyOf(v, x);
      if (!times_[v].contains(key)) wanted.emplace(v, std::move(key));
    }
  }
  // Copied to a vector so that toRace, cars and raced share one index, and so that the keys can be
  // moved out later.
  std::vector<std::pair<std::size_t, std::vector<double>>> toRace(wanted.begin(), wanted.end());
  std::vector<Car> cars;
  for (const auto& [v, key] : toRace) {
    Car car = problem_.cars[variants_[v].car];
    if (variants_[v].weightOz) car.Set(CarAttribute{CarProperty::kWeight}, *variants_[v].weightOz);
    for (std::size_t i = 0; i < key.size(); ++i) {
      car.Set(columns_[columnsOfVariant_[v][i]].attribute, key[i]);
    }
    cars.push_back(std::move(car));
  }
  const std::vector<std::optional<double>> raced = RaceCars(cars);
  for (std::size_t k = 0; k < toRace.size(); ++k) {
    // A car that does not finish is stored too, as an empty time, and is not raced again at these
    // values.
    times_[toRace[k].first].emplace(std::move(toRace[k].second), raced[k]);
  }
  // Counts points asked for, including those answered wholly from stored times.
  evaluations_ += points.size();

  std::vector<std::vector<std::optional<double>>> times;
  for (const std::vector<double>& x : points) {
    std::vector<std::optional<double>>& row = times.emplace_back();
    for (std::size_t v = 0; v < variants_.size(); ++v) row.push_back(times_[v].at(KeyOf(v, x)));
  }
  return times;
}
