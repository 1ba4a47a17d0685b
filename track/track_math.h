#ifndef RACE_TRACK_TRACK_MATH_H_
#define RACE_TRACK_TRACK_MATH_H_

double Tan(double x);
double Sinh(double x);
double Cosh(double x);
double ArSinh(double x);
double ArCosh(double x);  // non-negative branch

#endif  // RACE_TRACK_TRACK_MATH_H_
