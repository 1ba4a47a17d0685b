#include "optimize/optimize.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/worker_pool.h"
#include "fit/local_search.h"
#include "sim/car_run.h"
#include "sim/probe_list.h"
#include "track/track.h"

namespace {

// A car that does not finish is scored this many seconds, slower than any
// car that does, so that the search moves away from it.
constexpr double kNoFinishPenaltyS = 1000;
// The local search stops when a step moves each attribute by less than this
// share of the tolerance: the result then lies well within it.
constexpr double kStepShareOfTolerance = 0.25;
// Cars raced by one local search, at most, for each attribute searched.
constexpr unsigned kEvaluationsPerAttribute = 150;
// The first step of a local search, as a share of each range.
constexpr double kFirstStepShare = 0.2;
// A rule binds when the best car is within this share of its limit.
constexpr double kBindingShare = 1e-3;
// The starts of the search besides the file's car: the centre of the ranges
// and two points on either side of it, each attribute alternating, so that
// a local optimum near one is not taken for the best.
constexpr std::array<double, kSearchStarts - 1> kStartShares{0.5, 0.25, 0.75};

bool IsWeight(const CarAttribute& a) { return a.property == CarProperty::kWeight; }
bool IsBase(const CarAttribute& a) { return a.property == CarProperty::kBase; }
bool IsCMx(const CarAttribute& a) { return a.property == CarProperty::kCMx; }
bool IsLength(const CarAttribute& a) { return a.property == CarProperty::kLength; }

bool Searches(const OptimizeProblem& problem, bool (*is)(const CarAttribute&)) {
  return std::any_of(problem.attributes.begin(), problem.attributes.end(),
                     [is](const SearchedAttribute& s) { return is(s.attribute); });
}

// The limits the rules set on the attribute itself, as a range to search.
SearchRange RuleBounds(const OptimizeProblem& problem, const CarAttribute& attribute) {
  constexpr double kFree = 1e300;
  SearchRange bounds{-kFree, kFree};
  const Rules& rules = problem.rules;
  const BodyProfile body = problem.car.GetBodyProfile();
  if (IsWeight(attribute) && rules.weightMostOz) bounds.to = *rules.weightMostOz;
  if (IsBase(attribute)) {
    if (rules.wheelbaseLeastIn) bounds.from = *rules.wheelbaseLeastIn;
    if (rules.wheelbaseMostIn) bounds.to = *rules.wheelbaseMostIn;
  }
  if (IsCMx(attribute) && !Searches(problem, IsBase)) {
    bounds.from = rules.frontShareLeast ? *rules.frontShareLeast * body.base : 0;
    bounds.to = body.base;
  }
  if (IsLength(attribute) && rules.lengthMostIn) bounds.to = *rules.lengthMostIn;
  return bounds;
}

// The range searched when the command line gives none.
std::optional<SearchRange> DefaultRange(const OptimizeProblem& problem,
                                        const CarAttribute& attribute, const SearchRange& rule) {
  const double value = problem.car.Get(attribute);
  if (IsWeight(attribute) && problem.rules.weightMostOz) {
    // A builder adds weight up to the limit; a car at or above the limit
    // is searched from half of it.
    const double most = *problem.rules.weightMostOz;
    return SearchRange{value < most ? value : most / 2, most};
  }
  if (IsBase(attribute) && problem.rules.wheelbaseLeastIn && problem.rules.wheelbaseMostIn)
    return rule;
  if (IsCMx(attribute) && !Searches(problem, IsBase)) return rule;
  return std::nullopt;
}

struct Search {
  const OptimizeProblem& problem;
  const std::vector<SearchRange>& ranges;
  std::optional<OptimizeResult> best;
  std::size_t evaluations = 0;
  std::size_t start = 0;
  std::vector<SearchStep> path;

  std::vector<double> Values(const std::vector<double>& u) const {
    std::vector<double> values(u.size());
    for (std::size_t i = 0; i < u.size(); ++i)
      values[i] = ranges[i].from + std::clamp(u[i], 0.0, 1.0) * (ranges[i].to - ranges[i].from);
    return values;
  }
  Car CarOf(const std::vector<double>& values) const {
    Car car = problem.car;
    for (std::size_t i = 0; i < values.size(); ++i)
      car.Set(problem.attributes[i].attribute, values[i]);
    return car;
  }
  // The last car raced, so that the rule against lift-off, which asks its
  // run, does not race it again.
  std::vector<double> lastU;
  std::optional<Finish> lastFinish;

  const std::optional<Finish>& RaceAt(const std::vector<double>& u) {
    if (u != lastU) {
      ++evaluations;
      lastU = u;
      lastFinish = SoloFinish(*problem.track, CarOf(Values(u)), problem.step, *problem.probes);
    }
    return lastFinish;
  }
  std::vector<RuleMargin> MarginsAt(const std::vector<double>& u) {
    const std::optional<Finish>& finish = RaceAt(u);
    return RuleMargins(problem.rules, CarOf(Values(u)),
                       finish ? std::optional<double>(finish->leastNormalOz) : std::nullopt);
  }
  // Races the car of `u`, keeps it when it is the fastest legal car so far,
  // and scores it.
  double Score(const std::vector<double>& u) {
    const std::vector<double> values = Values(u);
    const std::optional<Finish> finish = RaceAt(u);
    Car car = CarOf(values);
    const std::vector<RuleMargin> margins = MarginsAt(u);
    const bool legal = std::all_of(margins.begin(), margins.end(),
                                   [](const RuleMargin& m) { return m.excess <= 0; });
    path.push_back(
        {start, values, finish ? std::optional<double>(finish->timeS) : std::nullopt, legal});
    if (!finish) return kNoFinishPenaltyS;
    if (legal && (!best || finish->timeS < best->bestTime)) {
      if (!best) best.emplace();
      best->best = std::move(car);
      best->values = values;
      best->bestTime = finish->timeS;
    }
    return finish->timeS;
  }
};

// One local search from `u`: the rules are its constraints, each the car's
// excess over the limit as a share of the limit.
void LocalSearch(Search& search, const std::vector<double>& u) {
  const std::size_t n = u.size();
  LocalSearchSetup setup;
  setup.method = LocalMethod::kConstrained;
  setup.lower.assign(n, 0.0);
  setup.upper.assign(n, 1.0);
  setup.firstStep.assign(n, kFirstStepShare);
  setup.absoluteTolerance = kSearchTolerance * kStepShareOfTolerance;
  setup.mostEvaluations = kEvaluationsPerAttribute * n;
  setup.objective = [&search](const std::vector<double>& at) { return search.Score(at); };
  const std::size_t rules = RuleMargins(search.problem.rules, search.problem.car, 0.0).size();
  for (std::size_t r = 0; r < rules; ++r) {
    setup.constraints.push_back([&search, r](const std::vector<double>& at) {
      const std::vector<RuleMargin> margins = search.MarginsAt(at);
      // A car that does not finish has no run to measure lift-off on; it
      // is scored as the slowest of all, and counts here as keeping the
      // rule.
      if (r >= margins.size()) return 0.0;
      return margins[r].excess / margins[r].scale;
    });
  }
  std::vector<double> x = u;
  // A search that stops short leaves the best car it raced, which is kept.
  SearchLocally(setup, x);
}

}  // namespace

std::optional<double> SoloFinishTime(const Track& track, const Car& car, double step,
                                     const ProbeList& probes) {
  const std::optional<Finish> finish = SoloFinish(track, car, step, probes);
  if (!finish) return std::nullopt;
  return finish->timeS;
}

std::optional<Finish> SoloFinish(const Track& track, const Car& car, double step,
                                 const ProbeList& probes) {
  if (!car.IsRaceable()) return std::nullopt;
  const SoloCarRun run = RunCarAlone(track, car, step, probes);
  const std::size_t count = run.outcome.records;
  // The finish answers the probe after the list's own.
  if (run.outcome.failed || count == 0 || run.results[count].probe != probes.Count() + 1)
    return std::nullopt;
  return Finish{run.results[count].time, run.results[count].speed, run.outcome.leastNormal};
}

SearchRanges RangesOf(const OptimizeProblem& problem) {
  SearchRanges result;
  for (const SearchedAttribute& searched : problem.attributes) {
    const std::string name = CarAttributeName(searched.attribute);
    const SearchRange rule = RuleBounds(problem, searched.attribute);
    SearchRange range;
    if (searched.from && searched.to) {
      range = {*searched.from, *searched.to};
    } else if (const std::optional<SearchRange> fallback =
                   DefaultRange(problem, searched.attribute, rule)) {
      range = *fallback;
    } else {
      result.error = "--optimize " + name + " needs a range, FROM:TO: the rules set none for it";
      return result;
    }
    if (range.from >= range.to) {
      result.error = "--optimize " + name + ": the range is empty";
      return result;
    }
    range.from = std::max(range.from, rule.from);
    range.to = std::min(range.to, rule.to);
    if (range.from > range.to) {
      result.error = "--optimize " + name + ": the rules allow no value in the range";
      return result;
    }
    result.ranges.push_back(range);
  }
  return result;
}

std::optional<OptimizeResult> Optimize(const OptimizeProblem& problem, WorkerPool* pool) {
  const SearchRanges ranges = RangesOf(problem);
  if (ranges.error) return std::nullopt;
  Search search{problem, ranges.ranges, std::nullopt, 0, 0, {}, {}, std::nullopt};
  const std::size_t n = problem.attributes.size();
  std::vector<std::vector<double>> starts;
  std::vector<double> file(n);
  for (std::size_t i = 0; i < n; ++i) {
    const SearchRange& r = ranges.ranges[i];
    const double span = r.to - r.from;
    file[i] = span > 0
                  ? std::clamp((problem.car.Get(problem.attributes[i].attribute) - r.from) / span,
                               0.0, 1.0)
                  : 0;
  }
  starts.push_back(file);
  for (std::size_t s = 0; s < kStartShares.size(); ++s) {
    std::vector<double> start(n);
    for (std::size_t i = 0; i < n; ++i)
      start[i] = (s == 0 || i % 2 == 0) ? kStartShares[s] : 1 - kStartShares[s];
    starts.push_back(start);
  }
  // Each start searches on its own, side by side on the pool; their cars
  // are then taken in the order of the starts, so that the best car (the
  // fastest, the earlier start's on a tie) is the same on any number of
  // threads.
  std::vector<Search> searches;
  for (std::size_t s = 0; s < starts.size(); ++s) {
    searches.push_back({problem, ranges.ranges, std::nullopt, 0, s, {}, {}, std::nullopt});
  }
  const auto searchFrom = [&](std::size_t s) { LocalSearch(searches[s], starts[s]); };
  if (pool != nullptr) {
    pool->Run(starts.size(), searchFrom);
  } else {
    for (std::size_t s = 0; s < starts.size(); ++s) searchFrom(s);
  }
  for (Search& one : searches) {
    search.evaluations += one.evaluations;
    search.path.insert(search.path.end(), one.path.begin(), one.path.end());
    if (one.best && (!search.best || one.best->bestTime < search.best->bestTime))
      search.best = std::move(one.best);
  }

  const std::optional<Finish> fileFinish =
      SoloFinish(*problem.track, problem.car, problem.step, *problem.probes);
  const std::optional<double> fileTime =
      fileFinish ? std::optional<double>(fileFinish->timeS) : std::nullopt;
  const std::optional<double> fileLeastNormal =
      fileFinish ? std::optional<double>(fileFinish->leastNormalOz) : std::nullopt;
  const std::vector<RuleMargin> fileMargins =
      RuleMargins(problem.rules, problem.car, fileLeastNormal);
  const bool fileLegal = std::all_of(fileMargins.begin(), fileMargins.end(),
                                     [](const RuleMargin& m) { return m.excess <= 0; });
  // The file's car as it is, when legal and faster, is the answer: the
  // search never makes a legal car slower.
  if (fileLegal && fileTime && (!search.best || *fileTime <= search.best->bestTime)) {
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i)
      values[i] = problem.car.Get(problem.attributes[i].attribute);
    search.best.emplace();
    search.best->best = problem.car;
    search.best->values = values;
    search.best->bestTime = *fileTime;
  }
  if (!search.best) return std::nullopt;
  OptimizeResult result = *search.best;
  result.fileTime = fileTime;
  result.fileLegal = fileLegal;
  result.evaluations = search.evaluations;
  result.path = std::move(search.path);
  result.fileLeastNormal = fileLeastNormal;
  const Finish bestFinish = *SoloFinish(*problem.track, result.best, problem.step, *problem.probes);
  result.bestSpeed = bestFinish.speedInS;
  result.bestLeastNormal = bestFinish.leastNormalOz;
  for (const RuleMargin& margin : RuleMargins(problem.rules, result.best, bestFinish.leastNormalOz))
    if (margin.excess / margin.scale > -kBindingShare) result.binding.push_back(margin);
  return result;
}

std::vector<RelaxationGain> RelaxationGains(const OptimizeProblem& problem,
                                            const OptimizeResult& result, WorkerPool* pool) {
  std::vector<RelaxationGain> gains;
  for (const RuleMargin& margin : result.binding) {
    RelaxedRules relaxed = Relaxed(problem.rules, margin.kind);
    OptimizeProblem eased = problem;
    eased.rules = relaxed.rules;
    RelaxationGain gain{margin.rule, std::move(relaxed.change), std::nullopt};
    if (const std::optional<OptimizeResult> better = Optimize(eased, pool))
      gain.gainS = result.bestTime - better->bestTime;
    gains.push_back(std::move(gain));
  }
  return gains;
}

std::optional<Ballast> BallastFor(const Car& fileCar, const Car& best) {
  if (!fileCar.Unballasted()) return std::nullopt;
  const double bare = *fileCar.Unballasted();
  const double bareAt = fileCar.GetBodyProfile().CMx;
  const BodyProfile body = best.GetBodyProfile();
  Ballast ballast;
  ballast.weightOz = best.Weight() - bare;
  if (ballast.weightOz <= 0) return ballast;
  ballast.aheadOfRearAxleIn = (best.Weight() * body.CMx - bare * bareAt) / ballast.weightOz;
  const double noseAt = body.nose + body.base;
  ballast.behindNoseIn = noseAt - ballast.aheadOfRearAxleIn;
  const double tailAt = noseAt - best.Box().length;
  ballast.withinBody = ballast.aheadOfRearAxleIn >= tailAt && ballast.aheadOfRearAxleIn <= noseAt;
  return ballast;
}

std::vector<AttributeSweep> SweepsThroughBest(const OptimizeProblem& problem,
                                              const OptimizeResult& result) {
  const SearchRanges ranges = RangesOf(problem);
  std::vector<AttributeSweep> sweeps;
  if (ranges.error) return sweeps;
  for (std::size_t a = 0; a < problem.attributes.size(); ++a) {
    const SearchRange& range = ranges.ranges[a];
    const double half = kSweepWindowShare * (range.to - range.from);
    const double from = std::max(range.from, result.values[a] - half);
    const double to = std::min(range.to, result.values[a] + half);
    AttributeSweep sweep;
    for (std::size_t k = 0; k < kSweepPoints; ++k) {
      const double value =
          from + (to - from) * static_cast<double>(k) / static_cast<double>(kSweepPoints - 1);
      Car car = result.best;
      car.Set(problem.attributes[a].attribute, value);
      const std::optional<Finish> finish =
          SoloFinish(*problem.track, car, problem.step, *problem.probes);
      const std::vector<RuleMargin> margins = RuleMargins(
          problem.rules, car, finish ? std::optional<double>(finish->leastNormalOz) : std::nullopt);
      const bool legal = std::all_of(margins.begin(), margins.end(),
                                     [](const RuleMargin& m) { return m.excess <= 0; });
      sweep.points.push_back(
          {value, finish ? std::optional<double>(finish->timeS) : std::nullopt, legal});
    }
    sweeps.push_back(std::move(sweep));
  }
  return sweeps;
}
