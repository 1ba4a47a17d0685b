#include "track/track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "track/track_test_support.h"

namespace {

using track_test::DefaultTrack;
using track_test::Lines;
using track_test::LoadTrack;
using track_test::Profile;
using track_test::TakeMessages;

class TrackTest : public ::testing::Test {
 protected:
  void SetUp() override { Messages().Release(); }
  void TearDown() override { Messages().Release(); }

  // The default track, loaded and prepared.
  Track Prepared(const std::string& text = DefaultTrack()) {
    Track track;
    EXPECT_TRUE(LoadTrack(track, text));
    EXPECT_TRUE(track.Prepare());
    return track;
  }
};

TEST_F(TrackTest, DefaultRampLoadsAndPrepares) {
  Track track;
  ASSERT_TRUE(LoadTrack(track, DefaultTrack()));
  EXPECT_EQ(track.Name(), "Grand Prix Race Track");
  EXPECT_EQ(track.TrackLength(), 360);
  RampRecord loaded = track.GetRampRecord();
  EXPECT_EQ(loaded.rampHeight, 39.9);
  EXPECT_EQ(loaded.rampLength, 72);
  EXPECT_EQ(loaded.drop, 14.2);
  EXPECT_NEAR(loaded.rampAngle, -std::asin(25.7 / 72), 1e-12);
  EXPECT_NEAR(loaded.rampAngle, -0.364995, 1e-6);

  ASSERT_TRUE(track.Prepare());
  RampRecord ramp = track.GetRampRecord();
  EXPECT_NEAR(ramp.rampLength, 111.782, 5e-4);
  EXPECT_EQ(ramp.drop, 0);
  EXPECT_EQ(ramp.rampAngle, loaded.rampAngle);
  EXPECT_NEAR(track.FlatLength(), 248.218, 5e-4);
  EXPECT_TRUE(TakeMessages().empty());

  // Preparing again gives the same track.
  const double flat = track.FlatLength();
  ASSERT_TRUE(track.Prepare());
  EXPECT_EQ(track.GetRampRecord().rampLength, ramp.rampLength);
  EXPECT_EQ(track.FlatLength(), flat);
}

TEST_F(TrackTest, LoadReadsChildrenInAnyOrderAndNumber) {
  Track track;
  ASSERT_TRUE(LoadTrack(track,
                        "<track name=\"Hill\" length=\"300\">"
                        "<flat length=\"10\" /><ramp height=\"50\" length=\"60\" drop=\"20\" />"
                        "<ramp height=\"30\" length=\"40\" drop=\"10\" /><flat length=\"99\" /></track>"));
  EXPECT_EQ(track.Name(), "Hill");
  EXPECT_EQ(track.TrackLength(), 300);
  RampRecord ramp = track.GetRampRecord();
  EXPECT_EQ(ramp.rampHeight, 30);  // the second ramp wins
  EXPECT_EQ(ramp.rampLength, 40);
  EXPECT_EQ(ramp.drop, 10);
  EXPECT_NEAR(ramp.rampAngle, -std::asin(0.5), 1e-12);
  EXPECT_EQ(track.FlatLength(), 99);
  // The base track replaces the flat's own length by what the track leaves.
  ASSERT_TRUE(track.Prepare());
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
      {"fall equal to the length", "<track><ramp height=\"40\" length=\"30\" drop=\"10\" /></track>",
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
    EXPECT_FALSE(track.Prepare());
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{c.message});
    const RampRecord after = track.GetRampRecord();
    EXPECT_EQ(after.rampHeight, before.rampHeight);
    EXPECT_EQ(after.rampLength, before.rampLength);
    EXPECT_EQ(after.drop, before.drop);
    EXPECT_EQ(after.rampAngle, before.rampAngle);
    EXPECT_EQ(track.FlatLength(), flatBefore);
    EXPECT_TRUE(std::isfinite(after.rampAngle));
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
  EXPECT_FALSE(track.PointAtDistance(std::nextafter(360.0, 400.0)));
}

TEST_F(TrackTest, PointAtX) {
  const Track track = Prepared();
  const RampRecord ramp = track.GetRampRecord();
  const double foot = ramp.rampLength * std::cos(ramp.rampAngle);
  const double end = foot + track.FlatLength();
  EXPECT_NEAR(foot, 104.419, 5e-4);

  std::optional<TrackPoint> p = track.PointAtX(6);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->height, 37.607, 5e-4);
  EXPECT_EQ(p->x, 6);
  EXPECT_EQ(p->slope, ramp.rampAngle);

  p = track.PointAtX(foot);  // the foot of the ramp belongs to the ramp
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->height, 0, 1e-9);
  EXPECT_EQ(p->slope, ramp.rampAngle);

  p = track.PointAtX(std::nextafter(foot, end));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->height, 0);
  EXPECT_EQ(p->slope, 0);

  p = track.PointAtX(end);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x, end);
  EXPECT_FALSE(track.PointAtX(std::nextafter(end, 400.0)));
}

// Checked line by line: the table holds 39.900, 104.419, 111.782, 0.000,
// -0.364995 and 248.218; 59 samples (x = 0 to 348) on seven rows labelled 42
// down to 6; the first row draws 39.9 as "-" and 37.6 as "."; the last row
// ends in the flat's run of "_" at column 63 (sample 59).
const char* const kDefaultProfile =
    "Grand Prix Race Track  Length: 360.000\n"
    "Ramp   Height   Base     Length    Drop     Angle    Flat Length\n"
    "       39.900  104.419  111.782    0.000  -0.364995       248.218\n"
    " - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -\n"
    " 42 -.\n"
    " 36   `-_\n"
    " 30      ',\n"
    " 24        `-.\n"
    " 18           ',_\n"
    " 12              '.\n"
    "  6                `-__________________________________________\n"
    "in 0    30   60   90   120  150  180  210  240  270  300  330  360  390  420  450\n"
    "ft 0         5         10        15        20        25        30        35\n"
    " - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -\n";

TEST_F(TrackTest, PrintsTheDefaultProfile) {
  const std::string profile = Profile(Prepared());
  EXPECT_EQ(profile, kDefaultProfile);
  const std::vector<std::string> lines = Lines(profile);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[10].size(), 59u + 4u);  // the 59th sample in column 63
}

TEST_F(TrackTest, PrintWithoutANameOrAPointAtTheStart) {
  // A track shorter than its ramp has a flat of negative length, which puts
  // its end before the start line: no sample, no plot rows.
  Track track;
  ASSERT_TRUE(LoadTrack(track, DefaultTrack(" length=\"1\"")));
  ASSERT_TRUE(track.Prepare());
  ASSERT_FALSE(track.PointAtX(0));
  std::vector<std::string> lines = Lines(Profile(track));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[4].rfind("in 0 ", 0), 0u);

  Track unnamed;  // never loaded: the name line starts with the length
  EXPECT_EQ(Lines(Profile(unnamed))[0], "  Length:   0.000");
}

// A track whose profile is given sample by sample, for the plot alone.
class SampledTrack : public Track {
 public:
  explicit SampledTrack(std::vector<double> heights) : heights_(std::move(heights)) {}
  std::optional<TrackPoint> PointAtX(double x) const override {
    const auto j = static_cast<std::size_t>(x / 6);
    if (x < 0 || j >= heights_.size()) return std::nullopt;
    return TrackPoint{heights_[j], x, 0};
  }

 private:
  std::vector<double> heights_;
};

// The plot rows of a profile: the lines between the first rule and the scale.
std::vector<std::string> PlotRows(const Track& track) {
  std::vector<std::string> lines = Lines(Profile(track));
  return std::vector<std::string>(lines.begin() + 4, lines.end() - 3);
}

TEST_F(TrackTest, PlotOfUnusualProfiles) {
  // Each of the six inches of a band has its own character.
  EXPECT_EQ(PlotRows(SampledTrack({11.5, 10.5, 9.5, 8.5, 7.5, 6.5, 5.5, 0.5})),
            (std::vector<std::string>{" 12 `'-,._", "  6       `_"}));
  // Drawing stops where the profile rises above the row being drawn.
  EXPECT_EQ(PlotRows(SampledTrack({13, 7, 2, 8, 1})),
            (std::vector<std::string>{" 18 .", " 12  .", "  6   ,"}));
  // Heights a little below the floor are drawn as the floor; far below it,
  // the plot stops.
  EXPECT_EQ(PlotRows(SampledTrack({3, -0.5, -3, -7, 0})),
            (std::vector<std::string>{"  6 -__"}));
  // No plot row for a profile that begins below the floor, or without a
  // point at the start line.
  EXPECT_TRUE(PlotRows(SampledTrack({-7, 0})).empty());
  EXPECT_TRUE(PlotRows(SampledTrack({})).empty());
  // At most 80 samples, the last at x = 474.
  std::vector<std::string> rows = PlotRows(SampledTrack(std::vector<double>(100, 1)));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], "  6 " + std::string(80, '.'));
}

TEST_F(TrackTest, PlotOfAVeryHighRampIsBounded) {
  // The top of this ramp lies in band 83; the plot starts at the highest row
  // it allows and leaves the samples above it blank.
  std::vector<std::string> rows = PlotRows(SampledTrack({500, 490, 481, 470, 0}));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(Track::kMaxPlotRows));
  EXPECT_EQ(rows.front(), "480    ");
  EXPECT_EQ(rows[1], "474    ,");  // 470 in band 78, sample 4 in column 8
  EXPECT_EQ(rows.back(), "  6     _");

  // A height beyond any row counter.
  Track huge;
  ASSERT_TRUE(LoadTrack(huge, "<track length=\"3e60\"><ramp height=\"1e60\" length=\"2e60\" drop=\"0\" /></track>"));
  ASSERT_TRUE(huge.Prepare());
  rows = PlotRows(huge);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(Track::kMaxPlotRows));
  EXPECT_EQ(rows.back(), "  6" + std::string(81, ' '));
}

}  // namespace
