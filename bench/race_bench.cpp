// Kernels of a race, timed with Google Benchmark: one closed-form path
// piece, tracing one lane, running one lane, writing one lane's results, a
// whole default lane traced, run and reported, the report's number format,
// the loading of a large race file, and a fit of a race night.
//
// The lane is the default car (AWANA wheels) on the default catenary track
// with a step of 1 inch and 10 position probes spread evenly over the track,
// as in the base race of bench/scale.py.

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/designer.h"
#include "app/race.h"
#include "base/message_log.h"
#include "base/text.h"
#include "car/car_attribute.h"
#include "fit/fit.h"
#include "fit/fit_model.h"
#include "lane/lane_run.h"
#include "optimize/optimize.h"
#include "racefile/element_reader.h"
#include "report/car_profile.h"
#include "report/report_writer.h"
#include "sim/lane_list.h"
#include "sim/probe_list.h"
#include "sim/run_simulation.h"
#include "sim/segment.h"
#include "tests/race_generator.h"
#include "track/catenary_track.h"

namespace {

constexpr const char* kDefaultTrack = "<track><ramp /></track>";
constexpr const char* kDefaultCar = "<car><wheel kit=\"AWANA\"></wheel></car>";
constexpr double kStep = 1;           // in
constexpr int kProbes = 10;           // position probes of the lane
constexpr double kTrackLength = 360;  // in, the default track's

// Stops the benchmark run when a fixture cannot be built: a timing of a
// lane that did not run would mean nothing.
void Require(bool ok, const char* what) {
  if (!ok) {
    std::cerr << "race_bench: " << what << '\n';
    std::exit(1);
  }
}

std::unique_ptr<CatenaryTrack> DefaultTrack() {
  auto track = std::make_unique<CatenaryTrack>();
  std::istringstream in(kDefaultTrack);
  ElementReader reader(in);
  MessageLog log;
  Require(track->Load(reader) && track->Prepare(log), "the default track does not load");
  // As a race prepares it: the front contacts of every lane's trace found once.
  track->PrepareFrontContacts(kStep);
  return track;
}

std::unique_ptr<LaneRun> DefaultLane(const Track& track) {
  auto lane = std::make_unique<LaneRun>(&track);
  std::istringstream in(kDefaultCar);
  ElementReader reader(in);
  Require(lane->LoadCar(reader), "the default car does not load");
  lane->SetStep(kStep);
  return lane;
}

ProbeList DefaultProbes() {
  ProbeList probes;
  for (int j = 1; j <= kProbes; ++j) {
    probes.Add(Probe{kTrackLength * j / (kProbes + 1), kPositionProbe});
  }
  return probes;
}

// A default lane in a lane list, set on the track, traced and run.
struct RunLaneFixture {
  std::unique_ptr<CatenaryTrack> track = DefaultTrack();
  ProbeList probes = DefaultProbes();
  LaneList lanes;

  RunLaneFixture() {
    lanes.Add(DefaultLane(*track));
    Require(lanes.RunLane(*track, 1, probes) == CarRunEnd::kRan && lanes.NodeAt(1)->resultCount > 0,
            "the default lane does not run");
  }
};

// One piece of the path: a car at 100 in/s on a piece of 1 inch under a
// falling force, the typical piece of the transition, solved as the run
// solves it, with the piece's drag decay taken first.
void BM_SolveSegment(benchmark::State& state) {
  double k = 5e-6, mass = 0.0135, force = 2.1, s0 = 80, s1 = 81, vin = 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(k);
    benchmark::DoNotOptimize(mass);
    benchmark::DoNotOptimize(force);
    benchmark::DoNotOptimize(vin);
    const double decay = DragDecay(k, mass, s1 - s0);
    benchmark::DoNotOptimize(SolveSegment(k, mass, force, s0, s1, vin, decay));
  }
}
BENCHMARK(BM_SolveSegment);

// Setting the default car on the track and tracing its path.
void BM_TraceDefaultLane(benchmark::State& state) {
  const std::unique_ptr<CatenaryTrack> track = DefaultTrack();
  const std::unique_ptr<LaneRun> lane = DefaultLane(*track);
  for (auto _ : state) {
    benchmark::DoNotOptimize(lane->SetOnTrack());
    benchmark::DoNotOptimize(lane->Trace());
  }
  state.counters["points"] = static_cast<double>(lane->TransitionPoints());
}
BENCHMARK(BM_TraceDefaultLane)->Unit(benchmark::kMicrosecond);

// The run of a traced default lane over its 10 probes and the finish. The
// lane list releases a lane's path once it has run, so the run is timed on
// a lane of its own, traced once, whose path stays.
void BM_RunDefaultLane(benchmark::State& state) {
  const std::unique_ptr<CatenaryTrack> track = DefaultTrack();
  const std::unique_ptr<LaneRun> lane = DefaultLane(*track);
  Require(lane->SetOnTrack() && lane->Trace(), "the default lane does not trace");
  const ProbeList probes = DefaultProbes();
  std::vector<ProbeResult> results;
  std::size_t records = 0;
  for (auto _ : state) {
    RunSimulation run(*track, *lane, results, probes);
    records = run.Run();
    benchmark::DoNotOptimize(results.data());
  }
  Require(records == static_cast<std::size_t>(kProbes) + 1,
          "the default lane does not run to the finish");
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_RunDefaultLane)->Unit(benchmark::kMicrosecond);

// The search for the fastest legal default car over four attributes at
// once, under rules like a club's: the weight up to its limit, the
// wheelbase and the centre of mass between theirs, and the wheels' radius,
// whose best lies inside its range. On one thread, as --optimize searches.
void BM_OptimizeFourAttributes(benchmark::State& state) {
  const std::unique_ptr<CatenaryTrack> track = DefaultTrack();
  const std::unique_ptr<LaneRun> lane = DefaultLane(*track);
  const ProbeList probes = DefaultProbes();
  OptimizeProblem problem{track.get(), *lane->GetCar(), kStep, &probes, {}, {}};
  problem.rules.weightMostOz = 5.5;
  problem.rules.wheelbaseLeastIn = 3.5;
  problem.rules.wheelbaseMostIn = 4.75;
  problem.rules.frontShareLeast = 0.2;
  problem.rules.lengthMostIn = 7;
  problem.attributes = {{*ParseCarAttribute("weight"), 3, 6},
                        {*ParseCarAttribute("body.base"), {}, {}},
                        {*ParseCarAttribute("body.CMx"), 0, 4.75},
                        {*ParseCarAttribute("geo.radius"), 0.4, 2}};
  std::size_t raced = 0;
  for (auto _ : state) {
    const std::optional<OptimizeResult> result = Optimize(problem);
    Require(result.has_value(), "the search finds no legal car");
    raced = result->evaluations;
    benchmark::DoNotOptimize(result->bestTime);
  }
  state.counters["cars"] = static_cast<double>(raced);
}
BENCHMARK(BM_OptimizeFourAttributes)->Unit(benchmark::kMillisecond);

// Writing the results part of a default lane's section: every record.
void BM_WriteLaneResults(benchmark::State& state) {
  RunLaneFixture f;
  std::string out;
  const LaneNode& node = *f.lanes.NodeAt(1);
  for (auto _ : state) {
    out.clear();
    AppendLaneResults(out, node);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["records"] = static_cast<double>(node.resultCount);
}
BENCHMARK(BM_WriteLaneResults)->Unit(benchmark::kMicrosecond);

// A whole default lane: set on the track, traced, run, and its car section
// of the report (car profile and every record) written.
void BM_DefaultLaneTracedRunReported(benchmark::State& state) {
  RunLaneFixture f;
  std::string out;
  for (auto _ : state) {
    f.lanes.RunLane(*f.track, 1, f.probes);
    const LaneNode& node = *f.lanes.NodeAt(1);
    out.clear();
    AppendCarProfile(out, *node.run->GetCar());
    AppendLaneResults(out, node);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DefaultLaneTracedRunReported)->Unit(benchmark::kMicrosecond);

// The numbers a report prints: record values from thousandths to thousands,
// each with one of the (width, decimals) pairs the printers use.
struct FormattedNumber {
  double value;
  int width, decimals;
};

std::vector<FormattedNumber> ReportNumbers() {
  constexpr std::size_t kNumbers = 4096;
  constexpr std::uint64_t kSeed = 20240611;
  constexpr std::array<std::array<int, 2>, 12> kFormats = {{{6, 2},
                                                            {6, 3},
                                                            {7, 3},
                                                            {7, 2},
                                                            {7, 4},
                                                            {8, 4},
                                                            {8, 3},
                                                            {10, 4},
                                                            {12, 2},
                                                            {5, 2},
                                                            {12, 9},
                                                            {0, 4}}};
  std::mt19937_64 random(kSeed);
  std::uniform_real_distribution<double> mantissa(-1, 10);
  std::uniform_int_distribution<int> exponent(-3, 3);
  std::uniform_int_distribution<std::size_t> format(0, kFormats.size() - 1);
  std::vector<FormattedNumber> numbers;
  for (std::size_t i = 0; i < kNumbers; ++i) {
    const auto& [width, decimals] = kFormats[format(random)];
    numbers.push_back({mantissa(random) * std::pow(10.0, exponent(random)), width, decimals});
  }
  return numbers;
}

// Counts the time of one formatted number.
void CountNumbers(benchmark::State& state, std::size_t numbers) {
  state.counters["per_number"] = benchmark::Counter(
      static_cast<double>(numbers),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The report's fixed-point format of record values.
void BM_AppendFixed(benchmark::State& state) {
  const std::vector<FormattedNumber> numbers = ReportNumbers();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (const FormattedNumber& n : numbers) AppendFixed(out, n.value, n.width, n.decimals);
    benchmark::DoNotOptimize(out.data());
  }
  CountNumbers(state, numbers.size());
}
BENCHMARK(BM_AppendFixed)->Unit(benchmark::kMicrosecond);

// The same digits made by the standard library's exact conversion with a
// precision, padded the same way: the yardstick for BM_AppendFixed.
void BM_ToCharsFixed(benchmark::State& state) {
  constexpr std::size_t kBuffer = 400;
  const std::vector<FormattedNumber> numbers = ReportNumbers();
  std::string out;
  std::array<char, kBuffer> buffer;
  for (auto _ : state) {
    out.clear();
    for (const FormattedNumber& n : numbers) {
      const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n.value,
                                         std::chars_format::fixed, n.decimals);
      AppendRightAligned(out, std::string_view(buffer.data(), written.ptr),
                         static_cast<std::size_t>(n.width));
    }
    benchmark::DoNotOptimize(out.data());
  }
  CountNumbers(state, numbers.size());
}
BENCHMARK(BM_ToCharsFixed)->Unit(benchmark::kMicrosecond);

// A generated race of nearly 10,000 cars (race_generate 4 7 10000), and the
// same with 400 characters of comment before every car.
std::string LargeRace(std::size_t commentChars) {
  constexpr std::uint64_t kSeed = 4;
  constexpr std::uint64_t kIndex = 7;
  constexpr int kCars = 10000;
  RaceGeneratorOptions options;
  options.maxCars = kCars;
  options.reportFiles = false;
  options.commentChars = commentChars;
  return RaceGenerator(kSeed, options).Race(kIndex);
}

// Loading the whole race file: every tag read, checked and handed to the
// loaders of the track, the cars and the report.
void BM_LoadLargeRace(benchmark::State& state) {
  const std::string text = LargeRace(static_cast<std::size_t>(state.range(0)));
  std::size_t cars = 0;
  for (auto _ : state) {
    std::istringstream in(text);
    ElementReader reader(in);
    Race race;
    Require(race.Load(reader), "the large race does not load");
    cars = race.Lanes().Count();
    benchmark::DoNotOptimize(reader.Warnings().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["cars"] = static_cast<double>(cars);
  state.counters["per_car"] =
      benchmark::Counter(static_cast<double>(cars), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadLargeRace)->Arg(0)->Arg(400)->Unit(benchmark::kMillisecond);

// A race of `cars` default cars with a step of 0: no car can be set on the
// track, so every lane fails and the race ends in an accident report with a
// message for each.
std::string FailingRace(std::size_t cars) {
  std::string text = "<race step=\"0\">";
  text += kDefaultTrack;
  for (std::size_t i = 0; i < cars; ++i) text += kDefaultCar;
  return text + "</race>";
}

// Running a race whose every lane fails and writing its accident report:
// the time per lane stays the same from a thousand lanes to a hundred
// thousand (the fitted complexity is N).
void BM_AccidentReportOfFailingLanes(benchmark::State& state) {
  const auto cars = static_cast<std::size_t>(state.range(0));
  const std::string text = FailingRace(cars);
  std::ostringstream report;
  for (auto _ : state) {
    state.PauseTiming();
    std::istringstream in(text);
    ElementReader reader(in);
    Race race;
    Require(race.Load(reader) && race.Lanes().Count() == cars, "the failing race does not load");
    report.str({});
    state.ResumeTiming();
    race.Run();
    race.WriteAccidentReport(report);
    benchmark::DoNotOptimize(report.tellp());
  }
  Require(!report.str().empty(), "the failing race wrote no accident report");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AccidentReportOfFailingLanes)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// One request of the designer on the sample race: a car's weight and
// balance point changed, the race run again and its page, report and CSV
// made, as the page asks at every change (the goal: well under 200 ms).
void BM_DesignerRaceRequest(benchmark::State& state) {
  std::ifstream file(RACE_SAMPLE_RACE_FILE);
  std::ostringstream text;
  text << file.rdbuf();
  std::string error;
  const std::vector<ServeRoute> routes =
      DesignerRoutes(RACE_SAMPLE_RACE_FILE, text.str(), OpenOutputFile, error);
  Require(!routes.empty(), "the sample race does not load");
  const ServeHandler* race = nullptr;
  for (const ServeRoute& route : routes) {
    if (route.method == "POST" && route.path == "/api/race") race = &route.handler;
  }
  Require(race != nullptr, "the designer has no race request");
  const ServeRequest request{R"({"cars":{"Red Baron":{"weight":5.6,"body.CMx":0.7}}})"};
  for (auto _ : state) {
    const ServeResponse response = (*race)(request);
    Require(response.status == 200, "the designer's race request failed");
    benchmark::DoNotOptimize(response.body.data());
  }
}
BENCHMARK(BM_DesignerRaceRequest)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A race night fitted: 12 cars of different weights and balance, each run
// once in each of 4 lanes, their times made by the program from other axle
// frictions plus lane offsets and 5 ms of seeded scatter; each car's axle
// friction and the lanes' offsets fitted, on one thread.
constexpr std::size_t kFitCars = 12;
constexpr std::size_t kFitLanes = 4;

FitProblem RaceNight(const Track& track, const ProbeList& probes) {
  FitProblem problem;
  problem.track = &track;
  problem.step = kStep;
  problem.probes = &probes;
  problem.parameters = DefaultFitParameters();
  std::mt19937_64 random(12);
  std::normal_distribution<double> scatter(0, 0.005);
  const double offsets[kFitLanes] = {0.004, -0.001, -0.002, -0.001};
  for (std::size_t c = 0; c < kFitCars; ++c) {
    const double share = static_cast<double>(c) / static_cast<double>(kFitCars);
    const std::string text =
        "<car name=\"Car " + std::to_string(c + 1) + "\" weight=\"" +
        ShortestStr(4.5 + 0.5 * share) + "\"><body CMx=\"" + ShortestStr(0.8 + share) +
        "\"></body><axle friction=\"0.3\" /><wheel kit=\"AWANA\"></wheel></car>";
    std::istringstream in(text);
    ElementReader reader(in);
    Car car;
    Require(car.Load(reader), "a car of the race night does not load");
    problem.cars.push_back(car);
    car.Set(CarAttribute{CarProperty::kAxleFriction}, 0.1 + 0.15 * share);
    const std::optional<double> time = FinishTime(track, car, kStep, probes);
    Require(time.has_value(), "a car of the race night does not finish");
    for (std::size_t lane = 1; lane <= kFitLanes; ++lane) {
      MeasuredRun run;
      run.line = problem.runs.size() + 2;
      run.car = c;
      run.lane = lane;
      run.timeS = *time + offsets[lane - 1] + scatter(random);
      problem.runs.push_back(run);
    }
  }
  return problem;
}

void BM_FitRaceNight(benchmark::State& state) {
  const std::unique_ptr<CatenaryTrack> track = DefaultTrack();
  const ProbeList probes = DefaultProbes();
  const FitProblem problem = RaceNight(*track, probes);
  Require(!FitSetError(problem), "the race night cannot be fitted");
  FitResult result;
  for (auto _ : state) {
    result = FitTimes(problem, nullptr);
    benchmark::DoNotOptimize(result.scatterS);
  }
  Require(!result.failure && result.converged, "the race night's fit does not converge");
  state.counters["evaluations"] = static_cast<double>(result.evaluations);
}
BENCHMARK(BM_FitRaceNight)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
