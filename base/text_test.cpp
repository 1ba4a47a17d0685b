#include "base/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

TEST(FixedStr, RoundsAlignsAndGrows) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {39.9, 7, 3, " 39.900"},     {-0.364995, 9, 6, "-0.364995"},
      {104.4186, 7, 3, "104.419"}, {123456.5, 7, 3, "123456.500"},  // the field grows
      {-0.0001, 6, 3, "-0.000"},  // a negative value keeps its sign
      {-0.0, 6, 3, "-0.000"},      {0.0, 6, 3, " 0.000"},
      {2.675, 0, 2, "2.67"},  // rounding of the binary value, as printf
      {0.5, 3, 0, "  0"},          {1.5, 3, 0, "  2"},
      {1.5, 3, 1, "1.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedStr(c.value, c.width, c.decimals), c.text) << c.value;
}

// The report's numbers must read exactly as printf's "%*.*f" writes them,
// ties of the binary value and the sign of a rounded-away negative included;
// printf is the reference here.
TEST(FixedStr, SameTextAsPrintfForEveryKindOfValue) {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                1.5,
                                2.5,
                                -2.5,
                                0.125,
                                0.375,
                                -0.0625,
                                1e6,
                                999.9995,
                                9.9995,
                                -9.9995,
                                1e15 + 0.5,
                                1e300,
                                -1e300,
                                5e-324,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // Exact binary ties at every decimal count used, and values of every size.
  for (int k = -40; k <= 40; ++k) values.push_back(k / 16.0 + k * 1000);
  std::mt19937_64 random(20240610);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-8, 12);
  for (int i = 0; i < 3000; ++i)
    values.push_back(mantissa(random) * std::pow(10, exponent(random)));
  for (double value : values) {
    for (int decimals : {0, 1, 2, 3, 4, 6}) {
      for (int width : {0, 5, 8, 12}) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%*.*f", width, decimals, value);
        ASSERT_EQ(FixedStr(value, width, decimals), expected)
            << value << " " << width << ":" << decimals;
      }
    }
  }
}

TEST(FixedStr, AppendsWithoutTouchingWhatIsThere) {
  std::string line = "Length: ";
  AppendFixed(line, 360, 7, 3);
  EXPECT_EQ(line, "Length: 360.000");
}

TEST(RealToStr, SeventeenColumnScientificForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {15, " 1.5000000000E+01"},    {-0.25, "-2.5000000000E-01"},
      {0.0, " 0.0000000000E+00"},   {-0.0, " 0.0000000000E+00"},  // a level ramp's angle is -0
      {1e-38, " 1.0000000000E-38"}, {0.364995, " 3.6499500000E-01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RealToStr(c.value), c.text);
    EXPECT_EQ(RealToStr(c.value).size(), 17u);
  }
}

TEST(IntegerText, DecimalWithoutDecoration) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(2), "2");
  EXPECT_EQ(IntToStr(-31), "-31");
  EXPECT_EQ(IntToStr(std::numeric_limits<int>::min()), "-2147483648");
  std::string s;
  AppendInt(s, 7, 2);
  AppendInt(s, 123, 2);
  EXPECT_EQ(s, " 7123");
}

TEST(RightAligned, PadsOnTheLeftAndNeverCuts) {
  std::string s;
  AppendRightAligned(s, "Car", 6);
  AppendRightAligned(s, "Longer name", 4);
  EXPECT_EQ(s, "   CarLonger name");
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar('-', 0), "");
}
