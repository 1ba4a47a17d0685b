#include "sim/forces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "track/track_math.h"

namespace {

// Smallest radius (in) of a piece whose last two points differ in height;
// a tighter fit over a level end is taken for a straight piece.
constexpr double kSmallestRadius = 10;
// Largest change of direction (rad) between pieces that keeps the speed.
constexpr double kLargestSmoothTurn = 0.02;

double Square(double v) { return v * v; }

// True when the path turns downwards at p1, seen in travel order: the chord
// p0-p1 is steeper than the chord p0-p2. A point straight above or below p0
// (which a traced path never has) is settled by the turn of the three points,
// so that the comparison never divides by zero.
bool BendsDownwards(PathPoint p0, PathPoint p1, PathPoint p2) {
  if (p0.x != p1.x && p0.x != p2.x) {
    return (p0.h - p1.h) / (p0.x - p1.x) > (p0.h - p2.h) / (p0.x - p2.x);
  }
  const double turn = (p1.x - p0.x) * (p2.h - p0.h) - (p1.h - p0.h) * (p2.x - p0.x);
  return turn < 0;
}

}  // namespace

Circle CircleThroughPoints(PathPoint p0, PathPoint p1, PathPoint p2) {
  const Circle straight;
  const double h0 = p0.h, x0 = p0.x, h1 = p1.h, x1 = p1.x, h2 = p2.h, x2 = p2.x;
  const double d = (x2 - x1) * h0 + (h1 - h2) * x0 - h1 * x2 + h2 * x1;
  if (d == 0) return straight;  // the points lie on a line
  if (h1 == h0) return straight;
  const double xc = ((h1 - h2) * (Square(h0) + Square(x0)) + (h2 - h0) * (Square(h1) + Square(x1)) +
                     (h0 - h1) * (Square(h2) + Square(x2))) /
                    (2 * d);
  const double hc = (2 * xc * (x0 - x1) + (Square(h1) + Square(x1)) - (Square(h0) + Square(x0))) /
                    (2 * (h1 - h0));
  double radius = std::sqrt(Square(h0 - hc) + Square(x0 - xc));
  // Nearly collinear points can overflow the fit; such a piece is straight,
  // and a circle of no size has no direction to the CM.
  if (!std::isfinite(radius) || !std::isfinite(hc) || radius == 0) return straight;
  if (BendsDownwards(p0, p1, p2)) radius = -radius;
  return {radius, {hc, xc}};
}

namespace {

// LoadShare with t the tangent of the slope plus the car's tilt.
double LoadShareOfTangent(const BodyProfile& body, double t, bool rear) {
  if (rear) return (body.base - body.CMx + t * body.CMh) / body.base;
  return (body.CMx - t * body.CMh) / body.base;
}

// TreadDrag on a slope whose cosine is `cosSlope`.
double TreadDragOfCosine(double cosSlope, double tread, double normal, double wheelWeight) {
  if (normal == 0) return 0;
  return (2 * wheelWeight * cosSlope + normal) * tread;
}

// Resistances on a slope whose cosine is `cosSlope`: both pairs' treads
// take it.
ResistanceForces ResistancesOfCosine(const Chassis& car, double normalFront, double normalRear,
                                     double cosSlope) {
  ResistanceForces r;
  r.axleFrictionFront =
      AxleFriction(car.frontAxle.friction, normalFront, car.frontWheel.bore, car.frontWheel.radius);
  r.axleFrictionRear =
      AxleFriction(car.rearAxle.friction, normalRear, car.rearWheel.bore, car.rearWheel.radius);
  r.treadDragFront =
      TreadDragOfCosine(cosSlope, car.frontWheel.tread, normalFront, car.frontWheel.weight);
  r.treadDragRear =
      TreadDragOfCosine(cosSlope, car.rearWheel.tread, normalRear, car.rearWheel.weight);
  r.rubFront = Rub(car.frontAxle.rub, normalFront);
  r.rubRear = Rub(car.rearAxle.rub, normalRear);
  r.total = r.axleFrictionFront + r.treadDragFront + r.axleFrictionRear + r.treadDragRear +
            r.rubFront + r.rubRear;
  return r;
}

}  // namespace

double Rub(double rub, double normal) { return normal > 0 ? rub : 0; }

double LoadShare(const BodyProfile& body, double slope, bool rear) {
  return LoadShareOfTangent(body, Tan(slope + body.tilt), rear);
}

double CentrifugalForce(double axleLoad, double v, double r) {
  return (axleLoad / kGravity) * Square(v) / r;
}

AxleForce AxleNormalForce(UnitVector u, double centrifugal, double gravity,
                          const SlopeSinCos& trackSlope) {
  AxleForce f;
  f.V = centrifugal * u.h - gravity;
  f.H = centrifugal * u.x;
  f.normal = f.V * -trackSlope.cos + f.H * trackSlope.sin;
  return f;
}

double AxleFriction(double friction, double normal, double bore, double radius) {
  return friction * normal * bore / radius;
}

double TreadDrag(double slope, double tread, double normal, double wheelWeight) {
  if (normal == 0) return 0;
  return TreadDragOfCosine(std::cos(slope), tread, normal, wheelWeight);
}

ResistanceForces Resistances(const Chassis& car, double normalFront, double normalRear,
                             double slope) {
  return ResistancesOfCosine(car, normalFront, normalRear, std::cos(slope));
}

namespace {

// The shares of a load that the two axles carry. Where the centre of mass
// lies ahead of the front axle (or behind the rear one) on this slope, the
// other axle's share would be negative: its wheels lift off, and the first
// axle carries the whole load, never more.
struct AxleShares {
  double front = 0;
  double rear = 0;
};

// The shares on a slope whose tangent plus the car's tilt is t.
AxleShares SharesOfTangent(const BodyProfile& body, double t) {
  const double front = LoadShareOfTangent(body, t, false);
  const double rear = LoadShareOfTangent(body, t, true);
  if (front > 1 || rear < 0) return {1, 0};
  if (rear > 1 || front < 0) return {0, 1};
  return {front, rear};
}

AxleShares SharesOnSlope(const BodyProfile& body, double slope) {
  return SharesOfTangent(body, Tan(slope + body.tilt));
}

// The direction of the piece's chord, from `before` to `at`: the one in which
// gravity does the work of the height lost and no more.
double Chord(const PieceEnd& end) {
  return std::atan2(end.at.h - end.before.h, end.at.x - end.before.x);
}

// The direction in which the car moves over the piece, given the direction
// at its end. Where the path bends much within a piece, the direction at its
// end is far from the one the car moved in over it: the chord's keeps
// gravity's work to the height lost. Where the path bends downwards, the
// direction at the end is steeper than the chord, and gravity along it
// would do more work than the height the car loses over the piece: energy
// from nowhere. There, too, the piece runs along its chord.
double PieceDirection(const PieceEnd& end, double atEnd) {
  const double chord = Chord(end);
  if (end.alongChord) return chord;
  return std::max(atEnd, chord);
}

// The normal forces of the two axles from what each would take: a wheel
// pair cannot pull on the track, so where one would, it lifts off and the
// other takes what both would have carried together.
void LiftOff(double& front, double& rear) {
  if (front < 0) {
    rear = std::max(0.0, rear + front);
    front = 0;
  } else if (rear < 0) {
    front = std::max(0.0, front + rear);
    rear = 0;
  }
}

void SetResistances(PieceForces& f, const ResistanceForces& r) {
  f.axleFrictionFront = r.axleFrictionFront;
  f.axleFrictionRear = r.axleFrictionRear;
  f.treadDragFront = r.treadDragFront;
  f.treadDragRear = r.treadDragRear;
  f.rubFront = r.rubFront;
  f.rubRear = r.rubRear;
}

}  // namespace

PieceForces StraightForces(const Chassis& car, double slope) {
  PieceForces f;
  f.slope = slope;
  f.radius = kInfinity;
  const AxleShares shares = SharesOnSlope(car.body, slope);
  f.gravityFront = car.axleLoad * shares.front;
  f.gravityRear = car.axleLoad * shares.rear;
  const SlopeSinCos direction = SinCosOf(slope);
  f.normalFront = direction.cos * f.gravityFront;
  f.normalRear = direction.cos * f.gravityRear;
  const double t = Tan(slope + car.body.tilt);
  f.leastNormal =
      direction.cos * car.axleLoad *
      std::min(LoadShareOfTangent(car.body, t, false), LoadShareOfTangent(car.body, t, true));
  f.axleForceFrontV = -f.gravityFront;
  f.axleForceRearV = -f.gravityRear;
  const ResistanceForces r = ResistancesOfCosine(car, f.normalFront, f.normalRear, direction.cos);
  SetResistances(f, r);
  f.force = -car.weight * direction.sin - r.total;
  return f;
}

PieceForces TransitionForces(const Chassis& car, const PieceEnd& end, double vin) {
  PieceForces f;
  const double theta = end.inclination;
  const AxleShares shares = end.loadTangent ? SharesOfTangent(car.body, *end.loadTangent)
                                            : SharesOnSlope(car.body, theta);
  f.gravityFront = car.axleLoad * shares.front;
  f.gravityRear = car.axleLoad * shares.rear;

  const Circle circle = end.earlier ? CircleThroughPoints(*end.earlier, end.before, end.at)
                                    : CircleThroughPoints(end.before, end.at, end.after);
  double radius = circle.radius;
  if (!end.earlier && radius < kSmallestRadius && end.at.h == end.after.h) radius = kInfinity;

  UnitVector u;
  if (radius >= kInfinity) {
    // A straight piece runs in the car's attitude, or along its chord where
    // the path bends sharply between the points.
    f.slope = PieceDirection(end, theta);
    f.radius = kInfinity;
  } else {
    const double size = std::fabs(radius);
    u = {(end.at.h - circle.centre.h) / size, (end.at.x - circle.centre.x) / size};
    const double c = CentrifugalForce(car.axleLoad, vin, size);
    // The path runs perpendicular to u; a centre level with the CM (u.h 0)
    // makes the path vertical, which atan reaches as its limit.
    const double tangent =
        u.h == 0 ? (u.x > 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2) : -std::atan(u.x / u.h);
    f.slope = PieceDirection(end, tangent);
    f.radius = radius;
    const AxleShares turning = SharesOnSlope(car.body, theta - f.slope);
    f.centrifugalFront = c * turning.front;
    f.centrifugalRear = c * turning.rear;
  }

  const AxleForce front =
      AxleNormalForce(u, f.centrifugalFront, f.gravityFront, end.frontTrackSlope);
  const AxleForce rear = AxleNormalForce(u, f.centrifugalRear, f.gravityRear, end.rearTrackSlope);
  f.normalFront = front.normal;
  f.normalRear = rear.normal;
  f.leastNormal = std::min(front.normal, rear.normal);
  LiftOff(f.normalFront, f.normalRear);
  f.axleForceFrontV = front.V;
  f.axleForceFrontH = front.H;
  f.axleForceRearV = rear.V;
  f.axleForceRearH = rear.H;

  const SlopeSinCos direction = SinCosOf(f.slope);
  const ResistanceForces r = ResistancesOfCosine(car, f.normalFront, f.normalRear, direction.cos);
  SetResistances(f, r);
  f.force = -car.weight * direction.sin - r.total;
  return f;
}

double SpeedAfterKink(double vin, double slope, double prevSlope) {
  if (std::fabs(slope - prevSlope) > kLargestSmoothTurn) return vin * std::cos(slope - prevSlope);
  return vin;
}
