#ifndef RACE_FIT_FIT_H_
#define RACE_FIT_FIT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "car/car.h"
#include "car/car_attribute.h"
#include "fit/measured_times.h"
#include "sim/probe_list.h"
#include "track/track.h"

class WorkerPool;

// Fitting the cars and the track to measured finish times: the numbers of
// the cars (and a time offset per lane) that make the program's finish
// times match the measured ones in the least-squares sense, with what the
// runs say about how well they are known.

// Whose number a parameter is: each car's own, one value that every car
// shares ("all:"), or a time offset per lane ("lane.offset").
enum class FitScope { kCar, kAllCars, kLane };

struct FitParameterSpec {
  FitScope scope = FitScope::kCar;
  std::optional<CarAttribute> attribute;  // none for lane.offset
};

// "--fit-param" text: "axle.friction", "front.axle.friction",
// "friction.tread", "shape.aero", each also after "all:", or
// "lane.offset"; none, with the reason in `error`, for another text.
std::optional<FitParameterSpec> ParseFitParameter(std::string_view text, std::string& error);
// The spec as ParseFitParameter reads it.
std::string FitParameterName(const FitParameterSpec& spec);

// What fits when no --fit-param is given: every car's axle friction (both
// axles) and the lane offsets (which the command line leaves out when the
// runs name fewer than two lanes). The axles are where cars built alike
// differ most on a race night and the change a builder makes first; a car
// raced once in each lane at one weight determines exactly one number of
// its own, and the lanes determine their offsets from every car at once.
std::vector<FitParameterSpec> DefaultFitParameters();

// The range a fitted car number is kept in, and the range it is plausible
// in with where that comes from.
struct FitAttributeRange {
  double lower = 0;  // the physical bound: no friction or drag below 0
  double upper = 0;  // beyond any car that finishes on a club track
  double plausibleLow = 0;
  double plausibleHigh = 0;
  std::string_view source;  // where the plausible range comes from
};
// The range of a property that can be fitted; none for one that cannot.
std::optional<FitAttributeRange> FitRangeOf(CarProperty property);

// Bounds of the fitted numbers (coefficients, no unit, but for the rub).
inline constexpr double kMaxFitAxleFriction = 1.0;
inline constexpr double kMaxFitTreadFriction = 0.1;
// oz on an axle: half the pull of gravity on a 5 oz car on a steep ramp.
inline constexpr double kMaxFitAxleRub = 1.0;
inline constexpr double kMaxFitDragCoefficient = 3.0;

struct FitProblem {
  const Track* track = nullptr;  // prepared
  std::vector<Car> cars;         // the race file's cars, lane order
  double step = 0;               // the race's step (in)
  const ProbeList* probes = nullptr;
  std::vector<MeasuredRun> runs;
  std::vector<FitParameterSpec> parameters;
};

// Why the parameters cannot be fitted to these runs, found before fitting: a
// set the runs cannot determine (two parameters that change the times
// alike, more parameters than runs leave scatter to judge them by, a lane
// offset without lanes, a car with two numbers of its own at one weight), or
// a car with runs that cannot race. None when the fit can go ahead.
std::optional<std::string> FitSetError(const FitProblem& problem);

// One fitted parameter: a car's number, every car's, or a lane's offset.
struct FittedParameter {
  FitScope scope = FitScope::kCar;
  std::optional<CarAttribute> attribute;  // none for a lane offset
  std::optional<std::size_t> car;         // for kCar: index into the cars
  std::optional<std::size_t> lane;        // for kLane: the lane, from 1
  double start = 0;                       // the race file's value (0 for an offset)
  double value = 0;                       // fitted (s for an offset)
  double standardError = 0;               // same unit
  bool atBound = false;                   // at a bound of its range
  bool implausible = false;               // outside the attribute's plausible range
};

// Two parameters whose estimates go together (indices into the parameters).
struct FitCorrelation {
  std::size_t first = 0;
  std::size_t second = 0;
  double r = 0;
};

// One measured run against the model: in the order of the problem's runs.
struct FitResidual {
  double predictedS = 0;  // the fitted car's time at the run's weight, plus its lane's offset
  double residualS = 0;   // measured minus predicted
  // The residual over the scatter the fit gives this run (with its weight):
  // above kOutlierScatters the run is flagged.
  double standardized = 0;
};

// The mean residual of the runs of one lane.
struct FitLaneMean {
  std::size_t lane = 0;
  std::size_t runs = 0;
  double meanResidualS = 0;
};

// What one of the changes a builder can make is worth on a fitted car, and
// how many runs of each of two cars that differ by it tell them apart.
struct FitChangeWorth {
  std::string change;
  std::optional<double> effectMs;  // none where neither side races
  bool oneSided = false;
  std::optional<std::size_t> runs;  // none without an effect
};

// A fitted car: the race file's car with the fitted values, its time on the
// race's track at its own weight without lane offsets, and what each change
// is worth on it. Only cars with runs have changes.
struct FittedCar {
  Car car;
  std::size_t runs = 0;
  std::optional<double> timeS;
  std::vector<FitChangeWorth> changes;
};

// Residuals beyond this many standard deviations are flagged.
inline constexpr double kOutlierScatters = 3;
// Correlations reported, and those of parameters that cannot be told apart.
inline constexpr double kReportedCorrelation = 0.9;
inline constexpr double kIndistinctCorrelation = 0.95;
// The test of two cars that the runs needed are planned for: two-sided at
// 5 % with 80 % power, n = 2 (z(0.975) + z(0.8))^2 (sigma / delta)^2.
inline constexpr double kDetectionZ = 2.80;

struct FitResult {
  // Set when the fit could not run at all (a car that cannot race with its
  // starting values); nothing else is then filled in.
  std::optional<std::string> failure;
  std::vector<FittedParameter> parameters;
  std::vector<FitCorrelation> correlations;  // |r| above kReportedCorrelation
  std::vector<FitResidual> residuals;
  std::vector<FitLaneMean> lanes;  // lanes with runs, in order
  std::vector<FittedCar> cars;     // every car of the race file, lane order
  std::size_t runCount = 0;
  std::size_t freeParameters = 0;  // p: lane offsets count one fewer than the lanes
  // sqrt(RSS / (n - p)) of the plain residuals (s): the run-to-run scatter.
  double scatterS = 0;
  // sqrt(weighted RSS / (n - p)): 1 when the runs scatter as their stated
  // errors say; the scatter itself when no run states one.
  double weightedScatter = 0;
  bool converged = false;
  std::size_t evaluations = 0;  // times the cars were raced with new values
};

// Fits the problem's parameters, racing the cars' variants side by side on
// the pool's threads (on this one without a pool); the result is the same on
// any number of threads. Check FitSetError first.
FitResult FitTimes(const FitProblem& problem, WorkerPool* pool);

// Most runs RunsToTellApart counts: far more than any track races.
inline constexpr double kMostRunsToTellApart = 1e9;

// The runs of each of two cars that tell apart an effect of `deltaS` at a
// scatter of `sigmaS`: n = 2 (2.80 sigma / delta)^2, rounded up, at most
// kMostRunsToTellApart.
std::size_t RunsToTellApart(double sigmaS, double deltaS);

#endif  // RACE_FIT_FIT_H_
