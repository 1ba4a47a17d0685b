#include "track/track_math.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
