#include "report/race_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "racefile/element_reader.h"
#include "tests/support/fixtures.h"

namespace {

using fixtures::LoadedCar;

// Every value a written race file holds reads back as the very value by the
// reader's own rules; one it cannot hold is refused rather than written as
// a number the reader would take for its default.
TEST(RaceFileNumber, ReadsBackExactlyOrIsRefused) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    bool held;
  };
  const Case cases[] = {
      {0.1, true},
      {360, true},
      {-0.0, true},
      {1e-63, true},
      {9.999999999999999e63, true},
      {1e-70, true},
      {-2.5e-80, true},
      {1.2345678901234567e-80, true},
      {3e90, true},
      {1e99, true},
      {1e-97, true},
      {1e-99, false},
      {1e100, false},
      {std::numeric_limits<double>::max(), false},
      {std::numeric_limits<double>::min(), false},
      {1e-320, false},
      {std::numeric_limits<double>::denorm_min(), false},
      {kInfinity, false},
      {-kInfinity, false},
      {std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::optional<std::string> text = RaceFileNumber(c.value);
    ASSERT_EQ(text.has_value(), c.held) << (text ? *text : "");
    if (!text) continue;
    EXPECT_LE(text->size(), kMaxRaceFileNumber) << *text;
    const std::optional<double> read = ParseReal(*text);
    ASSERT_TRUE(read.has_value()) << *text;
    EXPECT_EQ(*read, c.value) << *text;
  }
  // The shortest form where the reader takes it.
  EXPECT_EQ(RaceFileNumber(0.1), "0.1");
  EXPECT_EQ(RaceFileNumber(1e-70), "0.0000001e-63");
}

TEST(RaceFileProblem, NamesWhatCannotBeWritten) {
  RaceFileFrame frame;
  std::vector<Car> cars;
  cars.push_back(*LoadedCar("<car name=\"Blue\" weight=\"5\"><wheel kit=\"AWANA\"></wheel></car>"));
  EXPECT_EQ(RaceFileProblem(frame, cars), std::nullopt);

  frame.step = 1e-320;
  EXPECT_EQ(RaceFileProblem(frame, cars),
            "the \"step\" 1e-320 of the race is a number that no race file holds (the exponent "
            "goes from -63 to 63, in at most 40 characters)");
  frame.step = 1;
  // A name the reader took whole, after which the written weight would
  // leave it past what the reader reads of a tag.
  const std::string name(240, 'n');
  cars.push_back(*LoadedCar("<car name=\"" + name + "\"><wheel kit=\"AWANA\"></wheel></car>"));
  const std::optional<std::string> problem = RaceFileProblem(frame, cars);
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(problem->rfind("the \"car\" tag of the car \"" + name +
                               "\" would be 262 characters "
                               "long, and a race file's reader reads 255",
                           0),
            0u)
      << *problem;
}

}  // namespace
