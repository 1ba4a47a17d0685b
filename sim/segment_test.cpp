#include "sim/segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The motion found by stepping M*dv/dt = F - k*v^2, ds/dt = v in time with
// fourth-order Runge-Kutta, independent of the closed forms under test.
struct Integrated {
  double time = 0;
  double speed = 0;
  double distance = 0;  // where the car stopped, or the length asked for
  double aeroWork = 0;  // integral of k*v^2 ds
  bool stopped = false;
};

struct State {
  double s, v, work;
};

Integrated Integrate(double k, double M, double F, double length, double vin) {
  const double dt = 1e-5;
  auto rate = [&](const State& x) {
    return State{x.v, (F - k * x.v * x.v) / M, k * x.v * x.v * x.v};
  };
  auto add = [](const State& x, const State& d, double h) {
    return State{x.s + h * d.s, x.v + h * d.v, x.work + h * d.work};
  };
  State x{0, vin, 0};
  double t = 0;
  for (int steps = 0; steps < 100000000; ++steps) {
    const State k1 = rate(x);
    const State k2 = rate(add(x, k1, dt / 2));
    const State k3 = rate(add(x, k2, dt / 2));
    const State k4 = rate(add(x, k3, dt));
    const State next{x.s + dt / 6 * (k1.s + 2 * k2.s + 2 * k3.s + k4.s),
                     x.v + dt / 6 * (k1.v + 2 * k2.v + 2 * k3.v + k4.v),
                     x.work + dt / 6 * (k1.work + 2 * k2.work + 2 * k3.work + k4.work)};
    // Within the last step the state is all but linear: the fractions of
    // the step at which the car reaches the end or stops.
    const double fs = next.s >= length ? (length - x.s) / (next.s - x.s) : 2;
    const double fv = next.v <= 0 ? x.v / (x.v - next.v) : 2;
    if (fs <= 1 || fv <= 1) {
      const bool stops = fv < fs;
      const double f = stops ? fv : fs;
      return {t + f * dt, stops ? 0 : x.v + f * (next.v - x.v), x.s + f * (next.s - x.s),
              x.work + f * (next.work - x.work), stops};
    }
    x = next;
    t += dt;
  }
  return {};
}

bool AllFinite(const SegmentMotion& m) {
  return std::isfinite(m.time) && std::isfinite(m.speed) && std::isfinite(m.terminalVelocity) &&
         std::isfinite(m.force) && std::isfinite(m.coastingTime) &&
         std::isfinite(m.coastingDistance);
}

struct SegmentCase {
  const char* name;
  double k, M, F, length, vin;
};

// Shown by the test runner for the case it runs.
void PrintTo(const SegmentCase& c, std::ostream* out) {
  *out << c.name << " (k " << c.k << ", M " << c.M << ", F " << c.F << ", length " << c.length
       << ", vin " << c.vin << ")";
}

class SolveSegmentTest : public testing::TestWithParam<SegmentCase> {};

// A car's mass is about 0.013; k from 2e-6 (a kit car) to 1e-4 (strong drag,
// so that the drag terms matter over a piece).
INSTANTIATE_TEST_SUITE_P(
    Branches, SolveSegmentTest,
    testing::Values(SegmentCase{"FromRestDownTheRamp", 2e-6, 0.0137, 1.7, 70, 0},
                    SegmentCase{"PositiveForceStrongDrag", 1e-4, 0.013, 2, 100, 50},
                    SegmentCase{"AboveTerminalVelocity", 1e-4, 0.013, 0.5, 60, 150},
                    SegmentCase{"ZeroForceDecays", 1e-4, 0.013, 0, 50, 150},
                    SegmentCase{"WeakNegativeForceStillMoving", 1e-5, 0.013, -0.05, 50, 100},
                    SegmentCase{"StrongNegativeForceStops", 1e-5, 0.013, -0.5, 100, 50},
                    SegmentCase{"NegativeForceStrongDrag", 1e-4, 0.013, -0.02, 80, 120}),
    [](const testing::TestParamInfo<SegmentCase>& param) { return param.param.name; });

TEST_P(SolveSegmentTest, AgreesWithNumericalIntegration) {
  const SegmentCase& c = GetParam();
  const double s0 = 12.5;  // only the piece's length matters
  const SegmentMotion m = SolveSegment(c.k, c.M, c.F, s0, s0 + c.length, c.vin);
  const Integrated ref = Integrate(c.k, c.M, c.F, c.length, c.vin);
  ASSERT_TRUE(AllFinite(m));

  if (ref.stopped) {
    EXPECT_EQ(m.speed, 0);
    EXPECT_EQ(m.force, 0);
    EXPECT_NEAR(m.time, ref.time, 1e-6 * ref.time);
    EXPECT_EQ(m.coastingTime, m.time);
    EXPECT_NEAR(m.coastingDistance, ref.distance, 1e-6 * ref.distance);
  } else {
    EXPECT_NEAR(m.time, ref.time, 1e-6 * ref.time);
    EXPECT_NEAR(m.speed, ref.speed, 1e-6 * ref.speed);
    EXPECT_EQ(m.force, c.F);
  }
  // The air drag takes what the closed form books for the way the car rolled.
  const double rolled = ref.stopped ? m.coastingDistance : c.length;
  EXPECT_NEAR(AeroWork(c.k, c.M, c.F, rolled, c.vin), ref.aeroWork, 1e-5 * ref.aeroWork + 1e-9);

  if (c.F > 0) {
    // At its terminal velocity the air drag takes all of the driving force.
    EXPECT_NEAR(c.k * m.terminalVelocity * m.terminalVelocity, c.F, 1e-12 * c.F);
  } else {
    EXPECT_EQ(m.terminalVelocity, 0);
  }
  if (c.F < 0 && !ref.stopped) {
    // What is left to coast is what the car does when it rolls on.
    const Integrated toStop =
        Integrate(c.k, c.M, c.F, std::numeric_limits<double>::infinity(), c.vin);
    EXPECT_NEAR(m.coastingDistance, toStop.distance - c.length, 1e-6 * toStop.distance);
    EXPECT_NEAR(m.coastingTime, toStop.time - ref.time, 1e-6 * toStop.time);
    EXPECT_LT(m.coastingTime, kInfinity);
  } else if (!ref.stopped) {
    EXPECT_EQ(m.coastingTime, kInfinity);
    EXPECT_EQ(m.coastingDistance, kInfinity);
  }
}

TEST(SolveSegment, ZeroForceSpeedDecaysExponentially) {
  const double k = 1e-4, M = 0.013, vin = 150;
  const SegmentMotion m = SolveSegment(k, M, 0, 10, 60, vin);
  // Over 50 in, against a drag length of 130 in, the speed falls by e^(-5/13).
  EXPECT_NEAR(m.speed, 102.10686, 1e-5);
  EXPECT_EQ(m.terminalVelocity, 0);
  EXPECT_EQ(m.coastingTime, kInfinity);
  EXPECT_EQ(m.coastingDistance, kInfinity);
}

TEST(SolveSegment, EmptyPieceTakesNoTime) {
  const SegmentMotion m = SolveSegment(2e-6, 0.0137, 1.7, 30, 30, 85);
  EXPECT_EQ(m.time, 0);
  EXPECT_NEAR(m.speed, 85, 1e-9);
}

TEST(SolveSegment, AtTerminalVelocityTheSpeedHolds) {
  const double k = 1e-4, F = 0.8, vt = std::sqrt(F / k);
  const SegmentMotion m = SolveSegment(k, 0.013, F, 0, 40, vt);
  EXPECT_NEAR(m.speed, vt, 1e-9 * vt);
  EXPECT_NEAR(m.time, 40 / vt, 1e-9);
}

// Cases that would divide by zero or overflow in the closed forms: the
// results stay finite.
TEST(SolveSegment, DegenerateCasesGiveNumbers) {
  // A car standing under no force stays put.
  SegmentMotion m = SolveSegment(1e-4, 0.013, 0, 5, 25, 0);
  EXPECT_TRUE(AllFinite(m));
  EXPECT_EQ(m.speed, 0);
  EXPECT_EQ(m.time, 0);
  EXPECT_EQ(m.coastingDistance, 0);

  // Standing under a negative force on an empty piece.
  m = SolveSegment(1e-4, 0.013, -0.2, 5, 5, 0);
  EXPECT_TRUE(AllFinite(m));
  EXPECT_EQ(m.speed, 0);

  // A piece exactly as long as the stopping distance: rounding must not take
  // the root of a negative number.
  const double k = 1e-5, M = 0.013, F = -0.5, vin = 50;
  const double r = std::sqrt(k / -F), L = M / k;
  const double stop = std::log((r * vin) * (r * vin) + 1) * L / 2;
  const double stopTime = Integrate(k, M, F, std::numeric_limits<double>::infinity(), vin).time;
  for (double length : {std::nextafter(stop, 0.0), stop, std::nextafter(stop, 1e9)}) {
    m = SolveSegment(k, M, F, 0, length, vin);
    EXPECT_TRUE(AllFinite(m)) << length;
    EXPECT_NEAR(m.time, stopTime, 1e-3);
  }

  // A drag so strong that the exponentials overflow.
  m = SolveSegment(10, 0.013, 0, 0, 100, 100);
  EXPECT_TRUE(AllFinite(m));
  m = SolveSegment(10, 0.013, -0.1, 100, 0, 100);
  EXPECT_TRUE(AllFinite(m));
  EXPECT_TRUE(std::isfinite(AeroWork(10, 0.013, -0.1, -100, 100)));
}

}  // namespace
