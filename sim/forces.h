#ifndef RACE_SIM_FORCES_H_
#define RACE_SIM_FORCES_H_

#include <optional>

#include "base/units.h"
#include "car/car.h"
#include "car/wheel.h"
#include "track/track_math.h"

// A point of the CM path: height above the flat and horizontal position (in).
struct PathPoint {
  double h = 0;
  double x = 0;
};

// A circle through three path points. The radius (in) is positive where the
// path bends upwards (a sag), negative where it bends downwards (a crest),
// and kInfinity, with the centre at (kInfinity, kInfinity), for a straight
// piece.
struct Circle {
  double radius = kInfinity;
  PathPoint centre{kInfinity, kInfinity};
};

// The circle through p0, p1, p2, taken in travel order. Collinear points, or
// a middle point at the height of the first, give a straight piece.
Circle CircleThroughPoints(PathPoint p0, PathPoint p1, PathPoint p2);

// What the forces on a piece need to know of the car.
struct Chassis {
  BodyProfile body;
  WheelData frontWheel;
  WheelData rearWheel;
  Axle frontAxle;
  Axle rearAxle;
  double weight = 0;    // oz, wheels included
  double axleLoad = 0;  // oz carried through the axles
};

// The fraction of a load that the front axle (rear = false) or the rear axle
// carries when the car is inclined by `slope` (rad). Front and rear add up
// to 1.
double LoadShare(const BodyProfile& body, double slope, bool rear);

// Centrifugal force (oz) on the mass that the axles carry, at speed v (in/s)
// on a path of radius r (in).
double CentrifugalForce(double axleLoad, double v, double r);

// Direction from the centre of curvature to the CM; (0, 0) on a straight piece.
struct UnitVector {
  double h = 0;
  double x = 0;
};

// One axle's force vector (oz): V positive up, H positive in the direction
// of travel, and its component along the inward normal of the track, which
// may be negative (the wheels would lift off).
struct AxleForce {
  double normal = 0;
  double V = 0;
  double H = 0;
};

// The force with which the axle presses on the track under it, whose slope
// there has the sine and cosine `trackSlope`.
AxleForce AxleNormalForce(UnitVector u, double centrifugal, double gravity,
                          const SlopeSinCos& trackSlope);

// Axle friction force (oz) of a wheel pair pressed with `normal` oz.
double AxleFriction(double friction, double normal, double bore, double radius);

// Tread drag (oz) of a wheel pair; 0 when its wheels do not touch (normal 0).
double TreadDrag(double slope, double tread, double normal, double wheelWeight);

// The rub (oz) of a wheel pair pressed with `normal` oz: the same whatever
// the load, and 0 when its wheels do not touch.
double Rub(double rub, double normal);

// The rolling resistances (oz) of both axles and their sum.
struct ResistanceForces {
  double axleFrictionFront = 0;
  double axleFrictionRear = 0;
  double treadDragFront = 0;
  double treadDragRear = 0;
  double rubFront = 0;
  double rubRear = 0;
  double total = 0;
};

ResistanceForces Resistances(const Chassis& car, double normalFront, double normalRear,
                             double slope);

// The forces on one piece of the path, taken as constant over it. Forces in
// oz, slope in rad, radius in in. `force` is the driving force along the
// path, air drag not included.
struct PieceForces {
  double slope = 0;
  double radius = kInfinity;
  double normalFront = 0, normalRear = 0;
  double axleFrictionFront = 0, axleFrictionRear = 0;
  double treadDragFront = 0, treadDragRear = 0;
  double rubFront = 0, rubRear = 0;
  double force = 0;
  double centrifugalFront = 0, centrifugalRear = 0;
  double gravityFront = 0, gravityRear = 0;
  double axleForceFrontV = 0, axleForceRearV = 0;
  double axleForceFrontH = 0, axleForceRearH = 0;
  // The smaller of the two axles' normal forces as they would be if a wheel
  // pair could pull on the track: negative where one lifts off instead, by
  // how hard it would have had to pull.
  double leastNormal = 0;
};

// The forces on a straight piece of slope `slope` (the ramp, the flat):
// no curvature, normal forces cos(slope) times the axles' gravity shares.
PieceForces StraightForces(const Chassis& car, double slope);

// Where a transition piece ends: the CM path points before, at and after its
// end, the car's attitude there and the track slopes under its two axles.
struct PieceEnd {
  PathPoint before;
  PathPoint at;
  PathPoint after;
  // Where the path turns sharply right after `at` (a corner), `after` lies
  // beyond the turn: the curve at `at` is then fitted through this point,
  // `before` and `at` instead.
  std::optional<PathPoint> earlier;
  // The piece's direction is that of its chord, from `before` to `at`, not
  // that of the curve at `at`: for a path that bends sharply over a piece.
  bool alongChord = false;
  double inclination = 0;  // rad
  // tan(inclination + the car's tilt), by which the load is shared between
  // the axles, when the trace took it; otherwise it is taken here.
  std::optional<double> loadTangent;
  SlopeSinCos frontTrackSlope;  // under the front contact
  SlopeSinCos rearTrackSlope;   // under the rear contact
};

// The forces on a transition piece entered at speed vin (in/s), worked out
// at its end: curvature of the CM path, centrifugal load, normal forces
// (0 where the wheels lift off), resistances and the driving force.
PieceForces TransitionForces(const Chassis& car, const PieceEnd& end, double vin);

// The speed kept after a change of direction from prevSlope to slope: only
// its component along the new direction when the change exceeds 0.02 rad.
// The rest of the car's motion is lost in the jolt, as in a wheel that meets
// a step.
double SpeedAfterKink(double vin, double slope, double prevSlope);

#endif  // RACE_SIM_FORCES_H_
