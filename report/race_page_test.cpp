// The pieces of the race page: text that shows as typed, round axis ticks,
// and lines drawn with fewer points but in the same place. (The page
// itself is read back and rendered in a browser by tests/race_page_test.py.)

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "output/html_text.h"
#include "output/svg_chart.h"

namespace {

TEST(HtmlText, ShowsEveryNameAsTyped) {
  struct Case {
    const char* what;
    std::string typed;
    std::string written;
  };
  // Bytes that form no valid UTF-8 turn into U+FFFD one for one, so a cut sequence of two bytes
  // gives two marks and a surrogate's three bytes give three. Strings with a NUL need their length
  // given, since a plain literal would end there.
  const Case cases[] = {
      {"plain", "Blue Lightning", "Blue Lightning"},
      {"markup", "A<B & C>D", "A&lt;B &amp; C&gt;D"},
      {"a reference typed as such", "&amp;", "&amp;amp;"},
      {"quotes, for attribute values", "\"O'Brien\"", "&quot;O&#39;Brien&quot;"},
      {"UTF-8 kept",
       "Fl\xC3\xA8"
       "che \xE2\x86\x92 \xF0\x9F\x8F\x81",
       "Fl\xC3\xA8"
       "che \xE2\x86\x92 \xF0\x9F\x8F\x81"},
      {"a control character as its picture",
       std::string("a\x01"
                   "b\x1b"
                   "c\x7f",
                   6),
       "a\xE2\x90\x81"
       "b\xE2\x90\x9B"
       "c\xE2\x90\xA1"},
      {"a NUL", std::string("a\0b", 3),
       "a\xE2\x90\x80"
       "b"},
      {"tab and line feed stay", "a\tb\nc", "a\tb\nc"},
      {"a stray continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
      {"a cut sequence at the end", "a\xE2\x86", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an overlong form", "\xC0\xBC", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, as all cases share one check.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HtmlText(c.typed), c.written);
  }
}

TEST(HtmlText, ShortensByCharactersNotBytes) {
  // Text exactly as long as the limit, here 13 characters, is left whole.
  EXPECT_EQ(ShortenedText("Copper Bullet", 13), "Copper Bullet");
  // The ellipsis counts towards the limit: six letters and the mark make seven.
  EXPECT_EQ(ShortenedText("Copper Bullet", 7), "Copper\xE2\x80\xA6");
  // Each of these is two bytes: the cut falls between characters.
  EXPECT_EQ(ShortenedText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3), "\xC3\xA9\xC3\xA9\xE2\x80\xA6");
  // Even a limit of zero yields the ellipsis, so the result can be longer than the limit.
  EXPECT_EQ(ShortenedText("abc", 0), "\xE2\x80\xA6");
}

TEST(HtmlText, ShortensInTheMiddleKeepingBothEnds) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t most;
    std::string shortened;
  };
  const Case cases[] = {
      {"fits", "Copper Bullet", 13, "Copper Bullet"},
      {"one too long: the longer half first", "Copper Bullet", 12, "Copper\xE2\x80\xA6ullet"},
      {"names that begin alike stay apart", "Blue Lightning, rear 0.75 in", 13,
       "Blue L\xE2\x80\xA6.75 in"},
      {"room for the ellipsis and one", "abc", 2, "a\xE2\x80\xA6"},
      {"room for the ellipsis alone", "abc", 1, "\xE2\x80\xA6"},
      {"no room", "abc", 0, "\xE2\x80\xA6"},
      // Each of these is two bytes: the cuts fall between characters.
      {"by characters, not bytes", "\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB\xC3\xA0", 4,
       "\xC3\xA9\xC3\xA8\xE2\x80\xA6\xC3\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MiddleShortenedText(c.text, c.most), c.shortened);
  }
}

TEST(NiceTicks, RoundStepsThatCoverTheRange) {
  struct Case {
    double low, high;
    // Limits the steps, not the ticks: 0 to 100 with at most 5 gives steps of 20 and six values.
    int most;
    std::vector<double> values;
    int decimals;
  };
  // The expected step is the smallest of 1, 2 or 5 times a power of ten that is at least the range
  // over the limit: 360 / 8 = 45 becomes 50. Ticks stay inside the range, so -3 to 7 starts at -2.
  // An empty range or a NaN end gives the low end alone.
  const Case cases[] = {
      {0, 360, 8, {0, 50, 100, 150, 200, 250, 300, 350}, 0},
      {0, 180, 6, {0, 50, 100, 150}, 0},
      {0, 0.3, 6, {0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3}, 2},
      {0, 100, 5, {0, 20, 40, 60, 80, 100}, 0},
      {0, 50, 5, {0, 10, 20, 30, 40, 50}, 0},
      {-3, 7, 5, {-2, 0, 2, 4, 6}, 0},
      {0, 1000, 8, {0, 200, 400, 600, 800, 1000}, 0},
      {0.5, 0.5, 5, {0.5}, 0},
      {0, NAN, 5, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << " to " << c.high << ", at most " << c.most);
    const Ticks ticks = NiceTicks(c.low, c.high, c.most);
    // Has to stop the test on a mismatch, since the loop below indexes both lists.
    ASSERT_EQ(ticks.values.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_NEAR(ticks.values[i], c.values[i], 1e-12);
    }
    EXPECT_EQ(ticks.decimals, c.decimals);
  }
}

TEST(NiceTicks, AnyFiniteRangeGetsFewTicksInsideIt) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double huge = std::numeric_limits<double>::max();
  struct Case {
    double low, high;
    int most;
  };
  const Case cases[] = {
      {tiny, 2 * tiny, 8},   // a step of 1e-324 is no double
      {0, tiny, 6},          // nor of a tenth of that
      {1e-310, 3e-310, 5},   // subnormal round steps
      {-huge, huge, 8},      // a span beyond the largest double
      {huge / 2, huge, 8},   // multiples of the step beyond it
      {1e17, 1e17 + 64, 8},  // steps too small to tell the values apart
      {1e300, 1.2e300, 8},  {-1e-300, 1e-300, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << " to " << c.high << ", at most " << c.most);
    const Ticks ticks = NiceTicks(c.low, c.high, c.most);
    ASSERT_FALSE(ticks.values.empty());
    EXPECT_LE(ticks.values.size(), static_cast<std::size_t>(c.most) + 1);
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
      EXPECT_TRUE(std::isfinite(ticks.values[i]));
      EXPECT_GE(ticks.values[i], c.low);
      EXPECT_LE(ticks.values[i], c.high);
      if (i > 0) {
        EXPECT_GT(ticks.values[i], ticks.values[i - 1]);
      }
    }
    EXPECT_TRUE(std::isfinite(RoundedTop(c.high, c.most)));
  }
  // Where no round step fits, the ends are the ticks, written as they are.
  std::string axis;
  AppendXAxis(axis, {0, 0, 100, 100}, LinearScale(tiny, 2 * tiny, 0, 100),
              NiceTicks(tiny, 2 * tiny, 8), {"aero"});
  EXPECT_NE(axis.find(">5e-324<"), std::string::npos) << axis;
  EXPECT_NE(axis.find(">1e-323<"), std::string::npos) << axis;
}

// Uses the same steps and rounds the top up: 165.28 / 6 = 27.5 makes the step 50 and the top 200.
// A top already on a tick, such as 40, stays, and zero gives 1 so that the axis keeps some height.
TEST(NiceTicks, AnAxisEndsOnTheFirstTickAboveItsData) {
  EXPECT_DOUBLE_EQ(RoundedTop(165.28, 6), 200);
  EXPECT_DOUBLE_EQ(RoundedTop(0.2913, 6), 0.3);
  EXPECT_DOUBLE_EQ(RoundedTop(49.875, 5), 50);
  EXPECT_DOUBLE_EQ(RoundedTop(40, 4), 40);
  EXPECT_DOUBLE_EQ(RoundedTop(0, 6), 1);
}

// The points of path data written by AppendLinePath, made absolute.
std::vector<ChartPoint> PointsOf(const std::string& d) {
  std::vector<ChartPoint> points;
  std::string numbers;
  char command = 0;
  std::vector<double> values;
  // Turns the numbers gathered so far into points under the command that came before them. It must
  // therefore run before the command changes, and once more at the end of the data.
  const auto take = [&] {
    std::istringstream in(numbers);
    double v;
    values.clear();
    while (in >> v) values.push_back(v);
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      // Just the first pair after an "M" is absolute; other pairs are offsets from the last point,
      // so the data must begin with an "M".
      if (command == 'M' && i == 0) {
        points.push_back({values[i], values[i + 1]});
      } else {
        points.push_back({points.back().x + values[i], points.back().y + values[i + 1]});
      }
    }
    numbers.clear();
  };
  for (char c : d) {
    if (c == 'M' || c == 'l') {
      take();
      command = c;
    } else if (c == '-') {
      // A minus sign may follow a number with no space: "0-5" has to be read as 0 and -5.
      numbers += " -";
    } else {
      numbers += c;
    }
  }
  take();
  return points;
}

// Takes the nearest of the distances to the segments. A segment of no length counts as its start
// point, a line of one point is measured directly, and an empty line gives infinity.
double DistanceToPolyline(ChartPoint p, const std::vector<ChartPoint>& line) {
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const double dx = line[i + 1].x - line[i].x, dy = line[i + 1].y - line[i].y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - line[i].x) * dx + (p.y - line[i].y) * dy) / l2 : 0;
    // Keeps the foot of the perpendicular on the segment; beyond its ends the nearest place is an
    // end point.
    t = std::fmin(1, std::fmax(0, t));
    best = std::fmin(best, std::hypot(p.x - line[i].x - t * dx, p.y - line[i].y - t * dy));
  }
  return line.size() == 1 ? std::hypot(p.x - line[0].x, p.y - line[0].y) : best;
}

TEST(LinePath, DrawsTheCurveWithFewerPointsWithinTheTolerance) {
  // A speed curve's shape: a rise, a bend, a slow fall; a point every 3.1
  // units as on the page.
  std::vector<ChartPoint> curve;
  for (int i = 0; i <= 180; ++i) {
    const double x = 62 + 3.1 * i;
    const double y = i < 40 ? 260 - 5.5 * i : 40 + 0.2 * (i - 40) + 8 * std::exp(-(i - 40) / 6.0);
    curve.push_back({x, y});
  }
  std::string d;
  AppendLinePath(d, curve);
  const std::vector<ChartPoint> drawn = PointsOf(d);
  // The curve has 181 points, so fewer than 60 may be drawn.
  EXPECT_LT(drawn.size(), curve.size() / 3) << d;
  EXPECT_NEAR(drawn.front().x, curve.front().x, 0.05);
  EXPECT_NEAR(drawn.back().y, curve.back().y, 0.05);
  // Rounding to tenths adds at most half a tenth in each direction.
  for (const ChartPoint& p : curve) {
    // Half a tenth both ways is at most 0.05 * 1.414 = 0.071 along the diagonal, which 0.08
    // covers.
    EXPECT_LE(DistanceToPolyline(p, drawn), kPathTolerance + 0.08) << p.x << "," << p.y;
  }
}

TEST(LinePath, KeepsTurnsAndBreaksAtPointsThatAreNotFinite) {
  std::string d;
  AppendLinePath(d, {{0, 0}, {10, 0}, {5, 0}, {5, 0.04}});
  // The line turns back on itself: the farthest point stays; the last
  // rounds onto the one before.
  EXPECT_EQ(d, "M0 0l10 0-5 0");
  d.clear();
  // Offsets run between rounded points: .25 is written as .3, so the step to 1 is .7, not .75
  // rounded. The NaN ends the line and the next good point opens a new one with "M".
  AppendLinePath(d, {{0.25, -0.5}, {1, 2}, {NAN, 1}, {3, 4}, {3.5, 4.55}});
  EXPECT_EQ(d, "M.3 -.5l.7 2.5M3 4l.5 .6");
  d.clear();
  AppendLinePath(d, {});
  EXPECT_EQ(d, "");
}

}  // namespace
