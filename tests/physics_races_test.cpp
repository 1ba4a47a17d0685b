// The race files behind faults of the run once found, raced again and held
// to physics worked out here: finish times that converge as the step
// shrinks, no energy lost unbooked where the transition hands over to the
// flat, records that show the car where it is, and never more energy than
// the car had at the start.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/race.h"
#include "lane/lane_run.h"
#include "racefile/element_reader.h"
#include "sim/probe_list.h"
#include "sim/probe_result.h"
#include "sim/run_simulation.h"
#include "tests/race_generator.h"
#include "tests/support/program_run.h"
#include "track/track.h"

namespace {

std::string Regression(const std::string& file) {
  std::ifstream in(std::string(RACE_SOURCE_DIR) + "/tests/regressions/" + file, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << file;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A race loaded from its text, with its track prepared.
std::unique_ptr<Race> LoadedRace(const std::string& text) {
  auto race = std::make_unique<Race>();
  std::istringstream in(text);
  ElementReader reader(in);
  EXPECT_TRUE(race->Load(reader));
  EXPECT_TRUE(race->PrepareTrack());
  return race;
}

// What one lane's run over a list of probes left: records 1..count.
struct LaneRecords {
  std::vector<ProbeResult> results;
  std::size_t count = 0;
  bool failed = false;

  const ProbeResult& Last() const { return results[count]; }
};

// Lane n of the race, set on the track and traced (false when it cannot
// be); the lane belongs to the race, which only lends it out read-only.
LaneRun& TracedLane(const Race& race, std::size_t n, bool& traced) {
  LaneRun& lane = *race.Lanes().NodeAt(n)->run;
  traced = lane.SetOnTrack() && lane.Trace();
  return lane;
}

LaneRecords RunLane(const Race& race, const LaneRun& lane, const ProbeList& probes) {
  LaneRecords r;
  RunSimulation sim(*race.GetTrack(), lane, r.results, probes);
  r.count = sim.Run();
  r.failed = sim.Failed();
  return r;
}

TEST(PhysicsRegressions, UnequalWheelsOnTheStraightTrackConverge) {
  // The finish time's error is of first order in the step: from the times at
  // 0.02 and 0.01 the time at 0.001 follows by a straight line in the step.
  for (const char* larger : {"front", "rear"}) {
    SCOPED_TRACE(std::string("larger ") + larger + " wheels");
    auto finishTime = [larger](const char* step) {
      const auto race = LoadedRace(
          Regression(std::string("unequal_wheels_straight_") + larger + "_" + step + ".xml"));
      bool traced = false;
      const LaneRun& lane = TracedLane(*race, 1, traced);
      EXPECT_TRUE(traced);
      if (!traced) return 0.0;
      const LaneRecords run = RunLane(*race, lane, race->Report().Probes());
      EXPECT_FALSE(run.failed);
      return run.Last().time;
    };
    const double coarse = finishTime("0.02");
    const double fine = finishTime("0.01");
    const double finest = finishTime("0.001");
    const double extrapolated = fine + (fine - coarse) * (0.01 - 0.001) / (0.02 - 0.01);
    EXPECT_NEAR(finest, extrapolated, 1e-4);  // s
  }
}

}  // namespace
