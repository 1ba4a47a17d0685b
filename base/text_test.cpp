#include "base/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Values of every kind that a fixed-point format can get wrong, each with a
// field the program prints: any bit pattern (huge, tiny, subnormal, infinite
// and NaN among them), record values, values next to a decimal tie of the
// decimals printed, exact binary ties, powers of ten and the values just
// below them that carry into a new digit, and negative values that round to
// zero.
class FixedSamples {
 public:
  explicit FixedSamples(std::uint64_t seed) : random_(seed) {}

  struct Sample {
    double value;
    int width, decimals;
  };

  Sample Next() {
    Sample s{0, 0, 0};
    Field(s);
    s.value = Value(s.decimals);
    return s;
  }

 private:
  static constexpr int kKinds = 8;
  static constexpr int kMostDecimals = 25;  // beyond the 19 of the scaled path
  static constexpr int kWidestField = 80;   // beyond the stack buffer of a field
  static constexpr int kMostUlps = 3;       // steps to the neighbours of a value

  // The report's (width, decimals) pairs, then any field.
  void Field(Sample& s) {
    static constexpr int kFields[][2] = {{6, 2},  {6, 3},  {7, 3}, {7, 2}, {7, 4},  {8, 4}, {8, 3},
                                         {10, 4}, {12, 2}, {5, 2}, {5, 3}, {12, 9}, {9, 6}, {3, 1},
                                         {0, 0},  {0, 1},  {0, 2}, {0, 4}, {0, 6}};
    constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];
    const int pick = Int(0, 2 * kFieldCount - 1);
    if (pick < kFieldCount) {
      s.width = kFields[pick][0];
      s.decimals = kFields[pick][1];
    } else {
      s.width = Int(0, kWidestField);
      s.decimals = Int(0, kMostDecimals);
    }
  }

  double Value(int decimals) {
    const double sign = Int(0, 1) == 0 ? 1 : -1;
    switch (Int(0, kKinds - 1)) {
      case 0:
        return std::bit_cast<double>(random_());
      case 1:  // record values of every size a report may show
        return sign * Real(0, 10) * std::pow(10.0, Int(-12, 16));
      case 2: {  // next to a decimal tie: n.5 / 10^decimals
        const double scale = std::pow(10.0, std::min(decimals, 22));
        const double whole = std::floor(Real(0, 1) * std::pow(10.0, Int(0, 16)));
        return sign * Steps((whole + 0.5) / scale);
      }
      case 3:  // an odd number over a power of two: exact ties among them
        return sign * std::ldexp(static_cast<double>(random_() >> Int(11, 63) | 1),
                                 -Int(0, decimals + 40));
      case 4: {  // powers of ten and the values just below that carry
        const int exponent = Int(-25, 25);
        const double power = std::pow(10.0, exponent);
        const double below = power - 0.5 * std::pow(10.0, -std::min(decimals, 300));
        return sign * Steps(Int(0, 1) == 0 ? power : below);
      }
      case 5:  // any exponent, subnormals included
        return std::bit_cast<double>((random_() & ~(std::uint64_t{0x7FF} << 52)) |
                                     (static_cast<std::uint64_t>(Int(0, 2046)) << 52));
      case 6:  // negative values that round to zero
        return -Real(0, 1) * std::pow(10.0, -decimals);
      default:
        return Special();
    }
  }

  double Special() {
    static constexpr double kSpecials[] = {0.0,
                                           -0.0,
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::quiet_NaN(),
                                           -std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::max(),
                                           std::numeric_limits<double>::min(),
                                           std::numeric_limits<double>::denorm_min(),
                                           18446744073709551616.0,  // 2^64
                                           18446744073709549568.0,  // the double below
                                           9223372036854775808.0,   // 2^63
                                           0x1p-11,
                                           0x1p-64,
                                           0x1p-118,
                                           0.5,
                                           1.5,
                                           2.5};
    constexpr int kCount = sizeof kSpecials / sizeof kSpecials[0];
    return Steps(kSpecials[Int(0, kCount - 1)]);
  }

  // The value or one of its near neighbours.
  double Steps(double value) {
    const int steps = Int(-kMostUlps, kMostUlps);
    const double toward = steps < 0 ? -std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::infinity();
    for (int i = 0; i < std::abs(steps); ++i) value = std::nextafter(value, toward);
    return value;
  }

  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  double Real(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }

  std::mt19937_64 random_;
};

// How many of `count` samples print otherwise than printf's "%*.*f"; the
// first few are described in `firstFaults`.
std::size_t FixedFaults(std::uint64_t seed, std::size_t count, std::string& firstFaults) {
  constexpr std::size_t kShownFaults = 10;
  constexpr std::size_t kBuffer = 400;
  FixedSamples samples(seed);
  std::size_t faults = 0;
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const FixedSamples::Sample s = samples.Next();
    char expected[kBuffer];
    std::snprintf(expected, sizeof expected, "%*.*f", s.width, s.decimals, s.value);
    text.clear();
    AppendFixed(text, s.value, s.width, s.decimals);
    if (text == expected) continue;
    if (++faults <= kShownFaults) {
      char value[kBuffer];
      std::snprintf(value, sizeof value, "%a %d:%d", s.value, s.width, s.decimals);
      firstFaults += std::string(value) + " gives \"" + text + "\", printf \"" + expected + "\"\n";
    }
  }
  return faults;
}

TEST(FixedStr, SameTextAsPrintfForAMillionSamples) {
  constexpr std::size_t kSamples = 1000000;
  std::string faults;
  EXPECT_EQ(FixedFaults(20240612, kSamples, faults), 0u) << faults;
}

// The long sweep, run by hand: tens of millions of samples of another seed.
//   base_test --gtest_also_run_disabled_tests --gtest_filter='*LongSweep*'
TEST(FixedStr, DISABLED_LongSweepSameTextAsPrintf) {
  constexpr std::size_t kSamples = 50000000;
  std::string faults;
  EXPECT_EQ(FixedFaults(20240613, kSamples, faults), 0u) << faults;
}

TEST(FixedStr, AppendsWithoutTouchingWhatIsThere) {
  std::string line = "Length: ";
  AppendFixed(line, 360, 7, 3);
  EXPECT_EQ(line, "Length: 360.000");
}

TEST(ShortestText, AppendedAfterWhatIsThereAndReadsBackAsTheSameDouble) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {360, "360"},
      {1e-05, "1e-05"},
      {-0.0, "-0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {-std::numeric_limits<double>::denorm_min(), "-5e-324"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const Case& c : cases) {
    std::string row = "7,";
    AppendShortest(row, c.value);
    EXPECT_EQ(row, std::string("7,") + c.text);
    EXPECT_EQ(ShortestStr(c.value), c.text);
    EXPECT_EQ(std::strtod(row.c_str() + 2, nullptr), c.value) << c.text;
  }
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
