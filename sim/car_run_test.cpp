#include "sim/car_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/piece_flow.h"
#include "tests/support/fixtures.h"

namespace {

using fixtures::kDefaultCar;

constexpr double kStep = 1;  // in
// A step so fine that no path of the track's length may take that many
// samples.
constexpr double kTooFineStep = 1e-9;  // in

struct RunCase {
  const char* what;
  std::string car;
  double step;
  CarRunEnd end;
};

// A car that cannot race is not set on the track, a path beyond the samples
// allowed is not traced, and a car that can race runs to the finish.
TEST(RunCar, EndsWhereTheCarStops) {
  const std::unique_ptr<Track> track = fixtures::PreparedTrack(fixtures::TrackKind::kCatenary);
  ProbeList probes;
  probes.Add(fixtures::At(100));
  const RunCase cases[] = {
      {"no weight", "<car weight=\"0\"><wheel kit=\"AWANA\"></wheel></car>", kStep,
       CarRunEnd::kNotPlaced},
      {"too fine a step", kDefaultCar, kTooFineStep, CarRunEnd::kNotTraced},
      {"the default car", kDefaultCar, kStep, CarRunEnd::kRan},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<LaneRun> lane = fixtures::LaneWithCar(track.get(), c.car, c.step);
    std::vector<ProbeResult> results;
    const CarRunOutcome outcome = RunCar(*track, *lane, probes, results);
    EXPECT_EQ(outcome.end, c.end);
    if (c.end != CarRunEnd::kRan) {
      EXPECT_EQ(outcome.records, 0u);
      continue;
    }
    // The probe and the finish, which a car that started downhill reaches.
    ASSERT_EQ(outcome.records, 2u);
    EXPECT_FALSE(outcome.failed);
    EXPECT_TRUE(lane->Traced());  // the caller decides when the path goes
    EXPECT_GT(results[2].time, results[1].time);
  }
}

// A car runs alone as it runs on a lane of a race, and its rows end where
// its records do.
TEST(RunCar, AloneAndOnALaneAndInItsRowsTheSameRun) {
  const std::unique_ptr<Track> track = fixtures::PreparedTrack(fixtures::TrackKind::kCatenary);
  const ProbeList probes;
  const std::unique_ptr<LaneRun> lane = fixtures::LaneWithCar(track.get(), kDefaultCar, kStep);
  std::vector<ProbeResult> results;
  std::optional<TraceRow> last;
  const CarRunOutcome outcome =
      RunCar(*track, *lane, probes, results, {},
             [&](const TraceRowSource& rows) { rows([&](const TraceRow& row) { last = row; }); });
  ASSERT_EQ(outcome.end, CarRunEnd::kRan);
  ASSERT_EQ(outcome.records, 1u);
  ASSERT_TRUE(last.has_value());
  EXPECT_DOUBLE_EQ(last->time, results[1].time);
  EXPECT_DOUBLE_EQ(last->speed, results[1].speed);

  const SoloCarRun alone = RunCarAlone(*track, *lane->GetCar(), kStep, probes);
  ASSERT_EQ(alone.outcome.end, CarRunEnd::kRan);
  ASSERT_EQ(alone.outcome.records, 1u);
  EXPECT_EQ(alone.results[1].time, results[1].time);
  EXPECT_EQ(alone.lane.Step(), kStep);
}

// A car among others holds its share of the budget from the moment it
// begins: its path and what is held beside it; one that cannot be placed
// begins holding nothing, so that the pieces after it may begin; and once
// the job is given up, none is traced.
TEST(RunCar, TakesItsShareOfTheBudget) {
  const std::unique_ptr<Track> track = fixtures::PreparedTrack(fixtures::TrackKind::kCatenary);
  const ProbeList probes;
  constexpr std::size_t kBeside = 4096;
  PieceFlow flow(3, kMemoryInFlight, PieceFlow::Turns::kTaken);
  std::vector<ProbeResult> results;

  const std::unique_ptr<LaneRun> unplaced = fixtures::LaneWithCar(
      track.get(), "<car weight=\"0\"><wheel kit=\"AWANA\"></wheel></car>", kStep);
  EXPECT_EQ(RunCar(*track, *unplaced, probes, results, {&flow, 0, kBeside}).end,
            CarRunEnd::kNotPlaced);
  EXPECT_EQ(flow.Held(), 0u);

  const std::unique_ptr<LaneRun> lane = fixtures::LaneWithCar(track.get(), kDefaultCar, kStep);
  EXPECT_EQ(RunCar(*track, *lane, probes, results, {&flow, 1, kBeside}).end, CarRunEnd::kRan);
  EXPECT_GT(CarRunBytes(*lane, false), 0u);
  EXPECT_EQ(flow.Held(), CarRunBytes(*lane, false) + kBeside);

  flow.GiveUp();
  const std::unique_ptr<LaneRun> late = fixtures::LaneWithCar(track.get(), kDefaultCar, kStep);
  EXPECT_EQ(RunCar(*track, *late, probes, results, {&flow, 2, kBeside}).end, CarRunEnd::kNotPlaced);
  EXPECT_FALSE(late->Traced());
}

}  // namespace
