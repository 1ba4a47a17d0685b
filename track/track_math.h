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

#endif  // RACE_TRACK_TRACK_MATH_H_
