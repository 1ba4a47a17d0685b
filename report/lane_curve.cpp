#include "report/lane_curve.h"

#include <algorithm>
#include <cmath>

namespace {

// How far past the last row a point still counts as reached (in): a point
// at the finish itself, which rounding may put a hair beyond it.
constexpr double kReachedTolerance = 1e-9;

}  // namespace

double CurveSpacing(double trackLength, std::size_t lanes) {
  const std::size_t share = lanes == 0 ? kMostCurvePoints : kMostPagePoints / lanes;
  const std::size_t points = std::clamp(share, kFewestCurvePoints, kMostCurvePoints);
  // Points at 0, spacing, 2 spacing, ... up to the track's length, and one
  // at the finish itself.
  const double wider = trackLength / static_cast<double>(points - 2);
  return std::isfinite(wider) ? std::max(kCurveSpacing, wider) : kCurveSpacing;
}

void CurveBuilder::AddPoint(const TraceRow& row, double f) {
  const TraceRow& a = before_;
  curve_.position.push_back(static_cast<float>(NextPlace()));
  curve_.time.push_back(static_cast<float>(a.time + (row.time - a.time) * f));
  curve_.speed.push_back(static_cast<float>(a.speed + (row.speed - a.speed) * f));
  ++points_;
}

void CurveBuilder::Add(const TraceRow& row) {
  if (started_) {
    // Every place up to this row lies between it and the row before, the
    // first rows that pass it.
    for (double x = NextPlace(); x <= row.position; x = NextPlace()) {
      const double span = row.position - before_.position;
      AddPoint(row, span > 0 ? std::fmin(1.0, std::fmax(0.0, (x - before_.position) / span)) : 0);
    }
  }
  before_ = row;
  started_ = true;
}

LaneCurve CurveBuilder::Finish() {
  if (!started_) return std::move(curve_);
  const double last = before_.position;
  // A row may stand behind one before it: no point lies beyond the last.
  while (points_ > 0 && static_cast<double>(points_ - 1) * spacing_ > last + kReachedTolerance) {
    curve_.position.pop_back();
    curve_.time.pop_back();
    curve_.speed.pop_back();
    --points_;
  }
  // The places a hair past the last row are the last row's.
  while (NextPlace() <= last + kReachedTolerance) AddPoint(before_, 0);
  // The finish (or the stop) itself, where the spacing does not meet it.
  if (curve_.position.empty() || curve_.position.back() < static_cast<float>(last)) {
    curve_.position.push_back(static_cast<float>(last));
    curve_.time.push_back(static_cast<float>(before_.time));
    curve_.speed.push_back(static_cast<float>(before_.speed));
  }
  return std::move(curve_);
}

LaneCurve CurveOf(const std::vector<TraceRow>& rows, double spacing) {
  CurveBuilder builder(spacing);
  for (const TraceRow& row : rows) builder.Add(row);
  return builder.Finish();
}
