#ifndef RACE_FIT_LOCAL_SEARCH_H_
#define RACE_FIT_LOCAL_SEARCH_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// A bounded, derivative-free local search with NLopt, set up in one place
// for the fit to measured times and the search for the fastest car.

// A number of the point searched: the objective, or a constraint that the
// point keeps where it is at most 0.
using PointFunction = std::function<double(const std::vector<double>&)>;

enum class LocalMethod {
  // A quadratic model of the objective within the bounds (BOBYQA), or, for
  // one number alone, which it cannot model, Subplex. No constraints.
  kModelled,
  // Linear models of the objective and the constraints (COBYLA).
  kConstrained,
};

struct LocalSearchSetup {
  LocalMethod method = LocalMethod::kModelled;
  std::vector<double> lower;
  std::vector<double> upper;
  std::vector<double> firstStep;
  // The search stops when a step moves every number by less than this,
  // relative to the number or absolute.
  std::optional<double> relativeTolerance;
  std::optional<double> absoluteTolerance;
  // It stops as soon as the objective is at most this.
  std::optional<double> stopValue;
  std::size_t mostEvaluations = 0;
  PointFunction objective;
  std::vector<PointFunction> constraints;  // kConstrained only
};

enum class LocalSearchEnd {
  kConverged,  // at its tolerance, or where no step changes the objective
  kBudget,     // at its most evaluations or time
  kFailed,     // NLopt gave up; x is the best point it reached
};

// Moves x, which starts within the bounds, to where the search ends.
LocalSearchEnd SearchLocally(const LocalSearchSetup& setup, std::vector<double>& x);

#endif  // RACE_FIT_LOCAL_SEARCH_H_
