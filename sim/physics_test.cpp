// The run against physics worked out here, independently of the program's
// formulas: energy is never created, a car without losses is never faster
// than energy conservation allows on the path its wheels force on it, finish
// times converge as the step shrinks, normal forces carry the load and no
// more, and every position probe on the track gets its record. Over both
// track kinds, wheels of equal and of different sizes, a centre of mass
// ahead of the front axle, and steps from 0.05 to 3 inches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/units.h"
#include "sim/run_simulation.h"
#include "tests/support/fixtures.h"
#include "tests/support/lane_race.h"

namespace {

using fixtures::TrackKind;

constexpr double kG = 386.088;  // in/s^2

// A car of the test: the default body (nose 1.5, base 3.8, CMh 0.5, weight
// 5 oz) on two wheel pairs.
struct TestCar {
  const char* name;
  double front = 0.59;  // in, radius of the front wheels
  double rear = 0.59;   // in, radius of the rear wheels
  double cmx = 1.5;     // in, centre of mass ahead of the rear axle
  double nose = 1.5;
  double base = 3.8;
  double cmh = 0.5;
  double weight = 5;
  double rub = 0;  // oz on each axle, whatever its load
};

const TestCar kCars[] = {
    {"equal wheels"},
    {"front wheels larger", 0.70, 0.59},
    {"rear wheels larger", 0.59, 0.70},
    {"centre of mass ahead of the front axle", 0.59, 0.59, 4.2},
};

const double kSteps[] = {3, 1, 0.5, 0.25, 0.1, 0.05};

// The car as a race file writes it: kit-like wheels of the given radii, with
// or without the losses.
std::string CarText(const TestCar& c, bool lossless) {
  auto wheel = [&](const char* loc, double radius) {
    std::string w = std::string("<wheel loc=\"") + loc + "\" weight=\"0.08\"" +
                    (lossless ? " moment=\"0\"" : " moment=\"0.00005\"") + "><geo radius=\"" +
                    std::to_string(radius) + "\" bore=\"0.05\" width=\"0.3\"></geo>" +
                    (lossless ? "<friction tread=\"0\" />" : "<friction tread=\"0.01\" />") +
                    "</wheel>";
    return w;
  };
  return "<car weight=\"" + std::to_string(c.weight) + "\"><body nose=\"" + std::to_string(c.nose) +
         "\" base=\"" + std::to_string(c.base) + "\" CMx=\"" + std::to_string(c.cmx) + "\" CMh=\"" +
         std::to_string(c.cmh) + "\">" + (lossless ? "<shape aero=\"0\" />" : "<shape />") +
         "</body><axle friction=\"" + (lossless ? "0" : "0.3") + "\" rub=\"" +
         std::to_string(c.rub) + "\" />" + wheel("Front", c.front) + wheel("Rear", c.rear) +
         "</car>";
}

using fixtures::LaneRace;

std::vector<Probe> EverySixInches() {
  std::vector<Probe> probes;
  for (double p = 6; p < 360; p += 6) probes.push_back({p, kPositionProbe});
  return probes;
}

std::unique_ptr<LaneRace> Race(TrackKind kind, const std::string& car, double step,
                               const std::vector<Probe>& probes = EverySixInches()) {
  auto o = std::make_unique<LaneRace>();
  o->track = fixtures::PreparedTrack(kind);
  o->lane = fixtures::LaneWithCar(o->track.get(), car, step);
  for (const Probe& p : probes) o->probes.Add(p);
  SCOPED_TRACE(car + " at step " + std::to_string(step));
  fixtures::RunLaneRace(*o);
  return o;
}

// The parts of a record's energy balance, oz*in, and their sum.
std::vector<double> EnergyParts(const ProbeResult& r) {
  return {r.energy.potential, r.energy.kinetic,  r.energy.wheel,      r.energy.aero,
          r.energy.axleFront, r.energy.axleRear, r.energy.treadFront, r.energy.treadRear,
          r.energy.rubFront,  r.energy.rubRear,  r.energy.corner};
}

double Total(const ProbeResult& r) {
  double total = 0;
  for (double part : EnergyParts(r)) total += part;
  return total;
}

// A point of the plane: horizontal position and height (in).
struct Point {
  double x = 0;
  double y = 0;
};

// The geometry of a car standing on the track, worked out here: each axle
// centre one wheel radius out from the surface (at a corner of the
// straight track, where a wheel touches both the ramp and the flat, at the
// point one radius from both), the two centres one wheelbase apart, the
// centre of mass fixed in the body.
class CarGeometry {
 public:
  CarGeometry(const Track& track, const TestCar& car) : track_(track), car_(car) {}

  // The axle centre of a wheel of radius r whose contact is at track
  // position s.
  Point Centre(double s, double r) const {
    const RampRecord ramp = track_.GetRampRecord();
    if (!track_.Transition()) {
      // The corner: the wheel touches both the ramp and the flat while its
      // contact would lie within r * tan(bend / 2) of the corner.
      const double reach = r * std::tan(-ramp.rampAngle / 2);
      const double corner = ramp.rampLength;
      if (s > corner - reach && s < corner + reach) {
        return {corner * std::cos(ramp.rampAngle) + reach, r};
      }
    }
    const std::optional<TrackPoint> p = track_.PointAtDistance(s);
    if (!p) return {1e9, 0};
    return {p->x - std::sin(p->slope) * r, p->height + std::cos(p->slope) * r};
  }

  // The centre of mass with the front contact at track position s.
  Point CentreOfMass(double s) const {
    const Point f = Centre(s, car_.front);
    // The rear contact that puts the rear axle one wheelbase behind.
    double lo = s - car_.base - 2;
    double hi = s;
    for (int i = 0; i < 80; ++i) {
      const double mid = (lo + hi) / 2;
      const Point c = Centre(mid, car_.rear);
      (std::hypot(f.x - c.x, f.y - c.y) > car_.base ? lo : hi) = mid;
    }
    const Point c = Centre((lo + hi) / 2, car_.rear);
    const double phi = std::atan2(f.y - c.y, f.x - c.x);
    return {c.x + car_.cmx * std::cos(phi) - car_.cmh * std::sin(phi),
            c.y + car_.cmx * std::sin(phi) + car_.cmh * std::cos(phi)};
  }

  // The lowest the centre of mass comes on the way (in): below its height on
  // the flat for a car whose centre of mass lies ahead of its front axle,
  // which dips nose first as its front wheels reach the flat.
  double LowestHeight() const {
    double lowest = FlatHeight();
    for (double s = 0; s < track_.TrackLength() - car_.nose; s += 0.01) {
      lowest = std::min(lowest, CentreOfMass(s).y);
    }
    return lowest;
  }

  // Height of the centre of mass of the car standing on the flat.
  double FlatHeight() const {
    const double a = std::asin((car_.front - car_.rear) / car_.base);
    return car_.rear + car_.cmx * std::sin(a) + car_.cmh * std::cos(a);
  }

  // The energy the car has at the start (oz*in): its weight times the height
  // of its centre of mass above where it stands on the flat.
  double StartEnergy() const { return car_.weight * (CentreOfMass(-car_.nose).y - FlatHeight()); }

  // The finish time of a car that loses nothing: every bit of height turned
  // into speed along the path of its centre of mass, v = sqrt(2 g drop).
  // The straight ramp is a uniform acceleration from rest; the rest of the
  // path is summed in small pieces.
  // With a rub on each axle, and both pairs on the track all the way, the
  // rub's work over the path is taken from the height: v = sqrt(2 g (drop -
  // path * rub / weight)), and on the ramp the pull is less by the rub.
  double IdealFinishTime() const {
    const RampRecord ramp = track_.GetRampRecord();
    const Point start = CentreOfMass(-car_.nose);
    const double rubPerWeight = 2 * car_.rub / car_.weight;
    // The front wheel leaves the straight ramp (or reaches the corner).
    double s = ramp.rampLength;
    if (!track_.Transition()) s -= car_.front * std::tan(-ramp.rampAngle / 2);
    Point p = CentreOfMass(s);
    double path = std::hypot(p.x - start.x, p.y - start.y);
    double time = std::sqrt(2 * path / (kG * (std::sin(-ramp.rampAngle) - rubPerWeight)));
    const double finish = track_.TrackLength() - car_.nose;
    constexpr double kPiece = 0.002;  // in of front-contact travel
    while (s < finish) {
      const double next = std::min(finish, s + kPiece);
      const Point q = CentreOfMass(next);
      const double piece = std::hypot(q.x - p.x, q.y - p.y);
      const double mid = (p.y + q.y) / 2;
      time += piece / std::sqrt(2 * kG * (start.y - mid - (path + piece / 2) * rubPerWeight));
      path += piece;
      p = q;
      s = next;
    }
    return time;
  }

  // The length of the path of the centre of mass from the start to where
  // the nose is at the finish (in).
  double PathLength() const {
    double path = 0;
    Point p = CentreOfMass(-car_.nose);
    const double finish = track_.TrackLength() - car_.nose;
    constexpr double kPiece = 0.002;
    for (double s = -car_.nose; s < finish;) {
      const double next = std::min(finish, s + kPiece);
      const Point q = CentreOfMass(next);
      path += std::hypot(q.x - p.x, q.y - p.y);
      p = q;
      s = next;
    }
    return path;
  }

 private:
  const Track& track_;
  TestCar car_;
};

TrackKind kKinds[] = {TrackKind::kCatenary, TrackKind::kStraight};

TEST(Physics, EnergyIsNeverCreatedAndEverySharePartOfTheWhole) {
  for (TrackKind kind : kKinds) {
    for (const TestCar& car : kCars) {
      for (double step : kSteps) {
        for (bool lossless : {false, true}) {
          SCOPED_TRACE(std::string(fixtures::KindName(kind)) + ", " + car.name + ", step " +
                       std::to_string(step) + (lossless ? ", lossless" : ""));
          const auto run = Race(kind, CarText(car, lossless), step);
          const CarGeometry geometry(*run->track, car);
          const double start = geometry.StartEnergy();
          // The potential energy may go below 0 by the dip of the car's
          // centre of mass under its height on the flat, and no further.
          const double dip = car.weight * (geometry.LowestHeight() - geometry.FlatHeight());
          for (std::size_t i = 1; i <= run->count; ++i) {
            const ProbeResult& r = run->results[i];
            SCOPED_TRACE("record " + std::to_string(i) + " at " + std::to_string(r.position));
            const double total = Total(r);
            // Energy comes from nowhere not even by a rounding error more
            // than sums of some hundred terms make; the shares' bounds allow
            // for the trace's tolerance, a thousandth of the step.
            EXPECT_LE(total, start * (1 + 1e-9));
            const double tolerance = 1e-4 * start;
            const std::vector<double> parts = EnergyParts(r);
            EXPECT_GE(parts[0], dip - tolerance);
            for (std::size_t k = 1; k < parts.size(); ++k) EXPECT_GE(parts[k], -tolerance) << k;
            for (double part : parts) EXPECT_LE(part, total - dip + tolerance);
          }
        }
      }
    }
  }
}

TEST(Physics, ALosslessCarIsNeverFasterThanEnergyConservationAllows) {
  for (TrackKind kind : kKinds) {
    for (const TestCar& car : kCars) {
      SCOPED_TRACE(std::string(fixtures::KindName(kind)) + ", " + car.name);
      const auto track = fixtures::PreparedTrack(kind);
      const double ideal = CarGeometry(*track, car).IdealFinishTime();
      for (double step : kSteps) {
        SCOPED_TRACE("step " + std::to_string(step));
        const auto run = Race(kind, CarText(car, true), step);
        ASSERT_FALSE(run->failed);
        const double time = run->Last().time;
        EXPECT_GE(time, ideal * (1 - 1e-6));
        // On the smooth transition the run follows the ideal path to first
        // order in the step.
        if (kind == TrackKind::kCatenary) {
          EXPECT_LE(time, ideal * (1 + 0.0002 + 0.0015 * step));
        }
      }
    }
  }
}

TEST(Physics, TheCornerOfTheStraightTrackTakesAShareThatConverges) {
  // Over the corner the wheels meet the flat with a jolt: a lossless car
  // keeps its energy but for what the corner takes, and that share settles
  // as the step shrinks.
  std::vector<double> shares;
  for (double step : kSteps) {
    const auto run = Race(TrackKind::kStraight, CarText(kCars[0], true), step);
    const ProbeResult& finish = run->Last();
    shares.push_back(finish.energy.corner / Total(finish) * 100);
  }
  for (std::size_t i = 0; i < shares.size(); ++i) {
    EXPECT_GT(shares[i], 0.5) << "step " << kSteps[i];
    EXPECT_LT(shares[i], 20) << "step " << kSteps[i];
  }
  for (std::size_t i = 2; i + 1 < shares.size(); ++i) {
    EXPECT_LE(std::fabs(shares[i + 1] - shares[i]), std::fabs(shares[i] - shares[i - 1]) + 0.02)
        << "steps " << kSteps[i] << " and " << kSteps[i + 1];
  }
  EXPECT_NEAR(shares[shares.size() - 1], shares[shares.size() - 2], 0.1);
}

TEST(Physics, FinishTimesConvergeAsTheStepShrinks) {
  // Halving the step about halves the change of the finish time, on both
  // track kinds and with every car: the error is of first order.
  const double steps[] = {2, 1, 0.5, 0.25, 0.125, 0.0625};
  for (TrackKind kind : kKinds) {
    for (const TestCar& car : kCars) {
      SCOPED_TRACE(std::string(fixtures::KindName(kind)) + ", " + car.name);
      std::vector<double> times;
      for (double step : steps) {
        const auto run = Race(kind, CarText(car, false), step);
        ASSERT_FALSE(run->failed) << "step " << step;
        times.push_back(run->Last().time);
      }
      for (std::size_t i = 0; i + 2 < times.size(); ++i) {
        const double before = std::fabs(times[i] - times[i + 1]);
        const double after = std::fabs(times[i + 1] - times[i + 2]);
        EXPECT_LE(after, 0.75 * before + 2e-5) << "steps " << steps[i] << " to " << steps[i + 2];
      }
    }
  }
}

TEST(Physics, NormalForcesCarryTheLoadAndNoMore) {
  for (TrackKind kind : kKinds) {
    for (const TestCar& car : kCars) {
      for (double step : {3.0, 1.0, 0.1}) {
        SCOPED_TRACE(std::string(fixtures::KindName(kind)) + ", " + car.name + ", step " +
                     std::to_string(step));
        const auto run = Race(kind, CarText(car, false), step);
        for (std::size_t i = 1; i <= run->count; ++i) {
          const PieceForces& f = run->results[i].forces;
          EXPECT_GE(f.normalFront, 0) << "record " << i;
          EXPECT_GE(f.normalRear, 0) << "record " << i;
          EXPECT_GE(f.gravityFront, 0) << "record " << i;
          EXPECT_GE(f.gravityRear, 0) << "record " << i;
          const double normal = f.normalFront + f.normalRear;
          const double load = f.gravityFront + f.gravityRear;
          if (f.radius >= kInfinity) {
            // A straight piece: the load pressed against the track, no more.
            EXPECT_NEAR(normal, std::cos(f.slope) * load, 0.001) << "record " << i;
            EXPECT_LE(normal, car.weight) << "record " << i;
          } else {
            EXPECT_LE(normal,
                      load + std::fabs(f.centrifugalFront) + std::fabs(f.centrifugalRear) + 0.001)
                << "record " << i;
          }
        }
      }
    }
  }
}

TEST(Physics, EveryPositionProbeOnTheTrackGetsItsRecord) {
  for (TrackKind kind : kKinds) {
    for (double step : {3.0, 1.0, 0.25}) {
      SCOPED_TRACE(std::string(fixtures::KindName(kind)) + ", step " + std::to_string(step));
      // Where the transition ends, the centre of mass has travelled less
      // than the nose: probes between the two are on the track too.
      const auto probe = Race(kind, fixtures::kDefaultCar, step, {});
      const std::size_t n = probe->lane->TransitionPoints();
      const double cmEnd = probe->lane->StoredPoint(n).cmDistance;
      const double noseEnd = probe->lane->StoredPoint(n).frontContact + 1.5;
      std::vector<Probe> probes = EverySixInches();
      probes.push_back({(cmEnd + noseEnd) / 2, kPositionProbe});
      probes.push_back({noseEnd, kPositionProbe});
      std::sort(probes.begin(), probes.end(),
                [](const Probe& a, const Probe& b) { return a.value < b.value; });
      const auto run = Race(kind, fixtures::kDefaultCar, step, probes);
      ASSERT_FALSE(run->failed);
      std::vector<bool> answered(probes.size() + 2, false);
      for (std::size_t i = 1; i <= run->count; ++i) answered[run->results[i].probe] = true;
      for (std::size_t p = 1; p <= probes.size(); ++p) {
        EXPECT_TRUE(answered[p]) << "probe " << p << " at " << probes[p - 1].value;
      }
    }
  }
}

TEST(Physics, ACarTooSlowToFinishIsShownAsNotReachingTheProbe) {
  // So much drag that the car would take for ever: no time is clamped and
  // summed into a finish "time"; the car did not reach the finish.
  for (TrackKind kind : kKinds) {
    SCOPED_TRACE(fixtures::KindName(kind));
    const auto run = Race(kind,
                          "<car><body><shape aero=\"1e12\" cross=\"1e6\" /></body>"
                          "<wheel kit=\"AWANA\"></wheel></car>",
                          1, {{50, kPositionProbe}});
    EXPECT_TRUE(run->failed);
    const ProbeResult& finish = run->Last();
    EXPECT_EQ(finish.speed, 0);
    EXPECT_EQ(finish.acceleration, 0);
    for (std::size_t i = 1; i <= run->count; ++i) {
      EXPECT_LT(run->results[i].time, kInfinity) << "record " << i;
    }
  }
}

TEST(Physics, ASmallDragIsAlmostNoDrag) {
  // However small the drag coefficient, the car finishes as a car without
  // drag does, a little later: nothing in the closed form cancels away.
  const auto car = [](const std::string& aero) {
    return "<car><body><shape aero=\"" + aero + "\" /></body><wheel kit=\"AWANA\"></wheel></car>";
  };
  const double none = Race(TrackKind::kCatenary, car("0"), 1)->Last().time;
  for (const char* aero : {"1e-15", "1e-11", "1e-9", "1e-6", "0.001"}) {
    SCOPED_TRACE(aero);
    const auto run = Race(TrackKind::kCatenary, car(aero), 1);
    ASSERT_FALSE(run->failed);
    EXPECT_NEAR(run->Last().time, none, 1e-4);
    EXPECT_NEAR(run->Last().speed, Race(TrackKind::kCatenary, car("0"), 1)->Last().speed, 0.05);
  }
}

// A rub on each axle and no other loss: on the smooth transition, where
// both pairs stay on the track, the car finishes as energy conservation with
// the rub's constant pull predicts, and the heavier car of two is faster by
// what the rub's smaller share of its energy predicts.
TEST(Rub, ACarWithOnlyARubFinishesAsEnergyConservationPredicts) {
  struct Case {
    const char* name;
    TestCar light;
    TestCar heavy;
  };
  const Case cases[] = {
      {"equal wheels",
       {"5 oz", 0.59, 0.59, 1.5, 1.5, 3.8, 0.5, 5, 0.02},
       {"10 oz", 0.59, 0.59, 1.5, 1.5, 3.8, 0.5, 10, 0.02}},
      {"rear wheels larger, mass far back",
       {"4 oz", 0.59, 0.70, 0.4, 1.5, 3.8, 0.5, 4, 0.05},
       {"7 oz", 0.59, 0.70, 0.4, 1.5, 3.8, 0.5, 7, 0.05}},
  };
  const auto track = fixtures::PreparedTrack(TrackKind::kCatenary);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double light = CarGeometry(*track, c.light).IdealFinishTime();
    const double heavy = CarGeometry(*track, c.heavy).IdealFinishTime();
    TestCar noRub = c.light;
    noRub.rub = 0;
    const double free = CarGeometry(*track, noRub).IdealFinishTime();
    // The rub must matter for the test to mean anything.
    ASSERT_GT(light - free, 0.01);
    for (double step : {0.25, 0.05}) {
      SCOPED_TRACE("step " + std::to_string(step));
      const auto lightRun = Race(TrackKind::kCatenary, CarText(c.light, true), step);
      const auto heavyRun = Race(TrackKind::kCatenary, CarText(c.heavy, true), step);
      ASSERT_FALSE(lightRun->failed);
      ASSERT_FALSE(heavyRun->failed);
      for (const auto& [run, ideal] : {std::pair{lightRun.get(), light}, {heavyRun.get(), heavy}}) {
        EXPECT_GE(run->Last().time, ideal * (1 - 1e-6));
        EXPECT_LE(run->Last().time, ideal * (1 + 0.0002 + 0.0015 * step));
      }
      const double gain = light - heavy;
      EXPECT_NEAR(lightRun->Last().time - heavyRun->Last().time, gain, 0.05 * gain);
    }
  }
}

TEST(Rub, TheEnergyBalanceAddsUpWithTheRubsShare) {
  // With every other loss too: the parts, the rub's among them, add up to
  // what the car started with at every record, and each axle's rub has
  // taken its force times the path the car has come.
  TestCar car = kCars[0];
  car.rub = 0.03;
  const auto run = Race(TrackKind::kCatenary, CarText(car, false), 0.1);
  ASSERT_FALSE(run->failed);
  const CarGeometry geometry(*run->track, car);
  const double start = geometry.StartEnergy();
  for (std::size_t i = 1; i <= run->count; ++i) {
    EXPECT_NEAR(Total(run->results[i]), start, 1e-3 * start) << "record " << i;
  }
  const ProbeResult& finish = run->Last();
  const double work = car.rub * geometry.PathLength();
  EXPECT_NEAR(finish.energy.rubFront, work, 1e-3 * work);
  EXPECT_NEAR(finish.energy.rubRear, work, 1e-3 * work);
  EXPECT_GT(finish.energy.rubFront, 0.02 * start);
}

}  // namespace
