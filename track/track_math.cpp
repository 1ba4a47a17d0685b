/*
 * Computes the helpers from std::sin, std::cos, std::exp, std::log and std::sqrt, while
 * SinCosCache skips them for a repeated slope.
 */
#include "track/track_math.h"

#include <bit>
#include <cmath>
#include <cstdint>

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

SlopeSinCos SinCosOf(double slope) { return {std::sin(slope), std::cos(slope)}; }

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

const SlopeSinCos& SinCosCache::Of(double slope) {
  if (!known_ || !SameBits(slope, slope_)) {
    value_ = SinCosOf(slope);
    slope_ = slope;
    known_ = true;
  }
  // The reference is to the member, so a later call with another slope changes what an earlier
  // caller still holds.
  return value_;
}
