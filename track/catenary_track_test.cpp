/*
 * Checks a catenary track from loading through preparation to surface lookups and stepped front
 * contacts. Tracks are read from short race texts and then prepared, because the lookups depend on
 * the curve values and ramp trigonometry that Prepare stores. Rounded reference figures are
 * compared within tolerances, while values that repeat the same arithmetic must match exactly. The
 * later tests cover when stored contacts stop serving a trace and which ramps are refused.
 */
#include "track/catenary_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using fixtures::LoadTrack;
using fixtures::MessagesOf;

// Load has to come before Prepare, which works from the loaded ramp and length. The fatal
// assertions in SetUp keep a test body from running on a track that is not ready.
class CatenaryTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTrack(track_, fixtures::kDefaultTrack));
    ASSERT_TRUE(track_.Prepare(log_));
  }

  MessageLog log_;
  CatenaryTrack track_;  // the default ramp, prepared
};

TEST_F(CatenaryTrackTest, DefaultRampGeometry) {
  const RampRecord ramp = track_.GetRampRecord();
  // The fall per length is (39.9 - 14.2) / 72 = 0.356944, and the angle is minus its arc sine.
  EXPECT_NEAR(ramp.rampAngle, -0.364995, 1e-6);
  // The straight ramp and its drop stay as the race file gives them.
  EXPECT_EQ(ramp.rampLength, 72);
  EXPECT_EQ(ramp.drop, 14.2);
  // The parameter is drop / (1 / cos(angle) - 1) = 14.2 / 0.070519, about 201.362. The arc length
  // is that times the ramp's tangent, 0.382116, and the flat keeps 360 - 72 - 76.944 = 211.056.
  EXPECT_NEAR(track_.CatIndex(), 201.362, 5e-4);
  EXPECT_NEAR(track_.CatLength(), 76.944, 5e-4);
  EXPECT_NEAR(track_.CatBase(), 75.184, 5e-4);
  EXPECT_NEAR(track_.FlatLength(), 211.056, 5e-4);
  EXPECT_EQ(log_.Count(), 0u);

  // Preparing again gives the same track.
  const double index = track_.CatIndex();
  const double flat = track_.FlatLength();
  // Repeating is harmless because the catenary Prepare leaves rampLength and drop alone; the
  // straight track's Prepare overwrites both.
  ASSERT_TRUE(track_.Prepare(log_));
  EXPECT_EQ(track_.CatIndex(), index);
  EXPECT_EQ(track_.FlatLength(), flat);
}

TEST_F(CatenaryTrackTest, PointAtDistance) {
  const double angle = track_.GetRampRecord().rampAngle;
  struct Case {
    const char* what;
    double s;
    double height, x, slope;
  };
  // At 100 the arc still to go is 76.944 - 28 = 48.944, so the slope is -atan(48.944 / 201.362) =
  // -0.238439. The end lies at x 353.498 rather than 360 because x measures horizontal run, not
  // distance along the surface.
  const std::vector<Case> cases = {
      {"start line", 0, 39.9, 0, angle},
      {"end of the straight ramp", 72, 14.2, 67.257, angle},
      {"in the transition", 100, 5.863, 93.967, -0.238439},
      {"on the flat", 149, 0, 142.498, 0},
      {"end of the track", 360, 0, 353.498, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<TrackPoint> p = track_.PointAtDistance(c.s);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->height, c.height, 5e-4);
    EXPECT_NEAR(p->x, c.x, 5e-4);
    EXPECT_NEAR(p->slope, c.slope, 5e-7);
  }
  // Exact equality holds because a distance of 72 still takes the ramp branch, which returns the
  // stored angle. The next double above 72 takes the curve branch and computes its slope, hence
  // the tolerance further down.
  EXPECT_EQ(track_.PointAtDistance(72)->slope, angle);  // the ramp's end is the ramp's
  EXPECT_FALSE(track_.PointAtDistance(std::nextafter(360.0, 400.0)));

  // The transition joins both neighbours without a step.
  const double joinS = 72 + track_.CatLength();
  std::optional<TrackPoint> curve = track_.PointAtDistance(std::nextafter(72.0, 100.0));
  ASSERT_TRUE(curve);
  EXPECT_NEAR(curve->height, 14.2, 1e-9);
  EXPECT_NEAR(curve->slope, angle, 1e-9);
  // One double below the join still uses the curve formula, so this compares the curve's own end
  // with the floor.
  curve = track_.PointAtDistance(std::nextafter(joinS, 0.0));
  ASSERT_TRUE(curve);
  EXPECT_NEAR(curve->height, 0, 1e-9);
  EXPECT_NEAR(curve->x, 142.441, 5e-4);
}

TEST_F(CatenaryTrackTest, PointAtX) {
  const double angle = track_.GetRampRecord().rampAngle;
  struct Case {
    const char* what;
    double x;
    double height, slope;
  };
  const std::vector<Case> cases = {
      {"end of the straight ramp", 67.257044, 14.2, angle},
      {"in the transition", 100, 4.489, -0.209229},
      {"lowest point of the curve", 142.441466, 0, 0},
      {"on the flat", 350, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<TrackPoint> p = track_.PointAtX(c.x);
    ASSERT_TRUE(p);
    // The lookup hands x back unchanged, so no tolerance is needed.
    EXPECT_EQ(p->x, c.x);
    EXPECT_NEAR(p->height, c.height, 5e-4);
    EXPECT_NEAR(p->slope, c.slope, 5e-6);
  }
  // The last valid x is the lowest point plus the flat, 142.4415 + 211.056, about 353.4975; these
  // two values bracket it.
  EXPECT_TRUE(track_.PointAtX(353.497));
  EXPECT_FALSE(track_.PointAtX(353.499));
  EXPECT_FALSE(track_.PointAtX(354));
}

// A trace steps its front contact from the foot of the straight ramp, 72,
// over the transition: the track's contacts are its own surface at those
// very positions, with their slopes' sines and cosines and the cosine of the
// bend from one step to the next, and none past the transition.
TEST_F(CatenaryTrackTest, FrontContactsAreTheSurfaceAtEveryStepOverTheTransition) {
  const double angle = track_.GetRampRecord().rampAngle;
  const double curveEnd = 72 + track_.CatLength();
  for (const double step : {1.0, 0.3, 0.05}) {
    SCOPED_TRACE(step);
    track_.PrepareFrontContacts(step);
    const FrontContactSteps& steps = track_.FrontContacts();
    ASSERT_TRUE(steps.Fit(72, angle, step));
    EXPECT_EQ(steps.SlopePastFoot(), track_.PointAtDistance(72 + step / 2)->slope);
    // Contacts are numbered from 1; index 0 would be the foot itself, which is not stored.
    EXPECT_FALSE(steps.At(0));
    double position = 72;
    double slopeBefore = angle;
    std::size_t i = 1;
    // The position is summed step by step, as the constructor does it. Computing 72 + i * step
    // could round differently for 0.3 or 0.05 and break the exact comparisons.
    for (position += step; position < curveEnd; position += step, ++i) {
      const SteppedContact* contact = steps.At(i);
      ASSERT_TRUE(contact) << i;
      const TrackPoint surface = *track_.PointAtDistance(position);
      EXPECT_EQ(contact->position, position) << i;
      EXPECT_EQ(contact->point.height, surface.height) << i;
      EXPECT_EQ(contact->point.x, surface.x) << i;
      EXPECT_EQ(contact->point.slope, surface.slope) << i;
      EXPECT_EQ(contact->slope.sin, std::sin(surface.slope)) << i;
      EXPECT_EQ(contact->slope.cos, std::cos(surface.slope)) << i;
      EXPECT_EQ(contact->cosBend, std::cos(surface.slope - slopeBefore)) << i;
      slopeBefore = surface.slope;
    }
    // Here i is one past the last contact. With step 1 the contacts run from 73 to 148, 76 of
    // them, and 149 lies beyond the curve's end at 148.944.
    EXPECT_FALSE(steps.At(i)) << "past the transition at " << position;
    EXPECT_NEAR(static_cast<double>(i - 1), track_.CatLength() / step, 1);
  }
}

// The contacts serve only the trace they were found for, and a track keeps
// none where it has no transition, for a step that steps nowhere, or once
// it is prepared again.
TEST(FrontContactSteps, FitOnlyTheTraceTheyWereFoundFor) {
  const auto catenary = fixtures::PreparedTrack(fixtures::TrackKind::kCatenary);
  const double angle = catenary->GetRampRecord().rampAngle;
  catenary->PrepareFrontContacts(1);
  const FrontContactSteps& steps = catenary->FrontContacts();
  EXPECT_TRUE(steps.Fit(72, angle, 1));
  // Fit compares with ==, so a step or foot that is one double off is already refused.
  EXPECT_FALSE(steps.Fit(72, angle, std::nextafter(1.0, 2.0)));
  EXPECT_FALSE(steps.Fit(std::nextafter(72.0, 0.0), angle, 1));
  EXPECT_FALSE(steps.Fit(72, 0, 1));
  // Zero, negative and NaN steps fail the step > 0 test, and infinity fails the finite test. Each
  // call also replaces the contacts kept for the step before.
  for (const double step : {0.0, -1.0, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()}) {
    catenary->PrepareFrontContacts(step);
    EXPECT_FALSE(catenary->FrontContacts().Fit(72, angle, step)) << step;
    EXPECT_FALSE(catenary->FrontContacts().At(1)) << step;
  }
  // Contacts are filled again first, so that the following Prepare has something to discard.
  catenary->PrepareFrontContacts(1);
  MessageLog log;
  ASSERT_TRUE(catenary->Prepare(log));
  EXPECT_FALSE(catenary->FrontContacts().Fit(72, angle, 1));

  const auto straight = fixtures::PreparedTrack(fixtures::TrackKind::kStraight);
  straight->PrepareFrontContacts(1);
  // The record is read after preparation, when the straight ramp has been extended to the floor,
  // so its length is no longer 72.
  const RampRecord ramp = straight->GetRampRecord();
  EXPECT_FALSE(straight->FrontContacts().Fit(ramp.rampLength, ramp.rampAngle, 1));
  EXPECT_FALSE(straight->FrontContacts().At(1));
}

// Ramps that leave no catenary to hang between ramp and flat: Prepare
// refuses them with one message and changes nothing.
TEST(CatenaryTrack, PrepareRefusesTracksThatCannotBeRaced) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  // Ramp and length checks come before the drop check. The last case falls 0.000001 over 72, so
  // the cosh in the denominator rounds to 1 and leaves zero to divide by.
  const std::vector<Case> cases = {
      {"level ramp", "<track><ramp height=\"14.2\" /></track>",
       "Ramp angle  0.0000000000E+00 is zero or greater -> uphill!"},
      {"rising ramp", "<track><ramp height=\"10\" /></track>",
       "Ramp angle  5.8366466656E-02 is zero or greater -> uphill!"},
      {"no ramp element", "<track></track>",
       "Ramp angle  0.0000000000E+00 is zero or greater -> uphill!"},
      {"zero drop", "<track><ramp drop=\"0\" /></track>",
       "Ramp drop  0.0000000000E+00 is zero or less -> no catenary transition!"},
      {"negative drop", "<track><ramp height=\"20\" drop=\"-5\" /></track>",
       "Ramp drop -5.0000000000E+00 is zero or less -> no catenary transition!"},
      {"zero ramp length", "<track><ramp length=\"0\" /></track>",
       "Ramp length  0.0000000000E+00 is zero or less -> no ramp angle!"},
      {"fall beyond the length", "<track><ramp height=\"100\" /></track>",
       "Ramp height  1.0000000000E+02 and drop  1.4200000000E+01 differ by the ramp length "
       " 7.2000000000E+01 or more -> no ramp angle!"},
      {"zero track length", "<track length=\"0\"><ramp /></track>",
       "Track length  0.0000000000E+00 is zero or less -> no track!"},
      {"ramp too nearly level for the curve", "<track><ramp height=\"14.200001\" /></track>",
       "Ramp angle -1.3888888903E-08 and drop  1.4200000000E+01 give no catenary transition "
       "-> no track!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatenaryTrack track;
    ASSERT_TRUE(LoadTrack(track, c.text));
    const RampRecord before = track.GetRampRecord();
    MessageLog log;
    EXPECT_FALSE(track.Prepare(log));
    EXPECT_EQ(MessagesOf(log), std::vector<std::string>{c.message});
    // The curve values are computed in locals and stored only after the checks pass, so a refused
    // new track still holds its initial zeros.
    EXPECT_EQ(track.CatIndex(), 0);
    EXPECT_EQ(track.CatLength(), 0);
    EXPECT_EQ(track.CatBase(), 0);
    EXPECT_EQ(track.GetRampRecord().rampLength, before.rampLength);
    EXPECT_EQ(track.GetRampRecord().drop, before.drop);
  }
}

}  // namespace
