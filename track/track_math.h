#ifndef RACE_TRACK_TRACK_MATH_H_
#define RACE_TRACK_TRACK_MATH_H_

// Trigonometric and hyperbolic helpers of the catenary transition and the
// forces on a path piece. Angles in radians. Arguments outside a function's
// domain give NaN or infinity; the track refuses geometries that would pass
// them.

// sin(x) / cos(x).
double Tan(double x);
// (e - 1/e) / 2 with e = exp(x).
double Sinh(double x);
// (e + 1/e) / 2 with e = exp(x).
double Cosh(double x);
// ln(x + sqrt(x^2 + 1)).
double ArSinh(double x);
// ln(x + sqrt(x^2 - 1)), the non-negative branch; defined for x >= 1.
double ArCosh(double x);

// The sine and cosine of a slope, taken once for everything that needs
// them: a wheel's axle centre stands one radius out along the track's
// normal, which they give, and an axle presses on the track along it.
struct SlopeSinCos {
  double sin = 0;
  double cos = 1;
};

// std::sin(slope) and std::cos(slope), to the last bit.
SlopeSinCos SinCosOf(double slope);

// True when a and b are the same double, bit for bit: unlike a == b, -0 and
// 0 differ, as their sines and tangents do.
bool SameBits(double a, double b);

// The sine and cosine of the last slope asked for, taken again only when
// another slope comes: where a wheel runs on a straight part of the track,
// step after step meets the same slope. Slopes count as the same only when
// they are bit for bit, so that -0 and 0 keep their own sines.
class SinCosCache {
 public:
  const SlopeSinCos& Of(double slope);

 private:
  bool known_ = false;
  double slope_ = 0;
  SlopeSinCos value_;
};

#endif  // RACE_TRACK_TRACK_MATH_H_
