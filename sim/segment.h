#ifndef RACE_SIM_SEGMENT_H_
#define RACE_SIM_SEGMENT_H_

#include "base/units.h"

// The motion of the car over one piece of its path under a constant driving
// force and air drag k*v^2.
struct SegmentMotion {
  double time = 0;                  // s, duration of the piece
  double speed = 0;                 // in/s at its end (0 when the car stopped in it)
  double terminalVelocity = 0;      // in/s, sqrt(force / k) for a positive force, else 0
  double force = 0;                 // oz, the piece's force; 0 when the car stopped in it
  double coastingTime = kInfinity;  // s the car would still roll; kInfinity when it would not stop
  double coastingDistance = kInfinity;  // in it would still roll; kInfinity when it would not stop
};

// Solves M*dv/dt = force - k*v^2 in closed form over the path from CM
// distance s0 to s1 (in), entered at speed vin (in/s). k in oz*s^2/in^2
// (positive), M the effective mass. When the car stops inside the piece the
// time and distance are those of the stop, measured from s0. A car that
// stands (vin 0) under no force stays where it is: speed 0, time 0, and no
// coasting left. Results never hold NaN; a time or distance too large to
// represent is given as kInfinity.
SegmentMotion SolveSegment(double k, double M, double force, double s0, double s1, double vin);

// Energy (oz*in) that air drag k*v^2 takes over a piece of length ds (in)
// entered at vin under the constant force `force` (the force before the piece
// was solved), integrated for the motion of SolveSegment over the whole
// piece.
double AeroWork(double k, double M, double force, double ds, double vin);

// exp(-2 ds / L) with the drag length L = M / k: what air drag leaves, at
// the end of a piece of length ds (in), of the difference between the
// square of the speed and that of the terminal velocity. Both the motion
// over a piece and the work of its drag need it: a run takes it once per
// piece and gives it to both.
double DragDecay(double k, double M, double ds);
// SolveSegment with decay = DragDecay(k, M, s1 - s0).
SegmentMotion SolveSegment(double k, double M, double force, double s0, double s1, double vin,
                           double decay);
// AeroWork with decay = DragDecay(k, M, ds).
double AeroWork(double k, double M, double force, double ds, double vin, double decay);

#endif  // RACE_SIM_SEGMENT_H_
