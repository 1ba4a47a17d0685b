#include "lane/lane_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "tests/support/fixtures.h"

namespace {

using fixtures::kDefaultCar;
using fixtures::kDefaultTrack;
using fixtures::LaneWithCar;
using fixtures::PreparedTrack;
using Kind = fixtures::TrackKind;

// The default car with a front wheel of radius 0.6.
constexpr const char* kBigFrontCar =
    "<car><wheel loc=\"Front\" kit=\"AWANA\"><geo radius=\"0.6\"></geo></wheel>"
    "<wheel loc=\"Rear\" kit=\"AWANA\"></wheel></car>";

// Start of the flat: the position the rear contact must reach.
double FlatStart(const Track& track) { return track.TrackLength() - track.FlatLength(); }

TEST(LaneRunStart, CarStandsWithItsNoseOnTheStartLine) {
  struct Case {
    const char* name;
    const char* car;
    double tilt;
    double cmRise;
    double frontContact;
    double rearContact;
    double startCmHeight;
  };
  // Equal wheels: tilt 0, cmRise = CMh + Rr = 0.5 + 0.59, contacts at -nose
  // and -(nose + base); CM height 39.9 + 3.8 * 0.356944 + 1.09 * 0.934128.
  // Front wheel 0.6: tilt atan(0.01 / 3.8) raises the CM by CMx sin t.
  const Case cases[] = {
      {"equal wheels", kDefaultCar, 0, 1.09, -1.5, -5.3, 42.274586},
      {"larger front wheel", kBigFrontCar, 0.0026315729, 1.0939456, -1.4999948, -5.2999816,
       42.278736},
  };
  const auto track = PreparedTrack(Kind::kCatenary);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lane = LaneWithCar(track.get(), c.car, 1);
    ASSERT_TRUE(lane->SetOnTrack());
    EXPECT_TRUE(lane->Placed());
    EXPECT_FALSE(lane->Traced());
    EXPECT_NEAR(lane->GetCar()->GetBodyProfile().tilt, c.tilt, 1e-9);
    EXPECT_NEAR(lane->CmRise(), c.cmRise, 1e-7);
    EXPECT_NEAR(lane->StartCmHeight(), c.startCmHeight, 1e-6);
    const TrajectoryPoint& start = lane->StoredPoint(0);
    EXPECT_NEAR(start.frontContact, c.frontContact, 1e-7);
    EXPECT_NEAR(start.rearContact, c.rearContact, 1e-7);
    EXPECT_NEAR(start.inclination, -0.364995, 1e-6);
  }
}

TEST(LaneRunStart, RefusesWhatCannotBePlaced) {
  const auto track = PreparedTrack(Kind::kCatenary);
  // A track that yields no point at all, not even at the start line.
  class NoPointTrack : public Track {
   public:
    std::optional<TrackPoint> PointAtDistance(double) const override { return std::nullopt; }
  };
  const auto noStart = std::make_unique<NoPointTrack>();
  struct Case {
    const char* name;
    const Track* track;
    const char* car;  // nullptr: no car loaded
    double step;
  };
  const Case cases[] = {
      {"step 0", track.get(), kDefaultCar, 0},
      {"negative step", track.get(), kDefaultCar, -1},
      {"infinite step", track.get(), kDefaultCar, std::numeric_limits<double>::infinity()},
      {"no car", track.get(), nullptr, 1},
      {"no track", nullptr, kDefaultCar, 1},
      {"wheels without radius", track.get(), "<car></car>", 1},
      {"weightless car", track.get(), "<car weight=\"0\"><wheel kit=\"AWANA\"></wheel></car>", 1},
      {"no point at the start", noStart.get(), kDefaultCar, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaneRun lane(c.track);
    if (c.car != nullptr) {
      TextReader reader(c.car);
      ASSERT_TRUE(lane.LoadCar(*reader));
    }
    lane.SetStep(c.step);
    EXPECT_FALSE(lane.SetOnTrack());
    EXPECT_FALSE(lane.Placed());
    EXPECT_FALSE(lane.Trace());
    EXPECT_EQ(lane.LastTraceError(), TraceError::kNotPlaced);
    EXPECT_FALSE(lane.PointAt(0));
  }
}

TEST(LaneRunStart, LoadCarLeavesNoCarWhenTheNextElementIsNotACar) {
  const auto track = PreparedTrack(Kind::kCatenary);
  LaneRun lane(track.get());
  TextReader reader(kDefaultTrack);
  EXPECT_FALSE(lane.LoadCar(*reader));
  EXPECT_EQ(lane.GetCar(), nullptr);
  // The track element is still next.
  Track other;
  EXPECT_TRUE(other.Load(*reader));
}

TEST(LaneRunStep, NewStepOrNewPlacementInvalidatesTheTrace) {
  const auto track = PreparedTrack(Kind::kCatenary);
  const auto lane = LaneWithCar(track.get(), kDefaultCar, 1);
  ASSERT_TRUE(lane->SetOnTrack());
  ASSERT_TRUE(lane->Trace());

  EXPECT_FALSE(lane->SetStep(1));  // the same value changes nothing
  EXPECT_TRUE(lane->Traced());
  EXPECT_TRUE(lane->PointAt(0));

  EXPECT_TRUE(lane->SetStep(0.5));
  EXPECT_EQ(lane->Step(), 0.5);
  EXPECT_FALSE(lane->Traced());
  EXPECT_TRUE(lane->Placed());
  EXPECT_FALSE(lane->PointAt(0));
  ASSERT_TRUE(lane->Trace());
  EXPECT_EQ(lane->TransitionPoints(), 162u);

  ASSERT_TRUE(lane->SetOnTrack());
  EXPECT_FALSE(lane->Traced());
  EXPECT_FALSE(lane->PointAt(0));
}

// Geometry every traced lane must have, whatever its track and step.
void ExpectSoundTrace(const LaneRun& lane, const Track& track) {
  const std::size_t n = lane.TransitionPoints();
  ASSERT_GE(n, 1u);
  if (lane.HasCorner()) {
    // The last point is where the rear wheel meets the corner: touching the
    // ramp a radius times tan(bend / 2) before it, and the flat as far after.
    const RampRecord ramp = track.GetRampRecord();
    const double reach =
        lane.GetCar()->RearWheel().GetWheelData().radius * std::tan(-ramp.rampAngle / 2);
    EXPECT_NEAR(lane.StoredPoint(n).rearContact, ramp.rampLength - reach, 1e-9);
    if (n > 1) {
      EXPECT_LT(lane.StoredPoint(n - 1).rearContact, ramp.rampLength - reach);
    }
  } else {
    // The last point is the first whose rear contact reached the flat.
    EXPECT_GE(lane.StoredPoint(n).rearContact, FlatStart(track));
    if (n > 1) {
      EXPECT_LT(lane.StoredPoint(n - 1).rearContact, FlatStart(track));
    }
  }
  EXPECT_EQ(lane.FirstFlatSample(), lane.RampSamples() + n + 1);
  // The run presses the axles on the track under the contacts, and shares
  // the load by the car's attitude plus its tilt.
  const double tilt = lane.GetCar()->GetBodyProfile().tilt;
  for (std::size_t i = 1; i <= n; ++i) {
    SCOPED_TRACE(i);
    const TrajectoryPoint& p = lane.StoredPoint(i);
    const TracedAngles& angles = lane.StoredAngles(i);
    const double front = track.PointAtDistance(p.frontContact)->slope;
    const double rear = track.PointAtDistance(p.rearContact)->slope;
    EXPECT_EQ(angles.frontSlope.sin, std::sin(front));
    EXPECT_EQ(angles.frontSlope.cos, std::cos(front));
    EXPECT_EQ(angles.rearSlope.sin, std::sin(rear));
    EXPECT_EQ(angles.rearSlope.cos, std::cos(rear));
    EXPECT_NEAR(angles.loadTangent, std::tan(p.inclination + tilt), 1e-15);
  }
  // The nose reaches the end of the track at the finish.
  const TrajectoryPoint& finish = lane.StoredPoint(n + 1);
  EXPECT_NEAR(finish.frontContact + lane.GetCar()->GetBodyProfile().nose, track.TrackLength(),
              1e-4);
  EXPECT_EQ(finish.cmHeight, lane.CmRise());

  double distance = 0;
  for (std::size_t i = 0; i <= lane.LastSample(); ++i) {
    const std::optional<TrajectoryPoint> p = lane.PointAt(i);
    ASSERT_TRUE(p) << i;
    ASSERT_TRUE(std::isfinite(p->cmHeight) && std::isfinite(p->cmX) &&
                std::isfinite(p->inclination))
        << i;
    ASSERT_GE(p->cmDistance, distance) << i;
    distance = p->cmDistance;
  }
  EXPECT_FALSE(lane.PointAt(lane.LastSample() + 1));
}

TEST(LaneRunTrace, TracedLanes) {
  struct Case {
    const char* name;
    Kind kind;
    const char* car;
    double step;
    std::size_t transitionPoints;
    double rampRun;
    std::size_t lastSample;
    double finishDistance;
    double lastInclination;
  };
  // Catenary: a smooth bend, rampRun = nose + 72. Straight track: a corner
  // of 0.364995 rad at the foot, which the front wheel meets (touching the
  // ramp and the flat at once) 0.59 tan(0.182497) before it: rampRun =
  // nose + 111.782 - 0.108 = 113.173. Over the corner the front wheel runs
  // on the flat for a wheelbase, 3.8, until the rear one meets it, in equal
  // pieces of at most a step. A larger front wheel stands on the flat with
  // its axle line rising; the car's attitude there is level.
  const double straightRamp = 1.5 + 39.9 * 72 / 25.7 - 0.59 * std::tan(std::asin(25.7 / 72) / 2);
  const Case cases[] = {
      {"catenary, step 1", Kind::kCatenary, kDefaultCar, 1, 81, 73.5, 360, 359.599134, 0},
      {"catenary, fine step 0.05", Kind::kCatenary, kDefaultCar, 0.05, 1615, 73.5, 7200, 359.599204,
       0},
      {"catenary, larger front wheel", Kind::kCatenary, kBigFrontCar, 1, 81, 73.499995, 360,
       359.597695, 0},
      {"straight, step 1", Kind::kStraight, kDefaultCar, 1, 4, straightRamp, 360, 359.540738, 0},
      {"straight, step 5", Kind::kStraight, kDefaultCar, 5, 1, straightRamp, 72, 359.540603, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto track = PreparedTrack(c.kind);
    const auto lane = LaneWithCar(track.get(), c.car, c.step);
    ASSERT_TRUE(lane->SetOnTrack());
    ASSERT_TRUE(lane->Trace());
    EXPECT_EQ(lane->LastTraceError(), TraceError::kNone);
    EXPECT_EQ(lane->TransitionPoints(), c.transitionPoints);
    EXPECT_NEAR(lane->RampRun(), c.rampRun, 1e-5);
    EXPECT_EQ(lane->RampSamples(), static_cast<std::size_t>(c.rampRun / c.step));
    EXPECT_EQ(lane->LastSample(), c.lastSample);
    EXPECT_NEAR(lane->StoredPoint(c.transitionPoints + 1).cmDistance, c.finishDistance, 1e-5);
    EXPECT_NEAR(lane->StoredPoint(c.transitionPoints).inclination, c.lastInclination, 1e-9);
    ExpectSoundTrace(*lane, *track);
  }
}

// The track's front contacts, found once for every lane traced with their
// step, change no bit of a path; a lane with another step asks the track
// itself.
TEST(LaneRunTrace, TheTracksFrontContactsChangeNoBitOfThePath) {
  constexpr const char* kTiltedCar =
      "<car><wheel loc=\"Front\" kit=\"AWANA\"><geo radius=\"1\"></geo></wheel>"
      "<wheel loc=\"Rear\" kit=\"AWANA\"></wheel></car>";
  struct Case {
    const char* name;
    const char* car;
    double step;
    double contactsStep;  // the step the track's contacts are found for
  };
  const Case cases[] = {
      {"default car", kDefaultCar, 1, 1},
      {"larger front wheel", kBigFrontCar, 1, 1},
      {"tilted car, fine step", kTiltedCar, 0.05, 0.05},
      {"contacts of another step", kDefaultCar, 1, 0.5},
  };
  const auto same = [](double a, double b) { return SameBits(a, b); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto asked = PreparedTrack(Kind::kCatenary);
    const auto stepped = PreparedTrack(Kind::kCatenary);
    stepped->PrepareFrontContacts(c.contactsStep);
    const auto reference = LaneWithCar(asked.get(), c.car, c.step);
    const auto lane = LaneWithCar(stepped.get(), c.car, c.step);
    ASSERT_TRUE(reference->SetOnTrack() && reference->Trace());
    ASSERT_TRUE(lane->SetOnTrack() && lane->Trace());
    const std::size_t n = reference->TransitionPoints();
    ASSERT_EQ(lane->TransitionPoints(), n);
    EXPECT_TRUE(same(lane->RampRun(), reference->RampRun()));
    EXPECT_EQ(lane->LastSample(), reference->LastSample());
    for (std::size_t i = 0; i <= n + 1; ++i) {
      SCOPED_TRACE(i);
      const TrajectoryPoint& a = lane->StoredPoint(i);
      const TrajectoryPoint& b = reference->StoredPoint(i);
      EXPECT_TRUE(same(a.cmHeight, b.cmHeight) && same(a.cmX, b.cmX) &&
                  same(a.cmDistance, b.cmDistance) && same(a.inclination, b.inclination) &&
                  same(a.frontContact, b.frontContact) && same(a.rearContact, b.rearContact));
      if (i == 0 || i > n) continue;
      const TracedAngles& x = lane->StoredAngles(i);
      const TracedAngles& y = reference->StoredAngles(i);
      EXPECT_TRUE(same(x.frontSlope.sin, y.frontSlope.sin) &&
                  same(x.frontSlope.cos, y.frontSlope.cos) &&
                  same(x.rearSlope.sin, y.rearSlope.sin) &&
                  same(x.rearSlope.cos, y.rearSlope.cos) && same(x.loadTangent, y.loadTangent));
    }
  }
}

TEST(LaneRunTrace, ATiltedCarStandsShorterAlongTheTrack) {
  // Front wheels of radius 1 on rear wheels of 0.59: with both pairs on a
  // straight track the axle centres, 3.8 apart, stand 0.41 higher at the
  // front than at the rear, so the contacts lie sqrt(3.8^2 - 0.41^2) apart
  // along the track and the nose tip 1.5 in along the axle line ahead. The
  // centre of mass, 1.5 ahead of the rear axle and 0.5 above the axle line,
  // stands that much higher than the rear axle centre.
  const double along = std::sqrt(3.8 * 3.8 - 0.41 * 0.41) / 3.8;  // cosine of the axle line
  const auto track = PreparedTrack(Kind::kCatenary);
  const auto lane = LaneWithCar(track.get(),
                                "<car><wheel loc=\"Front\" kit=\"AWANA\"><geo radius=\"1\"></geo>"
                                "</wheel><wheel loc=\"Rear\" kit=\"AWANA\"></wheel></car>",
                                1);
  ASSERT_TRUE(lane->SetOnTrack());
  EXPECT_NEAR(lane->StoredPoint(0).frontContact, -1.5 * along, 1e-12);
  EXPECT_NEAR(lane->StoredPoint(0).rearContact, -5.3 * along, 1e-12);
  EXPECT_NEAR(lane->CmRise(), 0.59 + 1.5 * 0.41 / 3.8 + 0.5 * along, 1e-12);
  ASSERT_TRUE(lane->Trace());
  const TrajectoryPoint& foot = lane->StoredPoint(0);
  EXPECT_EQ(foot.frontContact, 72);
  EXPECT_NEAR(foot.rearContact, 72 - 3.8 * along, 1e-12);
  EXPECT_NEAR(lane->RampRun(), 72 + 1.5 * along, 1e-12);
  // The nose tip reaches the end of the track at the finish.
  EXPECT_NEAR(lane->StoredPoint(lane->TransitionPoints() + 1).frontContact, 360 - 1.5 * along,
              1e-9);
}

TEST(LaneRunTrace, StepLongerThanTheWheelbaseOverASteepCorner) {
  // A ramp of 71.8 degrees running straight into the floor, driven in steps
  // of 5 by a car of wheelbase 3.8: the first step carries both wheels onto
  // the flat, so the transition is a single point with the rear wheel one
  // wheelbase behind the front one. (The rear wheel's search once started
  // ahead of the front wheel here and ran off the end of the track.)
  const auto track = PreparedTrack(
      Kind::kStraight, "<track><ramp height=\"39.9\" length=\"42\" drop=\"0\"></track>");
  const auto lane = LaneWithCar(track.get(), kDefaultCar, 5);
  ASSERT_TRUE(lane->SetOnTrack());
  ASSERT_TRUE(lane->Trace()) << static_cast<int>(lane->LastTraceError());
  ASSERT_EQ(lane->TransitionPoints(), 1u);
  // Both wheels of radius 0.59 meet the corner of 71.8 degrees 0.59 tan(35.9
  // degrees) = 0.4265 before it on the ramp and after it on the flat; the
  // front one runs a wheelbase on the flat until the rear one does.
  const double reach = 0.59 * std::tan(std::asin(39.9 / 42) / 2);
  const TrajectoryPoint& point = lane->StoredPoint(1);
  EXPECT_NEAR(point.frontContact, 42 + reach + 3.8, 1e-9);
  EXPECT_NEAR(point.rearContact, 42 - reach, 1e-9);
  EXPECT_NEAR(point.inclination, 0, 1e-9);
  ExpectSoundTrace(*lane, *track);
}

class DefaultCatenaryLane : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lane_->SetOnTrack());
    ASSERT_TRUE(lane_->Trace());
  }
  std::unique_ptr<Track> track_ = PreparedTrack(Kind::kCatenary);
  std::unique_ptr<LaneRun> lane_ = LaneWithCar(track_.get(), kDefaultCar, 1);
};

TEST_F(DefaultCatenaryLane, RampEndAndFinishPoints) {
  const TrajectoryPoint& foot = lane_->StoredPoint(0);
  EXPECT_EQ(foot.cmDistance, 73.5);
  EXPECT_EQ(foot.frontContact, 72);
  EXPECT_NEAR(foot.rearContact, 68.2, 1e-12);
  EXPECT_NEAR(foot.cmX, 73.5 * 0.9341256, 1e-5);
  EXPECT_NEAR(foot.cmHeight, 42.274586 - 73.5 * 0.3569444, 1e-5);

  const TrajectoryPoint& last = lane_->StoredPoint(81);
  EXPECT_NEAR(last.frontContact, 153, 1e-9);
  EXPECT_NEAR(last.rearContact, 149.2, 1e-4);
  EXPECT_NEAR(last.cmHeight, 1.09, 1e-6);  // level on the flat: CMh + Rr

  const TrajectoryPoint& finish = lane_->StoredPoint(82);
  EXPECT_NEAR(finish.frontContact, 358.5, 1e-9);
  EXPECT_NEAR(finish.rearContact, last.rearContact + 205.5, 1e-9);
  EXPECT_NEAR(finish.cmDistance, last.cmDistance + 205.5, 1e-9);
  EXPECT_EQ(finish.inclination, 0);
}

TEST_F(DefaultCatenaryLane, SamplesOnTheStraightPiecesCarryTheirEndContacts) {
  const TrajectoryPoint& foot = lane_->StoredPoint(0);
  const TrajectoryPoint& last = lane_->StoredPoint(81);
  const TrajectoryPoint& finish = lane_->StoredPoint(82);
  struct Case {
    std::size_t index;
    const TrajectoryPoint* contacts;
    bool onRamp;
  };
  const Case cases[] = {{0, &foot, true},      {40, &foot, true},     {73, &foot, true},
                        {155, &finish, false}, {200, &finish, false}, {360, &finish, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const std::optional<TrajectoryPoint> p = lane_->PointAt(c.index);
    ASSERT_TRUE(p);
    const double d = static_cast<double>(c.index);
    EXPECT_EQ(p->cmDistance, d);
    EXPECT_EQ(p->frontContact, c.contacts->frontContact);
    EXPECT_EQ(p->rearContact, c.contacts->rearContact);
    if (c.onRamp) {
      EXPECT_NEAR(p->cmHeight, 42.274586 - 0.3569444 * d, 1e-5);
      EXPECT_NEAR(p->inclination, -0.364995, 1e-6);
    } else {
      EXPECT_EQ(p->cmHeight, last.cmHeight);  // not the finish's cmRise
      EXPECT_NEAR(p->cmX, last.cmX + d - last.cmDistance, 1e-9);
      EXPECT_EQ(p->inclination, 0);
    }
  }
  // Transition samples are the stored points.
  const std::optional<TrajectoryPoint> p = lane_->PointAt(74);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->frontContact, lane_->StoredPoint(1).frontContact);
  EXPECT_EQ(p->cmDistance, lane_->StoredPoint(1).cmDistance);
  EXPECT_FALSE(lane_->PointAt(361));
}

TEST_F(DefaultCatenaryLane, CmDistanceAtFront) {
  const TrajectoryPoint& p40 = lane_->StoredPoint(40);
  const TrajectoryPoint& last = lane_->StoredPoint(81);
  const double finish = lane_->StoredPoint(82).cmDistance;
  struct Case {
    double pos;
    double distance;
  };
  const Case cases[] = {
      {-100, 0},
      {-1.5, 0},  // the start: nose on the start line
      {0, 1.5},   // on the ramp: the nose position
      {50, 51.5},
      {72, 73.5},
      {p40.frontContact, p40.cmDistance},
      {p40.frontContact - 0.25, p40.cmDistance - 0.25},
      {200, last.cmDistance + 200 - last.frontContact},
      {358.5, finish},
      {1000, finish},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    EXPECT_NEAR(lane_->CmDistanceAtFront(c.pos), c.distance, 1e-9);
  }
}

TEST(LaneRunTrace, OnTheRampTheCmTravelsAsFarAsTheNose) {
  // A longer nose: the car stands further behind the start line, and its CM
  // has come 2.5 by the time the front wheel reaches it.
  const auto track = PreparedTrack(Kind::kCatenary);
  const auto lane = LaneWithCar(
      track.get(), "<car><body nose=\"2.5\"></body><wheel kit=\"AWANA\"></wheel></car>", 1);
  ASSERT_TRUE(lane->SetOnTrack());
  ASSERT_TRUE(lane->Trace());
  EXPECT_EQ(lane->CmDistanceAtFront(-2.5), 0);
  EXPECT_NEAR(lane->CmDistanceAtFront(0), 2.5, 1e-12);
  EXPECT_NEAR(lane->CmDistanceAtFront(50), 52.5, 1e-12);
  EXPECT_NEAR(lane->RampRun(), 74.5, 1e-12);
}

TEST_F(DefaultCatenaryLane, SampleIndex) {
  struct Case {
    double distance;
    std::size_t index;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0, 0},
      {73.99, 73},
      {359.6, 359},
      {-0.5, 0},
      {-inf, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {inf, kMaxTrajectoryPoints},
      {1e300, kMaxTrajectoryPoints},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    EXPECT_EQ(lane_->SampleIndex(c.distance), c.index);
  }
}

TEST(LaneRunTrace, LimitsFailCleanly) {
  // Wheels of radius 200 roll where the catenary's radius of curvature is
  // about as large: the axle-centre distance then hardly changes with the
  // rear contact, and the iteration creeps instead of settling.
  constexpr const char* kHugeWheelCar =
      "<car><wheel kit=\"AWANA\"><geo radius=\"200\"></geo></wheel></car>";
  struct Case {
    const char* name;
    const char* track;
    const char* car;
    double step;
    TraceError error;
  };
  const Case cases[] = {
      // Ramp samples alone exceed the bound.
      {"step 1e-5", kDefaultTrack, kDefaultCar, 1e-5, TraceError::kTooManyPoints},
      // Ramp and transition together exceed it.
      {"step 1e-4", kDefaultTrack, kDefaultCar, 1e-4, TraceError::kTooManyPoints},
      // Only the flat samples push it over.
      {"step 2e-4", kDefaultTrack, kDefaultCar, 2e-4, TraceError::kTooManyPoints},
      {"step longer than the flat", kDefaultTrack, kDefaultCar, 300, TraceError::kOffTrack},
      // Flat of 1.056: the front wheel runs off the end before the rear
      // wheel reaches the flat.
      {"flat shorter than the car", "<track length=\"150\"><ramp></track>", kDefaultCar, 1,
       TraceError::kOffTrack},
      // The front wheel stays on the track, but the nose passes the end.
      {"nose past the end", "<track length=\"154\"><ramp></track>", kDefaultCar, 1,
       TraceError::kOffTrack},
      {"rear contact does not settle", kDefaultTrack, kHugeWheelCar, 1, TraceError::kNotSettled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto track = PreparedTrack(Kind::kCatenary, c.track);
    const auto lane = LaneWithCar(track.get(), c.car, c.step);
    ASSERT_TRUE(lane->SetOnTrack());
    EXPECT_FALSE(lane->Trace());
    EXPECT_EQ(lane->LastTraceError(), c.error);
    EXPECT_FALSE(lane->Traced());
    EXPECT_TRUE(lane->Placed());
    EXPECT_EQ(lane->TransitionPoints(), 0u);
    EXPECT_FALSE(lane->PointAt(0));
    EXPECT_EQ(lane->CmDistanceAtFront(100), 0);
    // A coarser step traces the same lane again.
    if (c.error == TraceError::kTooManyPoints) {
      lane->SetStep(1);
      EXPECT_TRUE(lane->Trace());
    }
  }
}

}  // namespace
