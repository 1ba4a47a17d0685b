#ifndef RACE_REPORT_LANE_CURVE_H_
#define RACE_REPORT_LANE_CURVE_H_

#include <cstddef>
#include <vector>

#include "sim/trace_row.h"

// A car's run as a page draws it: its time and speed where its nose passes
// points a fixed spacing apart along the track, from the start line to the
// finish or to where the car stopped. Small enough to keep for thousands of
// cars, fine enough for a chart.
struct LaneCurve {
  std::vector<float> position;  // in, of the nose along the track
  std::vector<float> time;      // s
  std::vector<float> speed;     // in/s
};

// The spacing of a curve's points along the track (in), on a track of up
// to about 5,000 in.
inline constexpr double kCurveSpacing = 2;
// Most points of one lane's curve: about four for every unit across the
// plot of the page's charts (588 units), more than a line drawn there can
// show. A longer track spaces the points wider.
inline constexpr std::size_t kMostCurvePoints = 2500;
// Most points of all the curves of a page together (12 bytes each): a race
// of more lanes than this allows at the most points spaces every lane's
// points wider, down to kFewestCurvePoints a lane.
inline constexpr std::size_t kMostPagePoints = 4000000;
inline constexpr std::size_t kFewestCurvePoints = 32;

// The spacing of the points (in) of every curve of a race of `lanes` lanes
// on a track of `trackLength` in: kCurveSpacing, or wider, so that a curve
// has at most its share of points. Every lane's curve has its points at the
// same places, so that the cars can be compared there.
double CurveSpacing(double trackLength, std::size_t lanes);

// Makes the curve of a run from its rows as they come, read between rows
// by the nose position; holds two rows and the curve.
class CurveBuilder {
 public:
  explicit CurveBuilder(double spacing = kCurveSpacing) : spacing_(spacing) {}
  void Add(const TraceRow& row);
  // The curve, up to the last row added.
  LaneCurve Finish();

 private:
  // The point at the next place along the track, between `before_` and
  // `row` (at `f` of the way from the one to the other).
  void AddPoint(const TraceRow& row, double f);
  double NextPlace() const { return static_cast<double>(points_) * spacing_; }

  double spacing_;
  std::size_t points_ = 0;  // made so far
  bool started_ = false;
  TraceRow before_;  // the last row added
  LaneCurve curve_;
};

// The curve of a run from all its rows.
LaneCurve CurveOf(const std::vector<TraceRow>& rows, double spacing = kCurveSpacing);

#endif  // RACE_REPORT_LANE_CURVE_H_
