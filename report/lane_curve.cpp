#include "report/lane_curve.h"

#include <cmath>

LaneCurve CurveOf(const std::vector<TraceRow>& rows) {
  LaneCurve curve;
  if (rows.empty()) return curve;
  const double last = rows.back().position;
  std::size_t i = 0;  // rows[i] is at or before the point, rows[i + 1] past it
  for (double x = 0; x <= last + 1e-9; x += kCurveSpacing) {
    while (i + 1 < rows.size() && rows[i + 1].position < x) ++i;
    const TraceRow& a = rows[i];
    const TraceRow& b = i + 1 < rows.size() ? rows[i + 1] : rows[i];
    const double span = b.position - a.position;
    const double f = span > 0 ? std::fmin(1.0, std::fmax(0.0, (x - a.position) / span)) : 0;
    curve.position.push_back(static_cast<float>(x));
    curve.time.push_back(static_cast<float>(a.time + (b.time - a.time) * f));
    curve.speed.push_back(static_cast<float>(a.speed + (b.speed - a.speed) * f));
  }
  // The finish (or the stop) itself, where the spacing does not meet it.
  if (curve.position.empty() || curve.position.back() < static_cast<float>(last)) {
    curve.position.push_back(static_cast<float>(last));
    curve.time.push_back(static_cast<float>(rows.back().time));
    curve.speed.push_back(static_cast<float>(rows.back().speed));
  }
  return curve;
}
