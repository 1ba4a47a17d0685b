#include "sim/forces.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A point at angle a on a circle of centre (hc, xc) and signed radius r:
// below the centre for a sag (r > 0), above it for a crest (r < 0).
PathPoint OnCircle(double hc, double xc, double r, double a) {
  return {hc - r * std::cos(a), xc + std::fabs(r) * std::sin(a)};
}

TEST(CircleThroughPoints, SagCrestAndLine) {
  struct Case {
    const char* name;
    double hc, xc, r;
  };
  for (const Case& c :
       {Case{"sag", 10, 0, 10}, Case{"crest", -20, 5, -20}, Case{"wide sag", 250, 90, 201.362}}) {
    const Circle circle =
        CircleThroughPoints(OnCircle(c.hc, c.xc, c.r, -0.4), OnCircle(c.hc, c.xc, c.r, -0.1),
                            OnCircle(c.hc, c.xc, c.r, 0.2));
    EXPECT_NEAR(circle.radius, c.r, 1e-9 * std::fabs(c.r)) << c.name;
    EXPECT_NEAR(circle.centre.h, c.hc, 1e-9 * std::fabs(c.r)) << c.name;
    EXPECT_NEAR(circle.centre.x, c.xc, 1e-9 * std::fabs(c.r)) << c.name;
  }

  struct Straight {
    const char* name;
    PathPoint p0, p1, p2;
  };
  for (const Straight& c : {Straight{"collinear", {30, 0}, {29, 2}, {28, 4}},
                            Straight{"middle level with first", {30, 0}, {30, 2}, {28, 4}}}) {
    const Circle circle = CircleThroughPoints(c.p0, c.p1, c.p2);
    EXPECT_EQ(circle.radius, kInfinity) << c.name;
    EXPECT_EQ(circle.centre.h, kInfinity) << c.name;
    EXPECT_EQ(circle.centre.x, kInfinity) << c.name;
  }
}

TEST(CircleThroughPoints, PointsAboveOneAnotherGiveAFiniteSignedRadius) {
  // Never on a traced path, but the sign rule must not divide by zero.
  const Circle sag = CircleThroughPoints({1, 0}, {0, 0}, {0, 1});
  EXPECT_TRUE(std::isfinite(sag.radius));
  EXPECT_GT(sag.radius, 0);
  const Circle crest = CircleThroughPoints({0, 0}, {1, 0}, {1, 1});
  EXPECT_TRUE(std::isfinite(crest.radius));
  EXPECT_LT(crest.radius, 0);
}

// The front axle's share of a load on a car whose axle line is inclined by
// `lineAngle`, from the balance of moments about the rear axle: the weight
// pulls straight down at the CM, the front wheels push across the line.
double FrontShareByMoments(const BodyProfile& body, double lineAngle) {
  const double c = std::cos(lineAngle), s = std::sin(lineAngle);
  auto cross = [](double ax, double ah, double bx, double bh) { return ax * bh - ah * bx; };
  // Positions relative to the rear axle (x ahead, h up).
  const double cmX = body.CMx * c - body.CMh * s, cmH = body.CMx * s + body.CMh * c;
  const double frontX = body.base * c, frontH = body.base * s;
  // A unit weight (0, -1) at the CM and a push N along the line's normal
  // (-s, c) at the front axle have no moment together.
  const double pushMoment = cross(frontX, frontH, -s, c);
  const double weightMoment = cross(cmX, cmH, 0, -1);
  const double push = -weightMoment / pushMoment;
  // The shares divide the part of the weight that presses across the line.
  return push / c;
}

TEST(LoadShare, BalancesTheMomentsOfTheWeight) {
  BodyProfile body{1.5, 3.8, 7, 1.5, 0.5, 0};
  for (double tilt : {0.0, 0.0026316, -0.05, 0.1}) {
    body.tilt = tilt;
    for (double slope : {-0.6, -0.364995, -0.1, 0.0, 0.2}) {
      SCOPED_TRACE(testing::Message() << "tilt " << tilt << ", slope " << slope);
      const double front = LoadShare(body, slope, false);
      EXPECT_NEAR(front, FrontShareByMoments(body, slope + tilt), 1e-12);
      EXPECT_NEAR(front + LoadShare(body, slope, true), 1, 1e-15);
    }
  }
}

TEST(LoadShare, Figures) {
  BodyProfile body{1.5, 3.8, 7, 1.5, 0.5, 0};
  // On the level the CM's place between the axles decides.
  EXPECT_DOUBLE_EQ(LoadShare(body, 0, false), 1.5 / 3.8);
  // Down the default ramp the CM, 0.5 above the axle line, leans towards
  // the front axle.
  EXPECT_NEAR(LoadShare(body, -0.364995, false), 0.4450153, 1e-7);
  EXPECT_NEAR(LoadShare(body, -0.364995, true), 0.5549847, 1e-7);
  // A larger front wheel lifts the nose and leans the CM back.
  body.tilt = 0.0026316;
  EXPECT_NEAR(LoadShare(body, 0, false), 0.3943906, 1e-7);
}

// The default car with kit wheels: 5 oz, body 1.5/3.8/1.5/0.5.
Chassis KitCar() {
  Chassis c;
  c.body = {1.5, 3.8, 7, 1.5, 0.5, 0};
  c.frontWheel = c.rearWheel = {0.08333, 0.000049, 0.01, 0.59, 0.049, 0.315};
  c.frontAxle = c.rearAxle = {0.3, 1.75};
  c.weight = 5;
  c.axleLoad = 5 - 4 * 0.08333;
  return c;
}

// A car whose two pairs differ in everything the resistances take: front
// wheels of 0.1111 oz, tread 0.012, radius 0.65 and bore 0.05 on an axle of
// friction 0.25; kit wheels at the rear on an axle of friction 0.35.
Chassis MixedCar() {
  Chassis c = KitCar();
  c.frontWheel = {0.1111, 0.00006, 0.012, 0.65, 0.05, 0.315};
  c.frontAxle = {0.25, 1.75};
  c.rearAxle = {0.35, 1.75};
  c.axleLoad = 5 - 2 * 0.1111 - 2 * 0.08333;
  return c;
}

TEST(Resistances, EachAxleWithItsOwnWheelsAndFriction) {
  const ResistanceForces r = Resistances(MixedCar(), 2, 3, -0.2);
  // Axle friction: the coefficient times the load, geared down by the
  // wheel's bore over its radius.
  EXPECT_NEAR(r.axleFrictionFront, 0.0384615, 1e-7);
  EXPECT_NEAR(r.axleFrictionRear, 0.0872034, 1e-7);
  // Tread drag: the tread coefficient times the load on the treads, which
  // is the axle's load and the weight of its two wheels across the track.
  EXPECT_NEAR(r.treadDragFront, 0.0266132, 1e-7);
  EXPECT_NEAR(r.treadDragRear, 0.0316334, 1e-7);
  EXPECT_NEAR(r.total, 0.1839115, 1e-7);
  // Wheels that do not touch the track drag nothing, whichever pair it is.
  const ResistanceForces frontLifted = Resistances(MixedCar(), 0, 3, -0.2);
  EXPECT_EQ(frontLifted.axleFrictionFront, 0);
  EXPECT_EQ(frontLifted.treadDragFront, 0);
  EXPECT_NEAR(frontLifted.total, 0.0872034 + 0.0316334, 1e-7);
  const ResistanceForces rearLifted = Resistances(MixedCar(), 2, 0, -0.2);
  EXPECT_EQ(rearLifted.axleFrictionRear, 0);
  EXPECT_EQ(rearLifted.treadDragRear, 0);
  EXPECT_NEAR(rearLifted.total, 0.0384615 + 0.0266132, 1e-7);
}

TEST(StraightForces, RampAndFlat) {
  const Chassis car = KitCar();
  const double theta = -0.364995;
  const PieceForces ramp = StraightForces(car, theta);
  EXPECT_EQ(ramp.radius, kInfinity);
  EXPECT_EQ(ramp.slope, theta);
  EXPECT_NEAR(ramp.gravityFront + ramp.gravityRear, car.axleLoad, 1e-12);
  EXPECT_DOUBLE_EQ(ramp.normalFront, std::cos(theta) * ramp.gravityFront);
  // Across the ramp the wheels carry what the load presses on it: 4.66668
  // oz on a ramp of 20.9 degrees, of which the front takes 0.4450153.
  EXPECT_NEAR(ramp.normalFront + ramp.normalRear, 4.359265, 1e-6);
  EXPECT_NEAR(ramp.normalFront, 1.939940, 1e-6);
  EXPECT_EQ(ramp.axleForceFrontV, -ramp.gravityFront);
  EXPECT_EQ(ramp.axleForceRearH, 0);
  EXPECT_EQ(ramp.centrifugalFront, 0);
  EXPECT_GT(ramp.force, 0);

  const PieceForces flat = StraightForces(car, 0);
  EXPECT_EQ(flat.normalRear, flat.gravityRear);
  EXPECT_DOUBLE_EQ(flat.force, -(flat.axleFrictionFront + flat.treadDragFront +
                                 flat.axleFrictionRear + flat.treadDragRear));
}

TEST(StraightForces, AnAxleThatWouldPullLiftsOffInstead) {
  // On a steep ramp the centre of mass of this car lies ahead of its front
  // axle: the rear wheels carry a negative share and must not drive the car.
  Chassis car = KitCar();
  car.body.CMx = car.body.base;
  car.body.CMh = 2;
  const PieceForces steep = StraightForces(car, -1.2);
  // The front axle takes the whole load pressed against the track, and no
  // more than the car has.
  EXPECT_EQ(steep.gravityRear, 0);
  EXPECT_EQ(steep.gravityFront, car.axleLoad);
  EXPECT_EQ(steep.normalRear, 0);
  EXPECT_EQ(steep.axleFrictionRear, 0);
  EXPECT_EQ(steep.treadDragRear, 0);
  EXPECT_DOUBLE_EQ(steep.normalFront, car.axleLoad * std::cos(-1.2));
  EXPECT_LT(steep.force, -car.weight * std::sin(-1.2));
  // The moments about the front contact say how hard the rear axle would
  // have to pull to hold the car's attitude: the force it is shown short.
  const double expectedRear =
      car.axleLoad * (std::cos(-1.2) * (car.body.base - car.body.CMx) + std::sin(-1.2) * 2) /
      car.body.base;
  EXPECT_LT(expectedRear, 0);
  EXPECT_NEAR(steep.leastNormal, expectedRear, 1e-12);
  // On the level both axles press, and the lighter one is the least.
  const PieceForces level = StraightForces(KitCar(), 0);
  EXPECT_DOUBLE_EQ(level.leastNormal, std::min(level.normalFront, level.normalRear));
}

// The end of a transition piece on a circle of signed radius r (centre at
// height hc), the points `gap` radians apart, with the track under both
// axles following the path.
PieceEnd OnArc(double hc, double r, double a, double gap) {
  PieceEnd end;
  end.before = OnCircle(hc, 0, r, a - gap);
  end.at = OnCircle(hc, 0, r, a);
  end.after = OnCircle(hc, 0, r, a + gap);
  const double slope = r > 0 ? a : -a;  // direction of the path at `at`
  end.inclination = slope;
  end.frontTrackSlope = end.rearTrackSlope = SinCosOf(slope);
  return end;
}

TEST(TransitionForces, StraightPieceRules) {
  const Chassis car = KitCar();
  struct Case {
    const char* name;
    PieceEnd end;
    bool straight;
    bool crest = false;  // the piece runs along its chord (see below)
  };
  // A radius of 9 over a level end: P1 and P2 symmetric about the lowest
  // point. The same radius with a sloping end, and 11 over a level end, stay
  // curved.
  PieceEnd level9 = OnArc(9, 9, -0.1, 0.2);
  level9.after = OnCircle(9, 0, 9, 0.1);
  PieceEnd level11 = OnArc(11, 11, -0.1, 0.2);
  level11.after = OnCircle(11, 0, 11, 0.1);
  PieceEnd line;
  line.before = {30, 0};
  line.at = {29, 2};
  line.after = {28, 4};
  line.inclination = -0.2;
  // Each axle presses on the track under its own wheels.
  line.frontTrackSlope = SinCosOf(-0.46);
  line.rearTrackSlope = SinCosOf(-0.3);
  // A crest's radius counts as negative, below 10 whatever its size: a crest
  // over a level end is straight too.
  for (const Case& c :
       {Case{"collinear", line, true}, Case{"radius 9 level end", level9, true},
        Case{"radius 9 sloping end", OnArc(9, 9, -0.2, 0.2), false},
        Case{"radius 11 level end", level11, false},
        Case{"crest of 20 over a level end", OnArc(-20, -20, -0.1, 0.2), true, true},
        Case{"crest of 20 over a sloping end", OnArc(-20, -20, -0.3, 0.2), false, true}}) {
    const PieceForces f = TransitionForces(car, c.end, 120);
    const double chord = std::atan2(c.end.at.h - c.end.before.h, c.end.at.x - c.end.before.x);
    if (c.straight) {
      EXPECT_EQ(f.radius, kInfinity) << c.name;
      EXPECT_EQ(f.slope, c.crest ? chord : c.end.inclination) << c.name;
      // Over a corner, the direction the centre of mass moves in instead.
      PieceEnd sharp = c.end;
      sharp.alongChord = true;
      EXPECT_DOUBLE_EQ(TransitionForces(car, sharp, 120).slope, chord) << c.name;
      EXPECT_EQ(f.centrifugalFront, 0) << c.name;
      EXPECT_EQ(f.centrifugalRear, 0) << c.name;
      EXPECT_DOUBLE_EQ(f.normalFront, f.gravityFront * c.end.frontTrackSlope.cos) << c.name;
      EXPECT_DOUBLE_EQ(f.normalRear, f.gravityRear * c.end.rearTrackSlope.cos) << c.name;
      EXPECT_EQ(f.axleForceFrontH, 0) << c.name;
    } else {
      EXPECT_LT(f.radius, kInfinity) << c.name;
      EXPECT_GT(f.centrifugalFront, 0) << c.name;
      // The path's direction at P1; over a crest, the chord's.
      EXPECT_NEAR(f.slope, c.crest ? chord : c.end.inclination, 1e-12) << c.name;
    }
  }
  // On the straight piece the car leans at 0.2: the front carries 1.966582
  // of its 4.66668 oz, pressed on the track at 0.46 with 1.762161; the rear
  // 2.700098, at 0.3 with 2.579502.
  const PieceForces f = TransitionForces(car, line, 120);
  EXPECT_NEAR(f.normalFront, 1.762161, 1e-6);
  EXPECT_NEAR(f.normalRear, 2.579502, 1e-6);
}

TEST(TransitionForces, SagAddsLoadCrestTakesItOffAndLiftsTheWheels) {
  const Chassis car = KitCar();
  const double v = 150;
  const PieceForces sag = TransitionForces(car, OnArc(100, 100, -0.1, 0.01), v);
  const PieceForces crest = TransitionForces(car, OnArc(-100, -100, 0.1, 0.01), v);
  const PieceForces tight = TransitionForces(car, OnArc(-10, -10, 0.1, 0.01), v);
  const double c = (car.axleLoad / kGravity) * v * v / 100;

  EXPECT_GT(sag.radius, 0);
  EXPECT_NEAR(sag.radius, 100, 1e-6);
  EXPECT_NEAR(sag.centrifugalFront + sag.centrifugalRear, c, 1e-9 * c);
  EXPECT_NEAR(sag.normalFront + sag.normalRear,
              (sag.gravityFront + sag.gravityRear) * std::cos(0.1) + c, 1e-6);

  EXPECT_LT(crest.radius, 0);
  EXPECT_NEAR(crest.normalFront + crest.normalRear,
              (crest.gravityFront + crest.gravityRear) * std::cos(0.1) - c, 1e-6);
  EXPECT_GT(crest.treadDragFront, 0);

  // At 150 in/s over a crest of 10 in the car would need the track to pull it
  // down: both axles lift off, and lifted wheels have neither friction nor
  // tread drag.
  EXPECT_EQ(tight.normalFront, 0);
  EXPECT_EQ(tight.normalRear, 0);
  EXPECT_EQ(tight.treadDragFront, 0);
  EXPECT_EQ(tight.treadDragRear, 0);
  EXPECT_EQ(tight.axleFrictionFront, 0);
  EXPECT_GT(tight.axleForceFrontV, 0);
  EXPECT_DOUBLE_EQ(tight.force, -car.weight * std::sin(tight.slope));
  // Over the gentle crest both axles still press; over the tight one the
  // track would have to pull.
  EXPECT_DOUBLE_EQ(crest.leastNormal, std::min(crest.normalFront, crest.normalRear));
  EXPECT_LT(tight.leastNormal, 0);
}

TEST(TransitionForces, GravityDoesNoMoreWorkOverAPieceThanTheHeightLost) {
  // Over a crest the path's direction at the end of a piece is steeper than
  // the piece: gravity along it would give the car more energy than the
  // height it loses. Over a sag it gives less, and the direction at the end
  // stands for the piece.
  const Chassis car = KitCar();
  struct Case {
    const char* name;
    PieceEnd end;
    bool keepsItsEnd;
  };
  // A straight piece falling at 0.4636 whose car leans at 0.6.
  PieceEnd steeperThanItsPath;
  steeperThanItsPath.before = {30, 0};
  steeperThanItsPath.at = {29, 2};
  steeperThanItsPath.after = {28, 4};
  steeperThanItsPath.inclination = -0.6;
  PieceEnd shallowerThanItsPath = steeperThanItsPath;
  shallowerThanItsPath.inclination = -0.3;
  for (const Case& c : {Case{"sag", OnArc(50, 50, -0.3, 0.05), true},
                        Case{"attitude shallower than the path", shallowerThanItsPath, true},
                        Case{"crest", OnArc(-50, -50, 0.3, 0.05), false},
                        Case{"tight crest", OnArc(-12, -12, 0.4, 0.2), false},
                        Case{"attitude steeper than the path", steeperThanItsPath, false}}) {
    SCOPED_TRACE(c.name);
    const PieceForces f = TransitionForces(car, c.end, 120);
    const double dh = c.end.at.h - c.end.before.h;
    const double dx = c.end.at.x - c.end.before.x;
    const double length = std::hypot(dh, dx);
    const double gravityWork = -car.weight * std::sin(f.slope) * length;
    const double heightLost = -car.weight * dh;
    EXPECT_LE(gravityWork, heightLost + 1e-12 * car.weight * length);
    if (c.keepsItsEnd) {
      EXPECT_LT(gravityWork, heightLost - 1e-6 * car.weight * length);
    }
  }
}

TEST(SpeedAfterKink, KeepsOnlyTheComponentAlongTheNewDirection) {
  EXPECT_EQ(SpeedAfterKink(100, -0.02, 0), 100);
  EXPECT_EQ(SpeedAfterKink(100, 0, -0.02), 100);
  EXPECT_NEAR(SpeedAfterKink(100, -0.03, 0), 99.955003, 1e-6);
  EXPECT_NEAR(SpeedAfterKink(100, 0, -0.3), 95.533649, 1e-6);
}

}  // namespace
