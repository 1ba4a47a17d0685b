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

// A piece this small a part of the drag length, or less, is solved with the
// exponentials written so that nothing cancels: with all but no drag the
// terms of the closed form grow without bound while their differences carry
// the result.
constexpr double kTinyPart = 1e-7;

bool Tiny(double ds, double L) { return std::fabs(ds) < kTinyPart * L; }

// The car stops within the piece under the negative force F: the stopping
// distance and time from s0.
SegmentMotion StopInside(double k, double L, double F, double vin) {
  SegmentMotion m;
  const double r = std::sqrt(k / -F);
  m.coastingDistance = std::log1p((r * vin) * (r * vin)) * L / 2;
  m.coastingTime = L * r * std::atan(vin * r);
  m.speed = 0;
  m.time = m.coastingTime;
  m.force = 0;
  return m;
}

}  // namespace

double DragDecay(double k, double M, double ds) {
  const double L = M / k;
  return std::exp(-2 * ds / L);
}

SegmentMotion SolveSegment(double k, double M, double force, double s0, double s1, double vin) {
  return SolveSegment(k, M, force, s0, s1, vin, DragDecay(k, M, s1 - s0));
}

SegmentMotion SolveSegment(double k, double M, double force, double s0, double s1, double vin,
                           double decay) {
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
    m.time = Tiny(ds, L) ? std::expm1(ds / L) * L / vin : (e - 1) * M / (k * vin);
    return Bounded(m);
  }

  const double w = F / k;
  const double v2 =
      Tiny(ds, L) ? vin * vin * decay - w * std::expm1(-2 * ds / L) : w - (w - vin * vin) * decay;
  // At exactly 0 the car stops at s1; the stop formulas give that end
  // without the root of a rounding error below.
  if (v2 < 0 || (v2 == 0 && F < 0)) return Bounded(StopInside(k, L, F, vin));
  m.speed = std::sqrt(v2);

  if (F > 0) {
    const double vt = std::sqrt(F / k);
    m.terminalVelocity = vt;
    const double e = std::exp(ds / L);
    const double q = std::sqrt(vin * vin + vt * vt * (e * e - 1));
    if (Tiny(ds, L)) {
      // time = (L / vt) ln((vt e + q) / (vt + vin)), with the logarithm of
      // one plus what the piece adds.
      const double grow = vt * vt * std::expm1(2 * ds / L);
      const double qs = std::sqrt(vin * vin + grow);
      const double added = vt * std::expm1(ds / L) + (grow != 0 ? grow / (qs + vin) : 0);
      m.time = (L / vt) * std::log1p(added / (vt + vin));
    } else if (std::isfinite(q)) {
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
  m.coastingDistance = Tiny(ds, L) ? std::log1p((r * vin) * (r * vin)) * L / 2 - ds
                                   : std::log((r * vin) * (r * vin) + 1) * L / 2 - ds;
  const double stopTime = L * r * std::atan(vin * r);
  // r times the speed at s1; rounding may take its square just below 0 for
  // a car that is all but stopped.
  const double rv2 = Tiny(ds, L) ? k * (vin * vin) / fr * decay + std::expm1(-2 * ds / L)
                                 : (k * (vin * vin) / fr + 1) * decay - 1;
  m.time = stopTime - L * r * std::atan(std::sqrt(rv2 > 0 ? rv2 : 0));
  m.coastingTime = stopTime - m.time;
  return Bounded(m);
}

double AeroWork(double k, double M, double force, double ds, double vin) {
  return AeroWork(k, M, force, ds, vin, DragDecay(k, M, ds));
}

double AeroWork(double k, double M, double force, double ds, double vin, double decay) {
  const double L = M / k;
  if (Tiny(ds, L)) {
    // force * ds - (k vin^2 - force) L (exp(-2y) - 1) / 2 with y = ds / L,
    // as k vin^2 g + force h: g = ds (1 - y + 2y^2/3) and h = ds - g, each
    // to the order the tiny y leaves.
    const double y = ds / L;
    const double g = ds * (1 - y + 2 * y * y / 3);
    const double h = ds * y * (1 - 2 * y / 3);
    return Bounded(k * (vin * vin) * g + force * h);
  }
  return Bounded(force * ds - (k * (vin * vin) - force) * L * (decay - 1) / 2);
}
