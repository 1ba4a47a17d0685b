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

double Nose(const LaneRun& lane) { return lane.GetCar()->GetBodyProfile().nose; }

// The energy a record books, oz*in: what is left in height, speed and spin,
// and what the losses have taken; with the sharp turns of the path or, as
// the report of a catenary track shows it, without.
double BookedEnergy(const ProbeResult& r, bool withTurns = true) {
  return r.energy.potential + r.energy.kinetic + r.energy.wheel + r.energy.aero +
         r.energy.axleFront + r.energy.axleRear + r.energy.treadFront + r.energy.treadRear +
         (withTurns ? r.energy.corner : 0);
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

TEST(PhysicsRegressions, TheCatenaryHandsOverToTheFlatWithAllItsEnergy) {
  // The curve ends tangent to the flat: what the car has where the transition
  // ends, it has on the flat, where every loss is booked exactly. The report
  // of a catenary track has no share for sharp turns: none may take any.
  for (const char* file : {"flatkink_catenary.xml", "flatkink_worst.xml"}) {
    const auto race = LoadedRace(Regression(file));
    for (std::size_t n = 1; n <= race->Lanes().Count(); ++n) {
      SCOPED_TRACE(std::string(file) + ", lane " + std::to_string(n));
      bool traced = false;
      const LaneRun& lane = TracedLane(*race, n, traced);
      ASSERT_TRUE(traced);
      const double transitionEnd =
          lane.StoredPoint(lane.TransitionPoints()).frontContact + Nose(lane);
      ProbeList probes;
      probes.Add({0, kPositionProbe});
      probes.Add({transitionEnd, kPositionProbe});
      const LaneRecords run = RunLane(*race, lane, probes);
      ASSERT_EQ(run.count, 3u);
      const ProbeResult& start = run.results[1];
      const ProbeResult& end = run.results[2];
      ASSERT_EQ(end.position, transitionEnd);
      if (end.speed == 0) continue;  // it stopped on the transition
      // What rounding leaves of sums of some hundred terms of this size.
      const double tolerance = 1e-9 * BookedEnergy(start);
      EXPECT_NEAR(BookedEnergy(run.Last(), false), BookedEnergy(end, false), tolerance);
    }
  }
}

TEST(PhysicsRegressions, ARecordWhereTheTransitionEndsShowsWhereTheCarIs) {
  // The default car on the default catenary track, probed where its
  // transition ends (nose at 154.5 in) and a little further, where no flat
  // sample lies behind the car yet. Both wheel pairs stand on the flat: the
  // car stands level, its centre of mass base - CMx = 2.3 in behind the
  // front axle. At the start it stands on the ramp, its front contact at
  // -1.5 in, its axle centres 0.59 in out from the ramp, the centre of mass
  // 2.3 in behind the front one along the ramp and 0.5 in above.
  const std::string text = Regression("probe_gap.xml");
  const auto race = LoadedRace(text);
  const Track& track = *race->GetTrack();
  const RampRecord ramp = track.GetRampRecord();
  const double c = std::cos(ramp.rampAngle), s = std::sin(ramp.rampAngle);
  const double startX = -1.5 * c - 0.59 * s - 2.3 * c - 0.5 * s;
  auto baseAt = [&](double nose) { return track.PointAtDistance(nose - 1.5)->x - 2.3 - startX; };

  bool traced = false;
  const LaneRun& lane = TracedLane(*race, 1, traced);
  ASSERT_TRUE(traced);
  ProbeList probes;
  probes.Add({154.5, kPositionProbe});
  probes.Add({154.8, kPositionProbe});
  const LaneRecords run = RunLane(*race, lane, probes);
  ASSERT_EQ(run.count, 3u);
  for (std::size_t i = 1; i <= 2; ++i) {
    const ProbeResult& r = run.results[i];
    SCOPED_TRACE("nose at " + std::to_string(r.position));
    EXPECT_NEAR(r.cmX, baseAt(r.position), 1e-9);
  }

  // And so the report prints it: 147.358 in, where the first flat sample
  // once put 148.259.
  const in_memory::Outcome o = in_memory::RunOnInput(text);
  EXPECT_EQ(o.status, 0) << o.err;
  const std::size_t at = o.out.find("Pos:  12 10.500  Base:");
  ASSERT_NE(at, std::string::npos) << o.out;
  std::istringstream line(o.out.substr(at + 22, 12));
  double feet = 0, inches = 0;
  line >> feet >> inches;
  EXPECT_NEAR(12 * feet + inches, baseAt(154.5), 0.0005 + 1e-9);
}

// Every record of every lane of the race, probed at the start and every
// `spacing` in of the track, books no more energy than the car had at rest
// on the start line.
void ExpectNoEnergyCreated(const std::string& text, double spacing) {
  const auto race = LoadedRace(text);
  ProbeList probes;
  for (double p = 0; p <= race->GetTrack()->TrackLength(); p += spacing) {
    probes.Add({p, kPositionProbe});
  }
  for (std::size_t n = 1; n <= race->Lanes().Count(); ++n) {
    SCOPED_TRACE("lane " + std::to_string(n));
    bool traced = false;
    const LaneRun& lane = TracedLane(*race, n, traced);
    if (!traced) continue;
    const LaneRecords run = RunLane(*race, lane, probes);
    if (run.count == 0) continue;  // it cannot start
    const double start = BookedEnergy(run.results[1]);
    ASSERT_EQ(run.results[1].time, 0);
    for (std::size_t i = 2; i <= run.count; ++i) {
      // What rounding leaves of sums of some thousand terms of this size.
      EXPECT_LE(BookedEnergy(run.results[i]), start + 1e-9 * std::fabs(start))
          << "record at " << run.results[i].position << " in";
    }
  }
}

TEST(PhysicsRegressions, NoRecordHoldsMoreEnergyThanTheStart) {
  for (const char* file : {"energy_above_start.xml", "flatkink_worst.xml", "flatkink_catenary.xml",
                           "sharp_corner_long_step.xml", "unequal_wheels_straight_front_0.02.xml",
                           "unequal_wheels_straight_rear_0.02.xml"}) {
    SCOPED_TRACE(file);
    ExpectNoEnergyCreated(Regression(file), 0.5);
  }
  // Cars of every shape on tracks of both kinds at steps from 0.05 to 6 in.
  const RaceGenerator generator(0xE4E26);
  for (std::uint64_t i = 0; i < 150; ++i) {
    if (!generator.Physical(i)) continue;
    SCOPED_TRACE("generated race " + std::to_string(i));
    ExpectNoEnergyCreated(generator.Race(i), 1.5);
  }
}

}  // namespace
