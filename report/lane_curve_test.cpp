#include "report/lane_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A run at a steady acceleration `a` from rest, read at the nose positions
// `at`: its time and speed there in closed form.
std::vector<TraceRow> SteadyRun(const std::vector<double>& at, double a) {
  std::vector<TraceRow> rows;
  for (const double x : at) {
    TraceRow row;
    row.position = x;
    row.time = std::sqrt(2 * x / a);
    row.speed = std::sqrt(2 * a * x);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(LaneCurve, HasAPointAtEverySpacingAndTheFinishReadBetweenTheRows) {
  // Rows at uneven places that the points never meet but at the start; the
  // finish at 9.5 in lies between two points.
  const std::vector<double> at = {0, 0.7, 1.3, 3.1, 3.2, 5.9, 8.0, 9.5};
  const std::vector<TraceRow> rows = SteadyRun(at, 400);
  const LaneCurve curve = CurveOf(rows, 2);
  const std::vector<float> places = {0, 2, 4, 6, 8, 9.5f};
  ASSERT_EQ(curve.position, places);
  for (std::size_t k = 0; k < places.size(); ++k) {
    // The speed between two rows lies between theirs, as the straight line
    // between them gives it.
    std::size_t i = 0;
    while (i + 1 < at.size() && at[i + 1] < places[k]) ++i;
    const std::size_t j = std::min(i + 1, at.size() - 1);
    const double f = at[j] > at[i] ? (places[k] - at[i]) / (at[j] - at[i]) : 0;
    EXPECT_NEAR(curve.speed[k], rows[i].speed + (rows[j].speed - rows[i].speed) * f, 1e-4) << k;
    EXPECT_NEAR(curve.time[k], rows[i].time + (rows[j].time - rows[i].time) * f, 1e-6) << k;
  }
  EXPECT_FLOAT_EQ(curve.time.back(), static_cast<float>(rows.back().time));
}

TEST(LaneCurve, ACarThatStoppedEndsWhereItStopped) {
  // The rows come to rest at 7.25 in; no point lies beyond it.
  std::vector<TraceRow> rows = SteadyRun({0, 1, 2.5, 4, 5.5, 7, 7.25}, 100);
  rows.back().speed = 0;
  const LaneCurve curve = CurveOf(rows, 2);
  EXPECT_EQ(curve.position, (std::vector<float>{0, 2, 4, 6, 7.25f}));
  EXPECT_EQ(curve.speed.back(), 0);
  EXPECT_TRUE(CurveOf({}, 2).position.empty());
}

TEST(LaneCurve, KeepsTheSpacingOfOrdinaryRacesAndBoundsTheCurvesOfOthers) {
  // A club track: the points of the page as they always were.
  EXPECT_EQ(CurveSpacing(360, 4), kCurveSpacing);
  EXPECT_EQ(CurveSpacing(360, 1000), kCurveSpacing);
  struct Case {
    double length;  // in
    std::size_t lanes;
  };
  // A long track, a longer one and very many lanes.
  for (const Case c : {Case{20000, 1}, Case{1e8, 3}, Case{360, 100000}, Case{5000, 20000}}) {
    const double spacing = CurveSpacing(c.length, c.lanes);
    const std::size_t points = static_cast<std::size_t>(c.length / spacing) + 2;
    EXPECT_LE(points, kMostCurvePoints) << c.length << " in, " << c.lanes << " lanes";
    EXPECT_TRUE(points * c.lanes <= kMostPagePoints || points <= kFewestCurvePoints)
        << c.length << " in, " << c.lanes << " lanes";
    // A run along the whole track gets no more points than that.
    std::vector<double> at;
    for (double x = 0; x < c.length; x += c.length / 5000) at.push_back(x);
    at.push_back(c.length);
    EXPECT_LE(CurveOf(SteadyRun(at, 300), spacing).position.size(), points);
  }
}
