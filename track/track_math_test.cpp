#include "track/track_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(TrackMath, ValuesAtTheOrigin) {
  EXPECT_EQ(Tan(0), 0);
  EXPECT_EQ(Sinh(0), 0);
  EXPECT_EQ(Cosh(0), 1);
  EXPECT_EQ(ArSinh(0), 0);
  EXPECT_EQ(ArCosh(1), 0);
}

TEST(TrackMath, AgreeWithTheLibraryFunctions) {
  for (double x : {-2.5, -0.364995, 0.2, 1.0, 3.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(Tan(x), std::tan(x), 1e-12);
    EXPECT_NEAR(Sinh(x), std::sinh(x), 1e-12);
    EXPECT_NEAR(Cosh(x), std::cosh(x), 1e-12);
    EXPECT_NEAR(ArSinh(x), std::asinh(x), 1e-12);
    EXPECT_NEAR(ArSinh(Sinh(x)), x, 1e-12);
    EXPECT_NEAR(ArCosh(Cosh(x)), std::fabs(x), 1e-10);  // the non-negative branch
  }
}

// The catenary turns the ramp's slope into 1/cos of its angle this way.
TEST(TrackMath, CoshOfArSinhIsTheHypotenuse) {
  for (double t : {-3.0, -0.381, 0.0, 0.5, 10.0}) {
    EXPECT_NEAR(Cosh(ArSinh(t)), std::sqrt(1 + t * t), 1e-12) << t;
  }
  const double angle = -0.364995;
  EXPECT_NEAR(Cosh(ArSinh(Tan(angle))), 1 / std::cos(angle), 1e-12);
}

// A slope asked for again gets the sines it would get when taken anew, and
// a new slope its own, down to the sign of a zero: 0 and -0 compare equal
// but their sines differ.
TEST(SinCosCache, GivesEachSlopeItsOwnSineAndCosine) {
  SinCosCache cache;
  const std::vector<double> slopes = {-0.364995, -0.364995, -0.2, 0.0, -0.0, -0.0, 0.0, -0.364995};
  for (std::size_t i = 0; i < slopes.size(); ++i) {
    SCOPED_TRACE(i);
    const SlopeSinCos& got = cache.Of(slopes[i]);
    EXPECT_TRUE(SameBits(got.sin, std::sin(slopes[i])));
    EXPECT_TRUE(SameBits(got.cos, std::cos(slopes[i])));
  }
  EXPECT_TRUE(std::signbit(cache.Of(-0.0).sin));
  EXPECT_FALSE(std::signbit(cache.Of(0.0).sin));
}

}  // namespace
