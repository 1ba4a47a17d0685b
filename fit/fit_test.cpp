#include "fit/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "fit/fit_model.h"
#include "tests/support/fixtures.h"

namespace {

constexpr double kStep = 4;  // in: coarse, for a quick race; the fit races at any step

// Three cars that differ in their body and shape, so that their times answer
// a change of one number each in their own way.
constexpr const char* kCars[] = {
    "<car name=\"A\" weight=\"5\"><body CMx=\"1.2\"><shape aero=\"0.7\" /></body>"
    "<axle friction=\"0.3\" /><wheel kit=\"AWANA\"></wheel></car>",
    "<car name=\"B\" weight=\"4.6\"><body CMx=\"0.9\"><shape aero=\"0.4\" height=\"0.9\" /></body>"
    "<axle friction=\"0.3\" /><wheel kit=\"BSA\"></wheel></car>",
    "<car name=\"C\" weight=\"5\"><body CMx=\"1.6\"><shape aero=\"1.0\" height=\"1.6\" /></body>"
    "<axle friction=\"0.3\" /><wheel kit=\"AWANA\"></wheel></car>",
};
constexpr std::size_t kLanes = 4;

struct Scene {
  std::unique_ptr<Track> track = fixtures::PreparedTrack(fixtures::TrackKind::kCatenary);
  ProbeList probes;
  std::vector<Car> cars;
  Scene() {
    track->PrepareFrontContacts(kStep);
    for (const char* text : kCars) cars.push_back(*fixtures::LoadedCar(text));
  }
  double Time(const Car& car) const { return *FinishTime(*track, car, kStep, probes); }
};

// What the times are made from: the value each parameter truly has.
struct Truth {
  std::vector<FitParameterSpec> specs;
  // A car's true numbers: each (attribute, value) set on it.
  std::vector<std::vector<std::pair<CarAttribute, double>>> ofCar;
  std::vector<double> laneOffsets;  // s, summing to 0
  std::vector<double> weights;      // oz the cars are raced at besides their own; none: own only
};

// Every car run once in each lane (and at each extra weight), the times
// those of the true cars plus the lane's offset plus Gaussian scatter.
FitProblem MakeProblem(const Scene& scene, const Truth& truth, double sigma,
                       std::mt19937_64& random) {
  FitProblem problem;
  problem.track = scene.track.get();
  problem.cars = scene.cars;
  problem.step = kStep;
  problem.probes = &scene.probes;
  problem.parameters = truth.specs;
  std::normal_distribution<double> scatter(0, sigma);
  std::vector<std::optional<double>> weights{std::nullopt};
  for (const double w : truth.weights) weights.emplace_back(w);
  std::size_t line = 2;
  for (std::size_t c = 0; c < scene.cars.size(); ++c) {
    for (const std::optional<double>& weight : weights) {
      Car car = scene.cars[c];
      if (weight) car.Set(CarAttribute{CarProperty::kWeight}, *weight);
      for (const auto& [attribute, value] : truth.ofCar[c]) car.Set(attribute, value);
      const double time = scene.Time(car);
      for (std::size_t lane = 1; lane <= kLanes; ++lane) {
        MeasuredRun run;
        run.line = line++;
        run.car = c;
        run.lane = lane;
        run.weightOz = weight;
        run.timeS = time + truth.laneOffsets[lane - 1] + (sigma > 0 ? scatter(random) : 0);
        problem.runs.push_back(run);
      }
    }
  }
  return problem;
}

// The true value of a fitted parameter.
double TrueValue(const Truth& truth, const FittedParameter& parameter, const Scene& scene) {
  if (parameter.scope == FitScope::kLane) return truth.laneOffsets[*parameter.lane - 1];
  const std::size_t car = parameter.car.value_or(0);
  for (const auto& [attribute, value] : truth.ofCar[car]) {
    if (attribute.property == parameter.attribute->property &&
        attribute.pairs == parameter.attribute->pairs) {
      return value;
    }
  }
  return scene.cars[car].Get(*parameter.attribute);
}

const CarAttribute kAxle{CarProperty::kAxleFriction, Pairs::kBoth};
const CarAttribute kAero{CarProperty::kAero, Pairs::kBoth};
const FitParameterSpec kLaneOffsets{FitScope::kLane, std::nullopt};

// Each car's axle friction and the lanes' offsets, the default set.
Truth AxlesAndLanes(std::vector<double> offsets) {
  return {{{FitScope::kCar, kAxle}, kLaneOffsets},
          {{{kAxle, 0.18}}, {{kAxle, 0.25}}, {{kAxle, 0.12}}},
          std::move(offsets),
          {}};
}

// Without scatter the fit finds the numbers the times were made from.
TEST(FitTimes, RecoversTheValuesOfTimesWithoutScatter) {
  const Scene scene;
  struct Case {
    const char* what;
    Truth truth;
  };
  const Case cases[] = {
      {"axles and lanes alike", AxlesAndLanes({0, 0, 0, 0})},
      {"axles and lanes that differ", AxlesAndLanes({0.004, -0.001, -0.003, 0})},
      {"one axle friction and one drag coefficient for every car",
       {{{FitScope::kAllCars, kAxle}, {FitScope::kAllCars, kAero}},
        {{{kAxle, 0.2}, {kAero, 0.5}}, {{kAxle, 0.2}, {kAero, 0.5}}, {{kAxle, 0.2}, {kAero, 0.5}}},
        {0, 0, 0, 0},
        {}}},
      {"axle friction and drag coefficient of each car, raced at two weights",
       {{{FitScope::kCar, kAxle}, {FitScope::kCar, kAero}},
        {{{kAxle, 0.1}, {kAero, 0.9}}, {{kAxle, 0.2}, {kAero, 0.3}}, {{kAxle, 0.3}, {kAero, 0.6}}},
        {0, 0, 0, 0},
        {3}}},
  };
  std::mt19937_64 random(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FitProblem problem = MakeProblem(scene, c.truth, 0, random);
    ASSERT_EQ(FitSetError(problem), std::nullopt);
    const FitResult result = FitTimes(problem, nullptr);
    ASSERT_FALSE(result.failure);
    EXPECT_TRUE(result.converged);
    for (const FittedParameter& parameter : result.parameters) {
      const double truth = TrueValue(c.truth, parameter, scene);
      if (parameter.scope == FitScope::kLane) {
        EXPECT_NEAR(parameter.value, truth, 1e-6) << "lane " << *parameter.lane;
      } else {
        EXPECT_NEAR(parameter.value, truth, 1e-6 * truth)
            << FitParameterName({parameter.scope, parameter.attribute});
      }
    }
    for (const FitResidual& residual : result.residuals) EXPECT_NEAR(residual.residualS, 0, 1e-7);
  }
}

// The standard errors are honest: over many seeded nights of 10 ms
// scatter, the true value of each parameter lies within
// t(0.975, n - p) standard errors of the fitted one in 95 % of the fits, to
// within three binomial standard deviations of the share.
TEST(FitTimes, StandardErrorsCoverTheTrueValuesAsOftenAsTheyShould) {
  const Scene scene;
  constexpr double kScatter = 0.010;  // s
  constexpr std::size_t kSeeds = 240;
  constexpr double kCoverage = 0.95;
  struct Case {
    const char* what;
    Truth truth;
    std::size_t degreesOfFreedom;
    double studentT;  // t(0.975, degrees of freedom)
  };
  const Case cases[] = {
      // Three cars in four lanes: 12 runs; three axles and three free offsets.
      {"each car's axle and the lanes", AxlesAndLanes({0.004, -0.001, -0.003, 0}), 6, 2.446912},
      // One axle friction and one drag coefficient for all, which the runs
      // tell apart only through the cars' different shapes, and the lanes.
      {"every car's axle and drag coefficient, and the lanes",
       {{{FitScope::kAllCars, kAxle}, {FitScope::kAllCars, kAero}, kLaneOffsets},
        {{{kAxle, 0.2}, {kAero, 0.5}}, {{kAxle, 0.2}, {kAero, 0.5}}, {{kAxle, 0.2}, {kAero, 0.5}}},
        {0.002, 0.001, -0.003, 0},
        {}},
       7,
       2.364624},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t inside = 0, checked = 0;
    for (std::size_t seed = 1; seed <= kSeeds; ++seed) {
      std::mt19937_64 random(seed);
      const FitProblem problem = MakeProblem(scene, c.truth, kScatter, random);
      const FitResult result = FitTimes(problem, nullptr);
      ASSERT_FALSE(result.failure);
      ASSERT_EQ(result.runCount - result.freeParameters, c.degreesOfFreedom);
      for (const FittedParameter& parameter : result.parameters) {
        const double error = std::abs(parameter.value - TrueValue(c.truth, parameter, scene));
        if (error <= c.studentT * parameter.standardError) ++inside;
        ++checked;
      }
    }
    const double share = static_cast<double>(inside) / static_cast<double>(checked);
    const double binomialSd = std::sqrt(kCoverage * (1 - kCoverage) / static_cast<double>(checked));
    EXPECT_NEAR(share, kCoverage, 3 * binomialSd) << inside << " of " << checked;
  }
}

// Runs that state their errors are weighed by them: when each run scatters
// as its error says, the scatter over the stated errors is 1 (its square
// averages 1 over many nights, as a chi-squared over its degrees of
// freedom does), and the standard errors still cover the true values.
TEST(FitTimes, WeighsRunsByTheirStatedErrors) {
  const Scene scene;
  const Truth truth = AxlesAndLanes({0.004, -0.001, -0.003, 0});
  // Lanes 1 and 2 timed by a good timer, 3 and 4 by a poor one.
  constexpr double kErrors[kLanes] = {0.004, 0.004, 0.020, 0.020};
  constexpr std::size_t kSeeds = 200;
  constexpr double kDegreesOfFreedom = 6;
  constexpr double kStudentT = 2.446912;  // t(0.975, 6)
  double squares = 0;
  std::size_t inside = 0, checked = 0;
  for (std::size_t seed = 1; seed <= kSeeds; ++seed) {
    std::mt19937_64 random(seed);
    FitProblem problem = MakeProblem(scene, truth, 0, random);
    std::normal_distribution<double> unit(0, 1);
    for (MeasuredRun& run : problem.runs) {
      run.errorS = kErrors[*run.lane - 1];
      run.timeS += *run.errorS * unit(random);
    }
    const FitResult result = FitTimes(problem, nullptr);
    ASSERT_FALSE(result.failure);
    squares += result.weightedScatter * result.weightedScatter;
    for (const FittedParameter& parameter : result.parameters) {
      if (std::abs(parameter.value - TrueValue(truth, parameter, scene)) <=
          kStudentT * parameter.standardError) {
        ++inside;
      }
      ++checked;
    }
  }
  const double meanSquare = squares / kSeeds;
  EXPECT_NEAR(meanSquare, 1, 3 * std::sqrt(2 / kDegreesOfFreedom / kSeeds));
  const double share = static_cast<double>(inside) / static_cast<double>(checked);
  EXPECT_NEAR(share, 0.95, 3 * std::sqrt(0.95 * 0.05 / static_cast<double>(checked)));
}

// On one thread or several, the fit is the same to the last bit.
TEST(FitTimes, GivesTheSameResultOnAnyNumberOfThreads) {
  const Scene scene;
  std::mt19937_64 random(7);
  const FitProblem problem =
      MakeProblem(scene, AxlesAndLanes({0.004, -0.001, -0.003, 0}), 0.010, random);
  const FitResult alone = FitTimes(problem, nullptr);
  WorkerPool pool(4);
  const FitResult together = FitTimes(problem, &pool);
  ASSERT_EQ(alone.parameters.size(), together.parameters.size());
  for (std::size_t k = 0; k < alone.parameters.size(); ++k) {
    EXPECT_EQ(alone.parameters[k].value, together.parameters[k].value);
    EXPECT_EQ(alone.parameters[k].standardError, together.parameters[k].standardError);
  }
}

// A set that the runs cannot determine is refused before any fitting, with
// what is wrong with it; one they determine is not.
TEST(FitSetError, RefusesSetsTheRunsCannotDetermine) {
  const Scene scene;
  const FitParameterSpec axles{FitScope::kCar, kAxle};
  const FitParameterSpec aeros{FitScope::kCar, kAero};
  const FitParameterSpec allAxles{FitScope::kAllCars, kAxle};
  const FitParameterSpec allAeros{FitScope::kAllCars, kAero};
  const FitParameterSpec treads{FitScope::kCar, CarAttribute{CarProperty::kTread, Pairs::kBoth}};
  const FitParameterSpec frontAxles{FitScope::kCar,
                                    CarAttribute{CarProperty::kAxleFriction, Pairs::kFront}};
  struct Case {
    const char* what;
    std::vector<FitParameterSpec> specs;
    std::size_t lanes;  // runs of each car, in lanes 1 up
    bool laneNamed;     // the runs say their lane
    const char* error;  // a part of the message; none: the set is accepted
  };
  const Case cases[] = {
      {"the default set", DefaultFitParameters(), 4, true, nullptr},
      {"one number for all cars, and the lanes", {allAxles, kLaneOffsets}, 2, true, nullptr},
      {"two numbers of a car at one weight", {axles, treads}, 4, true, "at 1 weight"},
      {"a car's number and every car's, which shift its time alike",
       {aeros, allAxles},
       4,
       true,
       "cannot tell apart"},
      {"the same number twice", {axles, frontAxles}, 4, true, "both set the same number"},
      {"a number for every car and for each",
       {allAeros, aeros},
       4,
       true,
       "both set the same number"},
      {"lane offsets without lanes",
       {axles, kLaneOffsets},
       4,
       false,
       "needs the lane of every run"},
      {"lane offsets of one lane", {axles, kLaneOffsets}, 1, true, "two lanes or more"},
      {"as many parameters as runs", {axles}, 1, true, "more runs than parameters"},
      {"each car in a lane of its own, with lane offsets",
       {axles, kLaneOffsets},
       0,
       true,
       "cannot tell apart"},
      {"nothing to fit", {}, 4, true, "no parameter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FitProblem problem;
    problem.track = scene.track.get();
    problem.cars = scene.cars;
    problem.step = kStep;
    problem.probes = &scene.probes;
    problem.parameters = c.specs;
    for (std::size_t car = 0; car < scene.cars.size(); ++car) {
      // No lanes: each car twice, in the lane of its own number.
      const std::size_t runs = c.lanes == 0 ? 2 : c.lanes;
      for (std::size_t lane = 1; lane <= runs; ++lane) {
        MeasuredRun run;
        run.car = car;
        if (c.laneNamed) run.lane = c.lanes == 0 ? car + 1 : lane;
        run.timeS = scene.Time(scene.cars[car]) + 0.001 * static_cast<double>(lane);
        problem.runs.push_back(run);
      }
    }
    const std::optional<std::string> error = FitSetError(problem);
    if (!c.error) {
      EXPECT_EQ(error, std::nullopt);
    } else {
      ASSERT_TRUE(error);
      EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    }
  }
}

TEST(ParseFitParameter, ReadsTheNamesOfTheCommandLine) {
  struct Case {
    const char* text;
    bool valid;
    FitScope scope;
  };
  const Case cases[] = {
      {"axle.friction", true, FitScope::kCar},
      {"rear.axle.friction", true, FitScope::kCar},
      {"all:friction.tread", true, FitScope::kAllCars},
      {"shape.aero", true, FitScope::kCar},
      {"lane.offset", true, FitScope::kLane},
      {"weight", false, FitScope::kCar},  // measured, not fitted
      {"all:lane.offset", false, FitScope::kCar},
      {"axle.fiction", false, FitScope::kCar},
      {"", false, FitScope::kCar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<FitParameterSpec> spec = ParseFitParameter(c.text, error);
    ASSERT_EQ(spec.has_value(), c.valid) << error;
    if (!spec) {
      EXPECT_NE(error.find("lane.offset"), std::string::npos)
          << "the message lists what is accepted";
      continue;
    }
    EXPECT_EQ(spec->scope, c.scope);
    EXPECT_EQ(FitParameterName(*spec), c.text);
  }
}

// The runs that tell apart a difference: at a scatter of 3.5 ms, a car
// raced 8 times shows 5 ms; halving the difference takes four times the runs.
TEST(RunsToTellApart, GrowsWithTheSquareOfScatterOverDifference) {
  EXPECT_EQ(RunsToTellApart(0.0035, 0.005), 8u);
  EXPECT_EQ(RunsToTellApart(0.0035, -0.005), 8u);
  EXPECT_EQ(RunsToTellApart(0.010, 0.010), 16u);           // 2 * 2.8^2 = 15.68
  EXPECT_EQ(RunsToTellApart(0.010, 0.005), 63u);           // 62.72
  EXPECT_EQ(RunsToTellApart(0.010, 1e-300), 1000000000u);  // never seen
}

}  // namespace
