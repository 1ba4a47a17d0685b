// The outputs of a fit of the sample race: its race file, raced as any race
// file is, gives each car the fitted time; the table and the CSV hold every
// parameter and run.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/race.h"
#include "fit/fit.h"
#include "fit/fit_model.h"
#include "racefile/element_reader.h"
#include "report/fit_report.h"
#include "sim/lane_list.h"

namespace {

struct LoadedRace {
  std::unique_ptr<Race> race = std::make_unique<Race>();
  bool loaded = false;
};

LoadedRace Load(const std::string& text) {
  LoadedRace r;
  std::istringstream in(text);
  ElementReader reader(in);
  r.loaded = r.race->Load(reader) && r.race->PrepareTrack();
  return r;
}

std::string SampleRace() {
  std::ifstream in(RACE_SAMPLE_RACE);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<Car> CarsOf(const Race& race) {
  std::vector<Car> cars;
  for (std::size_t lane = 1; lane <= race.Lanes().Count(); ++lane) {
    cars.push_back(*race.Lanes().NodeAt(lane)->run->GetCar());
  }
  return cars;
}

// A race night on the sample's track: each car once in each lane, its time
// that of the car with other axles, with lane offsets and scatter.
FitProblem NightOf(const Race& race, std::vector<FitParameterSpec> specs) {
  FitProblem problem;
  problem.track = race.GetTrack();
  problem.cars = CarsOf(race);
  problem.step = race.Step();
  problem.probes = &race.Report().Probes();
  problem.parameters = std::move(specs);
  const double axles[] = {0.21, 0.17, 0.09, 0.28};
  const double offsets[] = {0.003, -0.002, 0.001, -0.002};
  std::mt19937_64 random(3);
  std::normal_distribution<double> scatter(0, 0.004);
  const ProbeList& probes = race.Report().Probes();
  std::size_t line = 2;
  for (std::size_t c = 0; c < problem.cars.size(); ++c) {
    Car car = problem.cars[c];
    car.Set(CarAttribute{CarProperty::kAxleFriction}, axles[c]);
    const double time = *FinishTime(*problem.track, car, problem.step, probes);
    for (std::size_t lane = 1; lane <= problem.cars.size(); ++lane) {
      MeasuredRun run;
      run.line = line++;
      run.car = c;
      run.lane = lane;
      run.heat = std::to_string(lane);
      run.timeS = time + offsets[lane - 1] + scatter(random);
      problem.runs.push_back(run);
    }
  }
  return problem;
}

// The race file of the fit holds every fitted number in full: raced as a
// race, each car finishes in the very time the fit gives it.
TEST(FitRaceFile, RacesEachCarToItsFittedTime) {
  const LoadedRace sample = Load(SampleRace());
  ASSERT_TRUE(sample.loaded);
  const std::vector<std::vector<FitParameterSpec>> sets = {
      DefaultFitParameters(),
      {{FitScope::kCar, CarAttribute{CarProperty::kTread}}, {FitScope::kLane, std::nullopt}},
      {{FitScope::kAllCars, CarAttribute{CarProperty::kAero}},
       {FitScope::kAllCars, CarAttribute{CarProperty::kAxleFriction, Pairs::kRear}}},
  };
  for (const std::vector<FitParameterSpec>& specs : sets) {
    SCOPED_TRACE(FitParameterName(specs.front()));
    const FitProblem problem = NightOf(*sample.race, specs);
    ASSERT_EQ(FitSetError(problem), std::nullopt);
    const FitResult result = FitTimes(problem, nullptr);
    ASSERT_FALSE(result.failure);

    const Race& race = *sample.race;
    const RaceFileFrame frame{race.Step(), race.TrackKind(), race.GetTrack(), race.Report().Title(),
                              &race.Report().Probes()};
    ASSERT_EQ(RaceFileProblem(frame, FitRaceCars(result)), std::nullopt);
    std::ostringstream file;
    ASSERT_EQ(WriteFitRaceFile(file, frame, result), std::nullopt);
    LoadedRace written = Load(file.str());
    ASSERT_TRUE(written.loaded) << file.str();
    written.race->Run();
    ASSERT_EQ(written.race->Lanes().Count(), result.cars.size());
    for (std::size_t c = 0; c < result.cars.size(); ++c) {
      const LaneNode& node = *written.race->Lanes().NodeAt(c + 1);
      ASSERT_TRUE(result.cars[c].timeS);
      ASSERT_FALSE(node.failed);
      EXPECT_EQ(node.results[node.resultCount].time, *result.cars[c].timeS) << c;
    }
  }
}

// The page draws every run in both charts, and its table holds every
// parameter, each name as typed.
TEST(FitPage, DrawsEveryRunAndListsEveryParameter) {
  std::string text = SampleRace();
  const std::string name = "Blue Lightning";
  text.replace(text.find(name), name.size(), "Blue \\<Lightning\\> & Co");
  const LoadedRace sample = Load(text);
  ASSERT_TRUE(sample.loaded);
  const FitProblem problem = NightOf(*sample.race, DefaultFitParameters());
  const FitResult result = FitTimes(problem, nullptr);
  MeasuredTimes times;
  times.leftOut.push_back({30, "a time that is not a number"});
  std::ostringstream page;
  WriteFitPage(page, {"Spring Race", "Race.xml", "times.csv", problem, result, times});
  const std::string html = page.str();
  const auto count = [&](const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = html.find(part); at != std::string::npos; at = html.find(part, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("class=\"run\""), 2 * problem.runs.size());
  EXPECT_EQ(count("<svg"), 2u);
  // A row a parameter in the table of the values, and a row a run.
  const std::size_t values = html.find("class=\"fit-parameters\"");
  const std::size_t runs = html.find("class=\"fit-runs\"");
  ASSERT_NE(values, std::string::npos);
  ASSERT_NE(runs, std::string::npos);
  const auto rowsBetween = [&](std::size_t from, std::size_t to) {
    std::size_t n = 0;
    for (std::size_t at = html.find("<tr>", from); at < to; at = html.find("<tr>", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(rowsBetween(values, runs), 1 + result.parameters.size());
  EXPECT_EQ(rowsBetween(runs, html.size()), 1 + problem.runs.size());
  EXPECT_NE(html.find("Blue &lt;Lightning&gt; &amp; Co"), std::string::npos);
  EXPECT_EQ(html.find("Blue <Lightning>"), std::string::npos);
}

}  // namespace
