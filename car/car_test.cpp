/*
 * Checks how a car is built from race file text and what it then reports about itself. Most tests
 * run a table of small "car" elements through LoadedCar and compare the geometry, wheels, names,
 * reasons or doubts with values worked out by hand. The failure test drives Car::Load on its own
 * reader instead, because it also looks at where reading stopped. Many expected numbers rest on
 * the grammar's defaults and on the kit wheels shared by the tests, so a change to either shifts
 * several tables at once.
 */
#include "car/car.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "racefile/element_reader.h"
#include "tests/support/fixtures.h"

namespace {

using fixtures::LoadedCar;
using Reader = TextReader;

// No "loc" is given, so one wheel object serves front and rear. Its radius of 0.59 and width of
// 0.315 enter the expected cross-sections and boxes below.
const std::string kKitWheels = "<wheel kit=\"AWANA\"></wheel>";

// The first text writes the elements without attributes and the second leaves them out. Both must
// give the same numbers, so an element without attributes may not zero what it leaves unsaid.
TEST(CarLoad, DefaultBodyWithKitWheels) {
  // Written defaults and absent elements give the same car.
  const std::vector<std::string> cars = {
      "<car><body><shape></body><axle>" + kKitWheels + "</car>",
      "<car>" + kKitWheels + "</car>",
  };
  for (const std::string& text : cars) {
    SCOPED_TRACE(text);
    const auto car = LoadedCar(text);
    const BodyProfile body = car->GetBodyProfile();
    EXPECT_DOUBLE_EQ(1.5, body.nose);
    EXPECT_DOUBLE_EQ(3.8, body.base);
    EXPECT_DOUBLE_EQ(7, body.length);
    EXPECT_DOUBLE_EQ(1.5, body.CMx);
    EXPECT_DOUBLE_EQ(0.5, body.CMh);
    // Both axles have the same wheel and so stand equally high, which makes the tilt exactly 0.
    EXPECT_DOUBLE_EQ(0, body.tilt);
    // Two wheels of 1.18 by 0.315 show 0.7434 and the body of 1.25 by 1.75 shows 2.1875, together
    // 2.9309. The sum of rounded products need not match to the last bit, hence the tolerance.
    EXPECT_NEAR(2.9309, car->CrossSection(), 1e-12);
    EXPECT_DOUBLE_EQ(0.7, car->DragCoefficient());
    EXPECT_DOUBLE_EQ(5, car->Weight());
    EXPECT_EQ("Custom Car", car->Name());
    EXPECT_TRUE(car->IsRaceable());
    // Two wheels of 0.315 on an axle of 1.75; a wheel of 0.59 under a body of
    // 1.25.
    const BoxSize box = car->Box();
    EXPECT_DOUBLE_EQ(2.38, box.width);
    EXPECT_DOUBLE_EQ(1.84, box.height);
    EXPECT_DOUBLE_EQ(7, box.length);
  }
}

TEST(CarLoad, LargerFrontWheelTiltsTheBody) {
  const auto car = LoadedCar(
      "<car><wheel loc=\"Front\"><geo radius=\"0.6\" width=\"0.315\"></geo></wheel>"
      "<wheel loc=\"Rear\" kit=\"AWANA\"></wheel></car>");
  // The front axle stands 0.01 higher over a wheelbase of 3.8.
  EXPECT_NEAR(0.0026316, car->GetBodyProfile().tilt, 1e-7);
  // The larger wheel's radius and the wider wheel enter the cross-section:
  // two wheels of 1.2 by 0.315 and the body of 1.25 by 1.75.
  EXPECT_NEAR(2.9435, car->CrossSection(), 1e-12);
}

TEST(CarLoad, CrossSectionTakesTheLargerRadiusAndTheWiderWheelOfEitherPair) {
  // Front and rear each lend the cross-section one of their dimensions, and
  // the widest axle sets the body's share. The box around the car takes the
  // wider pair with its axle and the larger wheel under the body.
  struct Case {
    const char* what;
    const char* front;  // geo attributes of the front pair
    const char* rear;   // of the rear pair
    const char* axles;
    double cross;
    double boxWidth;
    double boxHeight;
  };
  // Wheels of 1.4 by 0.4 (1.12) and the body of 1.25 by 1.75 (2.1875); wheels
  // of 1.3 by 0.45 (1.17); wheels of 1.2 by 0.3 (0.72) and the body of 1.25
  // by 2.1 (2.625).
  const Case cases[] = {
      {"front larger, rear wider", "radius=\"0.7\" width=\"0.3\"", "radius=\"0.5\" width=\"0.4\"",
       "", 3.3075, 2.55, 1.95},
      {"rear larger, front wider", "radius=\"0.5\" width=\"0.45\"", "radius=\"0.65\" width=\"0.3\"",
       "", 3.3575, 2.65, 1.9},
      {"rear axle wider", "radius=\"0.6\" width=\"0.3\"", "radius=\"0.6\" width=\"0.3\"",
       "<axle loc=\"Rear\" separation=\"2.1\" />", 3.345, 2.7, 1.85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The axle stands before the wheels here, yet its separation must still reach the
    // cross-section, which is derived only after the car's closing tag.
    const auto car =
        LoadedCar(std::string("<car>") + c.axles + "<wheel loc=\"Front\"><geo " + c.front +
                  "></geo></wheel><wheel loc=\"Rear\"><geo " + c.rear + "></geo></wheel></car>");
    EXPECT_NEAR(c.cross, car->CrossSection(), 1e-12);
    EXPECT_NEAR(c.boxWidth, car->Box().width, 1e-12);
    EXPECT_NEAR(c.boxHeight, car->Box().height, 1e-12);
  }
}

// A cross-section of 0 counts as stated and is kept, while -1 asks for the derived one. Contour
// keywords are matched by case, so "circle" is not recognised and leaves the default rectangle. A
// square fills the same box as a rectangle: 0.7434 + 2.1875 = 2.9309.
TEST(CarLoad, CrossSectionFromContourUnlessStated) {
  struct Case {
    std::string shape;
    double cross;
    std::string contourName;
  };
  // The kit wheels show 0.7434; the body of 1.25 by 1.75 fills 2.1875 as a
  // box, 1.75 as a circle, and a body of 1 by 1.75 fills 0.875 as a triangle.
  const std::vector<Case> cases = {
      {"contour=\"Circle\"", 2.4934, "Circle"},
      {"contour=\"Circle\" cross=\"1.5\"", 1.5, "Circle"},
      {"contour=\"Circle\" cross=\"0\"", 0, "Circle"},
      {"contour=\"Triangle\" height=\"1\"", 1.6184, "Triangle"},
      {"contour=\"Square\"", 2.9309, "Square"},
      {"contour=\"circle\"", 2.9309, "Rectangle"},
      {"cross=\"-1\"", 2.9309, "Rectangle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // "shape" is a leaf without a closing tag, while "body" needs its own.
    const auto car = LoadedCar("<car><body><shape " + c.shape + "></body>" + kKitWheels + "</car>");
    EXPECT_NEAR(c.cross, car->CrossSection(), 1e-12);
    EXPECT_EQ(c.contourName, ContourName(car->ContourKind()));
  }
}

// Replacement is by whole element, not by attribute. The second "body" states only its nose, so
// the base returns from 5 to the default 3.8. The rear axle likewise loses the 1.5 of the earlier
// axle for both and has the default separation of 1.75, while the front axle keeps it.
TEST(CarLoad, LaterElementsReplaceEarlierOnes) {
  const auto car = LoadedCar(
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

// Wheels take their positions in file order. A wheel for both replaces whatever was there, and a
// later one for a single position replaces that position only, which ends the sharing.
TEST(CarWheels, PlacementByLocation) {
  // Wheels told apart by their radius.
  struct Case {
    std::string wheels;
    double front;
    double rear;
    bool shared;
  };
  // std::to_string writes six decimals, enough for these radii to read back as the same numbers.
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
    const auto car = LoadedCar("<car>" + c.wheels + "</car>");
    EXPECT_DOUBLE_EQ(c.front, car->FrontWheel().GetWheelData().radius);
    EXPECT_DOUBLE_EQ(c.rear, car->RearWheel().GetWheelData().radius);
    // Addresses are compared, since two separate wheels could hold equal numbers.
    EXPECT_EQ(c.shared, &car->FrontWheel() == &car->RearWheel());
  }
}

TEST(CarWheels, OneWheelAndOneAxleServeBothPositions) {
  // Released with the car; a double release or a leak shows under the
  // sanitizers.
  auto car = LoadedCar(
      "<car><body><shape></body><axle friction=\"0.25\" separation=\"1.6\">"
      "<wheel kit=\"BSA\"></wheel></car>");
  // The wheel is one object held by two shared pointers, but each axle is a member of its own. One
  // "axle" element without "loc" must therefore be copied into both.
  EXPECT_EQ(&car->FrontWheel(), &car->RearWheel());
  EXPECT_NE(&car->FrontAxle(), &car->RearAxle());
  EXPECT_DOUBLE_EQ(0.25, car->RearAxle().friction);
  EXPECT_DOUBLE_EQ(1.6, car->RearAxle().separation);
  EXPECT_DOUBLE_EQ(0.25, car->FrontAxle().friction);
  EXPECT_DOUBLE_EQ(1.6, car->FrontAxle().separation);
  car.reset();
}

// "Grand Prix Car" belongs to a car that no element has named, while a loaded car without a name
// of its own is called "Custom Car".
TEST(CarLoad, NamesOfCars) {
  EXPECT_EQ("Grand Prix Car", Car().Name());
  EXPECT_EQ("Custom Car", LoadedCar("<car name=\"\"></car>")->Name());
  EXPECT_EQ("Red", LoadedCar("<car name=\"Red\"></car>")->Name());
}

// Load must stop at the first tag it can't accept and leave it unread. An unclosed "body" stops at
// "/car", and a second "shape" stops there because a body takes one. An "axle" is a leaf, so the
// "/axle" after it is itself the unexpected tag.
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
    // Opening the expected tag succeeds only if the failed Load has not consumed it.
    EXPECT_FALSE((*reader).OpenLeaf(c.nextTag).empty());
  }
}

// Loading accepts these numbers and leaves the judgement to WhyNotRaceable. Its phrases say "its
// wheels'" when one wheel serves both positions, and "its front wheel's" or "its rear wheel's"
// when the pairs differ. The negative cross-section is -2 because -1 would ask for a derived one.
// The last radius, 1e200, is finite, but its square of 1e400 exceeds the largest double, about
// 1.8e308.
TEST(CarRaceable, PhysicallyImpossibleCarsLoadButCannotRaceAndSayWhy) {
  struct Case {
    std::string what;
    std::string text;
    std::string reason;
  };
  const std::string wheels = kKitWheels;
  const std::vector<Case> cases = {
      {"no wheel element", "<car></car>", "it has no wheels"},
      {"no rear wheel", "<car><wheel loc=\"Front\" kit=\"BSA\"></wheel></car>",
       "it has no wheel at the rear"},
      {"zero base", "<car><body base=\"0\"></body>" + wheels + "</car>", "its wheelbase is 0 in"},
      {"negative base", "<car><body base=\"-3.8\"></body>" + wheels + "</car>",
       "its wheelbase is -3.8 in"},
      {"zero weight", "<car weight=\"0\">" + wheels + "</car>", "its weight is 0 oz"},
      {"negative aero", "<car><body><shape aero=\"-0.1\"></body>" + wheels + "</car>",
       "its drag coefficient is -0.1"},
      {"negative cross", "<car><body><shape cross=\"-2\"></body>" + wheels + "</car>",
       "its cross-section is -2 in^2"},
      {"rear radius zero", "<car>" + wheels + "<wheel loc=\"Rear\"></wheel></car>",
       "its rear wheel's radius is 0 in"},
      {"negative front radius",
       "<car>" + wheels + "<wheel loc=\"Front\"><geo radius=\"-0.5\"></geo></wheel></car>",
       "its front wheel's radius is -0.5 in"},
      {"negative moment", "<car><wheel kit=\"BSA\" moment=\"-0.001\"></wheel></car>",
       "its wheels' moment of inertia is -0.001 oz*in*s^2"},
      {"negative axle friction", "<car><axle loc=\"Rear\" friction=\"-0.3\" />" + wheels + "</car>",
       "its rear axle's friction is -0.3"},
      {"negative rub", "<car><axle loc=\"Front\" rub=\"-0.02\" />" + wheels + "</car>",
       "its front axle's rub is -0.02 oz"},
      {"negative tread",
       "<car>" + wheels +
           "<wheel loc=\"Front\" kit=\"BSA\"><friction tread=\"-0.01\" /></wheel></car>",
       "its front wheel's tread friction is -0.01"},
      {"negative bore", "<car><wheel kit=\"BSA\"><geo bore=\"-0.05\"></geo></wheel></car>",
       "its wheels' bore is -0.05 in"},
      {"negative wheel weight", "<car><wheel kit=\"BSA\" weight=\"-0.1\"></wheel></car>",
       "its wheels' weight is -0.1 oz"},
      {"radius whose square overflows",
       "<car><wheel kit=\"BSA\"><geo radius=\"1" + std::string(200, '0') +
           "\"></geo></wheel></car>",
       "its wheels' radius of 1e+200 in is too large or too small to compute with"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto car = LoadedCar(c.text);
    EXPECT_FALSE(car->IsRaceable());
    // The fallback text lets a car that is unexpectedly raceable fail the comparison with a
    // readable message instead of reading an empty optional.
    EXPECT_EQ(car->WhyNotRaceable().value_or("(none)"), c.reason);
    // Even an unraceable car must have finite derived values, so a wheelbase of 0 or a missing
    // wheel may not put an infinity or NaN into the tilt.
    EXPECT_TRUE(std::isfinite(car->GetBodyProfile().tilt));
    EXPECT_TRUE(std::isfinite(car->CrossSection()));
    const BoxSize box = car->Box();
    EXPECT_TRUE(std::isfinite(box.width) && std::isfinite(box.height));
  }
  // Zero drag is possible: the run falls back to a tiny drag factor.
  const auto dragless =
      LoadedCar("<car><body><shape aero=\"0\" cross=\"0\"></body>" + wheels + "</car>");
  EXPECT_TRUE(dragless->IsRaceable());
  EXPECT_FALSE(dragless->WhyNotRaceable());
}

// What counts for the moment is whether it was written: a stated 0 passes, an absent one is
// doubted. Cylinders without a weight raise their own kind of doubt in place of the missing
// moment. The limits of CMx are strict, so a mass exactly on the front axle, 3 on a base of 3,
// raises none.
TEST(CarDoubts, AWheelWithoutMomentAndAMassOutsideTheAxles) {
  const std::string geo = "<geo radius=\"0.59\" bore=\"0.05\" width=\"0.3\"></geo>";
  const std::string rings =
      "<geo bore=\"0.05\"><cylinder inner=\"0.05\" outer=\"0.59\" width=\"0.3\" /></geo>";
  struct Case {
    std::string what;
    std::string text;
    std::vector<CarDoubtKind> doubts;
  };
  const std::vector<Case> cases = {
      {"kit wheels and the default body", "<car>" + kKitWheels + "</car>", {}},
      {"a custom wheel for both axles, counted once",
       "<car><wheel>" + geo + "</wheel></car>",
       {CarDoubtKind::kWheelWithoutMoment}},
      {"a moment of 0 that is meant", "<car><wheel moment=\"0\">" + geo + "</wheel></car>", {}},
      {"cylinders without a weight",
       "<car><wheel>" + rings + "</wheel></car>",
       {CarDoubtKind::kWheelCylindersWithoutWeight}},
      {"cylinders with a weight", "<car><wheel weight=\"0.1\">" + rings + "</wheel></car>", {}},
      {"a custom front wheel only",
       "<car><wheel loc=\"Front\">" + geo +
           "</wheel><wheel loc=\"Rear\" kit=\"BSA\"></wheel></car>",
       {CarDoubtKind::kWheelWithoutMoment}},
      {"CMx beyond the base",
       "<car><body base=\"3\" CMx=\"3.5\"></body>" + kKitWheels + "</car>",
       {CarDoubtKind::kMassAheadOfFrontAxle}},
      {"CMx below 0",
       "<car><body CMx=\"-0.1\"></body>" + kKitWheels + "</car>",
       {CarDoubtKind::kMassBehindRearAxle}},
      {"CMx on the front axle",
       "<car><body base=\"3\" CMx=\"3\"></body>" + kKitWheels + "</car>",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CarDoubtKind> kinds;
    // Doubts returns its vector by value, so the loop can go on after the temporary car is gone.
    for (const CarDoubt& doubt : LoadedCar(c.text)->Doubts()) kinds.push_back(doubt.kind);
    // Whole lists are compared, so an extra doubt, or one wheel counted for both axles, fails as
    // well as a missing one.
    EXPECT_EQ(kinds, c.doubts);
  }
}

}  // namespace
