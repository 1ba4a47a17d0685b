#ifndef RACE_TESTS_SUPPORT_LANE_RACE_H_
#define RACE_TESTS_SUPPORT_LANE_RACE_H_

// One car run on a track of its own, for the tests of the run.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "lane/lane_run.h"
#include "sim/probe_list.h"
#include "sim/probe_result.h"
#include "sim/run_simulation.h"
#include "track/track.h"

namespace fixtures {

// The lane and what its run left: records 1..count, record 0 the slot of a
// car that could not start.
struct LaneRace {
  std::unique_ptr<Track> track;
  std::unique_ptr<LaneRun> lane;
  ProbeList probes;
  std::vector<ProbeResult> results;
  std::size_t count = 0;
  bool failed = false;

  const ProbeResult& Last() const { return results[count]; }
};

// Sets the lane's car on the track, traces its path and runs it over the
// probes; a car that cannot be set on the track or traced fails the test
// and does not run.
inline void RunLaneRace(LaneRace& race) {
  const bool ready = race.lane->SetOnTrack() && race.lane->Trace();
  EXPECT_TRUE(ready) << "the car could not be set on the track or traced";
  if (!ready) return;
  RunSimulation sim(*race.track, *race.lane, race.results, race.probes);
  race.count = sim.Run();
  race.failed = sim.Failed();
}

}  // namespace fixtures

#endif  // RACE_TESTS_SUPPORT_LANE_RACE_H_
