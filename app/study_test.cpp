#include "app/study.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/findings.h"
#include "base/units.h"
#include "racefile/element_reader.h"
#include "report/race_file.h"
#include "sim/ideal_time.h"

namespace {

// Three cars unlike each other: one wheel for both pairs; a raised rear
// wheel with axles of their own; built wheels with a stated cross-section.
constexpr const char* kCars =
    "<car name=\"Kit\" weight=\"5\"><body CMx=\"1.25\" CMh=\"0.5\" base=\"4.375\" "
    "length=\"7\"><shape aero=\"0.7\" /></body><axle friction=\"0.3\" />"
    "<wheel kit=\"AWANA\"></wheel></car>"
    "<car name=\"Wedge\" weight=\"4.9\"><body CMx=\"1\" base=\"4.375\" length=\"7\">"
    "<shape aero=\"0.45\" contour=\"Triangle\" /></body>"
    "<axle loc=\"Front\" friction=\"0.25\" /><axle loc=\"Rear\" friction=\"0.2\" "
    "separation=\"1.7\" /><wheel loc=\"Front\" kit=\"BSA\"></wheel>"
    "<wheel loc=\"Rear\" kit=\"BSA\" side=\"Right\"></wheel></car>"
    "<car name=\"Turned\" weight=\"5\"><body CMx=\"0.9\" base=\"4\" length=\"7\">"
    "<shape aero=\"0.35\" cross=\"2.1\" contour=\"Circle\" /></body>"
    "<axle friction=\"0.15\" /><wheel weight=\"0.07\"><geo bore=\"0.047\">"
    "<cylinder inner=\"0.047\" outer=\"0.25\" width=\"0.3\" />"
    "<cylinder inner=\"0.25\" outer=\"0.59\" width=\"0.08\" /></geo>"
    "<friction tread=\"0.008\" /></wheel></car>";

// The club's curved track, and a straight ramp meeting the flat at a
// corner.
std::string CatenaryRace(const std::string& cars = kCars) {
  return "<race step=\"1\" track=\"Catenary\"><track length=\"360\"><ramp height=\"39.9\" "
         "length=\"72\" drop=\"14.2\" /><flat length=\"232.5\" /></track>" +
         cars + "<report><probe value=\"120\" /></report></race>";
}
std::string StraightRace(const std::string& cars = kCars) {
  return "<race step=\"0.5\" track=\"Straight\"><track length=\"300\"><ramp height=\"30\" "
         "length=\"60\" drop=\"0\" /></track>" +
         cars + "<report></report></race>";
}

// The race sits on the heap, so returning a LoadedRace by value hands over the pointer and leaves
// the Race where it is.
struct LoadedRace {
  std::unique_ptr<Race> race = std::make_unique<Race>();
  bool loaded = false;
};

// RunStudy needs a prepared track, so PrepareTrack comes after the reading and before any test
// sees the race. Whether the text loaded well is only recorded in `loaded`; tests that depend on
// it assert it themselves.
LoadedRace Load(const std::string& text) {
  LoadedRace r;
  std::istringstream in(text);
  ElementReader reader(in);
  r.loaded = r.race->Load(reader);
  r.race->PrepareTrack();
  return r;
}

// The messages of the warnings a race file gets, in file order.
std::vector<std::string> WarningsOfFile(const std::string& text) {
  std::istringstream in(text);
  ElementReader reader(in);
  Race race;
  EXPECT_TRUE(race.Load(reader)) << text;
  race.PrepareTrack();
  std::vector<std::string> messages;
  for (const FileWarning& warning : RaceWarnings(race, reader.Warnings())) {
    messages.push_back(warning.message);
  }
  return messages;
}

// The finish time of every lane of a race run as a race.
std::vector<double> RacedTimes(const std::string& text) {
  LoadedRace r = Load(text);
  r.race->Run();
  std::vector<double> times;
  for (std::size_t n = 1; n <= r.race->Lanes().Count(); ++n) {
    const LaneNode& node = *r.race->Lanes().NodeAt(n);
    times.push_back(node.results[node.resultCount].time);
  }
  return times;
}

// A text that does not parse fails the test with the parser's reason, then an empty axis is
// returned so that nothing reads an absent value.
StudyAxis Axis(const std::string& text) {
  std::string error;
  std::optional<StudyAxis> axis = ParseStudyAxis(text, error);
  EXPECT_TRUE(axis.has_value()) << text << ": " << error;
  return axis.value_or(StudyAxis{});
}

std::vector<std::size_t> AllLanes(const Race& race) {
  std::string error;
  return StudyLanes(race, std::nullopt, error).value();
}

// The finish times of the rows of one car's variants, in grid order.
std::vector<double> VariantTimes(const StudyTable& table, std::size_t lane) {
  // The car's own row is left out, so index 0 is the first variant. A missing time is reported and
  // kept as NAN, which holds its place in the order and makes later comparisons fail too.
  std::vector<double> times;
  for (const StudyRow& row : table.rows) {
    if (row.lane != lane || row.own) continue;
    EXPECT_TRUE(row.time.has_value()) << row.car;
    times.push_back(row.time.value_or(NAN));
  }
  return times;
}

// Matches the start of the change's text, so callers need not repeat the whole wording. The first
// match in ranked order wins, so a prefix must fit one row only. The pointer leads into `car.rows`
// and is good only while the table lives.
const SensitivityRow* Find(const SensitivityCar& car, const std::string& prefix) {
  for (const SensitivityRow& row : car.rows) {
    if (row.change.rfind(prefix, 0) == 0) return &row;
  }
  return nullptr;
}

}  // namespace

TEST(StudyAxis, ReadsTheRangeOrSaysWhatIsWrong) {
  struct Good {
    const char* text;
    std::vector<double> values;
  };
  const Good goods[] = {
      {"weight=4:6:1", {4, 5, 6}},
      // The values are what a person would type, and TO is reached through
      // the rounding of FROM + i * STEP.
      {"body.CMx=0.1:0.5:0.1", {0.1, 0.2, 0.3, 0.4, 0.5}},
      {"front.axle.friction=0:0.3:0.1", {0, 0.1, 0.2, 0.3}},
      {"shape.aero=+0.5:0.5:1", {0.5}},
      {"geo.radius=-1:1:0.75", {-1, -0.25, 0.5}},  // impossible values are raced as not raced
      // Far from 1, a step still counts when the kept digits show it.
      {"weight=1e17:1.00000000002e17:1e6", {1e17, 1.00000000001e17, 1.00000000002e17}},
      {"shape.aero=4.9e-324:1e-323:4.9e-324",
       {std::numeric_limits<double>::denorm_min(), 2 * std::numeric_limits<double>::denorm_min()}},
  };
  for (const Good& g : goods) {
    EXPECT_EQ(Axis(g.text).values, g.values) << g.text;
  }
  struct Bad {
    const char* text;
    const char* error;
  };
  const Bad bads[] = {
      {"weight", "is not ATTRIBUTE=FROM:TO:STEP"},
      {"mass=1:2:1", "unknown attribute \"mass\""},
      {"front.weight=1:2:1", "unknown attribute \"front.weight\""},  // weight has no pairs
      {"weight=1:2", "three finite numbers"},
      {"weight=1:2:1:4", "three finite numbers"},
      {"weight=1:x:1", "three finite numbers"},
      {"weight=1:2:1 ", "three finite numbers"},
      {"weight=1:inf:1", "three finite numbers"},
      {"weight=1:2:0", "the step of \"weight=1:2:0\" is 0; it must be more than 0"},
      {"weight=1:2:-1", "it must be more than 0"},
      {"weight=3:2:1", "has no values"},
      {"weight=0:1:1e-9", "has more than 100000 values"},
      // A step that leaves the value as it was: FROM + STEP == FROM.
      {"weight=1e100:1e100:1", "does not change values of about 1e+100"},
      {"weight=1e17:1e17:1", "does not change values of about 1e+17"},
      // Each step changes the double, but not the value's kept digits.
      {"weight=1:1.00000000001:1e-14", "does not change values of about 1"},
      {"weight=-1e300:1e300:1e295", "has more than 100000 values"},
  };
  for (const Bad& b : bads) {
    std::string error;
    EXPECT_FALSE(ParseStudyAxis(b.text, error).has_value()) << b.text;
    EXPECT_NE(error.find(b.error), std::string::npos) << b.text << ": " << error;
  }
}

TEST(Study, RacesTheCarThenItsVariantsInGridOrder) {
  const LoadedRace r = Load(CatenaryRace());
  ASSERT_TRUE(r.loaded);
  const std::vector<StudyAxis> axes = {Axis("weight=4:5:1"), Axis("rear.geo.radius=0.5:0.6:0.1")};
  std::string error;
  const std::vector<std::size_t> lanes = StudyLanes(*r.race, "Wedge", error).value();
  ASSERT_EQ(lanes, std::vector<std::size_t>{2});
  const StudyTable table = RunStudy(*r.race, lanes, axes);
  EXPECT_EQ(table.attributes, (std::vector<std::string>{"weight", "rear.geo.radius"}));
  EXPECT_EQ(table.units, (std::vector<std::string>{"oz", "in"}));
  // The first row holds the car's own values for the studied attributes, here the 4.9 that kCars
  // gives Wedge as its weight. Two values on each of two axes make four variants, with the radius,
  // the last axis, changing on every row.
  const std::vector<std::vector<double>> values = {
      {4.9, 0.59}, {4, 0.5}, {4, 0.6}, {5, 0.5}, {5, 0.6}};
  ASSERT_EQ(table.rows.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(table.rows[i].own, i == 0);
    EXPECT_EQ(table.rows[i].car, "Wedge");
    EXPECT_EQ(table.rows[i].values, values[i]) << i;
    // Every row carries the time of the unchanged car, so a variant can be compared without
    // looking up row 0.
    EXPECT_EQ(table.rows[i].ownTime, table.rows[0].time);
  }
  EXPECT_EQ(StudyLaneCount(lanes.size(), axes), 5u);
  EXPECT_FALSE(StudyLanes(*r.race, "Nobody", error).has_value());
  EXPECT_EQ(error, "no car is named \"Nobody\"; the cars are \"Kit\", \"Wedge\", \"Turned\"");
}

TEST(Study, ImpossibleVariantsAreNotRacedAndTheStudyGoesOn) {
  const LoadedRace r = Load(CatenaryRace());
  // Three frictions times two weights, plus the car itself, make 7 rows. Row 2 is friction -0.1
  // with weight 5 and row 3 is friction 0 with weight 0, so each has a single fault to name. Rows
  // 4 and 6 pair weight 5 with friction 0 and 0.1: a friction of 0 can race.
  const StudyTable table =
      RunStudy(*r.race, {1}, {Axis("front.axle.friction=-0.1:0.1:0.1"), Axis("weight=0:5:5")});
  ASSERT_EQ(table.rows.size(), 7u);
  EXPECT_EQ(table.rows[2].notRaced, "its front axle's friction is -0.1");
  EXPECT_EQ(table.rows[3].notRaced, "its weight is 0 oz");
  for (const std::size_t i : {4u, 6u}) {
    EXPECT_FALSE(table.rows[i].notRaced) << i;
    EXPECT_TRUE(table.rows[i].time) << i;
  }
  // A car the file itself gets wrong is studied all the same.
  const LoadedRace broken =
      Load(CatenaryRace("<car name=\"Nil\" weight=\"0\"><wheel "
                        "kit=\"AWANA\"></wheel></car>"));
  // The car's own row has no time, so `ownTime` stays empty in the variant's row although the
  // variant itself races.
  const StudyTable mended = RunStudy(*broken.race, {1}, {Axis("weight=5:5:1")});
  EXPECT_EQ(mended.rows[0].notRaced, "its weight is 0 oz");
  EXPECT_TRUE(mended.rows[1].time);
  EXPECT_FALSE(mended.rows[1].ownTime);
}

// The study's own race file, raced as any race file is, gives every variant
// the very time the study gave it: the file holds every number a variant
// was raced with, and a lane of the file runs as the study ran it.
TEST(Study, ItsRaceFileRacesToTheSameTimes) {
  const std::vector<std::vector<std::string>> studies = {
      {"weight=3:7:2", "body.CMx=-0.5:4.5:2.5"},
      {"body.nose=0:2:2", "body.length=6:8:2", "body.base=3:5:2", "body.CMh=0.2:0.8:0.6"},
      {"shape.height=0.5:1.5:1", "shape.aero=0:1:1", "shape.cross=1:3:2"},
      {"axle.friction=0.1:0.3:0.2", "rear.axle.separation=1.5:1.8:0.3"},
      {"front.wheel.weight=0.05:0.15:0.1", "wheel.moment=0:0.0001:0.0001"},
      {"geo.radius=0.5:0.7:0.2", "rear.geo.bore=0.04:0.06:0.02", "front.geo.width=0.2:0.4:0.2"},
      {"front.friction.tread=0:0.02:0.02", "rear.friction.tread=0.005:0.015:0.01"},
      // Beyond the exponents a race file takes in their shortest form.
      {"axle.friction=1e-70:1e-70:1", "shape.aero=2.5e-80:2.5e-80:1",
       "wheel.moment=1.2345678901234567e-66:1.2345678901234567e-66:1"},
  };
  for (const auto& make : {CatenaryRace, StraightRace}) {
    const LoadedRace r = Load(make(kCars));
    ASSERT_TRUE(r.loaded);
    for (const std::vector<std::string>& study : studies) {
      std::vector<StudyAxis> axes;
      for (const std::string& text : study) axes.push_back(Axis(text));
      SCOPED_TRACE(study.front());
      const std::vector<std::size_t> lanes = AllLanes(*r.race);
      const StudyTable table = RunStudy(*r.race, lanes, axes);

      RaceFileFrame frame{r.race->Step(), r.race->TrackKind(), r.race->GetTrack(), "Study",
                          &r.race->Report().Probes()};
      std::ostringstream file;
      WriteRaceFile(file, frame, StudyCars(*r.race, lanes, axes));
      LoadedRace written = Load(file.str());
      ASSERT_TRUE(written.loaded) << file.str();
      written.race->Run();
      std::size_t lane = 0;
      for (const StudyRow& row : table.rows) {
        if (row.own) continue;
        const LaneNode& node = *written.race->Lanes().NodeAt(++lane);
        ASSERT_NE(&node, nullptr);
        if (!row.time) {
          EXPECT_TRUE(node.failed || node.resultCount == 0) << node.run->GetCar()->Name();
          continue;
        }
        ASSERT_FALSE(node.failed) << node.run->GetCar()->Name();
        EXPECT_EQ(node.results[node.resultCount].time, *row.time) << node.run->GetCar()->Name();
        EXPECT_EQ(node.results[node.resultCount].speed, *row.speed);
      }
      EXPECT_EQ(lane, written.race->Lanes().Count());
    }
  }
}

TEST(Study, FollowsThePhysicsOfEachChange) {
  for (const auto& make : {CatenaryRace, StraightRace}) {
    const LoadedRace r = Load(make(kCars));
    const std::vector<std::size_t> lanes = AllLanes(*r.race);
    for (const std::size_t lane : lanes) {
      SCOPED_TRACE(lane);
      // Friction only takes energy: more of it is slower.
      const std::vector<double> friction =
          VariantTimes(RunStudy(*r.race, {lane}, {Axis("axle.friction=0:0.4:0.1")}), lane);
      for (std::size_t i = 1; i < friction.size(); ++i) EXPECT_GT(friction[i], friction[i - 1]);
      // Gravity and axle friction both grow with the weight, the air drag
      // and the wheels' inertia do not: a heavier car of the same drag is
      // faster.
      const std::vector<double> weight =
          VariantTimes(RunStudy(*r.race, {lane}, {Axis("weight=3:8:1")}), lane);
      for (std::size_t i = 1; i < weight.size(); ++i) EXPECT_LT(weight[i], weight[i - 1]);
    }
    // No variant beats the car without its losses; the car without any
    // equals it.
    const StudyTable table =
        RunStudy(*r.race, lanes,
                 {Axis("axle.friction=0:0.2:0.2"), Axis("shape.aero=0:0.5:0.5"),
                  Axis("wheel.moment=0:0.0001:0.0001"), Axis("friction.tread=0:0.01:0.01")});
    for (const StudyRow& row : table.rows) {
      ASSERT_TRUE(row.time && row.ideal) << row.car;
      EXPECT_GE(*row.time, *row.ideal) << row.car;
    }
    // Row 0 is the first car unchanged. Row 1 is its first variant and takes the first value of
    // every axis, which is 0 in all four.
    const StudyRow& lossless = table.rows[1];  // every loss 0
    EXPECT_EQ(lossless.values, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_NEAR(*lossless.time, *lossless.ideal, 1e-12);
  }
}

TEST(Sensitivity, EveryGainGoesTheWayPhysicsSaysAndStaysBelowTheLosses) {
  for (const auto& make : {CatenaryRace, StraightRace}) {
    const LoadedRace r = Load(make(kCars));
    const SensitivityTable table = RunSensitivity(*r.race, AllLanes(*r.race));
    ASSERT_EQ(table.cars.size(), 3u);
    for (const SensitivityCar& car : table.cars) {
      SCOPED_TRACE(car.car);
      ASSERT_TRUE(car.time);
      ASSERT_EQ(car.rows.size(), 8u);
      const Car& raced = *r.race->Lanes().NodeAt(car.lane)->run->GetCar();
      // The ideal time is taken on the same track and with the same step as the race, so that the
      // difference from the car's time is the cost of its losses alone.
      const double ideal = *IdealFinishTime(*r.race->GetTrack(), raced, r.race->Step());
      // Less of a loss, or more weight against the same losses, is faster,
      // and no change gains more than all the losses cost.
      for (const char* gain :
           {"weight", "axle friction", "tread", "aero", "wheel moment", "cross-section"}) {
        const SensitivityRow* row = Find(car, gain);
        ASSERT_NE(row, nullptr) << gain;
        ASSERT_TRUE(row->effect) << gain;
        EXPECT_LT(*row->effect, 0) << gain;
        // Effects are in thousandths of the unit of the times, and negative means faster, hence
        // the minus sign and the factor 1000. With a time of 3.1 and an ideal of 3.0, each gain
        // would have to stay below 100.
        EXPECT_LT(-*row->effect, (*car.time - ideal) * 1000) << gain;
        EXPECT_FALSE(row->oneSided) << gain;
      }
      for (std::size_t i = 1; i < car.rows.size(); ++i) {
        // Since a gain is negative, best first means rising numbers: -3, then -1, then 2.
        EXPECT_LE(*car.rows[i - 1].effect, *car.rows[i].effect) << "ranked best first";
      }
      // The balance point's effect is half the gap between the car with it
      // 0.1 in toward the rear and the car with it 0.1 in toward the front.
      const double cmx = raced.Get({CarProperty::kCMx});
      // The axis is filled in directly, so its two values skip the rounding that ParseStudyAxis
      // does. For a CMx of 1.25 they are 1.15 and 1.35, in that order, which makes times[0] the
      // lower side.
      StudyAxis around{{CarProperty::kCMx}, {cmx - 0.1, cmx + 0.1}};
      const std::vector<double> times =
          VariantTimes(RunStudy(*r.race, {car.lane}, {around}), car.lane);
      // Times of 3.002 and 3.000 would give an effect of 1, a loss for moving the balance point
      // toward the lower value.
      EXPECT_NEAR(Find(car, "CMx")->effect.value(), (times[0] - times[1]) / 2 * 1000, 1e-9);
    }
  }
}

TEST(Sensitivity, IsOneSidedWhereTheOtherSideCannotRace) {
  const LoadedRace r = Load(CatenaryRace(
      "<car name=\"Polished\"><axle friction=\"0.004\" /><wheel kit=\"AWANA\"></wheel></car>"
      "<car name=\"Empty\" weight=\"0\"><wheel kit=\"AWANA\"></wheel></car>"));
  const SensitivityTable table = RunSensitivity(*r.race, AllLanes(*r.race));
  ASSERT_EQ(table.cars.size(), 2u);
  // Polished has an axle friction of only 0.004, and a friction below 0 cannot race, which leaves
  // the raised side. The effect must still come out negative: it tells what less friction gains,
  // although the car actually raced had more.
  const SensitivityRow* friction = Find(table.cars[0], "axle friction");
  ASSERT_NE(friction, nullptr);
  EXPECT_TRUE(friction->oneSided);
  EXPECT_LT(friction->effect.value(), 0);
  // One-sidedness belongs to a row, not to the car: the same car's tread can be changed both ways.
  EXPECT_FALSE(Find(table.cars[0], "tread")->oneSided);
  // A car that cannot race keeps its place in the table, with the reason and no rows.
  EXPECT_EQ(table.cars[1].notRaced, "its weight is 0 oz");
  EXPECT_TRUE(table.cars[1].rows.empty());
}

TEST(Sensitivity, WeighsLesseningARubOnlyInARaceThatHasOne) {
  const LoadedRace r = Load(
      CatenaryRace("<car name=\"Rubbing\"><axle rub=\"0.05\" /><wheel kit=\"AWANA\"></wheel></car>"
                   "<car name=\"Free\"><wheel kit=\"AWANA\"></wheel></car>"));
  const SensitivityTable table = RunSensitivity(*r.race, AllLanes(*r.race));
  ASSERT_EQ(table.cars.size(), 2u);
  // The rubbing car gains from less of it, and a tenth less gains less
  // than all of it costs: the time it loses against the same car without.
  const SensitivityRow* rub = Find(table.cars[0], "rub");
  ASSERT_NE(rub, nullptr);
  ASSERT_TRUE(rub->effect);
  StudyAxis withAndWithout{{CarProperty::kAxleRub}, {0, 0.05}};
  const std::vector<double> times = VariantTimes(RunStudy(*r.race, {1}, {withAndWithout}), 1);
  const double wholeRubMs = (times[1] - times[0]) * 1000;
  EXPECT_LT(*rub->effect, 0);
  EXPECT_LT(-*rub->effect, wholeRubMs * 0.2);
  EXPECT_GT(-*rub->effect, wholeRubMs * 0.05);
  // A car without a rub gains nothing from lessening it.
  EXPECT_EQ(Find(table.cars[1], "rub")->effect.value(), 0);
  // A race whose cars have none is weighed without the rub's change.
  const LoadedRace plain = Load(CatenaryRace());
  for (const SensitivityCar& car : RunSensitivity(*plain.race, AllLanes(*plain.race)).cars)
    EXPECT_EQ(Find(car, "rub"), nullptr);
}

// A variant is warned about exactly as a race file with that car is: the
// same checks, the same sentences, and none where the file gets none.
TEST(Study, AVariantGetsTheWarningsOfARaceFileWithThatCar) {
  struct Case {
    const char* what;
    const char* car;
    const char* axis;
    const char* asWritten;  // the car with the variant's value in the race file
    std::size_t warnings;
  };
  const Case cases[] = {
      {"centre of mass behind the rear axle",
       "<car name=\"K\" weight=\"5\"><body CMx=\"1.25\" base=\"4.375\"></body>"
       "<wheel kit=\"AWANA\"></wheel></car>",
       "body.CMx=-1:-1:1",
       "<car name=\"K\" weight=\"5\"><body CMx=\"-1\" base=\"4.375\"></body>"
       "<wheel kit=\"AWANA\"></wheel></car>",
       1},
      {"centre of mass ahead of the front axle",
       "<car name=\"K\" weight=\"5\"><body CMx=\"1.25\" base=\"4.375\"></body>"
       "<wheel kit=\"AWANA\"></wheel></car>",
       "body.CMx=5:5:1",
       "<car name=\"K\" weight=\"5\"><body CMx=\"5\" base=\"4.375\"></body>"
       "<wheel kit=\"AWANA\"></wheel></car>",
       1},
      {"a car without a body given a CMx behind the rear axle",
       "<car name=\"B\" weight=\"5\"><wheel kit=\"AWANA\"></wheel></car>", "body.CMx=-0.5:-0.5:1",
       "<car name=\"B\" weight=\"5\"><body CMx=\"-0.5\"></body><wheel kit=\"AWANA\"></wheel>"
       "</car>",
       1},
      {"a wheel without a moment of inertia made larger",
       "<car name=\"W\" weight=\"5\"><wheel weight=\"0.08\"><geo radius=\"0.59\" "
       "width=\"0.3\" bore=\"0.05\"></geo></wheel></car>",
       "geo.radius=0.7:0.7:1",
       "<car name=\"W\" weight=\"5\"><wheel weight=\"0.08\"><geo radius=\"0.7\" "
       "width=\"0.3\" bore=\"0.05\"></geo></wheel></car>",
       1},
      {"a centre of mass between the axles",
       "<car name=\"K\" weight=\"5\"><body CMx=\"1.25\" base=\"4.375\"></body>"
       "<wheel kit=\"AWANA\"></wheel></car>",
       "body.CMx=2:2:1",
       "<car name=\"K\" weight=\"5\"><body CMx=\"2\" base=\"4.375\"></body>"
       "<wheel kit=\"AWANA\"></wheel></car>",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> expected = WarningsOfFile(CatenaryRace(c.asWritten));
    EXPECT_EQ(expected.size(), c.warnings);
    const LoadedRace r = Load(CatenaryRace(c.car));
    ASSERT_TRUE(r.loaded);
    const StudyTable table = RunStudy(*r.race, {1}, {Axis(c.axis)});
    ASSERT_EQ(table.rows.size(), 2u);
    std::vector<std::string> shown;
    for (const StudyWarning& warning : table.rows[1].warnings) shown.push_back(warning.message);
    EXPECT_EQ(shown, expected);
    // The car as the file has it is warned about as the file is.
    std::vector<std::string> own;
    for (const StudyWarning& warning : table.rows[0].warnings) own.push_back(warning.message);
    EXPECT_EQ(own, WarningsOfFile(CatenaryRace(c.car)));
  }
}

// A stock wheel made larger or smaller is the same wheel scaled: of the
// same mass and shape, its radius of gyration k goes with its radius, so
// its moment I = m k^2 with the square of the radius, and at any speed it
// spins with the same energy, 1/2 I (v / r)^2. A wheel whose moment the
// file gives, or its cylinders, keeps that moment.
TEST(Study, AKitWheelScaledInRadiusKeepsItsMassAndShape) {
  const LoadedRace r = Load(CatenaryRace());
  const std::vector<StudyAxis> axes = {Axis("geo.radius=0.7:0.7:1")};
  const std::vector<std::size_t> lanes = AllLanes(*r.race);
  const std::vector<Car> variants = StudyCars(*r.race, lanes, axes);
  const StudyTable table = RunStudy(*r.race, lanes, axes);
  ASSERT_EQ(variants.size(), 3u);
  const auto spinEnergy = [](const WheelData& w) {
    const double speed = 150;  // in/s
    return 0.5 * w.moment * (speed / w.radius) * (speed / w.radius);
  };
  for (std::size_t k = 0; k < variants.size(); ++k) {
    const Car& car = *r.race->Lanes().NodeAt(k + 1)->run->GetCar();
    SCOPED_TRACE(car.Name());
    const bool kit = car.Name() != "Turned";
    for (const auto wheel : {&Car::FrontWheel, &Car::RearWheel}) {
      const WheelData before = (car.*wheel)().GetWheelData();
      const WheelData after = (variants[k].*wheel)().GetWheelData();
      EXPECT_EQ(after.radius, 0.7);
      EXPECT_EQ(after.weight, before.weight);
      if (kit) {
        EXPECT_NEAR(spinEnergy(after), spinEnergy(before), 1e-12 * spinEnergy(before));
        EXPECT_GT(after.moment, before.moment);
      } else {
        EXPECT_EQ(after.moment, before.moment);
      }
    }
    const std::vector<std::string> notes = table.rows[2 * k + 1].notes;
    EXPECT_EQ(notes, kit ? std::vector<std::string>{"geo.radius: kit moment scaled by radius^2"}
                         : std::vector<std::string>{});
    EXPECT_TRUE(table.rows[2 * k].notes.empty());
  }
  // A wider kit wheel keeps all else of the kit, and says so.
  const std::vector<StudyAxis> wider = {Axis("front.geo.width=0.4:0.4:1")};
  const std::vector<Car> wide = StudyCars(*r.race, {1}, wider);
  const Car& kit = *r.race->Lanes().NodeAt(1)->run->GetCar();
  EXPECT_EQ(wide[0].FrontWheel().GetWheelData().moment, kit.FrontWheel().GetWheelData().moment);
  EXPECT_EQ(wide[0].FrontWheel().GetWheelData().weight, kit.FrontWheel().GetWheelData().weight);
  EXPECT_EQ(RunStudy(*r.race, {1}, wider).rows[1].notes,
            std::vector<std::string>{"front.geo.width: kit's other data kept"});
}

// A variant's place is the one it would take in the race, raced in its
// car's stead against the file's other cars; the car as the file has it
// takes its place in the race itself.
TEST(Study, PlacesEachVariantAmongTheFilesCarsAsRaced) {
  const std::vector<double> raced = RacedTimes(CatenaryRace());
  ASSERT_EQ(raced.size(), 3u);
  const LoadedRace r = Load(CatenaryRace());
  std::string error;
  const std::vector<std::size_t> lanes = StudyLanes(*r.race, "Wedge", error).value();
  const StudyTable table = RunStudy(*r.race, lanes, {Axis("axle.friction=0:0.6:0.1")});
  ASSERT_EQ(table.fileTimes.size(), 3u);
  for (std::size_t n = 0; n < 3; ++n) EXPECT_EQ(table.fileTimes[n], raced[n]) << n;
  const std::vector<std::size_t> places = FilePlaces(table);
  std::vector<std::size_t> seen;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const double time = table.rows[i].time.value();
    std::size_t place = 1;
    for (const std::size_t other : {0u, 2u}) {
      if (raced[other] < time) ++place;
    }
    EXPECT_EQ(places[i], place) << table.rows[i].values[0];
    seen.push_back(places[i]);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen.front(), 1u);
  EXPECT_EQ(seen.back(), 3u);
  // Wedge's own place in the race.
  std::size_t ownPlace = 1;
  for (const double t : raced) {
    if (t < raced[1]) ++ownPlace;
  }
  EXPECT_EQ(places[0], ownPlace);
}
