#include "sim/run_simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using fixtures::kDefaultCar;
using fixtures::kDefaultTrack;
using fixtures::kLosslessCar;
// Nose position at which the front wheels leave the straight default ramp.
constexpr double kRampEnd = 72 + 1.5;

Probe At(double position) { return {position, kPositionProbe}; }
Probe AtTime(double time) { return {time, kTimeProbe}; }

// One car run on its own track, with what the run left.
struct LaneRace {
  std::unique_ptr<Track> track;
  std::unique_ptr<LaneRun> lane;
  ProbeList probes;
  std::vector<ProbeResult> results;
  std::size_t count = 0;
  bool failed = false;

  const ProbeResult& Last() const { return results[count]; }
};

std::unique_ptr<Track> PreparedTrack(bool catenary, const std::string& text) {
  return fixtures::PreparedTrack(
      catenary ? fixtures::TrackKind::kCatenary : fixtures::TrackKind::kStraight, text);
}

bool AllFinite(const ProbeResult& r) {
  for (double v : {r.time,
                   r.speed,
                   r.acceleration,
                   r.position,
                   r.terminalVelocity,
                   r.coastingTime,
                   r.coastingDistance,
                   r.cmX,
                   r.cmHeight,
                   r.forces.radius,
                   r.forces.slope,
                   r.forces.force,
                   r.forces.normalFront,
                   r.forces.normalRear,
                   r.forces.axleFrictionFront,
                   r.forces.axleFrictionRear,
                   r.forces.treadDragFront,
                   r.forces.treadDragRear,
                   r.aeroDrag,
                   r.forces.centrifugalFront,
                   r.forces.centrifugalRear,
                   r.forces.gravityFront,
                   r.forces.gravityRear,
                   r.forces.axleForceFrontV,
                   r.forces.axleForceRearV,
                   r.forces.axleForceFrontH,
                   r.forces.axleForceRearH,
                   r.kineticEnergy,
                   r.workAxleFront,
                   r.workAxleRear,
                   r.workTreadFront,
                   r.workTreadRear,
                   r.workAero,
                   r.wheelEnergy,
                   r.potentialEnergy}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

void RunLane(LaneRace& race) {
  ASSERT_TRUE(race.lane->SetOnTrack());
  ASSERT_TRUE(race.lane->Trace());
  RunSimulation sim(*race.track, *race.lane, race.results, race.probes);
  race.count = sim.Run();
  race.failed = sim.Failed();
  ASSERT_EQ(race.results.size(), race.count + 1);
  for (std::size_t i = 0; i <= race.count; ++i) {
    EXPECT_TRUE(AllFinite(race.results[i])) << "record " << i;
  }
}

LaneRace Race(const std::string& car, const std::vector<Probe>& probes, bool catenary = true,
              const std::string& track = kDefaultTrack, double step = 1) {
  LaneRace race;
  race.track = PreparedTrack(catenary, track);
  race.lane = std::make_unique<LaneRun>(race.track.get());
  std::istringstream in(car);
  ElementReader reader(in);
  EXPECT_TRUE(race.lane->LoadCar(reader)) << car;
  race.lane->SetStep(step);
  for (const Probe& p : probes) race.probes.Add(p);
  RunLane(race);
  return race;
}

std::vector<std::size_t> Labels(const LaneRace& race) {
  std::vector<std::size_t> labels;
  for (std::size_t i = 1; i <= race.count; ++i) labels.push_back(race.results[i].probe);
  return labels;
}

// The car's whole energy at a record: what it has, and what it has given to
// its resistances (oz*in).
double TotalEnergy(const ProbeResult& r) {
  return r.potentialEnergy + r.kineticEnergy + r.wheelEnergy + r.workAero + r.workAxleFront +
         r.workAxleRear + r.workTreadFront + r.workTreadRear;
}

TEST(RunSimulationConstants, DerivedFromTheCar) {
  struct Case {
    const char* name;
    const char* car;
    double axleLoad, dragFactor, effectiveMass, potentialRef;
  };
  const double w = 0.08333, moment = 0.000049, r = 0.59;
  const double kitCross = 4 * 0.59 * 0.315 + 1.25 * 1.75;
  const Case cases[] = {
      {"kit car", kDefaultCar, 5 - 4 * w, 0.7 * kAirDensity * kitCross / 2,
       4 * moment / (r * r) + 5 / kGravity, 5 * (0.5 + r)},
      // One rear wheel raised: it no longer rolls, its weight stays on the axle.
      {"rear wheel raised",
       "<car><wheel loc=\"Front\" kit=\"AWANA\"></wheel>"
       "<wheel loc=\"Rear\" kit=\"AWANA\" side=\"Right\"></wheel></car>",
       5 - 3 * w, 0.7 * kAirDensity * kitCross / 2, 3 * moment / (r * r) + 5 / kGravity,
       5 * (0.5 + r)},
      {"no air drag", kLosslessCar, 5 - 4 * w, 1e-9, 5 / kGravity, 5 * (0.5 + r)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaneRace race = Race(c.car, {});
    RunSimulation sim(*race.track, *race.lane, race.results, race.probes);
    EXPECT_DOUBLE_EQ(sim.Mass(), 5 / kGravity);
    EXPECT_NEAR(sim.AxleLoad(), c.axleLoad, 1e-12);
    EXPECT_NEAR(sim.DragFactor(), c.dragFactor, 1e-20);
    EXPECT_NEAR(sim.EffectiveMass(), c.effectiveMass, 1e-15);
    EXPECT_DOUBLE_EQ(sim.DragLength(), sim.EffectiveMass() / sim.DragFactor());
    EXPECT_NEAR(sim.PotentialRef(), c.potentialRef, 1e-12);
  }
}

TEST(RunSimulationProbes, WithoutProbesTheOnlyRecordIsTheFinish) {
  const LaneRace race = Race(kDefaultCar, {});
  EXPECT_FALSE(race.failed);
  ASSERT_EQ(race.count, 1u);
  const ProbeResult& finish = race.Last();
  EXPECT_NEAR(finish.position, 360, 1e-9);
  EXPECT_EQ(finish.probe, 1u);  // the finish probe comes after the (no) probes
  EXPECT_GT(finish.time, 2);
  EXPECT_GT(finish.speed, 100);
  EXPECT_EQ(finish.forces.radius, kInfinity);
  EXPECT_EQ(finish.forces.slope, 0);
  EXPECT_NEAR(finish.potentialEnergy, 0, 1e-9);  // the CM stands as on the flat
  EXPECT_EQ(finish.trigger, 0);
}

TEST(RunSimulationProbes, ProbesOnTheRamp) {
  const LaneRace plain = Race(kDefaultCar, {});
  const double finishTime = plain.Last().time;

  // The start record: no time, no speed, the full force and no work done.
  const LaneRace start = Race(kDefaultCar, {At(20), At(0), At(-4)});
  ASSERT_EQ(start.count, 4u);
  EXPECT_EQ(Labels(start), (std::vector<std::size_t>{1, 2, 3, 4}));
  const ProbeResult& atStart = start.results[2];
  EXPECT_EQ(atStart.time, 0);
  EXPECT_EQ(atStart.speed, 0);
  EXPECT_GT(atStart.forces.force, 0);
  EXPECT_EQ(atStart.coastingTime, 0);
  EXPECT_EQ(atStart.workAxleFront + atStart.workAxleRear + atStart.workTreadFront +
                atStart.workTreadRear + atStart.workAero,
            0);
  EXPECT_EQ(start.results[3].time, 0);  // behind the start line
  EXPECT_EQ(start.results[3].speed, 0);
  EXPECT_EQ(start.results[3].position, -4);
  EXPECT_GT(start.results[1].time, 0);
  EXPECT_NEAR(start.Last().time, finishTime, 1e-9);

  // A probe exactly where the straight ramp ends takes the boundary
  // record's place; the run goes on from it unchanged.
  const LaneRace atEnd = Race(kDefaultCar, {At(kRampEnd)});
  ASSERT_EQ(atEnd.count, 2u);
  EXPECT_EQ(atEnd.results[1].position, kRampEnd);
  EXPECT_EQ(atEnd.results[1].probe, 1u);
  EXPECT_NEAR(atEnd.Last().time, finishTime, 1e-9);

  // Ramp probes out of order: the transition still goes on from the end of
  // the straight ramp, not from the lower probe listed last.
  const LaneRace backwards = Race(kDefaultCar, {At(kRampEnd), At(30), At(200)});
  ASSERT_EQ(backwards.count, 4u);
  EXPECT_LT(backwards.results[2].time, backwards.results[1].time);
  EXPECT_NEAR(backwards.Last().time, finishTime, 1e-9);
  EXPECT_NEAR(backwards.Last().workAero, plain.Last().workAero, 1e-9);
  EXPECT_NEAR(backwards.Last().workAxleFront, plain.Last().workAxleFront, 1e-9);

  // A time probe ends the ramp's probes: 30 lies on the ramp and no later
  // phase takes it.
  const LaneRace timed = Race(kDefaultCar, {At(10), AtTime(0.5), At(30)});
  ASSERT_EQ(timed.count, 2u);
  EXPECT_EQ(timed.results[1].position, 10);
  EXPECT_EQ(Labels(timed), (std::vector<std::size_t>{1, 4}));
}

TEST(RunSimulationProbes, ProbesOnTheTransitionAndTheFlat) {
  const LaneRace plain = Race(kDefaultCar, {});
  const double finishTime = plain.Last().time;

  // Decreasing on the transition: the second probe was passed already and
  // gets the next stored point, one step of front travel further.
  const LaneRace transition = Race(kDefaultCar, {At(110), At(100)});
  ASSERT_EQ(transition.count, 3u);
  const ProbeResult& first = transition.results[1];
  const ProbeResult& second = transition.results[2];
  EXPECT_GT(first.position, 100);
  EXPECT_LT(first.position, 148.944 + 1.5);
  EXPECT_NEAR(second.position, first.position + 1, 1e-9);
  EXPECT_GT(second.time, first.time);
  EXPECT_LT(first.forces.radius, kInfinity);  // a curved piece
  EXPECT_GT(first.forces.radius, 0);          // a sag
  EXPECT_GT(first.forces.centrifugalFront, 0);
  EXPECT_EQ(Labels(transition), (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_NEAR(transition.Last().time, finishTime, 1e-9);

  // Decreasing on the flat: the second is a piece of negative length, at an
  // earlier time and a higher speed, and the flat goes on from there.
  const LaneRace flat = Race(kDefaultCar, {At(300), At(250), AtTime(1)});
  ASSERT_EQ(flat.count, 3u);
  EXPECT_EQ(flat.results[1].position, 300);
  EXPECT_EQ(flat.results[2].position, 250);
  EXPECT_LT(flat.results[2].time, flat.results[1].time);
  EXPECT_GT(flat.results[2].speed, flat.results[1].speed);
  EXPECT_EQ(Labels(flat), (std::vector<std::size_t>{1, 2, 4}));
  EXPECT_NEAR(flat.Last().time, finishTime, 1e-9);
  EXPECT_NEAR(flat.Last().speed, plain.Last().speed, 1e-9);

  // Beyond the finish: no record but the finish, which stays the last.
  const LaneRace beyond = Race(kDefaultCar, {At(400)});
  ASSERT_EQ(beyond.count, 1u);
  EXPECT_NEAR(beyond.Last().position, 360, 1e-9);
  EXPECT_EQ(beyond.Last().probe, 2u);
}

TEST(RunSimulationProbes, AProbeAtTheFinishLineGetsItsOwnRecord) {
  // The finish record follows it, at the same place and time.
  const LaneRace race = Race(kDefaultCar, {At(120), At(360)});
  ASSERT_EQ(race.count, 3u);
  EXPECT_NEAR(race.results[2].position, 360, 1e-9);
  EXPECT_NEAR(race.results[2].time, race.Last().time, 1e-12);
}

TEST(RunSimulationFailure, ACarThatCannotStart) {
  const LaneRace race = Race("<car><axle friction=\"400\" /><wheel kit=\"AWANA\"></wheel></car>",
                             {At(50), AtTime(2), At(200), At(400)});
  EXPECT_TRUE(race.failed);
  // Index 0 holds the start: the car stands under a force that cannot move it.
  const ProbeResult& start = race.results[0];
  EXPECT_EQ(start.speed, 0);
  EXPECT_EQ(start.time, 0);
  EXPECT_LE(start.forces.force, 0);
  EXPECT_GT(start.forces.normalFront, 0);
  // Filled with a record for each position probe on the track, then the
  // finish: none for the time probe, none for the probe beyond the finish.
  ASSERT_EQ(race.count, 3u);
  EXPECT_EQ(Labels(race), (std::vector<std::size_t>{1, 3, 5}));
  for (std::size_t i = 1; i <= race.count; ++i) {
    EXPECT_EQ(race.results[i].time, 0);
    EXPECT_EQ(race.results[i].speed, 0);
    EXPECT_EQ(race.results[i].position, 0);
    EXPECT_EQ(race.results[i].forces.radius, kInfinity);
  }
}

TEST(RunSimulationFailure, ACarThatStopsOnTheFlat) {
  // Stiff axles: the car rolls down the ramp, but the flat brakes it.
  const LaneRace race = Race("<car><axle friction=\"3\" /><wheel kit=\"AWANA\"></wheel></car>",
                             {At(24), At(250), At(300)});
  EXPECT_TRUE(race.failed);
  ASSERT_EQ(race.count, 4u);
  const ProbeResult& stop = race.results[2];
  EXPECT_EQ(stop.speed, 0);
  EXPECT_GT(stop.position, 148.944 + 1.5);
  EXPECT_LT(stop.position, 250);
  EXPECT_GT(stop.time, race.results[1].time);
  EXPECT_EQ(stop.coastingTime, 0);
  EXPECT_EQ(stop.coastingDistance, 0);
  EXPECT_EQ(stop.forces.force, 0);
  EXPECT_EQ(Labels(race), (std::vector<std::size_t>{1, 2, 3, 4}));
  EXPECT_EQ(race.results[3].time, 0);
  EXPECT_EQ(race.results[4].forces.radius, kInfinity);
}

TEST(RunSimulationFailure, ACarThatStopsOnTheTransition) {
  // Barely rolling off the ramp, the car cannot climb out of the dip of
  // resistance as the track levels.
  const LaneRace race =
      Race("<car><axle friction=\"4.7\" /><wheel kit=\"AWANA\"></wheel></car>", {At(300)});
  EXPECT_TRUE(race.failed);
  ASSERT_EQ(race.count, 2u);
  const ProbeResult& stop = race.results[1];
  EXPECT_EQ(stop.speed, 0);
  EXPECT_GT(stop.position, kRampEnd);
  EXPECT_LT(stop.position, 148.944 + 1.5);
  EXPECT_GT(stop.time, 0);
  EXPECT_EQ(Labels(race), (std::vector<std::size_t>{1, 2}));
}

TEST(RunSimulationFailure, AnUntracedLaneBreaksOffWithEmptyRecords) {
  const auto track = PreparedTrack(true, kDefaultTrack);
  LaneRun lane(track.get());
  std::istringstream in(kDefaultCar);
  ElementReader reader(in);
  ASSERT_TRUE(lane.LoadCar(reader));
  ProbeList probes;
  probes.Add(At(100));
  std::vector<ProbeResult> results;
  RunSimulation sim(*track, lane, results, probes);
  ASSERT_EQ(sim.Run(), 2u);
  EXPECT_TRUE(sim.Failed());
  for (const ProbeResult& r : results) EXPECT_TRUE(AllFinite(r));
  EXPECT_EQ(results[2].forces.radius, kInfinity);
  EXPECT_EQ(results[2].probe, 2u);
}

// The energy balance holds from record to record.
void ExpectEnergyKept(const LaneRace& race, double tolerance) {
  const double start = TotalEnergy(race.results[1]);
  EXPECT_GT(start, 100);
  for (std::size_t i = 2; i <= race.count; ++i) {
    EXPECT_NEAR(TotalEnergy(race.results[i]), start, tolerance * start)
        << "record " << i << " at " << race.results[i].position;
  }
}

std::vector<Probe> EveryTwelveInches() {
  std::vector<Probe> probes;
  for (double p = 0; p <= 360; p += 12) probes.push_back(At(p));
  return probes;
}

TEST(RunSimulationPhysics, EnergyIsKeptOnTheSampleRace) {
  // The sample race file's track and cars.
  std::ifstream file(RACE_SAMPLE_RACE);
  ASSERT_TRUE(file.is_open());
  ElementReader reader(file);
  ASSERT_FALSE(reader.OpenElement("race").empty());
  auto track = std::make_unique<CatenaryTrack>();
  ASSERT_TRUE(track->Load(reader));
  MessageLog log;
  ASSERT_TRUE(track->Prepare(log));
  int cars = 0;
  for (;;) {
    LaneRace race;
    race.lane = std::make_unique<LaneRun>(track.get());
    if (!race.lane->LoadCar(reader)) break;
    ++cars;
    SCOPED_TRACE(race.lane->GetCar()->Name());
    race.lane->SetStep(1);
    for (const Probe& p : EveryTwelveInches()) race.probes.Add(p);
    race.track = nullptr;
    ASSERT_TRUE(race.lane->SetOnTrack());
    ASSERT_TRUE(race.lane->Trace());
    RunSimulation sim(*track, *race.lane, race.results, race.probes);
    race.count = sim.Run();
    EXPECT_FALSE(sim.Failed());
    EXPECT_EQ(race.count, 32u);  // 31 probes and the finish
    ExpectEnergyKept(race, 0.01);
  }
  EXPECT_EQ(cars, 4);
}

TEST(RunSimulationPhysics, ALosslessCarFinishesAtTheSpeedOfItsDrop) {
  const LaneRace race = Race(kLosslessCar, EveryTwelveInches());
  EXPECT_FALSE(race.failed);
  ExpectEnergyKept(race, 0.01);
  const double drop = race.lane->StartCmHeight() - race.lane->CmRise();
  const double expected = std::sqrt(2 * kGravity * drop);
  EXPECT_NEAR(race.Last().speed, expected, 0.005 * expected);
  const LaneRace kit = Race(kDefaultCar, EveryTwelveInches());
  ExpectEnergyKept(kit, 0.01);
}

}  // namespace
