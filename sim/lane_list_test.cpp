/*
 * Checks how LaneList numbers its lanes, what it answers for a lane that is not there, and that
 * the records it keeps match those of the same car run outside a list.
 */
#include "sim/lane_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/fixtures.h"
#include "track/catenary_track.h"

TEST(LaneList, LanesAreNumberedFromOneAndMissingLanesDoNothing) {
  CatenaryTrack track;
  LaneList lanes;
  lanes.Add(nullptr);
  EXPECT_EQ(lanes.Count(), 0u);
  lanes.Add(std::make_unique<LaneRun>(&track));
  lanes.Add(std::make_unique<LaneRun>(&track));
  EXPECT_EQ(lanes.Count(), 2u);
  // 0 stands for the first lane, so both calls give the same node.
  EXPECT_EQ(lanes.NodeAt(0), lanes.NodeAt(1));
  EXPECT_NE(lanes.NodeAt(1), lanes.NodeAt(2));
  EXPECT_EQ(lanes.NodeAt(2)->resultCount, 0u);  // not run yet
  EXPECT_EQ(lanes.NodeAt(3), nullptr);

  ProbeList probes;
  EXPECT_FALSE(lanes.SetOnTrack(3));
  EXPECT_FALSE(lanes.Trace(3));
  EXPECT_FALSE(lanes.SetStep(3, 1));
  // The track is not prepared, which does no harm: RunLane returns for a missing lane before it
  // uses the track.
  EXPECT_EQ(lanes.RunLane(track, 3, probes), CarRunEnd::kNotPlaced);
  EXPECT_TRUE(lanes.SetStep(2, 1));
  // False here means the step was already 1, so a false from SetStep does not by itself show that
  // the lane is missing.
  EXPECT_FALSE(lanes.SetStep(2, 1));  // unchanged
}

// The list keeps a lane's records without the run's slot 0 and still gives
// them by the run's numbers: record k on the list is the run's record k.
TEST(LaneList, KeepsTheRunsRecordsByTheirNumbers) {
  const std::unique_ptr<Track> track = fixtures::PreparedTrack(fixtures::TrackKind::kCatenary);
  ProbeList probes;
  for (const double position : {0.0, 60.0, 200.0, 400.0}) probes.Add({position});
  constexpr double kStep = 1;  // in

  LaneList lanes;
  lanes.Add(fixtures::LaneWithCar(track.get(), fixtures::kDefaultCar, kStep));
  lanes.ExpectRuns(probes);
  ASSERT_EQ(lanes.RunLane(*track, 1, probes), CarRunEnd::kRan);

  // A second lane with the same car and step serves as the reference, run by RunCar directly into
  // a plain vector.
  const std::unique_ptr<LaneRun> alone =
      fixtures::LaneWithCar(track.get(), fixtures::kDefaultCar, kStep);
  std::vector<ProbeResult> results;
  const CarRunOutcome outcome = RunCar(*track, *alone, probes, results);
  ASSERT_EQ(outcome.end, CarRunEnd::kRan);

  const LaneNode& node = *lanes.NodeAt(1);
  ASSERT_EQ(node.resultCount, outcome.records);
  ASSERT_GE(node.resultCount, probes.Count());
  // Index 0 still takes up a place, so 5 records make a span of 6 and record 5 sits at index 5.
  ASSERT_EQ(node.results.size(), outcome.records + 1);
  for (std::size_t k = 1; k <= outcome.records; ++k) {
    EXPECT_EQ(node.results[k].probe, results[k].probe) << k;
    EXPECT_EQ(node.results[k].time, results[k].time) << k;
    EXPECT_EQ(node.results[k].position, results[k].position) << k;
  }
}
