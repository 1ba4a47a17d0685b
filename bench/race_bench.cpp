// Kernels of a race, timed with Google Benchmark: one closed-form path
// piece, tracing one lane, running one lane, writing one lane's results, and
// a whole default lane traced, run and reported.
//
// The lane is the default car (AWANA wheels) on the default catenary track
// with a step of 1 inch and 10 position probes spread evenly over the track,
// as in the base race of bench/scale.py.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/message_log.h"
#include "lane/lane_run.h"
#include "racefile/element_reader.h"
#include "report/car_profile.h"
#include "report/report_writer.h"
#include "sim/lane_list.h"
#include "sim/probe_list.h"
#include "sim/run_simulation.h"
#include "sim/segment.h"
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
    Require(lanes.SetOnTrack(1) && lanes.Trace(1) && lanes.RunLane(*track, 1, probes),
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
    f.lanes.SetOnTrack(1);
    f.lanes.Trace(1);
    f.lanes.RunLane(*f.track, 1, f.probes);
    const LaneNode& node = *f.lanes.NodeAt(1);
    out.clear();
    AppendCarProfile(out, *node.run->GetCar());
    AppendLaneResults(out, node);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DefaultLaneTracedRunReported)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
