#ifndef RACE_OPTIMIZE_OPTIMIZE_H_
#define RACE_OPTIMIZE_OPTIMIZE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "car/car.h"
#include "car/car_attribute.h"
#include "optimize/rules.h"

class Track;
class ProbeList;
class WorkerPool;

// One attribute the search moves, within a range: the one given, or where
// none is given, the one the rules set (a weight up to its most, a wheelbase
// between its limits, a centre of mass between the axles).
struct SearchedAttribute {
  CarAttribute attribute;
  std::optional<double> from;
  std::optional<double> to;
};

// The result is found to this share of each attribute's range.
inline constexpr double kSearchTolerance = 1e-3;

struct OptimizeProblem {
  const Track* track = nullptr;  // prepared
  Car car;                       // the file's car
  double step = 0;               // the race's step
  const ProbeList* probes = nullptr;
  std::vector<SearchedAttribute> attributes;
  Rules rules;
};

// The range each attribute is searched over, in the order given; the
// usage error when one has none or an empty one, or the rules leave no
// room in it.
struct SearchRange {
  double from = 0;
  double to = 0;
};
struct SearchRanges {
  std::vector<SearchRange> ranges;
  std::optional<std::string> error;
};
SearchRanges RangesOf(const OptimizeProblem& problem);

// One car the search raced, in the order raced.
struct SearchStep {
  std::size_t start = 0;  // the local search it belongs to, from 0
  std::vector<double> values;
  std::optional<double> timeS;  // none: it did not finish
  bool legal = false;           // it keeps every rule
};

struct OptimizeResult {
  Car best;
  std::vector<double> values;      // the searched attributes' values of the best car
  std::optional<double> fileTime;  // s; none when the file's car does not finish
  double bestTime = 0;             // s
  bool fileLegal = false;
  double bestSpeed = 0;  // in/s at the finish
  // oz, the least normal force of an axle over each car's run; none for a
  // file's car that does not finish.
  std::optional<double> fileLeastNormal;
  double bestLeastNormal = 0;
  // The rules the best car keeps with no room to spare.
  std::vector<RuleMargin> binding;
  std::size_t evaluations = 0;   // cars raced
  std::vector<SearchStep> path;  // every car raced, in order
};

// The fastest car within the ranges that keeps every rule: a bounded,
// derivative-free local search with the rules as constraints, from several
// fixed starts, so that the same problem gives the same car. None when no
// car that was raced keeps the rules and finishes. With a pool the starts
// are searched side by side, to the same answer.
inline constexpr std::size_t kSearchStarts = 4;
std::optional<OptimizeResult> Optimize(const OptimizeProblem& problem, WorkerPool* pool = nullptr);

// The finish time against one attribute near the best car: the attribute
// stepped through a window about its best value within its range, every
// other attribute held at the best car's.
struct SweepPoint {
  double value = 0;
  std::optional<double> timeS;  // none: it did not finish
  bool legal = false;
};
struct AttributeSweep {
  std::vector<SweepPoint> points;  // in the order of the value
};
// The window is this share of the range on either side of the best value,
// stepped in this many points.
inline constexpr double kSweepWindowShare = 0.1;
inline constexpr std::size_t kSweepPoints = 21;
std::vector<AttributeSweep> SweepsThroughBest(const OptimizeProblem& problem,
                                              const OptimizeResult& result);

// The ballast that makes the car without it, as the file's car gives it
// (its weight "unballasted", its centre of mass taken at the file's CMx),
// into `best`: a mass m_b at x_b with
//   (m_car * x_car + m_b * x_b) / (m_car + m_b) = x_best,
// positions ahead of the rear axle. None when the file's car gives no
// weight without ballast.
struct Ballast {
  double weightOz = 0;  // negative: the best car is lighter than the car without it
  double aheadOfRearAxleIn = 0;
  double behindNoseIn = 0;
  bool withinBody = true;  // the place lies between the tail and the nose
};
std::optional<Ballast> BallastFor(const Car& fileCar, const Car& best);

// What easing one binding rule by its step would gain: the fastest car
// under the eased rules against the best under the rules as they are.
struct RelaxationGain {
  std::string rule;
  std::string change;           // "1 oz more allowed"
  std::optional<double> gainS;  // none when the eased search finds no car
};
std::vector<RelaxationGain> RelaxationGains(const OptimizeProblem& problem,
                                            const OptimizeResult& result,
                                            WorkerPool* pool = nullptr);

// The finish of `car` raced alone as a lane of the race would run; none
// when it cannot race or does not finish.
struct Finish {
  double timeS = 0;
  double speedInS = 0;
  double leastNormalOz = 0;  // the least normal force of an axle over the run
};
std::optional<Finish> SoloFinish(const Track& track, const Car& car, double step,
                                 const ProbeList& probes);
// Its time alone.
std::optional<double> SoloFinishTime(const Track& track, const Car& car, double step,
                                     const ProbeList& probes);

#endif  // RACE_OPTIMIZE_OPTIMIZE_H_
