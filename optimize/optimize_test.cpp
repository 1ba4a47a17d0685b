#include "optimize/optimize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/worker_pool.h"
#include "tests/support/fixtures.h"

namespace {

using fixtures::TrackKind;

// The step of the races in these tests: coarse, so that a search of many
// cars stays quick; the search's answers do not depend on it.
constexpr double kStepIn = 2;

CarAttribute Attribute(const char* name) { return *ParseCarAttribute(name); }

struct Fixture {
  std::unique_ptr<Track> track = fixtures::PreparedTrack(TrackKind::kCatenary);
  ProbeList probes;

  OptimizeProblem Problem(const Car& car, std::vector<SearchedAttribute> attributes,
                          const Rules& rules) const {
    return {track.get(), car, kStepIn, &probes, std::move(attributes), rules};
  }
  double Time(const Car& car) const { return *SoloFinishTime(*track, car, kStepIn, probes); }
};

TEST(OptimizeTest, AWeightIndependentLossMakesTheWeightLimitBest) {
  // A loss that does not grow with the weight, while the pull down the ramp
  // does: the heaviest car the rules allow is the fastest.
  struct Case {
    const char* loss;
    const char* car;
  };
  const Case cases[] = {
      {"a rub alone",
       "<car><body><shape aero=\"0\" /></body><axle friction=\"0\" rub=\"0.02\" />"
       "<wheel kit=\"AWANA\" moment=\"0\"><friction tread=\"0\" /></wheel></car>"},
      {"air drag, with the axle's and tread's", fixtures::kDefaultCar},
  };
  Fixture f;
  constexpr double kMostOz = 5.5;
  constexpr double kFromOz = 3;
  for (const Case& c : cases) {
    const auto car = fixtures::LoadedCar(c.car);
    Car lighter = *car;
    lighter.Set(Attribute("weight"), 4.5);
    ASSERT_LT(f.Time(*car), f.Time(lighter)) << c.loss << ": heavier is faster";
    Rules rules;
    rules.weightMostOz = kMostOz;
    const OptimizeProblem problem = f.Problem(*car, {{Attribute("weight"), kFromOz, 8}}, rules);
    const auto result = Optimize(problem);
    ASSERT_TRUE(result) << c.loss;
    EXPECT_NEAR(result->values[0], kMostOz, kSearchTolerance * (kMostOz - kFromOz)) << c.loss;
    EXPECT_LE(result->values[0], kMostOz) << c.loss;
    ASSERT_EQ(result->binding.size(), 1u) << c.loss;
    EXPECT_EQ(result->binding[0].rule, "weight at most 5.5 oz");
    // An ounce more allowed gains what the heavier car gains.
    const std::vector<RelaxationGain> gains = RelaxationGains(problem, *result);
    ASSERT_EQ(gains.size(), 1u) << c.loss;
    EXPECT_EQ(gains[0].change, "1 oz more allowed");
    Car heavier = *car;
    heavier.Set(Attribute("weight"), kMostOz + 1);
    ASSERT_TRUE(gains[0].gainS) << c.loss;
    EXPECT_NEAR(*gains[0].gainS, result->bestTime - f.Time(heavier), 1e-5) << c.loss;
  }
}

TEST(OptimizeTest, TheCentreOfMassGoesBackToTheLeastFrontShare) {
  // The further back the centre of mass, the higher it starts on the ramp:
  // the rule of the least weight on the front axle binds.
  Fixture f;
  const auto car = fixtures::LoadedCar(fixtures::kDefaultCar);
  const double base = car->GetBodyProfile().base;
  Car forward = *car;
  forward.Set(Attribute("body.CMx"), 2.5);
  ASSERT_LT(f.Time(*car), f.Time(forward)) << "a centre of mass further back is faster";
  Rules rules;
  rules.frontShareLeast = 0.3;
  const auto result = Optimize(f.Problem(*car, {{Attribute("body.CMx"), {}, {}}}, rules));
  ASSERT_TRUE(result);
  EXPECT_NEAR(result->values[0], 0.3 * base, kSearchTolerance * base * 0.7);
  EXPECT_GE(FrontShare(result->best), 0.3);
  // Near the best car no legal car is faster, and the cars further back
  // than the rule allows break it.
  const std::vector<AttributeSweep> sweeps =
      SweepsThroughBest(f.Problem(*car, {{Attribute("body.CMx"), {}, {}}}, rules), *result);
  ASSERT_EQ(sweeps.size(), 1u);
  ASSERT_EQ(sweeps[0].points.size(), kSweepPoints);
  for (const SweepPoint& point : sweeps[0].points) {
    ASSERT_TRUE(point.timeS);
    if (point.legal) {
      EXPECT_GE(*point.timeS, result->bestTime) << point.value;
    }
    EXPECT_EQ(point.legal, point.value >= 0.3 * base - 1e-12) << point.value;
  }
}

TEST(OptimizeTest, ARunTellsHowHardTheLighterAxleWouldPull) {
  // On the level flat the front axle carries CMx / base of what the axles
  // carry: with the centre of mass behind the rear axle it would have to
  // pull, and lifts off. Down the ramp and over the sag it is pressed more,
  // so the flat is where the run's least normal force is.
  Fixture f;
  Car behind = *fixtures::LoadedCar(fixtures::kDefaultCar);
  constexpr double kBehindIn = -0.1;
  behind.Set(Attribute("body.CMx"), kBehindIn);
  const double base = behind.GetBodyProfile().base;
  const double axleLoad = behind.Weight() - 2 * behind.FrontWheel().GetWheelData().weight -
                          2 * behind.RearWheel().GetWheelData().weight;
  const std::optional<Finish> finish = SoloFinish(*f.track, behind, kStepIn, f.probes);
  ASSERT_TRUE(finish);
  EXPECT_NEAR(finish->leastNormalOz, axleLoad * kBehindIn / base, 1e-9);

  // The search keeps to the rule: its best car never lifts off, and the
  // rule binds with the centre of mass over the rear axle.
  Rules rules;
  rules.liftOffBanned = true;
  const auto kept = Optimize(f.Problem(behind, {{Attribute("body.CMx"), -1, base}}, rules));
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->fileLegal);
  EXPECT_GE(kept->bestLeastNormal, 0);
  EXPECT_NEAR(kept->values[0], 0, kSearchTolerance * base);
  ASSERT_EQ(kept->binding.size(), 1u);
  EXPECT_EQ(kept->binding[0].rule, "no lift-off");
}

TEST(OptimizeTest, AnInsideOptimumIsNoSlowerThanTheBestOfAFineGrid) {
  // A larger wheel rolls over its axle's loss with less turning, but it
  // weighs and turns more and meets more air: its best radius lies inside
  // the range, searched together with the centre of mass, whose best is at
  // its end.
  Fixture f;
  const auto car = fixtures::LoadedCar(fixtures::kDefaultCar);
  const double base = car->GetBodyProfile().base;
  constexpr double kFrom = 0.3;
  constexpr double kTo = 3;
  constexpr int kRadii = 271;
  constexpr int kCentres = 20;
  double gridBest = 1e9;
  double gridRadius = 0;
  for (int i = 0; i < kRadii; ++i) {
    for (int j = 0; j < kCentres; ++j) {
      Car variant = *car;
      const double radius = kFrom + (kTo - kFrom) * i / (kRadii - 1);
      variant.Set(Attribute("geo.radius"), radius);
      variant.Set(Attribute("body.CMx"), base * j / (kCentres - 1));
      const std::optional<double> time = SoloFinishTime(*f.track, variant, kStepIn, f.probes);
      if (time && *time < gridBest) {
        gridBest = *time;
        gridRadius = radius;
      }
    }
  }
  ASSERT_GT(gridRadius, kFrom) << "the grid's best radius lies inside the range";
  ASSERT_LT(gridRadius, kTo) << "the grid's best radius lies inside the range";
  const auto result = Optimize(f.Problem(
      *car, {{Attribute("geo.radius"), kFrom, kTo}, {Attribute("body.CMx"), 0, base}}, Rules{}));
  ASSERT_TRUE(result);
  constexpr double kGridSlackS = 1e-5;  // 0.01 ms
  EXPECT_LE(result->bestTime, gridBest + kGridSlackS) << "grid's best radius " << gridRadius;
}

TEST(OptimizeTest, RandomCarsAndRulesAreKeptAndNeverMadeSlower) {
  Fixture f;
  std::mt19937 random(29);
  std::uniform_real_distribution<double> share(0, 1);
  const auto car = fixtures::LoadedCar(fixtures::kDefaultCar);
  constexpr int kCases = 300;
  for (int c = 0; c < kCases; ++c) {
    Car start = *car;
    start.Set(Attribute("weight"), 3 + 3 * share(random));
    start.Set(Attribute("body.CMx"), 0.5 + 2.5 * share(random));
    start.Set(Attribute("body.base"), 3 + 2 * share(random));
    Rules rules;
    rules.weightMostOz = 4 + 2 * share(random);
    rules.wheelbaseLeastIn = 3 + share(random);
    rules.wheelbaseMostIn = *rules.wheelbaseLeastIn + 1.5 * share(random);
    rules.frontShareLeast = 0.4 * share(random);
    rules.lengthMostIn = 7 + share(random);  // the body is 7 in long
    const auto result = Optimize(f.Problem(start,
                                           {{Attribute("weight"), 2, 7},
                                            {Attribute("body.CMx"), 0, 5},
                                            {Attribute("body.base"), {}, {}}},
                                           rules));
    ASSERT_TRUE(result) << "case " << c;
    for (const RuleMargin& margin : RuleMargins(rules, result->best))
      EXPECT_LE(margin.excess, 0) << "case " << c << ": " << margin.rule;
    EXPECT_DOUBLE_EQ(result->bestTime, f.Time(result->best)) << "case " << c;
    if (result->fileLegal) {
      EXPECT_LE(result->bestTime, *result->fileTime) << "case " << c;
    }
  }
}

TEST(OptimizeTest, BallastBalancesTheCarWithoutItAtTheBestCentreOfMass) {
  // The default car's body: 7 in long, its nose 1.5 in ahead of the front
  // axle, the wheelbase 3.8 in: the nose 5.3 in ahead of the rear axle, the
  // tail 1.7 in behind it.
  struct Case {
    const char* car;
    double bestWeight;
    double bestCMx;
    double ballast;
    bool withinBody;
  };
  const Case cases[] = {
      {"<car weight=\"4\" unballasted=\"3\"><body CMx=\"2\"></body>"
       "<wheel kit=\"AWANA\"></wheel></car>",
       5, 1, 2, true},
      // All the ballast's weight far behind a light car: past the tail.
      {"<car weight=\"4\" unballasted=\"4\"><body CMx=\"2.5\"></body>"
       "<wheel kit=\"AWANA\"></wheel></car>",
       4.5, 1, 0.5, false},
      {"<car weight=\"4\" unballasted=\"4.5\"><wheel kit=\"AWANA\"></wheel></car>", 4, 1.5, -0.5,
       true},
  };
  for (const Case& c : cases) {
    const auto file = fixtures::LoadedCar(c.car);
    Car best = *file;
    best.Set(Attribute("weight"), c.bestWeight);
    best.Set(Attribute("body.CMx"), c.bestCMx);
    const std::optional<Ballast> ballast = BallastFor(*file, best);
    ASSERT_TRUE(ballast) << c.car;
    EXPECT_NEAR(ballast->weightOz, c.ballast, 1e-12) << c.car;
    if (c.ballast <= 0) continue;
    // The moments about the rear axle of the car without ballast and of
    // the ballast add up to the best car's.
    const double bare = *file->Unballasted();
    const double bareAt = file->GetBodyProfile().CMx;
    EXPECT_NEAR(bare * bareAt + ballast->weightOz * ballast->aheadOfRearAxleIn,
                c.bestWeight * c.bestCMx, 1e-12)
        << c.car;
    EXPECT_NEAR(ballast->aheadOfRearAxleIn + ballast->behindNoseIn, 5.3, 1e-12) << c.car;
    EXPECT_EQ(ballast->withinBody, c.withinBody) << c.car;
  }
  EXPECT_FALSE(BallastFor(*fixtures::LoadedCar(fixtures::kDefaultCar),
                          *fixtures::LoadedCar(fixtures::kDefaultCar)));
}

TEST(OptimizeTest, StartsSearchedSideBySideGiveTheSameCar) {
  Fixture f;
  const auto car = fixtures::LoadedCar(fixtures::kDefaultCar);
  Rules rules;
  rules.weightMostOz = 5.5;
  rules.frontShareLeast = 0.25;
  const OptimizeProblem problem = f.Problem(*car,
                                            {{Attribute("weight"), 3, 6},
                                             {Attribute("body.CMx"), {}, {}},
                                             {Attribute("axle.friction"), 0.1, 0.4}},
                                            rules);
  const auto alone = Optimize(problem);
  WorkerPool pool(kSearchStarts);
  const auto together = Optimize(problem, &pool);
  ASSERT_TRUE(alone);
  ASSERT_TRUE(together);
  EXPECT_EQ(alone->values, together->values);
  EXPECT_EQ(alone->bestTime, together->bestTime);
  EXPECT_EQ(alone->evaluations, together->evaluations);
  ASSERT_EQ(alone->path.size(), together->path.size());
  for (std::size_t k = 0; k < alone->path.size(); ++k) {
    EXPECT_EQ(alone->path[k].start, together->path[k].start) << k;
    EXPECT_EQ(alone->path[k].values, together->path[k].values) << k;
  }
}

TEST(OptimizeTest, UsageErrorsOfTheRanges) {
  Fixture f;
  const auto car = fixtures::LoadedCar(fixtures::kDefaultCar);
  Rules rules;
  rules.weightMostOz = 5;
  struct Case {
    SearchedAttribute attribute;
    const char* error;
  };
  const Case cases[] = {
      {{Attribute("shape.aero"), {}, {}},
       "--optimize shape.aero needs a range, FROM:TO: the rules set none for it"},
      {{Attribute("shape.aero"), 0.5, 0.5}, "--optimize shape.aero: the range is empty"},
      {{Attribute("weight"), 6, 7}, "--optimize weight: the rules allow no value in the range"},
  };
  for (const Case& c : cases) {
    const SearchRanges ranges = RangesOf(f.Problem(*car, {c.attribute}, rules));
    EXPECT_EQ(ranges.error, std::string(c.error));
  }
}

}  // namespace
