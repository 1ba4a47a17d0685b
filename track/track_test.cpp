/*
 * Takes the base Track through its order of use: numbers come in from text or from SetLoaded,
 * Prepare turns them into a ramp that reaches the ground and a flat for the rest, and points are
 * then looked up by distance along the track or by x. Expected values are worked out by hand from
 * the loaded height, length and drop. Refused tracks are compared before and after Prepare, and
 * both lookups are tried on each side of their limits.
 */
#include "track/track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using fixtures::LoadTrack;
using fixtures::MessagesOf;

// The default ramp inside a track element of the given attributes.
std::string DefaultTrack(const std::string& trackAttrs = "") {
  // The attributes are pasted straight after the element name, so a non-empty argument must start
  // with a space, as in " length=\"0\"".
  return "<track" + trackAttrs + "><ramp /></track>";
}

class TrackTest : public ::testing::Test {
 protected:
  // The default track, loaded and prepared.
  Track Prepared(const std::string& text = DefaultTrack()) {
    Track track;
    // ASSERT macros leave the function with a bare return, which a function returning a Track
    // cannot do. EXPECT records the failure and carries on, so the caller still gets a track.
    EXPECT_TRUE(LoadTrack(track, text));
    EXPECT_TRUE(track.Prepare(log_));
    return track;
  }

  // The framework builds a new fixture for each test, so this log starts empty and a count of 0
  // after Prepare means that Prepare logged nothing.
  MessageLog log_;
};

TEST_F(TrackTest, DefaultRampLoadsAndPrepares) {
  Track track;
  ASSERT_TRUE(LoadTrack(track, DefaultTrack()));
  EXPECT_EQ(track.Name(), "Grand Prix Race Track");
  EXPECT_EQ(track.TrackLength(), 360);
  // A copy of the record as loaded, kept because Prepare changes the track's length and drop and
  // the angle is compared with it afterwards.
  RampRecord loaded = track.GetRampRecord();
  EXPECT_EQ(loaded.rampHeight, 39.9);
  EXPECT_EQ(loaded.rampLength, 72);
  EXPECT_EQ(loaded.drop, 14.2);
  // The ramp falls 25.7 along its 72: about 20.9 degrees.
  EXPECT_NEAR(loaded.rampAngle, -0.36499481, 1e-8);

  ASSERT_TRUE(track.Prepare(log_));
  // Prepare carries the ramp on at the same slope until its height is used up: the sine is 25.7 /
  // 72 = 0.356944, so the length becomes 39.9 / 0.356944 = 111.782. The flat gets the rest, 360 -
  // 111.782 = 248.218.
  RampRecord ramp = track.GetRampRecord();
  EXPECT_NEAR(ramp.rampLength, 111.782, 5e-4);
  EXPECT_EQ(ramp.drop, 0);
  EXPECT_EQ(ramp.rampAngle, loaded.rampAngle);
  EXPECT_NEAR(track.FlatLength(), 248.218, 5e-4);
  EXPECT_EQ(log_.Count(), 0u);

  // Preparing again gives the same track.
  const double flat = track.FlatLength();
  ASSERT_TRUE(track.Prepare(log_));
  EXPECT_EQ(track.GetRampRecord().rampLength, ramp.rampLength);
  EXPECT_EQ(track.FlatLength(), flat);
}

TEST_F(TrackTest, LoadReadsChildrenInAnyOrderAndNumber) {
  Track track;
  ASSERT_TRUE(
      LoadTrack(track,
                "<track name=\"Hill\" length=\"300\">"
                "<flat length=\"10\" /><ramp height=\"50\" length=\"60\" drop=\"20\" />"
                "<ramp height=\"30\" length=\"40\" drop=\"10\" /><flat length=\"99\" /></track>"));
  EXPECT_EQ(track.Name(), "Hill");
  EXPECT_EQ(track.TrackLength(), 300);
  RampRecord ramp = track.GetRampRecord();
  EXPECT_EQ(ramp.rampHeight, 30);  // the second ramp wins
  EXPECT_EQ(ramp.rampLength, 40);
  EXPECT_EQ(ramp.drop, 10);
  EXPECT_NEAR(ramp.rampAngle, -std::numbers::pi / 6, 1e-12);  // falls 20 along 40: 30 degrees
  EXPECT_EQ(track.FlatLength(), 99);
  // The base track replaces the flat's own length by what the track leaves.
  ASSERT_TRUE(track.Prepare(log_));
  // Falling 20 along 40 is a sine of 0.5, so from height 30 the ramp needs 60 to reach the ground.
  // The 99 read from the flat element no longer counts.
  EXPECT_NEAR(track.FlatLength(), 300 - 60, 1e-9);
}

TEST_F(TrackTest, LoadFailures) {
  {
    Track track;  // no "track" element next: nothing read
    EXPECT_FALSE(LoadTrack(track, "<car></car>"));
    EXPECT_EQ(track.Name(), "");
    EXPECT_EQ(track.TrackLength(), 0);
  }
  {
    Track track;  // read, but not closed
    EXPECT_FALSE(LoadTrack(track, "<track length=\"200\"><ramp />"));
    // A failed Load does not roll back: the track's own attributes are already stored when the
    // missing end is met.
    EXPECT_EQ(track.TrackLength(), 200);
  }
  {
    Track track;  // a leaf written with a closing tag ends the children
    EXPECT_FALSE(LoadTrack(track, "<track><ramp></ramp></track>"));
  }
  {
    Track track;  // attributes that are not numbers take their defaults
    ASSERT_TRUE(LoadTrack(track, "<track length=\"long\"><ramp height=\"1,5\" /></track>"));
    EXPECT_EQ(track.TrackLength(), 360);
    EXPECT_EQ(track.GetRampRecord().rampHeight, 39.9);
  }
}

// Tracks that cannot be raced on: Prepare refuses them with one message and
// changes nothing, and no field holds NaN or infinity.
TEST_F(TrackTest, PrepareRefusesTracksThatCannotBeRaced) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  // Each case breaks one condition and leaves the rest valid. A height of 14.2 equals the default
  // drop, so the ramp is level; a height of 10 rises 4.2 along 72, an angle of 0.0584. Height 40
  // with drop 10 along 30 has a sine of exactly 1, which shows that the limit itself is refused.
  const std::vector<Case> cases = {
      {"level ramp", "<track><ramp height=\"14.2\" /></track>",
       "Ramp angle  0.0000000000E+00 is zero or greater -> uphill!"},
      {"rising ramp", "<track><ramp height=\"10\" /></track>",
       "Ramp angle  5.8366466656E-02 is zero or greater -> uphill!"},
      {"no ramp element", "<track><flat /></track>",
       "Ramp angle  0.0000000000E+00 is zero or greater -> uphill!"},
      {"zero ramp length", "<track><ramp length=\"0\" /></track>",
       "Ramp length  0.0000000000E+00 is zero or less -> no ramp angle!"},
      {"negative ramp length", "<track><ramp length=\"-72\" /></track>",
       "Ramp length -7.2000000000E+01 is zero or less -> no ramp angle!"},
      {"fall equal to the length",
       "<track><ramp height=\"40\" length=\"30\" drop=\"10\" /></track>",
       "Ramp height  4.0000000000E+01 and drop  1.0000000000E+01 differ by the ramp length "
       " 3.0000000000E+01 or more -> no ramp angle!"},
      {"rise beyond the length", "<track><ramp height=\"0\" length=\"10\" drop=\"30\" /></track>",
       "Ramp height  0.0000000000E+00 and drop  3.0000000000E+01 differ by the ramp length "
       " 1.0000000000E+01 or more -> no ramp angle!"},
      {"zero track length", DefaultTrack(" length=\"0\""),
       "Track length  0.0000000000E+00 is zero or less -> no track!"},
      {"negative track length", DefaultTrack(" length=\"-5\""),
       "Track length -5.0000000000E+00 is zero or less -> no track!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Track track;
    ASSERT_TRUE(LoadTrack(track, c.text));
    const RampRecord before = track.GetRampRecord();
    const double flatBefore = track.FlatLength();
    // A log for each case, in place of the fixture's, keeps messages of earlier cases out of the
    // comparison, which demands exactly one.
    MessageLog log;
    EXPECT_FALSE(track.Prepare(log));
    EXPECT_EQ(MessagesOf(log), std::vector<std::string>{c.message});
    const RampRecord after = track.GetRampRecord();
    EXPECT_EQ(after.rampHeight, before.rampHeight);
    EXPECT_EQ(after.rampLength, before.rampLength);
    EXPECT_EQ(after.drop, before.drop);
    EXPECT_EQ(after.rampAngle, before.rampAngle);
    EXPECT_EQ(track.FlatLength(), flatBefore);
    // Two equal infinities would pass the comparison of angles above, so finiteness is checked on
    // its own.
    EXPECT_TRUE(std::isfinite(after.rampAngle));
  }
}

// The designer's edited track: the numbers set stand as though read, and
// a ramp without an angle is still refused by Prepare.
TEST_F(TrackTest, SetLoadedTakesTheNumbersAsLoadWould) {
  const std::vector<std::string> texts = {
      "<track length=\"300\"><ramp height=\"30\" length=\"60\" drop=\"10\" />"
      "<flat length=\"100\" /></track>",
      "<track length=\"300\"><ramp height=\"40\" length=\"30\" drop=\"10\" /></track>",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Track loaded;
    ASSERT_TRUE(LoadTrack(loaded, text));
    Track set;
    set.SetLoaded("Edited", loaded.LoadedDimensions());
    EXPECT_EQ(set.Name(), "Edited");
    EXPECT_EQ(set.TrackLength(), 300);
    EXPECT_EQ(set.LoadedFlatLength(), loaded.LoadedFlatLength());
    EXPECT_EQ(set.GetRampRecord().rampAngle, loaded.GetRampRecord().rampAngle);
    MessageLog loadedLog;
    MessageLog setLog;
    // The first text falls 20 along 60 and can be prepared; the second falls 30 along 30 and is
    // refused. Both outcomes must therefore agree, along with their messages.
    EXPECT_EQ(set.Prepare(setLog), loaded.Prepare(loadedLog));
    EXPECT_EQ(MessagesOf(setLog), MessagesOf(loadedLog));
  }
}

TEST_F(TrackTest, PointAtDistance) {
  const Track track = Prepared();
  const RampRecord ramp = track.GetRampRecord();
  const double c = std::cos(ramp.rampAngle);
  struct Case {
    const char* what;
    double s;
    double height, x, slope;
  };
  // Behind the start the ramp's line simply goes on upwards, 0.356944 higher for each unit of
  // distance. On the flat, x grows as fast as the distance, so 200 lies 200 - 111.782 = 88.218
  // beyond the foot at 104.419.
  const std::vector<Case> cases = {
      {"start line", 0, 39.9, 0, ramp.rampAngle},
      {"behind the start line", -10, 39.9 + 10 * 0.356944, -10 * c, ramp.rampAngle},
      {"foot of the ramp belongs to the ramp", ramp.rampLength, 0, 104.419, ramp.rampAngle},
      {"on the flat", 200, 0, 104.419 + 200 - 111.782, 0},
      {"end of the track", 360, 0, 352.637, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::optional<TrackPoint> p = track.PointAtDistance(k.s);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->height, k.height, 1e-3);
    EXPECT_NEAR(p->x, k.x, 1e-3);
    EXPECT_EQ(p->slope, k.slope);
  }
  // The end at 360 still has a point, but the very next double above it has none.
  EXPECT_FALSE(track.PointAtDistance(std::nextafter(360.0, 400.0)));
}

TEST_F(TrackTest, PointAtX) {
  const Track track = Prepared();
  const RampRecord ramp = track.GetRampRecord();
  // The ramp's length is measured along the slope, so its extent in x is 111.782 * cos(angle) =
  // 104.419. The flat adds its full length to that.
  const double foot = ramp.rampLength * std::cos(ramp.rampAngle);
  const double end = foot + track.FlatLength();
  EXPECT_NEAR(foot, 104.419, 5e-4);

  std::optional<TrackPoint> p = track.PointAtX(6);
  ASSERT_TRUE(p);
  // The height falls by the tangent for each unit of x: 39.9 - 6 * 0.38211 = 37.607.
  EXPECT_NEAR(p->height, 37.607, 5e-4);
  EXPECT_EQ(p->x, 6);
  EXPECT_EQ(p->slope, ramp.rampAngle);

  p = track.PointAtX(foot);  // the foot of the ramp belongs to the ramp
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->height, 0, 1e-9);
  EXPECT_EQ(p->slope, ramp.rampAngle);

  // One double past the foot the slope is already 0, so the slope jumps there with no transition
  // between ramp and flat.
  p = track.PointAtX(std::nextafter(foot, end));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->height, 0);
  EXPECT_EQ(p->slope, 0);

  p = track.PointAtX(end);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x, end);
  EXPECT_FALSE(track.PointAtX(std::nextafter(end, 400.0)));
}

}  // namespace
