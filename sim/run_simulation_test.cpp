#include "sim/run_simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/lane_race.h"

namespace {

using fixtures::At;
using fixtures::AtTime;
using fixtures::kDefaultCar;
using fixtures::kDefaultTrack;
using fixtures::kLosslessCar;
// Nose position at which the front wheels leave the straight default ramp.
constexpr double kRampEnd = 72 + 1.5;
// A car without axle friction, tread drag or air drag on heavy wheels of two
// sizes: 0.0003 each at radius 0.59 in front, 0.0005 each at 0.75 behind.
constexpr const char* kHeavyWheelCar =
    "<car><body><shape aero=\"0\" /></body><axle friction=\"0\" />"
    "<wheel loc=\"Front\" kit=\"AWANA\" moment=\"0.0003\"><friction tread=\"0\" /></wheel>"
    "<wheel loc=\"Rear\" kit=\"AWANA\" moment=\"0.0005\"><geo radius=\"0.75\"></geo>"
    "<friction tread=\"0\" /></wheel></car>";

using fixtures::LaneRace;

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
                   r.energy.kinetic,
                   r.energy.axleFront,
                   r.energy.axleRear,
                   r.energy.treadFront,
                   r.energy.treadRear,
                   r.energy.aero,
                   r.energy.wheel,
                   r.energy.potential}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

void RunLane(LaneRace& race) {
  fixtures::RunLaneRace(race);
  ASSERT_EQ(race.results.size(), race.count + 1);
  for (std::size_t i = 0; i <= race.count; ++i) {
    EXPECT_TRUE(AllFinite(race.results[i])) << "record " << i;
  }
}

LaneRace Race(const std::string& car, const std::vector<Probe>& probes, bool catenary = true,
              const std::string& track = kDefaultTrack, double step = 1) {
  LaneRace race;
  race.track = PreparedTrack(catenary, track);
  race.lane = fixtures::LaneWithCar(race.track.get(), car, step);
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
  return r.energy.potential + r.energy.kinetic + r.energy.wheel + r.energy.aero +
         r.energy.axleFront + r.energy.axleRear + r.energy.treadFront + r.energy.treadRear +
         r.energy.rubFront + r.energy.rubRear;
}

TEST(RunSimulationConstants, DerivedFromTheCar) {
  struct Case {
    const char* name;
    const char* car;
    double axleLoad, dragFactor, effectiveMass, potentialRef;
  };
  // The 5 oz kit car: four wheels of 0.08333 oz roll, the axles carry the
  // rest; its cross-section of 2.9309 meets the air with a drag coefficient
  // of 0.7; each wheel of 0.000049 rolling at radius 0.59 adds 0.0001408 to
  // the mass of 0.0129504; its CM stands 0.5 + 0.59 above the floor.
  const Case cases[] = {
      {"kit car", kDefaultCar, 4.66668, 1.9159147e-6, 0.0135134720, 5.45},
      // One rear wheel raised: it no longer rolls, its weight stays on the axle.
      {"rear wheel raised",
       "<car><wheel loc=\"Front\" kit=\"AWANA\"></wheel>"
       "<wheel loc=\"Rear\" kit=\"AWANA\" side=\"Right\"></wheel></car>",
       4.75001, 1.9159147e-6, 0.0133727079, 5.45},
      // Raised front wheel of 0.1111 oz and radius 0.65 on a kit rear pair:
      // 0.2222 and 0.16666 roll, the front wheel of 0.00006 adds 0.0001420,
      // the rear pair 0.0002815; the cross-section grows to 3.0065, and the
      // car standing level, its axle line rising by 0.06 over 3.8, has its
      // CM at 0.59 + 1.5 * 0.06 / 3.8 + 0.5 * sqrt(1 - (0.06 / 3.8)^2) =
      // 1.1136219.
      {"front wheel raised, pairs differ",
       "<car><wheel loc=\"Front\" kit=\"BSA\" side=\"Left\"><geo radius=\"0.65\"></geo></wheel>"
       "<wheel loc=\"Rear\" kit=\"AWANA\"></wheel></car>",
       4.72224, 1.9653340e-6, 0.0133739556, 5.5681094},
      {"no air drag", kLosslessCar, 4.66668, 1e-9, 0.0129504154, 5.45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaneRace race = Race(c.car, {});
    RunSimulation sim(*race.track, *race.lane, race.results, race.probes);
    EXPECT_NEAR(sim.Mass(), 0.0129504154, 1e-10);
    EXPECT_NEAR(sim.AxleLoad(), c.axleLoad, 1e-12);
    EXPECT_NEAR(sim.DragFactor(), c.dragFactor, 1e-13);
    EXPECT_NEAR(sim.EffectiveMass(), c.effectiveMass, 1e-10);
    EXPECT_DOUBLE_EQ(sim.DragLength(), sim.EffectiveMass() / sim.DragFactor());
    EXPECT_NEAR(sim.PotentialRef(), c.potentialRef, 1e-7);
    // The CM height of the car standing level, as the lane placed it.
    EXPECT_NEAR(sim.PotentialRef(), 5 * race.lane->CmRise(), 1e-12);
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
  EXPECT_NEAR(finish.energy.potential, 0, 1e-9);  // the CM stands as on the flat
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
  EXPECT_EQ(atStart.energy.axleFront + atStart.energy.axleRear + atStart.energy.treadFront +
                atStart.energy.treadRear + atStart.energy.aero,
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
  EXPECT_NEAR(backwards.Last().energy.aero, plain.Last().energy.aero, 1e-9);
  EXPECT_NEAR(backwards.Last().energy.axleFront, plain.Last().energy.axleFront, 1e-9);

  // A time probe ends the ramp's probes: 30 lies on the ramp and no later
  // phase takes it; further on, time probes are passed over whatever their
  // value.
  const LaneRace timed = Race(kDefaultCar, {At(10), AtTime(0.5), At(30)});
  ASSERT_EQ(timed.count, 2u);
  EXPECT_EQ(timed.results[1].position, 10);
  EXPECT_EQ(Labels(timed), (std::vector<std::size_t>{1, 4}));
  const LaneRace later = Race(kDefaultCar, {At(110), AtTime(120), At(130), AtTime(250), At(300)});
  EXPECT_EQ(Labels(later), (std::vector<std::size_t>{1, 3, 5, 6}));
  EXPECT_NEAR(later.Last().time, finishTime, 1e-9);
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

TEST(RunSimulationProbes, ARecordShowsTheCarWhereItsNoseIs) {
  // With its nose at 30 the CM has come 30 along the ramp from where it
  // stood at the start, 30 * 25.7 / 72 lower.
  const LaneRace race = Race(kDefaultCar, {At(30), At(200)});
  ASSERT_EQ(race.count, 3u);
  const ProbeResult& ramp = race.results[1];
  EXPECT_NEAR(ramp.cmHeight, 31.566253, 2e-6);
  EXPECT_NEAR(ramp.cmX, 28.023768, 2e-6);
  // 5 oz held 30.476253 above the CM's height on the flat, 1.09.
  EXPECT_NEAR(ramp.energy.potential, 152.381265, 1e-5);
  EXPECT_NEAR(race.results[2].cmHeight, 1.09, 1e-6);
  EXPECT_NEAR(race.results[2].energy.potential, 0, 1e-5);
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

  // Where and when the car comes to rest does not depend on where it was
  // watched on its way.
  const LaneRace watched = Race("<car><axle friction=\"3\" /><wheel kit=\"AWANA\"></wheel></car>",
                                {At(24), At(160), At(250), At(300)});
  EXPECT_TRUE(watched.failed);
  ASSERT_EQ(watched.results[2].position, 160);
  const ProbeResult& rest = watched.results[3];
  EXPECT_EQ(rest.speed, 0);
  EXPECT_NEAR(rest.position, stop.position, 1e-9);
  EXPECT_NEAR(rest.time, stop.time, 1e-9);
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

  // With a probe at every inch the last point the car passed has a record
  // of its own; the car comes to rest after it has braked, within the next
  // piece, and is recorded where it stands.
  std::vector<Probe> everyInch;
  for (double p = 74; p < 150; ++p) everyInch.push_back(At(p));
  const LaneRace dense =
      Race("<car><axle friction=\"4.7\" /><wheel kit=\"AWANA\"></wheel></car>", everyInch);
  EXPECT_TRUE(dense.failed);
  std::size_t stopped = 0;
  for (std::size_t i = 2; i <= dense.count && stopped == 0; ++i) {
    if (dense.results[i].speed == 0) stopped = i;
  }
  ASSERT_GT(stopped, 0u);
  const ProbeResult& passed = dense.results[stopped - 1];
  EXPECT_GT(passed.speed, 0);
  EXPECT_GT(dense.results[stopped].position, passed.position);
  EXPECT_LT(dense.results[stopped].position, passed.position + 1);
  EXPECT_LT(dense.results[stopped].cmHeight, passed.cmHeight);
  EXPECT_GT(dense.results[stopped].time, passed.time);
}

TEST(RunSimulationFailure, AnUntracedLaneBreaksOffWithEmptyRecords) {
  const auto track = PreparedTrack(true, kDefaultTrack);
  const auto lane = fixtures::LaneWithCar(track.get(), kDefaultCar, 1);
  ProbeList probes;
  probes.Add(At(100));
  std::vector<ProbeResult> results;
  RunSimulation sim(*track, *lane, results, probes);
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

TEST(RunSimulationPhysics, AFinerStepComesCloserToTheLossFreeIdeal) {
  // Each piece of the transition is driven by the slope at its end, a little
  // flatter than on the way there: a loss-free car ends with a little less
  // energy than it started with, in proportion to the step.
  double deficit = 0;
  for (double step : {1.0, 0.5, 0.25}) {
    SCOPED_TRACE(step);
    const LaneRace race = Race(kLosslessCar, {At(0)}, true, kDefaultTrack, step);
    const double missing = TotalEnergy(race.results[1]) - TotalEnergy(race.Last());
    EXPECT_GT(missing, 0);
    EXPECT_LT(missing, 0.005 * TotalEnergy(race.results[1]) * step);
    if (deficit > 0) {
      EXPECT_NEAR(deficit / missing, 2, 0.1);
    }
    deficit = missing;
  }
}

TEST(RunSimulationPhysics, SpinningWheelsTakeTheirShareOfTheDrop) {
  // Rolling without slipping, each wheel turns at v / r: the drop W h pays
  // for (W / g + sum of I / r^2) v^2 / 2, and the wheels hold their part.
  const LaneRace race = Race(kHeavyWheelCar, EveryTwelveInches());
  EXPECT_FALSE(race.failed);
  ExpectEnergyKept(race, 0.01);
  const ProbeResult& finish = race.Last();
  const double drop = race.lane->StartCmHeight() - finish.cmHeight;
  const double wheels = 2 * 0.0003 / (0.59 * 0.59) + 2 * 0.0005 / (0.75 * 0.75);
  const double expected = std::sqrt(2 * 5 * drop / (5 / kGravity + wheels));
  EXPECT_NEAR(finish.speed, expected, 0.005 * expected);
  EXPECT_NEAR(finish.energy.wheel, wheels * finish.speed * finish.speed / 2, 1e-9);
}

TEST(RunSimulationPhysics, AccelerationIsTheDrivingForceOverTheCarsMass) {
  // Nothing brakes this car: the ramp drives it with W * 25.7 / 72, which
  // over its mass W / g is 137.81197 in/s^2 whatever its wheels weigh; the
  // flat drives it not at all.
  const LaneRace race = Race(kHeavyWheelCar, {At(0), At(40), At(300)});
  ASSERT_EQ(race.count, 4u);
  EXPECT_NEAR(race.results[1].acceleration, 137.81197, 1e-5);
  EXPECT_NEAR(race.results[2].acceleration, 137.81197, 1e-5);
  EXPECT_NEAR(race.results[3].acceleration, 0, 1e-9);
}

TEST(RunSimulationPhysics, AirDragGrowsWithTheSquareOfTheSpeed) {
  // At its terminal velocity the drag would take the whole driving force;
  // below it, the part that the square of the speed says.
  const LaneRace race = Race(kDefaultCar, {At(12), At(36), At(60)});
  for (std::size_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const ProbeResult& r = race.results[i];
    ASSERT_GT(r.terminalVelocity, 0);
    const double share = r.speed / r.terminalVelocity;
    EXPECT_NEAR(r.aeroDrag, r.forces.force * share * share, 1e-12);
  }
}

TEST(RunSimulationPhysics, EachAxleBooksItsOwnResistances) {
  // One axle spins freely on wheels without tread drag: it takes nothing
  // from the car, and the other axle takes more the further the car goes.
  struct Case {
    const char* name;
    const char* car;
    bool frontFree;
  };
  const Case cases[] = {
      {"free front axle",
       "<car><axle loc=\"Front\" friction=\"0\" />"
       "<wheel loc=\"Front\" kit=\"AWANA\"><friction tread=\"0\" /></wheel>"
       "<wheel loc=\"Rear\" kit=\"AWANA\"></wheel></car>",
       true},
      {"free rear axle",
       "<car><axle loc=\"Rear\" friction=\"0\" />"
       "<wheel loc=\"Rear\" kit=\"AWANA\"><friction tread=\"0\" /></wheel>"
       "<wheel loc=\"Front\" kit=\"AWANA\"></wheel></car>",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LaneRace race = Race(c.car, EveryTwelveInches());
    EXPECT_FALSE(race.failed);
    double axleWork = 0, treadWork = 0, position = 0;
    for (std::size_t i = 1; i <= race.count; ++i) {
      SCOPED_TRACE(i);
      const ProbeResult& r = race.results[i];
      const double freeForces = c.frontFree ? r.forces.axleFrictionFront + r.forces.treadDragFront
                                            : r.forces.axleFrictionRear + r.forces.treadDragRear;
      const double freeWorks = c.frontFree ? r.energy.axleFront + r.energy.treadFront
                                           : r.energy.axleRear + r.energy.treadRear;
      EXPECT_EQ(freeForces, 0);
      EXPECT_EQ(freeWorks, 0);
      const double braked = c.frontFree ? r.energy.axleRear : r.energy.axleFront;
      const double tread = c.frontFree ? r.energy.treadRear : r.energy.treadFront;
      if (r.position > position) {
        EXPECT_GT(braked, axleWork);
        EXPECT_GT(tread, treadWork);
      }
      axleWork = braked;
      treadWork = tread;
      position = r.position;
    }
  }
}

TEST(RunSimulationPhysics, EachAxlePressesOnTheTrackUnderItsWheels) {
  // On the transition the slope under the front wheels differs from the one
  // under the rear wheels; each axle's force is taken along the inward
  // normal of the track under its own wheels, (sin a, -cos a) in (x, h).
  // The kit car's axles carry 4.66668 oz.
  std::vector<Probe> probes;
  for (double p = 80; p < 150; p += 3) probes.push_back(At(p));
  const LaneRace race = Race(kDefaultCar, probes);
  const LaneRun& lane = *race.lane;
  const BodyProfile body = lane.GetCar()->GetBodyProfile();
  const double nose = body.nose;
  int checked = 0;
  for (std::size_t i = 1; i <= race.count; ++i) {
    const ProbeResult& r = race.results[i];
    for (std::size_t k = 1; k <= lane.TransitionPoints(); ++k) {
      const TrajectoryPoint& p = lane.StoredPoint(k);
      if (std::fabs(p.frontContact + nose - r.position) > 1e-9) continue;
      SCOPED_TRACE(r.position);
      const double front = race.track->PointAtDistance(p.frontContact)->slope;
      const double rear = race.track->PointAtDistance(p.rearContact)->slope;
      EXPECT_GT(std::fabs(front - rear), 0.005);
      const PieceForces& f = r.forces;
      const double pressFront =
          f.axleForceFrontH * std::sin(front) - f.axleForceFrontV * std::cos(front);
      const double pressRear =
          f.axleForceRearH * std::sin(rear) - f.axleForceRearV * std::cos(rear);
      EXPECT_NEAR(f.normalFront, std::max(0.0, pressFront), 1e-12);
      EXPECT_NEAR(f.normalRear, std::max(0.0, pressRear), 1e-12);
      // The load splits as the car stands there.
      EXPECT_NEAR(f.gravityFront, 4.66668 * LoadShare(body, p.inclination, false), 1e-12);
      EXPECT_NEAR(f.gravityRear, 4.66668 * LoadShare(body, p.inclination, true), 1e-12);
      ++checked;
    }
  }
  EXPECT_GE(checked, 10);
}

TEST(RunSimulationPhysics, MoreFrictionIsNeverFaster) {
  struct Series {
    const char* what;
    const char* before;  // the car's text before the value
    const char* after;
    std::vector<const char*> values;
  };
  const Series series[] = {
      {"axle friction",
       "<car><axle friction=\"",
       "\" /><wheel kit=\"AWANA\"></wheel></car>",
       {"0", "0.1", "0.3", "0.6", "1"}},
      {"tread",
       "<car><wheel kit=\"AWANA\"><friction tread=\"",
       "\" /></wheel></car>",
       {"0", "0.01", "0.03", "0.06"}},
  };
  for (const Series& s : series) {
    double time = 0, speed = std::numeric_limits<double>::infinity();
    for (const char* value : s.values) {
      SCOPED_TRACE(testing::Message() << s.what << " " << value);
      const LaneRace race = Race(std::string(s.before) + value + s.after, {});
      ASSERT_FALSE(race.failed);
      EXPECT_GT(race.Last().time, time);
      EXPECT_LT(race.Last().speed, speed);
      time = race.Last().time;
      speed = race.Last().speed;
    }
  }
}

TEST(RunSimulationPhysics, ASharpCornerCostsSpeed) {
  // A ramp running straight into the floor turns the car by 20.9 degrees
  // within a few steps. A loss-free car keeps only the part of its speed
  // along each new direction: it finishes below the speed of its drop, but
  // not below what turning the whole corner at once would leave.
  const LaneRace race = Race(kLosslessCar, {}, false);
  EXPECT_FALSE(race.failed);
  const double drop = race.lane->StartCmHeight() - race.Last().cmHeight;
  const double free = std::sqrt(2 * kGravity * drop);
  EXPECT_LT(race.Last().speed, 0.99 * free);
  EXPECT_GT(race.Last().speed, free * std::cos(0.364995));
}

}  // namespace
