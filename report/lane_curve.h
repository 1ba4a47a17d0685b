#ifndef RACE_REPORT_LANE_CURVE_H_
#define RACE_REPORT_LANE_CURVE_H_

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

// The spacing of a curve's points along the track (in).
inline constexpr double kCurveSpacing = 2;

// The curve of a run from its rows, read between rows by the nose position.
LaneCurve CurveOf(const std::vector<TraceRow>& rows);

#endif  // RACE_REPORT_LANE_CURVE_H_
