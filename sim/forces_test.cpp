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

TEST(LoadShare, SharesAddUpToOneAndDownhillLoadsTheFront) {
  BodyProfile body{1.5, 3.8, 7, 1.5, 0.5, 0};
  for (double tilt : {0.0, 0.0026, -0.05}) {
    body.tilt = tilt;
    for (double slope : {-0.6, -0.364995, -0.1, 0.0, 0.2}) {
      EXPECT_NEAR(LoadShare(body, slope, false) + LoadShare(body, slope, true), 1, 1e-15)
          << tilt << " " << slope;
    }
  }
  body.tilt = 0;
  EXPECT_DOUBLE_EQ(LoadShare(body, 0, false), 1.5 / 3.8);
  EXPECT_GT(LoadShare(body, -0.3, false), LoadShare(body, 0, false));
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

TEST(Resistances, FrictionAndTreadOfEachAxle) {
  const Chassis car = KitCar();
  const ResistanceForces r = Resistances(car, 2, 3, -0.2);
  EXPECT_DOUBLE_EQ(r.axleFrictionFront, 0.3 * 2 * 0.049 / 0.59);
  EXPECT_DOUBLE_EQ(r.axleFrictionRear, 0.3 * 3 * 0.049 / 0.59);
  EXPECT_DOUBLE_EQ(r.treadDragFront, (2 * 0.08333 * std::cos(-0.2) + 2) * 0.01);
  EXPECT_DOUBLE_EQ(r.total,
                   r.axleFrictionFront + r.treadDragFront + r.axleFrictionRear + r.treadDragRear);
  // Wheels that do not touch the track drag nothing.
  const ResistanceForces lifted = Resistances(car, 0, 3, -0.2);
  EXPECT_EQ(lifted.axleFrictionFront, 0);
  EXPECT_EQ(lifted.treadDragFront, 0);
}

TEST(StraightForces, RampAndFlat) {
  const Chassis car = KitCar();
  const double theta = -0.364995;
  const PieceForces ramp = StraightForces(car, theta);
  EXPECT_EQ(ramp.radius, kInfinity);
  EXPECT_EQ(ramp.slope, theta);
  EXPECT_NEAR(ramp.gravityFront + ramp.gravityRear, car.axleLoad, 1e-12);
  EXPECT_DOUBLE_EQ(ramp.normalFront, std::cos(theta) * ramp.gravityFront);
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
  end.frontTrackSlope = end.rearTrackSlope = slope;
  return end;
}

TEST(TransitionForces, StraightPieceRules) {
  const Chassis car = KitCar();
  struct Case {
    const char* name;
    PieceEnd end;
    bool straight;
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
  line.frontTrackSlope = line.rearTrackSlope = -0.46;
  for (const Case& c : {Case{"collinear", line, true}, Case{"radius 9 level end", level9, true},
                        Case{"radius 9 sloping end", OnArc(9, 9, -0.2, 0.2), false},
                        Case{"radius 11 level end", level11, false}}) {
    const PieceForces f = TransitionForces(car, c.end, 120);
    if (c.straight) {
      EXPECT_EQ(f.radius, kInfinity) << c.name;
      // The direction the centre of mass moves in over the piece.
      EXPECT_DOUBLE_EQ(f.slope,
                       std::atan2(c.end.at.h - c.end.before.h, c.end.at.x - c.end.before.x))
          << c.name;
      EXPECT_EQ(f.centrifugalFront, 0) << c.name;
      EXPECT_EQ(f.centrifugalRear, 0) << c.name;
      EXPECT_DOUBLE_EQ(f.normalFront, f.gravityFront * std::cos(c.end.frontTrackSlope)) << c.name;
      EXPECT_EQ(f.axleForceFrontH, 0) << c.name;
    } else {
      EXPECT_LT(f.radius, kInfinity) << c.name;
      EXPECT_GT(f.centrifugalFront, 0) << c.name;
      EXPECT_NEAR(f.slope, c.end.inclination, 1e-12) << c.name;  // the path's direction at P1
    }
  }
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
}

TEST(SpeedAfterKink, KeepsOnlyTheComponentAlongTheNewDirection) {
  EXPECT_EQ(SpeedAfterKink(100, -0.02, 0), 100);
  EXPECT_EQ(SpeedAfterKink(100, 0, -0.02), 100);
  EXPECT_DOUBLE_EQ(SpeedAfterKink(100, -0.03, 0), 100 * std::cos(0.03));
  EXPECT_DOUBLE_EQ(SpeedAfterKink(100, 0, -0.3), 100 * std::cos(0.3));
}

}  // namespace
