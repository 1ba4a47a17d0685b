#include "sim/segment.h"

#include <cmath>

namespace {

// The results stand for infinity by kInfinity; an overflow of the closed
// form (a drag so strong that the car crawls) must not put inf in a record.
double Bounded(double v) {
  if (std::isinf(v)) return v > 0 ? kInfinity : -kInfinity;
  return v;
}

SegmentMotion Bounded(SegmentMotion m) {
  m.time = Bounded(m.time);
  m.speed = Bounded(m.speed);
  m.coastingTime = Bounded(m.coastingTime);
  m.coastingDistance = Bounded(m.coastingDistance);
  return m;
}

// The car stops within the piece under the negative force F: the stopping
// distance and time from s0.
SegmentMotion StopInside(double k, double L, double F, double vin) {
  SegmentMotion m;
  const double r = std::sqrt(k / -F);
  m.coastingDistance = std::log((r * vin) * (r * vin) + 1) * L / 2;
  m.coastingTime = L * r * std::atan(vin * r);
  m.speed = 0;
  m.time = m.coastingTime;
  m.force = 0;
  return m;
}

}  // namespace

SegmentMotion SolveSegment(double k, double M, double force, double s0, double s1, double vin) {
  const double F = force;
  const double ds = s1 - s0;
  const double L = M / k;
  SegmentMotion m;
  m.force = F;

  if (F == 0) {
    if (vin == 0) {
      // Nothing moves the car: it stands at s0 and has nothing left to coast.
      m.coastingTime = 0;
      m.coastingDistance = 0;
      return m;
    }
    const double e = std::exp(k * ds / M);
    m.speed = vin / e;
    m.time = (e - 1) * M / (k * vin);
    return Bounded(m);
  }

  const double w = F / k;
  const double v2 = w - (w - vin * vin) * std::exp(-2 * ds / L);
  // At exactly 0 the car stops at s1; the stop formulas give that end
  // without the root of a rounding error below.
  if (v2 < 0 || (v2 == 0 && F < 0)) return Bounded(StopInside(k, L, F, vin));
  m.speed = std::sqrt(v2);

  if (F > 0) {
    const double vt = std::sqrt(F / k);
    m.terminalVelocity = vt;
    const double e = std::exp(ds / L);
    const double q = std::sqrt(vin * vin + vt * vt * (e * e - 1));
    if (std::isfinite(q)) {
      m.time = (L / vt) * (std::log(2 * vt * e + 2 * q) - std::log(2 * (vt + vin)));
    } else {
      // A piece many drag lengths long: the car runs at its terminal
      // velocity nearly all the way, and the same time is taken with the
      // exponential kept out of the logarithm, where it cannot overflow.
      const double r = std::exp(-ds / L);
      const double qr = std::sqrt(vin * vin * r * r + vt * vt * (1 - r * r));
      m.time = (L / vt) * (ds / L + std::log(2 * vt + 2 * qr) - std::log(2 * (vt + vin)));
    }
    return Bounded(m);
  }

  const double fr = -F;
  const double r = std::sqrt(k / fr);
  m.coastingDistance = std::log((r * vin) * (r * vin) + 1) * L / 2 - ds;
  const double stopTime = L * r * std::atan(vin * r);
  // r times the speed at s1; rounding may take its square just below 0 for
  // a car that is all but stopped.
  const double rv2 = (k * (vin * vin) / fr + 1) * std::exp(-2 * ds / L) - 1;
  m.time = stopTime - L * r * std::atan(std::sqrt(rv2 > 0 ? rv2 : 0));
  m.coastingTime = stopTime - m.time;
  return Bounded(m);
}

double AeroWork(double k, double M, double force, double ds, double vin) {
  const double L = M / k;
  return Bounded(force * ds - (k * (vin * vin) - force) * L * (std::exp(-2 * ds / L) - 1) / 2);
}
