#include "sim/lane_list.h"

#include <gtest/gtest.h>

#include "track/catenary_track.h"

TEST(LaneList, LanesAreNumberedFromOneAndMissingLanesDoNothing) {
  CatenaryTrack track;
  LaneList lanes;
  lanes.Add(nullptr);
  EXPECT_EQ(lanes.Count(), 0u);
  lanes.Add(std::make_unique<LaneRun>(&track));
  lanes.Add(std::make_unique<LaneRun>(&track));
  EXPECT_EQ(lanes.Count(), 2u);
  EXPECT_EQ(lanes.NodeAt(0), lanes.NodeAt(1));
  EXPECT_NE(lanes.NodeAt(1), lanes.NodeAt(2));
  EXPECT_EQ(lanes.NodeAt(2)->resultCount, 0u);  // not run yet
  EXPECT_EQ(lanes.NodeAt(3), nullptr);

  ProbeList probes;
  EXPECT_FALSE(lanes.SetOnTrack(3));
  EXPECT_FALSE(lanes.Trace(3));
  EXPECT_FALSE(lanes.SetStep(3, 1));
  EXPECT_EQ(lanes.RunLane(track, 3, probes), CarRunEnd::kNotPlaced);
  EXPECT_TRUE(lanes.SetStep(2, 1));
  EXPECT_FALSE(lanes.SetStep(2, 1));  // unchanged
}
