#ifndef RACE_FIT_FIT_MODEL_H_
#define RACE_FIT_FIT_MODEL_H_

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "car/car.h"
#include "fit/fit.h"

class WorkerPool;

// A number the optimiser moves: one car's, or every car's at once.
struct FitColumn {
  FitScope scope = FitScope::kCar;  // kCar or kAllCars
  CarAttribute attribute;
  std::optional<std::size_t> car;  // for kCar
  FitAttributeRange range;
  double start = 0;  // the race file's value (for every car: their mean), within the range
};

// A car at one weight: the runs of a car raced at the same weight are
// one car on the track, raced once for all of them.
struct FitVariant {
  std::size_t car = 0;
  std::optional<double> weightOz;  // none: the race file's weight
};

// The cars of a fit as the numbers of its columns make them, and their times
// on the race's track: every distinct car and weight raced once for each set
// of values, side by side on the pool's threads. A time raced once is kept,
// so that moving one car's number races that car alone.
class FitModel {
 public:
  // The problem and the pool must outlive the model.
  FitModel(const FitProblem& problem, WorkerPool* pool);

  const std::vector<FitColumn>& Columns() const { return columns_; }
  const std::vector<FitVariant>& Variants() const { return variants_; }
  // The variant each run of the problem was raced as.
  std::size_t VariantOfRun(std::size_t run) const { return variantOfRun_[run]; }

  // The race file's car `car` with the columns at `x`, at `weightOz` when
  // given.
  Car CarAt(std::size_t car, const std::vector<double>& x,
            std::optional<double> weightOz = std::nullopt) const;

  // Every variant's finish time with the columns at each of `points`: a
  // row a point, a time a variant, none for one that does not finish.
  std::vector<std::vector<std::optional<double>>> TimesAt(
      const std::vector<std::vector<double>>& points);

  // The finish time of each car, raced side by side; none for one that
  // cannot race or does not finish.
  std::vector<std::optional<double>> RaceCars(const std::vector<Car>& cars) const;

  // Sets of values raced so far.
  std::size_t Evaluations() const { return evaluations_; }

 private:
  // The values of the columns that act on a variant, which its time is kept by.
  std::vector<double> KeyOf(std::size_t variant, const std::vector<double>& x) const;

  const FitProblem& problem_;
  WorkerPool* pool_;
  ProbeList noProbes_;
  std::vector<FitColumn> columns_;
  std::vector<FitVariant> variants_;
  std::vector<std::size_t> variantOfRun_;
  // The columns that act on each variant.
  std::vector<std::vector<std::size_t>> columnsOfVariant_;
  std::vector<std::map<std::vector<double>, std::optional<double>>> times_;
  std::size_t evaluations_ = 0;
};

// The finish time of `car` on the track, run alone at `step` as a lane of the
// race runs; none when it cannot race or does not reach the finish.
std::optional<double> FinishTime(const Track& track, const Car& car, double step,
                                 const ProbeList& probes);

#endif  // RACE_FIT_FIT_MODEL_H_
