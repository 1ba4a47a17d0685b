#include "car/car.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "spec/element_reader.h"
#include "spec/text_reader.h"

namespace {

using Reader = TextReader;

// Loads one car from `text`; the test fails when the car does not load.
std::unique_ptr<Car> LoadCar(const std::string& text) {
  Reader reader(text);
  auto car = std::make_unique<Car>();
  EXPECT_TRUE(car->Load(*reader)) << text;
  return car;
}

std::string Profile(const Car& car) {
  std::ostringstream out;
  car.PrintProfile(out);
  return out.str();
}

// Line `n` (from 1) of a printed text.
std::string Line(const std::string& text, int n) {
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i < n; ++i) std::getline(in, line);
  return line;
}

const std::string kKitWheels = "<wheel kit=\"AWANA\"></wheel>";

TEST(CarLoad, DefaultBodyWithKitWheels) {
  // Written defaults and absent elements give the same car.
  const std::vector<std::string> cars = {
      "<car><body><shape></body><axle>" + kKitWheels + "</car>",
      "<car>" + kKitWheels + "</car>",
  };
  for (const std::string& text : cars) {
    SCOPED_TRACE(text);
    const auto car = LoadCar(text);
    const BodyProfile body = car->GetBodyProfile();
    EXPECT_DOUBLE_EQ(1.5, body.nose);
    EXPECT_DOUBLE_EQ(3.8, body.base);
    EXPECT_DOUBLE_EQ(7, body.length);
    EXPECT_DOUBLE_EQ(1.5, body.CMx);
    EXPECT_DOUBLE_EQ(0.5, body.CMh);
    EXPECT_DOUBLE_EQ(0, body.tilt);
    EXPECT_NEAR(2.9309, car->CrossSection(), 1e-12);
    EXPECT_DOUBLE_EQ(0.7, car->DragCoefficient());
    EXPECT_DOUBLE_EQ(5, car->Weight());
    EXPECT_EQ("Custom Car", car->Name());
    EXPECT_TRUE(car->IsRaceable());
    EXPECT_EQ("Custom Car  Total Weight :    5.00  Box Size (WHL) :  2.380x 1.840x 7.000",
              Line(Profile(*car), 1));
  }
}

TEST(CarLoad, LargerFrontWheelTiltsTheBody) {
  const auto car = LoadCar(
      "<car><wheel loc=\"Front\"><geo radius=\"0.6\" width=\"0.315\"></geo></wheel>"
      "<wheel loc=\"Rear\" kit=\"AWANA\"></wheel></car>");
  EXPECT_NEAR(0.002632, car->GetBodyProfile().tilt, 5e-7);
  EXPECT_DOUBLE_EQ(std::atan((0.6 - 0.59) / 3.8), car->GetBodyProfile().tilt);
  // The larger wheel's radius and the wider wheel enter the cross-section.
  EXPECT_NEAR(4 * 0.6 * 0.315 + 1.25 * 1.75, car->CrossSection(), 1e-12);
}

TEST(CarLoad, CrossSectionFromContourUnlessStated) {
  struct Case {
    std::string shape;
    double cross;
    std::string contourName;
  };
  const double wheels = 4 * 0.59 * 0.315;
  const std::vector<Case> cases = {
      {"contour=\"Circle\"", wheels + 0.8 * 1.25 * 1.75, "Circle"},
      {"contour=\"Circle\" cross=\"1.5\"", 1.5, "Circle"},
      {"contour=\"Circle\" cross=\"0\"", 0, "Circle"},
      {"contour=\"Triangle\" height=\"1\"", wheels + 0.5 * 1 * 1.75, "Triangle"},
      {"contour=\"Square\"", wheels + 1.25 * 1.75, "Square"},
      {"contour=\"circle\"", wheels + 1.25 * 1.75, "Rectangle"},
      {"cross=\"-1\"", wheels + 1.25 * 1.75, "Rectangle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    const auto car = LoadCar("<car><body><shape " + c.shape + "></body>" + kKitWheels + "</car>");
    EXPECT_NEAR(c.cross, car->CrossSection(), 1e-12);
    EXPECT_TRUE(Line(Profile(*car), 3).ends_with(" " + c.contourName)) << Profile(*car);
  }
}

TEST(CarLoad, LaterElementsReplaceEarlierOnes) {
  const auto car = LoadCar(
      "<car name=\"Blue\" weight=\"4.5\">"
      "<body base=\"5\"><shape aero=\"0.5\"></body>"
      "<axle friction=\"0.2\" separation=\"1.5\">"
      "<axle loc=\"Rear\" friction=\"0.4\">"
      "<body nose=\"2\"></body>"  // a body without shape keeps the shape
      + kKitWheels + "</car>");
  EXPECT_EQ("Blue", car->Name());
  EXPECT_DOUBLE_EQ(4.5, car->Weight());
  EXPECT_DOUBLE_EQ(2, car->GetBodyProfile().nose);
  EXPECT_DOUBLE_EQ(3.8, car->GetBodyProfile().base);
  EXPECT_DOUBLE_EQ(0.5, car->DragCoefficient());
  EXPECT_DOUBLE_EQ(0.2, car->FrontAxle().friction);
  EXPECT_DOUBLE_EQ(1.5, car->FrontAxle().separation);
  EXPECT_DOUBLE_EQ(0.4, car->RearAxle().friction);
  EXPECT_DOUBLE_EQ(1.75, car->RearAxle().separation);
}

TEST(CarWheels, PlacementByLocation) {
  // Wheels told apart by their radius.
  struct Case {
    std::string wheels;
    double front;
    double rear;
    bool shared;
  };
  const auto wheel = [](const std::string& loc, double radius) {
    return "<wheel" + loc + "><geo radius=\"" + std::to_string(radius) + "\"></geo></wheel>";
  };
  const std::vector<Case> cases = {
      {wheel("", 0.5), 0.5, 0.5, true},
      {wheel(" loc=\"Front\"", 0.5) + wheel(" loc=\"Rear\"", 0.6), 0.5, 0.6, false},
      {wheel("", 0.5) + wheel(" loc=\"Front\"", 0.6), 0.6, 0.5, false},
      {wheel(" loc=\"Rear\"", 0.6) + wheel(" loc=\"Both\"", 0.7), 0.7, 0.7, true},
      {wheel("", 0.5) + wheel(" loc=\"Rear\"", 0.6) + wheel(" loc=\"Front\"", 0.7), 0.7, 0.6,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wheels);
    const auto car = LoadCar("<car>" + c.wheels + "</car>");
    EXPECT_DOUBLE_EQ(c.front, car->FrontWheel().GetWheelData().radius);
    EXPECT_DOUBLE_EQ(c.rear, car->RearWheel().GetWheelData().radius);
    EXPECT_EQ(c.shared, &car->FrontWheel() == &car->RearWheel());
  }
}

TEST(CarWheels, OneWheelAndOneAxleServeBothPositions) {
  // Released with the car; a double release or a leak shows under the
  // sanitizers.
  auto car = LoadCar(
      "<car><body><shape></body><axle friction=\"0.25\" separation=\"1.6\">"
      "<wheel kit=\"BSA\"></wheel></car>");
  EXPECT_EQ(&car->FrontWheel(), &car->RearWheel());
  EXPECT_NE(&car->FrontAxle(), &car->RearAxle());
  EXPECT_DOUBLE_EQ(0.25, car->RearAxle().friction);
  EXPECT_DOUBLE_EQ(1.6, car->RearAxle().separation);
  EXPECT_DOUBLE_EQ(0.25, car->FrontAxle().friction);
  EXPECT_DOUBLE_EQ(1.6, car->FrontAxle().separation);
  car.reset();
}

TEST(CarLoad, NamesOfCars) {
  EXPECT_EQ("Grand Prix Car", Car().Name());
  EXPECT_EQ("Custom Car", LoadCar("<car name=\"\"></car>")->Name());
  EXPECT_EQ("Red", LoadCar("<car name=\"Red\"></car>")->Name());
}

TEST(CarLoad, FailsWithoutItsElementOrClosingTags) {
  struct Case {
    std::string text;
    std::string nextTag;  // what must still be readable afterwards
  };
  const std::vector<Case> cases = {
      {"<track></track>", "track"},
      {"<car><ramp></car>", "ramp"},
      {"<car><body><shape></car>", "/car"},
      {"<car><body><shape><shape></body></car>", "shape"},
      {"<car><wheel kit=\"BSA\"></car>", "/car"},
      {"<car><wheel><geo></wheel></car>", "/wheel"},
      {"<car><axle></axle></car>", "/axle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reader reader(c.text);
    Car car;
    EXPECT_FALSE(car.Load(*reader));
    EXPECT_FALSE((*reader).OpenLeaf(c.nextTag).empty());
  }
}

TEST(CarRaceable, PhysicallyImpossibleCarsLoadButCannotRace) {
  struct Case {
    std::string what;
    std::string text;
  };
  const std::string wheels = kKitWheels;
  const std::vector<Case> cases = {
      {"no wheel element", "<car></car>"},
      {"zero base", "<car><body base=\"0\"></body>" + wheels + "</car>"},
      {"negative base", "<car><body base=\"-3.8\"></body>" + wheels + "</car>"},
      {"zero weight", "<car weight=\"0\">" + wheels + "</car>"},
      {"negative aero", "<car><body><shape aero=\"-0.1\"></body>" + wheels + "</car>"},
      {"negative cross", "<car><body><shape cross=\"-2\"></body>" + wheels + "</car>"},
      {"rear radius zero", "<car>" + wheels + "<wheel loc=\"Rear\"></wheel></car>"},
      {"negative front radius",
       "<car>" + wheels + "<wheel loc=\"Front\"><geo radius=\"-0.5\"></geo></wheel></car>"},
      {"negative moment", "<car><wheel kit=\"BSA\" moment=\"-0.001\"></wheel></car>"},
      {"negative axle friction", "<car><axle loc=\"Rear\" friction=\"-0.3\" />" + wheels + "</car>"},
      {"negative tread",
       "<car>" + wheels + "<wheel loc=\"Front\" kit=\"BSA\"><friction tread=\"-0.01\" /></wheel></car>"},
      {"negative bore", "<car><wheel kit=\"BSA\"><geo bore=\"-0.05\"></geo></wheel></car>"},
      {"negative wheel weight", "<car><wheel kit=\"BSA\" weight=\"-0.1\"></wheel></car>"},
      {"radius whose square overflows",
       "<car><wheel kit=\"BSA\"><geo radius=\"1" + std::string(200, '0') + "\"></geo></wheel></car>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto car = LoadCar(c.text);
    EXPECT_FALSE(car->IsRaceable());
    EXPECT_TRUE(std::isfinite(car->GetBodyProfile().tilt));
    EXPECT_TRUE(std::isfinite(car->CrossSection()));
    EXPECT_EQ(std::string::npos, Profile(*car).find("nan"));
  }
  // Zero drag is possible: the run falls back to a tiny drag factor.
  EXPECT_TRUE(
      LoadCar("<car><body><shape aero=\"0\" cross=\"0\"></body>" + wheels + "</car>")->IsRaceable());
}

TEST(CarPrint, ProfileWithTwoDifferentWheels) {
  const auto car = LoadCar(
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

TEST(CarPrint, UnloadedCarHasNoNameAndNoUndefinedNumbers) {
  const std::string profile = Profile(Car());
  EXPECT_EQ("Total Weight :    5.00  Box Size (WHL) :  1.750x 1.250x 7.000", Line(profile, 1));
  EXPECT_EQ("Custom made wheel.", Line(profile, 6));
  EXPECT_EQ(" 0.0000    0.000000000     0.0000   0.000  10000.000   0.000", Line(profile, 8));
}

}  // namespace
