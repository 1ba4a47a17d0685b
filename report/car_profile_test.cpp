/*
 * Compares the car profile and the wheel table with their expected text, blanks included. Fixtures
 * load a car or a wheel from race file text, Profile and Table render it into a fresh string, and
 * Lines splits the result where only some lines matter. Whole-text cases fix the layout, and
 * single-line cases cover the variants of kit, side and contour. The last tests look at cars that
 * are incomplete or cannot race, whose numbers must still print as plain numbers.
 */
#include "report/car_profile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using fixtures::Lines;
using fixtures::LoadedCar;
using fixtures::LoadedWheel;

std::string Profile(const Car& car) {
  std::string out;
  AppendCarProfile(out, car);
  return out;
}

std::string Table(const Wheel& wheel) {
  std::string out;
  AppendWheelTable(out, wheel);
  return out;
}

TEST(WheelTable, FirstLineSaysWhereTheWheelComesFromAndWhichWheelIsRaised) {
  struct Case {
    const char* attrs;
    const char* firstLine;
  };
  // Kit names are case-sensitive: "BSA" is stock, "bsa" is unknown. Leaving the kit out and
  // writing "none" give the same line. A side of "Both" raises no wheel, so no sentence follows.
  const Case cases[] = {
      {"kit=\"AWANA\"", "Kit wheel stock : AWANA."},
      {"kit=\"BSA\"", "Kit wheel stock : BSA."},
      {"kit=\"XYZ\"", "Unknown kit wheel stock : XYZ."},
      {"kit=\"bsa\"", "Unknown kit wheel stock : bsa."},
      {"", "Custom made wheel."},
      {"kit=\"none\"", "Custom made wheel."},
      {"kit=\"AWANA\" side=\"Right\"",
       "Kit wheel stock : AWANA. Left side wheel is raised off track."},
      {"kit=\"AWANA\" side=\"Left\"",
       "Kit wheel stock : AWANA. Right side wheel is raised off track."},
      {"side=\"Both\"", "Custom made wheel."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    EXPECT_EQ(c.firstLine,
              Lines(Table(LoadedWheel(std::string("<wheel ") + c.attrs + "></wheel>")))[0]);
  }
}

TEST(WheelTable, WholeTables) {
  struct Case {
    const char* what;
    const char* wheel;
    const char* table;
  };
  // For the two cylinders, the weight 0.1 is shared by volume, 0.3*(0.3^2-0.05^2)=0.02625 to
  // 0.1*(0.59^2-0.3^2)=0.02581, leaving out pi. Summing half the weight times the squared radii
  // gives about 0.013192, and dividing by gravity, about 386.09 in/s^2, gives the expected
  // 0.000034168. Cylinders without volume cannot give a moment this way, and there the table shows
  // the moment attribute, 0.00004.
  const Case cases[] = {
      {"stock BSA", "<wheel kit=\"BSA\"></wheel>",
       "Kit wheel stock : BSA.\n"
       "Weight  Moment of Inertia  Tread   Radius   Bore   Width\n"
       " 0.1111    0.000060000     0.0100   0.590   0.059   0.315\n"},
      // A "geo" without "bore" and without cylinders leaves the placeholder,
      // which prints as a plain (wide) number.
      {"no bore",
       "<wheel kit=\"none\" weight=\"0.1\"><geo radius=\"0.6\" width=\"0.3\"></geo></wheel>",
       "Custom made wheel.\n"
       "Weight  Moment of Inertia  Tread   Radius   Bore   Width\n"
       " 0.1000    0.000000000     0.0000   0.600  10000.000   0.300\n"},
      {"two cylinders",
       "<wheel weight=\"0.1\"><geo><cylinder inner=\"0.05\" outer=\"0.3\" width=\"0.3\">"
       "<cylinder inner=\"0.3\" outer=\"0.59\" width=\"0.1\" /></geo></wheel>",
       "Custom made wheel.\n"
       "**Cylinders were specified**\n"
       "Weight  Moment of Inertia  Tread   Radius   Bore   Width\n"
       " 0.1000    0.000034168     0.0000   0.590   0.050   0.300\n"},
      {"cylinders without volume",
       "<wheel weight=\"0.1\" moment=\"0.00004\"><geo><cylinder outer=\"0.5\"></geo></wheel>",
       "Custom made wheel.\n"
       "**Cylinders were specified**\n"
       "Weight  Moment of Inertia  Tread   Radius   Bore   Width\n"
       " 0.1000    0.000040000     0.0000   0.500   0.000   0.000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.table, Table(LoadedWheel(c.wheel)));
  }
}

TEST(CarProfile, ProfileWithTwoDifferentWheels) {
  // The front wheel overrides only the radius of its kit, so 0.620 replaces 0.590 and the other
  // BSA values stay. The rear wheel takes its data from cylinders and its tread from the friction
  // element.
  const auto car = LoadedCar(
      "<car name=\"Red Arrow\" weight=\"5.5\">"
      "<body nose=\"1.25\" base=\"4\" length=\"7.25\" CMx=\"1.6\" CMh=\"0.45\">"
      "<shape height=\"1\" aero=\"0.65\" contour=\"Triangle\"></body>"
      "<axle loc=\"Front\" friction=\"0.25\" separation=\"1.8\">"
      "<axle loc=\"Rear\" friction=\"0.35\">"
      "<wheel loc=\"Front\" kit=\"BSA\" side=\"Right\"><geo radius=\"0.62\"></geo></wheel>"
      "<wheel loc=\"Rear\" weight=\"0.1\"><geo>"
      "<cylinder inner=\"0.05\" outer=\"0.3\" width=\"0.3\">"
      "<cylinder inner=\"0.3\" outer=\"0.59\" width=\"0.1\">"
      "</geo><friction tread=\"0.02\"></wheel>"
      "</car>");
  // The box width 2.430 is the front separation 1.8 plus two wheel widths of 0.315, and the height
  // 1.620 is the shape height 1 plus the front radius 0.62. The tilt fits the radii: 0.62 less
  // 0.59 over a base of 4 is a slope of 0.0075, whose angle prints as 0.007.
  EXPECT_EQ(
      "Red Arrow  Total Weight :    5.50  Box Size (WHL) :  2.430x 1.620x 7.250\n"
      "Profile :  Nose   Base   CMx    CMh    Tilt    Contour\n"
      "          1.250  4.000  1.600  0.450  0.007 Triangle\n"
      "Aero Parameters   Drag coefficient :0.650  Crosssection : 1.68\n"
      "Front Wheels  Axle friction coef : 0.250\n"
      "Kit wheel stock : BSA. Left side wheel is raised off track.\n"
      "Weight  Moment of Inertia  Tread   Radius   Bore   Width\n"
      " 0.1111    0.000060000     0.0100   0.620   0.059   0.315\n"
      "Rear Wheels   Axle friction coef : 0.350\n"
      "Custom made wheel.\n"
      "**Cylinders were specified**\n"
      "Weight  Moment of Inertia  Tread   Radius   Bore   Width\n"
      " 0.1000    0.000034168     0.0200   0.590   0.050   0.300\n",
      Profile(*car));
}

TEST(CarProfile, DefaultCarAndEveryContourName) {
  for (const char* contour : {"Square", "Rectangle", "Circle", "Triangle"}) {
    SCOPED_TRACE(contour);
    const std::vector<std::string> lines =
        Lines(Profile(*LoadedCar(std::string("<car><body><shape contour=\"") + contour +
                                 "\"></body>" + "<wheel kit=\"AWANA\"></wheel></car>")));
    // Compared with the unloaded car below, the wheels add 0.630 to the box width and 0.590 to its
    // height.
    EXPECT_EQ("Custom Car  Total Weight :    5.00  Box Size (WHL) :  2.380x 1.840x 7.000",
              lines[0]);
    EXPECT_EQ(std::string("          1.500  3.800  1.500  0.500  0.000 ") + contour, lines[2]);
  }
}

TEST(CarProfile, UnloadedCarHasNoNameAndNoUndefinedNumbers) {
  const std::vector<std::string> lines = Lines(Profile(Car()));
  EXPECT_EQ("Total Weight :    5.00  Box Size (WHL) :  1.750x 1.250x 7.000", lines[0]);
  EXPECT_EQ("Custom made wheel.", lines[5]);
  EXPECT_EQ(" 0.0000    0.000000000     0.0000   0.000  10000.000   0.000", lines[7]);
}

TEST(CarProfile, CarsThatCannotRacePrintNoUndefinedNumbers) {
  // In turn: a car with no wheels, a body base of zero and a negative wheel radius, inputs that
  // could lead to a division by zero or an undefined result.
  for (const char* car : {"<car></car>", "<car><body base=\"0\"></body></car>",
                          "<car><wheel kit=\"BSA\"><geo radius=\"-0.5\"></geo></wheel></car>"}) {
    SCOPED_TRACE(car);
    const std::string profile = Profile(*LoadedCar(car));
    // Formatted output spells undefined and infinite values "nan" and "inf", so searching the text
    // covers all the printed numbers at once.
    EXPECT_EQ(std::string::npos, profile.find("nan")) << profile;
    EXPECT_EQ(std::string::npos, profile.find("inf")) << profile;
  }
}

}  // namespace
