#include "fit/fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

#include "base/text.h"
#include "car/design_change.h"
#include "fit/fit_model.h"
#include "fit/local_search.h"

namespace {

constexpr std::string_view kAllPrefix = "all:";
constexpr std::string_view kLaneOffset = "lane.offset";

// The properties a fit moves: the losses that no builder can measure.
constexpr CarProperty kFittable[] = {CarProperty::kAxleFriction, CarProperty::kTread,
                                     CarProperty::kAero, CarProperty::kAxleRub};

constexpr std::string_view kAxleSource =
    "a third to twice the 0.167 that Mann, Gibbs and Sah (Mechanical Sciences 3, 73-84, 2012) "
    "measured by spin-down on an axle without graphite";
constexpr std::string_view kTreadSource =
    "a tenth to three times the 0.01 of the stock wheel kits; no published measurement is at hand";
constexpr std::string_view kRubSource =
    "up to the pull of the axle friction itself on a 5 oz car (0.1 oz an axle); no published "
    "measurement is at hand";
constexpr std::string_view kAeroSource =
    "a streamlined body to above the drag coefficient of 1.1 that Mann, Gibbs and Sah "
    "(Mechanical Sciences 3, 73-84, 2012) give for their car";

// The optimiser stops when a step moves every number by less than this
// share of it: far below what any scatter of real times can tell.
constexpr double kRelativeTolerance = 1e-11;
// Most sets of values the optimiser may race, for each number it moves.
constexpr std::size_t kEvaluationsPerColumn = 400;
constexpr std::size_t kMinEvaluations = 1000;
// The optimiser's first step: this share of the number's range.
constexpr double kFirstStepShare = 0.05;
// The step of the finite differences: this share of the number, and at
// least this share of its range.
constexpr double kDifferenceShare = 1e-5;
constexpr double kDifferenceFloorShare = 1e-6;
// A sum of squares that no set of values where every car finishes reaches.
constexpr double kNoFinishPenalty = 1e30;
// A parameter's column of the weighted Jacobian, scaled to unit length, that
// comes this close to a combination of the others cannot be told from them.
constexpr double kCollinearSingularValue = 1e-7;
// A column shorter than this share of the times' own size changes no time.
constexpr double kNoEffect = 1e-12;
// A component of the near-null direction that names its parameter in the message.
constexpr double kNamedComponent = 0.2;
// A value within this share of its range of a bound is at the bound.
constexpr double kAtBoundShare = 1e-6;
constexpr double kMillisecondsPerSecond = 1000;

// A car's name in quotes, as messages show it. Put together by appending:
// g++ 12 warns of a false overlap in a quote plus a text.
std::string QuotedName(const Car& car) {
  std::string quoted(1, '"');
  quoted += Printable(car.Name());
  quoted += '"';
  return quoted;
}

std::string ColumnName(const FitColumn& column, const FitProblem& problem) {
  if (column.scope == FitScope::kAllCars) {
    return std::string(kAllPrefix) + CarAttributeName(column.attribute);
  }
  return CarAttributeName(column.attribute) + " of " + QuotedName(problem.cars[*column.car]);
}

// The lanes that runs name, in order.
std::vector<std::size_t> LanesOfRuns(const std::vector<MeasuredRun>& runs) {
  std::set<std::size_t> lanes;
  for (const MeasuredRun& run : runs) {
    if (run.lane) lanes.insert(*run.lane);
  }
  return {lanes.begin(), lanes.end()};
}

bool FitsLanes(const FitProblem& problem) {
  return std::any_of(problem.parameters.begin(), problem.parameters.end(),
                     [](const FitParameterSpec& spec) { return spec.scope == FitScope::kLane; });
}

// Each run's weight: 1/error^2; a run without an error weighs as one with
// the root mean square of the others'; all alike when none has one.
std::vector<double> RunWeights(const std::vector<MeasuredRun>& runs) {
  double sum = 0;
  std::size_t stated = 0;
  for (const MeasuredRun& run : runs) {
    if (run.errorS && *run.errorS > 0) {
      sum += *run.errorS * *run.errorS;
      ++stated;
    }
  }
  const double typical = stated ? sum / static_cast<double>(stated) : 1;
  std::vector<double> weights;
  for (const MeasuredRun& run : runs) {
    weights.push_back(run.errorS && *run.errorS > 0 ? 1 / (*run.errorS * *run.errorS)
                                                    : 1 / typical);
  }
  return weights;
}

// The lanes' time offsets, summing to 0, that best fit what the cars' times
// leave of the measured ones (each run's `left`, in its lane `laneOf`):
// each lane's weighted mean, less a share of their sum that weighs the
// lanes by how well their means are known.
std::vector<double> LaneOffsets(const std::vector<double>& left, const std::vector<double>& weights,
                                const std::vector<std::size_t>& laneOf, std::size_t lanes) {
  std::vector<double> sum(lanes, 0), weight(lanes, 0);
  for (std::size_t i = 0; i < left.size(); ++i) {
    sum[laneOf[i]] += weights[i] * left[i];
    weight[laneOf[i]] += weights[i];
  }
  double means = 0, spread = 0;
  for (std::size_t l = 0; l < lanes; ++l) {
    means += sum[l] / weight[l];
    spread += 1 / weight[l];
  }
  std::vector<double> offsets(lanes);
  for (std::size_t l = 0; l < lanes; ++l) {
    offsets[l] = sum[l] / weight[l] - means / spread / weight[l];
  }
  return offsets;
}

// The fit's workings on one problem: the model, the runs' weights and lanes.
class Fitter {
 public:
  Fitter(const FitProblem& problem, WorkerPool* pool)
      : problem_(problem), model_(problem, pool), weights_(RunWeights(problem.runs)) {
    if (FitsLanes(problem)) {
      lanes_ = LanesOfRuns(problem.runs);
      for (const MeasuredRun& run : problem.runs) {
        laneOf_.push_back(static_cast<std::size_t>(
            std::lower_bound(lanes_.begin(), lanes_.end(), run.lane.value_or(0)) - lanes_.begin()));
      }
    }
  }

  FitModel& Model() { return model_; }
  const std::vector<std::size_t>& Lanes() const { return lanes_; }
  const std::vector<double>& Weights() const { return weights_; }
  std::size_t Columns() const { return model_.Columns().size(); }
  // p: the columns and the lanes' offsets but one, which their sum fixes.
  std::size_t FreeParameters() const {
    return Columns() + (lanes_.empty() ? 0 : lanes_.size() - 1);
  }

  std::vector<double> Start() const {
    std::vector<double> x;
    for (const FitColumn& column : model_.Columns()) x.push_back(column.start);
    return x;
  }

  // Each run's time from the cars' times alone; none when a car does not finish.
  std::optional<std::vector<double>> CarTimes(
      const std::vector<std::optional<double>>& variants) const {
    std::vector<double> times;
    for (std::size_t i = 0; i < problem_.runs.size(); ++i) {
      const std::optional<double>& time = variants[model_.VariantOfRun(i)];
      if (!time) return std::nullopt;
      times.push_back(*time);
    }
    return times;
  }

  std::vector<double> OffsetsFor(const std::vector<double>& carTimes) const {
    if (lanes_.empty()) return {};
    std::vector<double> left;
    for (std::size_t i = 0; i < carTimes.size(); ++i) {
      left.push_back(problem_.runs[i].timeS - carTimes[i]);
    }
    return LaneOffsets(left, weights_, laneOf_, lanes_.size());
  }

  // Measured minus predicted, each run.
  std::vector<double> Residuals(const std::vector<double>& carTimes,
                                const std::vector<double>& offsets) const {
    std::vector<double> residuals;
    for (std::size_t i = 0; i < carTimes.size(); ++i) {
      const double offset = lanes_.empty() ? 0 : offsets[laneOf_[i]];
      residuals.push_back(problem_.runs[i].timeS - carTimes[i] - offset);
    }
    return residuals;
  }

  double WeightedSquares(const std::vector<double>& residuals) const {
    double sum = 0;
    for (std::size_t i = 0; i < residuals.size(); ++i)
      sum += weights_[i] * residuals[i] * residuals[i];
    return sum;
  }

  // The weighted sum of squares at x, the lanes' offsets solved for.
  double Objective(const std::vector<double>& x) {
    const std::optional<std::vector<double>> times = CarTimes(model_.TimesAt({x})[0]);
    if (!times) return kNoFinishPenalty;
    return WeightedSquares(Residuals(*times, OffsetsFor(*times)));
  }

  // The finite-difference step of column k at x, toward the inside of its range.
  double StepOf(std::size_t k, double x) const {
    const FitAttributeRange& range = model_.Columns()[k].range;
    return std::max(std::abs(x) * kDifferenceShare,
                    (range.upper - range.lower) * kDifferenceFloorShare);
  }

  // The weighted Jacobian of the runs' predicted times at x: a column for
  // each of the model's columns by central differences (forward or backward
  // at a bound), then one for each lane's offset but the last, which is
  // minus their sum. None when a car does not finish near x.
  std::optional<Eigen::MatrixXd> Jacobian(const std::vector<double>& x) {
    const std::size_t n = problem_.runs.size();
    const std::size_t columns = Columns();
    std::vector<std::vector<double>> points;
    std::vector<double> below(columns), above(columns);
    for (std::size_t k = 0; k < columns; ++k) {
      const FitAttributeRange& range = model_.Columns()[k].range;
      const double h = StepOf(k, x[k]);
      below[k] = std::max(range.lower, x[k] - h);
      above[k] = std::min(range.upper, x[k] + h);
      points.push_back(x);
      points.back()[k] = below[k];
      points.push_back(x);
      points.back()[k] = above[k];
    }
    const std::vector<std::vector<std::optional<double>>> times = model_.TimesAt(points);
    Eigen::MatrixXd jacobian = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(n),
                                                     static_cast<Eigen::Index>(FreeParameters()));
    for (std::size_t k = 0; k < columns; ++k) {
      const std::optional<std::vector<double>> low = CarTimes(times[2 * k]);
      const std::optional<std::vector<double>> high = CarTimes(times[2 * k + 1]);
      if (!low || !high) return std::nullopt;
      for (std::size_t i = 0; i < n; ++i) {
        jacobian(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(k)) =
            std::sqrt(weights_[i]) * ((*high)[i] - (*low)[i]) / (above[k] - below[k]);
      }
    }
    const std::size_t last = lanes_.size() - 1;
    for (std::size_t i = 0; i < n && !lanes_.empty(); ++i) {
      const double root = std::sqrt(weights_[i]);
      for (std::size_t l = 0; l < last; ++l) {
        const double d = laneOf_[i] == l ? 1 : laneOf_[i] == last ? -1 : 0;
        jacobian(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(columns + l)) = root * d;
      }
    }
    return jacobian;
  }

  // The name of free parameter j of the Jacobian.
  std::string FreeName(std::size_t j) const {
    if (j < Columns()) return ColumnName(model_.Columns()[j], problem_);
    return "lane.offset of lane " + std::to_string(lanes_[j - Columns()]);
  }

 private:
  const FitProblem& problem_;
  FitModel model_;
  std::vector<double> weights_;
  std::vector<std::size_t> lanes_;   // with runs, when lane offsets are fitted
  std::vector<std::size_t> laneOf_;  // each run's index into lanes_
};

// Why the Jacobian's columns do not determine the parameters: one that
// changes no time, or a combination of them that changes none.
std::optional<std::string> CollinearColumns(const Fitter& fitter, const Eigen::MatrixXd& jacobian) {
  const Eigen::Index p = jacobian.cols();
  Eigen::MatrixXd scaled = jacobian;
  double largest = 0;
  for (Eigen::Index j = 0; j < p; ++j) largest = std::max(largest, jacobian.col(j).norm());
  for (Eigen::Index j = 0; j < p; ++j) {
    const double norm = jacobian.col(j).norm();
    if (norm <= kNoEffect * std::max(largest, 1.0)) {
      return fitter.FreeName(static_cast<std::size_t>(j)) +
             " changes none of the measured times; leave it out";
    }
    scaled.col(j) /= norm;
  }
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(scaled, Eigen::ComputeFullV);
  const Eigen::VectorXd& values = svd.singularValues();
  if (values(p - 1) > kCollinearSingularValue * values(0)) return std::nullopt;
  const Eigen::VectorXd direction = svd.matrixV().col(p - 1);
  std::string names;
  for (Eigen::Index j = 0; j < p; ++j) {
    if (std::abs(direction(j)) < kNamedComponent) continue;
    names += (names.empty() ? "" : ", ") + fitter.FreeName(static_cast<std::size_t>(j));
  }
  return "the runs cannot tell apart " + names +
         ": together they change the measured times alike; fit fewer of them, or race the cars "
         "in more lanes or at other weights";
}

// Which of a car's numbers two attributes name share a member: axle.friction
// and front.axle.friction both move the front axle.
bool Overlap(const CarAttribute& a, const CarAttribute& b) {
  if (a.property != b.property) return false;
  return a.pairs == Pairs::kBoth || b.pairs == Pairs::kBoth || a.pairs == b.pairs;
}

std::optional<std::string> SpecSetError(const FitProblem& problem) {
  if (problem.runs.empty()) return "there are no measured runs to fit";
  if (problem.parameters.empty()) return "there is no parameter to fit";
  const std::vector<FitParameterSpec>& specs = problem.parameters;
  for (std::size_t a = 0; a < specs.size(); ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      const bool bothLanes = specs[a].scope == FitScope::kLane && specs[b].scope == FitScope::kLane;
      const bool overlap = specs[a].attribute && specs[b].attribute &&
                           Overlap(*specs[a].attribute, *specs[b].attribute);
      if (bothLanes || overlap) {
        return FitParameterName(specs[b]) + " and " + FitParameterName(specs[a]) +
               " both set the same number; fit one of them";
      }
    }
  }
  if (FitsLanes(problem)) {
    for (const MeasuredRun& run : problem.runs) {
      if (!run.lane) {
        return "lane.offset needs the lane of every run, and the run of line " +
               std::to_string(run.line) +
               " has none; name the lanes, or fit without lane.offset (--fit-param axle.friction)";
      }
    }
    if (LanesOfRuns(problem.runs).size() < 2) {
      return "lane.offset needs runs in two lanes or more: the offsets sum to 0";
    }
  }
  // A car's runs at one weight tell one number of its own.
  std::size_t perCar = 0;
  for (const FitParameterSpec& spec : specs) perCar += spec.scope == FitScope::kCar ? 1 : 0;
  for (std::size_t car = 0; car < problem.cars.size() && perCar > 1; ++car) {
    std::set<double> weights;
    for (const MeasuredRun& run : problem.runs) {
      if (run.car == car) weights.insert(run.weightOz.value_or(problem.cars[car].Weight()));
    }
    if (!weights.empty() && weights.size() < perCar) {
      return QuotedName(problem.cars[car]) + " has runs at " + std::to_string(weights.size()) +
             (weights.size() == 1 ? " weight" : " weights") + ", which tell " +
             (weights.size() == 1 ? "one number" : "as many numbers") + " of its own, and " +
             std::to_string(perCar) +
             " per-car parameters are asked; fit one per weight, or race it at other weights";
    }
  }
  for (const MeasuredRun& run : problem.runs) {
    if (std::optional<std::string> why = run.weightOz ? [&] {
          Car car = problem.cars[run.car];
          car.Set(CarAttribute{CarProperty::kWeight}, *run.weightOz);
          return car.WhyNotRaceable();
        }()
                                                      : problem.cars[run.car].WhyNotRaceable()) {
      return QuotedName(problem.cars[run.car]) + " of line " + std::to_string(run.line) +
             " cannot race: " + *why;
    }
  }
  return std::nullopt;
}

FitChangeWorth WorthOf(FitModel& model, const Car& car, double time, const DesignChange& change,
                       double sigma) {
  FitChangeWorth worth;
  worth.change = change.label;
  const std::vector<std::optional<double>> sides =
      model.RaceCars({ChangedCar(car, change, 1), ChangedCar(car, change, -1)});
  if (sides[0] && sides[1]) {
    worth.effectMs = (*sides[0] - *sides[1]) / 2 * kMillisecondsPerSecond;
  } else if (sides[0]) {
    worth.effectMs = (*sides[0] - time) * kMillisecondsPerSecond;
    worth.oneSided = true;
  } else if (sides[1]) {
    worth.effectMs = (time - *sides[1]) * kMillisecondsPerSecond;
    worth.oneSided = true;
  }
  if (worth.effectMs && *worth.effectMs != 0) {
    worth.runs = RunsToTellApart(sigma, *worth.effectMs / kMillisecondsPerSecond);
  }
  return worth;
}

// Moves the columns from x to the least weighted sum of squares; true when
// the optimiser stopped at its tolerance rather than at its budget.
bool Minimise(Fitter& fitter, std::vector<double>& x) {
  const std::size_t n = x.size();
  if (n == 0) return true;
  LocalSearchSetup setup;
  setup.method = LocalMethod::kModelled;
  for (const FitColumn& column : fitter.Model().Columns()) {
    setup.lower.push_back(column.range.lower);
    setup.upper.push_back(column.range.upper);
    setup.firstStep.push_back((column.range.upper - column.range.lower) * kFirstStepShare);
  }
  setup.relativeTolerance = kRelativeTolerance;
  setup.stopValue = 0;
  setup.mostEvaluations = std::max(kMinEvaluations, kEvaluationsPerColumn * n);
  setup.objective = [&fitter](const std::vector<double>& at) { return fitter.Objective(at); };
  // No step changes the sum any more: x is then as good as the times tell.
  return SearchLocally(setup, x) == LocalSearchEnd::kConverged;
}

}  // namespace

std::optional<FitParameterSpec> ParseFitParameter(std::string_view text, std::string& error) {
  if (text == kLaneOffset) return FitParameterSpec{FitScope::kLane, std::nullopt};
  FitParameterSpec spec;
  std::string_view name = text;
  if (name.starts_with(kAllPrefix)) {
    spec.scope = FitScope::kAllCars;
    name.remove_prefix(kAllPrefix.size());
  }
  spec.attribute = ParseCarAttribute(name);
  if (!spec.attribute || !FitRangeOf(spec.attribute->property)) {
    // Appended rather than added to a literal, which g++ 12 at -O2 takes
    // for an overlapping copy (-Wrestrict).
    error = std::string(1, '"');
    error += Printable(text);
    error +=
        "\" is not a parameter a fit can set; these can: axle.friction, axle.rub, "
        "friction.tread (each also with front. or rear. before it), shape.aero, each for every "
        "car alike with all: before it, and lane.offset";
    return std::nullopt;
  }
  return spec;
}

std::string FitParameterName(const FitParameterSpec& spec) {
  if (spec.scope == FitScope::kLane || !spec.attribute) return std::string(kLaneOffset);
  return (spec.scope == FitScope::kAllCars ? std::string(kAllPrefix) : std::string()) +
         CarAttributeName(*spec.attribute);
}

std::vector<FitParameterSpec> DefaultFitParameters() {
  return {{FitScope::kCar, CarAttribute{CarProperty::kAxleFriction, Pairs::kBoth}},
          {FitScope::kLane, std::nullopt}};
}

std::optional<FitAttributeRange> FitRangeOf(CarProperty property) {
  if (std::find(std::begin(kFittable), std::end(kFittable), property) == std::end(kFittable)) {
    return std::nullopt;
  }
  switch (property) {
    case CarProperty::kAxleFriction:
      return FitAttributeRange{0, kMaxFitAxleFriction, 0.05, 0.35, kAxleSource};
    case CarProperty::kTread:
      return FitAttributeRange{0, kMaxFitTreadFriction, 0.001, 0.03, kTreadSource};
    case CarProperty::kAxleRub:
      return FitAttributeRange{0, kMaxFitAxleRub, 0, 0.1, kRubSource};
    default:
      return FitAttributeRange{0, kMaxFitDragCoefficient, 0.2, 1.5, kAeroSource};
  }
}

std::optional<std::string> FitSetError(const FitProblem& problem) {
  if (std::optional<std::string> error = SpecSetError(problem)) return error;
  Fitter fitter(problem, nullptr);
  const std::size_t n = problem.runs.size();
  const std::size_t p = fitter.FreeParameters();
  if (p >= n) {
    return std::to_string(p) + (p == 1 ? " parameter is" : " parameters are") + " asked of " +
           std::to_string(n) + (n == 1 ? " run" : " runs") +
           ": a fit needs more runs than parameters, to judge them by the runs' scatter";
  }
  const std::vector<double> start = fitter.Start();
  const std::vector<std::optional<double>> times = fitter.Model().TimesAt({start})[0];
  for (std::size_t v = 0; v < times.size(); ++v) {
    if (!times[v]) {
      const std::size_t car = fitter.Model().Variants()[v].car;
      return QuotedName(problem.cars[car]) +
             " does not reach the finish as the race file has it, so it cannot be fitted";
    }
  }
  const std::optional<Eigen::MatrixXd> jacobian = fitter.Jacobian(start);
  if (!jacobian) return "a car stops short of the finish when its numbers change a little";
  return CollinearColumns(fitter, *jacobian);
}

std::size_t RunsToTellApart(double sigmaS, double deltaS) {
  const double ratio = kDetectionZ * sigmaS / deltaS;
  const double runs = std::ceil(2 * ratio * ratio);
  // An effect too small to ever see is counted at the most.
  return runs < kMostRunsToTellApart ? static_cast<std::size_t>(runs)
                                     : static_cast<std::size_t>(kMostRunsToTellApart);
}

FitResult FitTimes(const FitProblem& problem, WorkerPool* pool) {
  FitResult result;
  Fitter fitter(problem, pool);
  std::vector<double> x = fitter.Start();
  if (!fitter.CarTimes(fitter.Model().TimesAt({x})[0])) {
    result.failure = "a car with runs does not reach the finish as the race file has it";
    return result;
  }
  result.converged = Minimise(fitter, x);

  const std::optional<std::vector<double>> times = fitter.CarTimes(fitter.Model().TimesAt({x})[0]);
  if (!times) {
    result.failure = "a car stops short of the finish with the fitted values";
    return result;
  }
  const std::vector<double> offsets = fitter.OffsetsFor(*times);
  const std::vector<double> residuals = fitter.Residuals(*times, offsets);
  const std::size_t n = residuals.size();
  const std::size_t p = fitter.FreeParameters();
  result.runCount = n;
  result.freeParameters = p;
  const double dof = n > p ? static_cast<double>(n - p) : std::numeric_limits<double>::quiet_NaN();
  double squares = 0;
  for (const double r : residuals) squares += r * r;
  result.scatterS = std::sqrt(squares / dof);
  result.weightedScatter = std::sqrt(fitter.WeightedSquares(residuals) / dof);

  // The covariance of the free parameters: s^2 (J^T J)^-1.
  const std::size_t columns = fitter.Columns();
  const std::size_t lanes = fitter.Lanes().size();
  const std::size_t reported = columns + lanes;
  Eigen::MatrixXd covariance = Eigen::MatrixXd::Constant(static_cast<Eigen::Index>(reported),
                                                         static_cast<Eigen::Index>(reported),
                                                         std::numeric_limits<double>::quiet_NaN());
  if (const std::optional<Eigen::MatrixXd> jacobian = fitter.Jacobian(x)) {
    const Eigen::MatrixXd normal = jacobian->transpose() * *jacobian;
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(normal);
    if (lu.isInvertible()) {
      const Eigen::MatrixXd free = result.weightedScatter * result.weightedScatter * lu.inverse();
      // The reported parameters from the free ones: the last lane's offset is
      // minus the sum of the others'.
      Eigen::MatrixXd map =
          Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(reported), static_cast<Eigen::Index>(p));
      for (std::size_t j = 0; j < p; ++j) {
        map(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(j)) = 1;
      }
      for (std::size_t l = 0; lanes > 0 && l + 1 < lanes; ++l) {
        map(static_cast<Eigen::Index>(reported - 1), static_cast<Eigen::Index>(columns + l)) = -1;
      }
      covariance = map * free * map.transpose();
    }
  }

  for (std::size_t k = 0; k < columns; ++k) {
    const FitColumn& column = fitter.Model().Columns()[k];
    FittedParameter parameter;
    parameter.scope = column.scope;
    parameter.attribute = column.attribute;
    parameter.car = column.car;
    parameter.start = column.start;
    parameter.value = x[k];
    const double span = column.range.upper - column.range.lower;
    parameter.atBound = x[k] <= column.range.lower + kAtBoundShare * span ||
                        x[k] >= column.range.upper - kAtBoundShare * span;
    parameter.implausible = x[k] < column.range.plausibleLow || x[k] > column.range.plausibleHigh;
    result.parameters.push_back(parameter);
  }
  for (std::size_t l = 0; l < lanes; ++l) {
    FittedParameter parameter;
    parameter.scope = FitScope::kLane;
    parameter.lane = fitter.Lanes()[l];
    parameter.value = offsets[l];
    result.parameters.push_back(parameter);
  }
  for (std::size_t j = 0; j < reported; ++j) {
    const double variance = covariance(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(j));
    result.parameters[j].standardError = std::sqrt(variance);
  }
  for (std::size_t a = 0; a < reported; ++a) {
    for (std::size_t b = a + 1; b < reported; ++b) {
      // The lanes' offsets go together by their sum of 0 alone.
      if (a >= columns && b >= columns) continue;
      const auto at = [&](std::size_t i, std::size_t j) {
        return covariance(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
      };
      const double r = at(a, b) / std::sqrt(at(a, a) * at(b, b));
      if (std::abs(r) > kReportedCorrelation) result.correlations.push_back({a, b, r});
    }
  }

  const std::vector<double>& weights = fitter.Weights();
  for (std::size_t i = 0; i < n; ++i) {
    FitResidual residual;
    residual.predictedS = problem.runs[i].timeS - residuals[i];
    residual.residualS = residuals[i];
    // Runs the model meets exactly are no run off, however small the scatter.
    residual.standardized = result.weightedScatter > 0
                                ? residuals[i] * std::sqrt(weights[i]) / result.weightedScatter
                                : 0;
    result.residuals.push_back(residual);
  }
  for (const std::size_t lane : LanesOfRuns(problem.runs)) {
    FitLaneMean mean;
    mean.lane = lane;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (problem.runs[i].lane != lane) continue;
      sum += residuals[i];
      ++mean.runs;
    }
    mean.meanResidualS = sum / static_cast<double>(mean.runs);
    result.lanes.push_back(mean);
  }

  std::vector<Car> cars;
  for (std::size_t c = 0; c < problem.cars.size(); ++c) cars.push_back(fitter.Model().CarAt(c, x));
  // As the sensitivity of the fitted race file would weigh them.
  const bool rub = std::any_of(cars.begin(), cars.end(), HasRub);
  const std::vector<std::optional<double>> carTimes = fitter.Model().RaceCars(cars);
  for (std::size_t c = 0; c < cars.size(); ++c) {
    FittedCar fitted{cars[c], 0, carTimes[c], {}};
    for (const MeasuredRun& run : problem.runs) fitted.runs += run.car == c ? 1 : 0;
    if (fitted.runs > 0 && fitted.timeS) {
      for (const DesignChange& change : DesignChanges(rub)) {
        fitted.changes.push_back(
            WorthOf(fitter.Model(), cars[c], *fitted.timeS, change, result.scatterS));
      }
    }
    result.cars.push_back(std::move(fitted));
  }
  result.evaluations = fitter.Model().Evaluations();
  return result;
}
