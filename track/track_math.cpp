#include "track/track_math.h"

#include <cmath>

double Tan(double x) { return std::sin(x) / std::cos(x); }

double Sinh(double x) {
  const double e = std::exp(x);
  return (e - 1 / e) / 2;
}

double Cosh(double x) {
  const double e = std::exp(x);
  return (e + 1 / e) / 2;
}

double ArSinh(double x) { return std::log(x + std::sqrt(x * x + 1)); }

double ArCosh(double x) { return std::log(x + std::sqrt(x * x - 1)); }
