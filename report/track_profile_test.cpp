#include "report/track_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using fixtures::Lines;
using fixtures::LoadTrack;
using fixtures::PreparedTrack;
using fixtures::TrackKind;

std::string Profile(const Track& track) {
  std::string out;
  AppendTrackProfile(out, track);
  return out;
}

// Checked line by line: the table holds 39.900, 104.419, 111.782, 0.000,
// -0.364995 and 248.218; 59 samples (x = 0 to 348) on seven rows labelled 42
// down to 6; the first row draws 39.9 as "-" and 37.6 as "."; the last row
// ends in the flat's run of "_" at column 63 (sample 59).
const char* const kStraightProfile =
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

TEST(TrackProfile, PrintWithoutANameOrAPointAtTheStart) {
  // A track shorter than its ramp has a flat of negative length, which puts
  // its end before the start line: no sample, no plot rows.
  Track track;
  ASSERT_TRUE(LoadTrack(track, "<track length=\"1\"><ramp /></track>"));
  MessageLog log;
  ASSERT_TRUE(track.Prepare(log));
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

TEST(TrackProfile, PlotOfUnusualProfiles) {
  // Each of the six inches of a band has its own character.
  EXPECT_EQ(PlotRows(SampledTrack({11.5, 10.5, 9.5, 8.5, 7.5, 6.5, 5.5, 0.5})),
            (std::vector<std::string>{" 12 `'-,._", "  6       `_"}));
  // Drawing stops where the profile rises above the row being drawn.
  EXPECT_EQ(PlotRows(SampledTrack({13, 7, 2, 8, 1})),
            (std::vector<std::string>{" 18 .", " 12  .", "  6   ,"}));
  // Heights a little below the floor are drawn as the floor; far below it,
  // the plot stops.
  EXPECT_EQ(PlotRows(SampledTrack({3, -0.5, -3, -7, 0})), (std::vector<std::string>{"  6 -__"}));
  // No plot row for a profile that begins below the floor, or without a
  // point at the start line.
  EXPECT_TRUE(PlotRows(SampledTrack({-7, 0})).empty());
  EXPECT_TRUE(PlotRows(SampledTrack({})).empty());
  // At most 80 samples, the last at x = 474.
  std::vector<std::string> rows = PlotRows(SampledTrack(std::vector<double>(100, 1)));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], "  6 " + std::string(80, '.'));
}

TEST(TrackProfile, PlotOfAVeryHighRampIsBounded) {
  // The top of this ramp lies in band 83; the plot starts at the highest row
  // it allows and leaves the samples above it blank.
  std::vector<std::string> rows = PlotRows(SampledTrack({500, 490, 481, 470, 0}));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kMaxPlotRows));
  EXPECT_EQ(rows.front(), "480    ");
  EXPECT_EQ(rows[1], "474    ,");  // 470 in band 78, sample 4 in column 8
  EXPECT_EQ(rows.back(), "  6     _");

  // A height beyond any row counter.
  Track huge;
  ASSERT_TRUE(LoadTrack(
      huge, "<track length=\"3e60\"><ramp height=\"1e60\" length=\"2e60\" drop=\"0\" /></track>"));
  MessageLog log;
  ASSERT_TRUE(huge.Prepare(log));
  rows = PlotRows(huge);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kMaxPlotRows));
  EXPECT_EQ(rows.back(), "  6" + std::string(81, ' '));
}

// Checked line by line: the table shows the straight ramp (Base 67.257 =
// 72 cos(angle), Length 72.000, Drop 14.200) and the flat after the
// transition, 211.056; 59 samples (x = 0 to 348, the track ending at
// x = 353.498) on seven rows, the first holding "-" and "." for 39.9 and
// 37.6, the rows bending through the transition instead of meeting the flat
// at a corner, and the last one ending in the flat's "_"; then the
// transition's length 76.944, base 75.184 and index 201.362, the tension of
// 20.209 and 18.878 pounds for a load of 1.5 oz/in, and an empty line.
const char* const kCatenaryProfile =
    "Grand Prix Race Track  Length: 360.000\n"
    "Ramp   Height   Base     Length    Drop     Angle    Flat Length\n"
    "       39.900   67.257   72.000   14.200  -0.364995       211.056\n"
    " - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -\n"
    " 42 -.\n"
    " 36   `-_\n"
    " 30      ',\n"
    " 24        `-.\n"
    " 18           ',_\n"
    " 12              ',_\n"
    "  6                 `',,.______________________________________\n"
    "in 0    30   60   90   120  150  180  210  240  270  300  330  360  390  420  450\n"
    "ft 0         5         10        15        20        25        30        35\n"
    " - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -\n"
    "Catenary Transition\n"
    "Length :  76.944  Base :  75.184  Index : 201.362\n"
    "Tension (lb) at start :  20.209  end :  18.878  assuming load of 1.5 oz/in\n"
    "\n";

TEST(TrackProfile, DefaultProfileOfEachKind) {
  struct Case {
    TrackKind kind;
    const char* profile;
    std::size_t lines;
  };
  const Case cases[] = {{TrackKind::kStraight, kStraightProfile, 14},
                        {TrackKind::kCatenary, kCatenaryProfile, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fixtures::KindName(c.kind));
    const std::string profile = Profile(*PreparedTrack(c.kind));
    EXPECT_EQ(profile, c.profile);
    const std::vector<std::string> lines = Lines(profile);
    ASSERT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines[10].size(), 59u + 4u);  // the 59th sample in column 63
  }
}

// A kind of track the writers know nothing of: the straight ramp's geometry
// with a transition that the track describes as its own, a curve that no
// chain hangs in.
class OtherKindTrack : public Track {
 public:
  OtherKindTrack() { transition_ = TrackTransition{"clothoid", 10, 9, 50, std::nullopt}; }
};

TEST(TrackProfile, ATransitionIsShownAsTheTrackDescribesIt) {
  OtherKindTrack track;
  ASSERT_TRUE(LoadTrack(track, fixtures::kDefaultTrack));
  MessageLog log;
  ASSERT_TRUE(track.Prepare(log));
  const std::string profile = Profile(track);
  const std::string section =
      "Clothoid Transition\n"
      "Length :  10.000  Base :   9.000  Index :  50.000\n"
      "\n";
  ASSERT_GE(profile.size(), section.size());
  EXPECT_EQ(profile.substr(profile.size() - section.size()), section);
  EXPECT_EQ(profile.find("Tension"), std::string::npos);
}

}  // namespace
