#include "car/wheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "racefile/element_reader.h"
#include "tests/support/fixtures.h"

namespace {

using fixtures::LoadedWheel;
using Reader = TextReader;

void ExpectData(const WheelData& expected, const WheelData& actual) {
  EXPECT_DOUBLE_EQ(expected.weight, actual.weight);
  EXPECT_DOUBLE_EQ(expected.moment, actual.moment);
  EXPECT_DOUBLE_EQ(expected.tread, actual.tread);
  EXPECT_DOUBLE_EQ(expected.radius, actual.radius);
  EXPECT_DOUBLE_EQ(expected.bore, actual.bore);
  EXPECT_DOUBLE_EQ(expected.width, actual.width);
}

// The moment of inertia (oz*in*s^2) of a wheel of `weight` (oz) made of
// concentric cylinders of one material, found by summing r^2 dm over thin
// rings rather than from the closed form of a hollow cylinder.
struct Ring {
  double inner, outer, width;
};
double MomentBySlicing(const std::vector<Ring>& cylinders, double weight) {
  const int slices = 10000;
  double volume = 0, second = 0;  // sums of dV and r^2 dV
  for (const Ring& c : cylinders) {
    const double dr = (c.outer - c.inner) / slices;
    for (int i = 0; i < slices; ++i) {
      const double r = c.inner + (i + 0.5) * dr;
      const double dv = 2 * std::numbers::pi * r * dr * c.width;
      volume += dv;
      second += r * r * dv;
    }
  }
  return weight / 386.088 * second / volume;
}

constexpr WheelData kAwana{0.08333, 0.000049, 0.01, 0.59, 0.049, 0.315};
constexpr WheelData kBsa{0.1111, 0.00006, 0.01, 0.59, 0.059, 0.315};

TEST(WheelKit, TableRows) {
  struct Case {
    std::string kit;
    WheelData data;
    bool known;
  };
  const std::vector<Case> cases = {
      {"AWANA", kAwana, true},
      {"BSA", kBsa, true},
      {"XYZ", kAwana, false},
      {"bsa", kAwana, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kit);
    const Wheel wheel = LoadedWheel("<wheel kit=\"" + c.kit + "\"></wheel>");
    ExpectData(c.data, wheel.GetWheelData());
    EXPECT_EQ(c.known, wheel.KnownKit());
    EXPECT_EQ(c.kit, wheel.Kit());
  }
}

TEST(WheelKit, AttributesOverrideTheKitInOrder) {
  // The kit comes first, then "weight" and "moment", then "geo" and
  // "friction" in file order, each defaulting to what is there already.
  const Wheel wheel = LoadedWheel(
      "<wheel kit=\"BSA\" weight=\"0.2\" moment=\"0.00007\">"
      "<friction tread=\"0.03\"><geo radius=\"0.6\"></geo><friction tread=\"0.04\"></wheel>");
  ExpectData({0.2, 0.00007, 0.04, 0.6, 0.059, 0.315}, wheel.GetWheelData());
  EXPECT_TRUE(wheel.KnownKit());
}

TEST(WheelLoad, CustomWheelKeepsPlaceholderBore) {
  const Wheel bare = LoadedWheel("<wheel></wheel>");
  ExpectData({0, 0, 0, 0, kBorePlaceholder, 0}, bare.GetWheelData());
  EXPECT_EQ("none", bare.Kit());

  // A "geo" without "bore" and without cylinders leaves the placeholder.
  const Wheel wheel = LoadedWheel(
      "<wheel kit=\"none\" weight=\"0.1\"><geo radius=\"0.6\" width=\"0.3\"></geo></wheel>");
  ExpectData({0.1, 0, 0, 0.6, kBorePlaceholder, 0.3}, wheel.GetWheelData());
}

TEST(WheelLoad, LocationAndSideKeywords) {
  struct Case {
    std::string attrs;
    int location;
    int side;
  };
  const std::vector<Case> cases = {
      {"", kBothWheels, kBothSides},
      {"loc=\"Front\" side=\"Right\"", kFrontWheel, kRightSide},
      {"loc=\"Rear\" side=\"Left\"", kRearWheel, kLeftSide},
      {"loc=\"front\" side=\"right\"", kBothWheels, kBothSides},
      {"loc=\"Both\" side=\"Both\"", kBothWheels, kBothSides},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const Wheel wheel = LoadedWheel("<wheel kit=\"AWANA\" " + c.attrs + "></wheel>");
    EXPECT_EQ(c.location, wheel.Location());
    EXPECT_EQ(c.side, wheel.Side());
  }
}

TEST(WheelLoad, RaisedWheelHalvesTheRollingMoment) {
  const Wheel both = LoadedWheel("<wheel weight=\"0.1\" moment=\"0.00005\"></wheel>");
  EXPECT_DOUBLE_EQ(0.0001, both.RollingMoment());
  EXPECT_DOUBLE_EQ(0, both.RaisedWeight());

  const Wheel right =
      LoadedWheel("<wheel side=\"Right\" weight=\"0.1\" moment=\"0.00005\"></wheel>");
  EXPECT_DOUBLE_EQ(0.00005, right.RollingMoment());
  EXPECT_DOUBLE_EQ(0.1, right.RaisedWeight());
}

TEST(WheelCylinders, DimensionsAndMomentFromTwoCylinders) {
  const Wheel wheel = LoadedWheel(
      "<wheel weight=\"0.1\"><geo>"
      "<cylinder inner=\"0.05\" outer=\"0.3\" width=\"0.3\">"
      "<cylinder inner=\"0.3\" outer=\"0.59\" width=\"0.1\" />"
      "</geo></wheel>");
  const WheelData data = wheel.GetWheelData();
  EXPECT_DOUBLE_EQ(0.59, data.radius);
  EXPECT_DOUBLE_EQ(0.05, data.bore);
  EXPECT_DOUBLE_EQ(0.3, data.width);
  EXPECT_NEAR(0.0000342, data.moment, 0.00000005);
  EXPECT_NEAR(MomentBySlicing({{0.05, 0.3, 0.3}, {0.3, 0.59, 0.1}}, 0.1), data.moment, 1e-11);
  ASSERT_EQ(2u, wheel.Cylinders().size());
  EXPECT_NEAR(0.082467, wheel.Cylinders()[0].volume, 1e-6);
  EXPECT_NEAR(0.081085, wheel.Cylinders()[1].volume, 1e-6);
}

TEST(WheelCylinders, CylindersOnlyWidenAKitWheel) {
  // Cylinders raise the radius and width and lower the bore, never the
  // other way; the moment is always theirs.
  const Wheel wheel = LoadedWheel(
      "<wheel kit=\"AWANA\"><geo><cylinder inner=\"0.1\" outer=\"0.5\" "
      "width=\"0.4\"></geo></wheel>");
  const WheelData data = wheel.GetWheelData();
  EXPECT_DOUBLE_EQ(0.59, data.radius);
  EXPECT_DOUBLE_EQ(0.049, data.bore);
  EXPECT_DOUBLE_EQ(0.4, data.width);
  // The kit's weight spread over the one cylinder.
  EXPECT_NEAR(0.0000280581, data.moment, 1e-10);
  EXPECT_NEAR(MomentBySlicing({{0.1, 0.5, 0.4}}, 0.08333), data.moment, 1e-11);
}

TEST(WheelCylinders, NoVolumeKeepsTheGivenMoment) {
  // Nothing to spread the weight over: the moment from the attribute (or
  // the kit) stays, and nothing is undefined.
  const std::vector<std::string> cylinders = {
      "<cylinder inner=\"0.2\" outer=\"0.2\" width=\"0.3\">",
      "<cylinder outer=\"0.5\">",
      "<cylinder>",
  };
  for (const std::string& cylinder : cylinders) {
    SCOPED_TRACE(cylinder);
    const Wheel wheel =
        LoadedWheel("<wheel weight=\"0.1\" moment=\"0.00004\"><geo>" + cylinder + "</geo></wheel>");
    const WheelData data = wheel.GetWheelData();
    EXPECT_DOUBLE_EQ(0.00004, data.moment);
    for (const double v : {data.weight, data.tread, data.radius, data.bore, data.width}) {
      EXPECT_TRUE(std::isfinite(v));
    }
  }
}

TEST(WheelLoad, FailsWithoutItsElementOrClosingTags) {
  // A wheel that is not next consumes nothing; one left open (or with an
  // open "geo") stops where its closing tag was looked for.
  struct Case {
    std::string text;
    ElementLoad result;
    std::string nextTag;  // what must still be readable afterwards
  };
  const std::vector<Case> cases = {
      {"<axle></car>", ElementLoad::kAbsent, "axle"},
      {"<wheel kit=\"BSA\"></car>", ElementLoad::kUnclosed, "/car"},
      {"<wheel><geo radius=\"0.6\"></wheel>", ElementLoad::kUnclosed, "/wheel"},
      {"<wheel><geo></geo><axle></wheel>", ElementLoad::kUnclosed, "axle"},
      {"<wheel><friction tread=\"0.1\"></friction></wheel>", ElementLoad::kUnclosed, "/friction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reader reader(c.text);
    Wheel wheel;
    EXPECT_EQ(c.result, wheel.Read(*reader));
    EXPECT_FALSE((*reader).OpenLeaf(c.nextTag).empty());
  }
}

}  // namespace
