#include "lane/lane_run.h"

#include <algorithm>
#include <cmath>

#include "track/track_math.h"

namespace {

// A bend at the foot of the ramp sharper than this is a corner: the car's
// CM leaves the straight ramp run a little early.
constexpr double kCornerBend = 0.04;  // rad

bool AllFinite(const TrajectoryPoint& p) {
  return std::isfinite(p.cmHeight) && std::isfinite(p.cmX) && std::isfinite(p.cmDistance) &&
         std::isfinite(p.inclination) && std::isfinite(p.frontContact) &&
         std::isfinite(p.rearContact);
}

// Number of whole steps in `run`, or none when that count would reach
// `limit` (or is not a count at all), so that the conversion cannot overflow.
std::optional<std::size_t> WholeSteps(double run, double step, std::size_t limit) {
  const double steps = run / step;
  if (!(steps >= 0) || !(steps < static_cast<double>(limit))) return std::nullopt;
  return static_cast<std::size_t>(steps);
}

}  // namespace

LaneRun::LaneRun(const Track* track) : track_(track) {}

bool LaneRun::LoadCar(ElementReader& reader) {
  placed_ = false;
  traced_ = false;
  car_ = std::make_unique<Car>();
  if (!car_->Load(reader)) {
    car_.reset();
    return false;
  }
  return true;
}

bool LaneRun::SetStep(double step) {
  if (step == step_) return false;
  step_ = step;
  traced_ = false;
  return true;
}

bool LaneRun::SetOnTrack() {
  placed_ = false;
  traced_ = false;
  // An infinite step cannot sample anything, so it counts as no step.
  if (track_ == nullptr || car_ == nullptr || !(step_ > 0) || !std::isfinite(step_)) return false;
  if (!car_->IsRaceable()) return false;

  bodyCopy_ = car_->GetBodyProfile();
  frontWheelCopy_ = car_->FrontWheel().GetWheelData();
  rearWheelCopy_ = car_->RearWheel().GetWheelData();
  rampCopy_ = track_->GetRampRecord();
  const std::optional<TrackPoint> start = track_->PointAtDistance(0);
  if (!start) return false;

  const double ct = std::cos(bodyCopy_.tilt);
  const double st = std::sin(bodyCopy_.tilt);
  const double theta0 = start->slope;

  // Nose tip on the start line, both wheels behind it.
  TrajectoryPoint first;
  first.frontContact = -bodyCopy_.nose * ct;
  first.rearContact = -(bodyCopy_.nose + bodyCopy_.base) * ct;
  first.inclination = theta0;
  points_.assign(1, first);

  startSlope_ = theta0;
  cmRise_ = bodyCopy_.CMh * ct + rearWheelCopy_.radius + bodyCopy_.CMx * st;
  // The CM's horizontal offset from the nose tip with the car standing
  // level, turned by the slope of the track at the start.
  const double xc = -((bodyCopy_.nose + bodyCopy_.base) - bodyCopy_.CMx) * ct - bodyCopy_.CMh * st;
  startCmHeight_ = xc * std::sin(theta0) + start->height + cmRise_ * std::cos(theta0);
  frontSlope_ = theta0;
  rearSlope_ = theta0;

  placed_ = true;
  rampRun_ = 0;
  rampSamples_ = 0;
  firstFlatSample_ = 0;
  lastSample_ = 0;
  transitionPoints_ = 0;
  return true;
}

void LaneRun::ReleasePath() {
  traced_ = false;
  std::vector<TrajectoryPoint>().swap(points_);
}

bool LaneRun::FailTrace(TraceError error) {
  traced_ = false;
  traceError_ = error;
  if (!points_.empty()) points_.resize(1);
  transitionPoints_ = 0;
  rampSamples_ = 0;
  firstFlatSample_ = 0;
  lastSample_ = 0;
  return false;
}

bool LaneRun::Trace() {
  traced_ = false;
  if (!placed_ || points_.empty()) return FailTrace(TraceError::kNotPlaced);
  points_.resize(1);
  TraceError error = TraceRamp();
  if (error == TraceError::kNone) error = TraceTransition();
  if (error == TraceError::kNone) error = TraceFlat();
  if (error != TraceError::kNone) return FailTrace(error);
  // The points stay for the whole race, one set per lane: keep no spare room.
  points_.shrink_to_fit();
  traced_ = true;
  traceError_ = TraceError::kNone;
  return true;
}

TraceError LaneRun::TraceRamp() {
  const double ct = std::cos(bodyCopy_.tilt);
  const double st = std::sin(bodyCopy_.tilt);
  const double rampLength = rampCopy_.rampLength;

  // The front contact starts nose * ct behind the start line and leaves the
  // straight ramp at its foot.
  rampRun_ = bodyCopy_.nose * ct + rampLength;
  const std::optional<TrackPoint> pastFoot = track_->PointAtDistance(step_ / 2 + rampLength);
  if (!pastFoot) return TraceError::kOffTrack;
  const double bend = pastFoot->slope - rampCopy_.rampAngle;
  if (bend > kCornerBend) rampRun_ -= Tan(bend / 2);
  if (!(rampRun_ >= 0) || !std::isfinite(rampRun_)) return TraceError::kBadGeometry;
  const std::optional<std::size_t> rampSamples = WholeSteps(rampRun_, step_, kMaxTrajectoryPoints);
  if (!rampSamples) return TraceError::kTooManyPoints;
  rampSamples_ = *rampSamples;

  frontSlope_ = startSlope_;
  rearSlope_ = startSlope_;
  const double theta0 = startSlope_;
  TrajectoryPoint& foot = points_[0];
  foot.cmDistance = rampRun_;
  foot.cmX = std::cos(theta0) * rampRun_;
  foot.cmHeight = std::sin(theta0) * rampRun_ + startCmHeight_;
  foot.frontContact = rampLength;
  foot.rearContact = rampLength - bodyCopy_.base * ct;

  // Absolute CM position with the front contact exactly at the ramp's foot;
  // u is the CM's track position measured along the ramp line.
  const double u = rampLength - (bodyCopy_.base - bodyCopy_.CMx) * ct - bodyCopy_.CMh * st;
  cmY_ = std::sin(theta0) * u + rampCopy_.rampHeight + std::cos(theta0) * cmRise_;
  cmX_ = std::cos(theta0) * u - std::sin(theta0) * cmRise_;
  return TraceError::kNone;
}

TraceError LaneRun::TraceTransition() {
  for (std::size_t i = 1;; ++i) {
    // Samples 0..rampSamples, i transition points and at least the finish.
    if (rampSamples_ + i + 2 > kMaxTrajectoryPoints) return TraceError::kTooManyPoints;
    const PointOutcome outcome = TracePoint(i);
    if (outcome == PointOutcome::kFailed) return traceError_;
    if (outcome == PointOutcome::kLast) {
      transitionPoints_ = i;
      firstFlatSample_ = rampSamples_ + i + 1;
      return TraceError::kNone;
    }
  }
}

TraceError LaneRun::TraceFlat() {
  const TrajectoryPoint last = points_[transitionPoints_];
  flatRun_ = track_->TrackLength() - last.frontContact - bodyCopy_.nose * std::cos(bodyCopy_.tilt);
  // A negative run means the nose passed the end of the track before the
  // rear wheel reached the flat.
  if (!(flatRun_ >= 0) || !std::isfinite(flatRun_)) return TraceError::kOffTrack;
  const std::optional<std::size_t> flatSamples =
      WholeSteps(flatRun_, step_, kMaxTrajectoryPoints - firstFlatSample_);
  if (!flatSamples) return TraceError::kTooManyPoints;
  lastSample_ = firstFlatSample_ + *flatSamples;

  TrajectoryPoint finish;
  finish.cmHeight = cmRise_;  // the flat lies at height 0
  finish.cmX = last.cmX + flatRun_;
  finish.cmDistance = last.cmDistance + flatRun_;
  finish.frontContact = last.frontContact + flatRun_;
  finish.rearContact = last.rearContact + flatRun_;
  finish.inclination = 0;
  points_.push_back(finish);
  return TraceError::kNone;
}

LaneRun::PointOutcome LaneRun::TracePoint(std::size_t i) {
  const TrajectoryPoint previous = points_[i - 1];
  TrajectoryPoint point;

  point.frontContact = previous.frontContact + step_;
  const std::optional<TrackPoint> front = track_->PointAtDistance(point.frontContact);
  if (!front) {
    traceError_ = TraceError::kOffTrack;
    return PointOutcome::kFailed;
  }
  const double frontBend = front->slope - frontSlope_;
  frontSlope_ = front->slope;
  // Axle centres lie one wheel radius out from the track along its normal.
  const double fx = front->x - std::sin(front->slope) * frontWheelCopy_.radius;
  const double fy = front->height + std::cos(front->slope) * frontWheelCopy_.radius;

  // Where the track bends under the front wheel, the rear wheel travels
  // further along it than the front; that is the first trial. A sharp bend
  // taken in a step longer than the wheelbase would put that trial ahead of
  // the front wheel, where the search runs away from the car; the rear
  // wheel never passes the front one, so it starts there at the most.
  const double trial =
      std::min(previous.rearContact + step_ / std::cos(frontBend), point.frontContact);
  const std::optional<RearContact> rear = SettleRearContact(trial, fx, fy);
  if (!rear) return PointOutcome::kFailed;
  point.rearContact = rear->s;
  const double cx = rear->x;
  const double cy = rear->y;

  // The reference line never points uphill.
  const double phi = std::min(0.0, std::atan((fy - cy) / (fx - cx)));
  point.inclination = phi - bodyCopy_.tilt;

  const double behind = bodyCopy_.base - bodyCopy_.CMx;
  const double mx = fx - behind * std::cos(phi) - bodyCopy_.CMh * std::sin(phi);
  const double my = fy - behind * std::sin(phi) + bodyCopy_.CMh * std::cos(phi);
  const double dy = my - cmY_;
  const double dx = mx - cmX_;
  cmY_ = my;
  cmX_ = mx;

  point.cmDistance = previous.cmDistance + std::hypot(dx, dy);
  point.cmHeight = previous.cmHeight + dy;
  point.cmX = previous.cmX + dx;
  if (!AllFinite(point)) {
    traceError_ = TraceError::kBadGeometry;
    return PointOutcome::kFailed;
  }
  points_.push_back(point);

  const double flatStart = track_->TrackLength() - track_->FlatLength();
  return flatStart - point.rearContact > 0 ? PointOutcome::kGoesOn : PointOutcome::kLast;
}

std::optional<LaneRun::RearContact> LaneRun::SettleRearContact(double s, double fx, double fy) {
  const double tolerance = step_ / 1000;
  for (int round = 0; round < kMaxRearContactRounds; ++round) {
    const std::optional<TrackPoint> rear = track_->PointAtDistance(s);
    if (!rear) {
      traceError_ = TraceError::kOffTrack;
      return std::nullopt;
    }
    rearSlope_ = rear->slope;
    const RearContact contact{s, rear->x - std::sin(rear->slope) * rearWheelCopy_.radius,
                              rear->height + std::cos(rear->slope) * rearWheelCopy_.radius};
    // How much the axle centres are too far apart.
    const double excess = std::hypot(fy - contact.y, fx - contact.x) - bodyCopy_.base;
    if (!std::isfinite(excess)) {
      traceError_ = TraceError::kBadGeometry;
      return std::nullopt;
    }
    if (std::abs(excess) < tolerance) return contact;
    s += excess;
  }
  traceError_ = TraceError::kNotSettled;
  return std::nullopt;
}

TrajectoryPoint LaneRun::SamplePoint(std::size_t i) const {
  const double d = static_cast<double>(i) * step_;
  const std::size_t n = transitionPoints_;
  TrajectoryPoint p;
  if (i <= rampSamples_) {
    p.cmHeight = std::sin(startSlope_) * d + startCmHeight_;
    p.cmX = std::cos(startSlope_) * d;
    p.cmDistance = d;
    p.inclination = startSlope_;
    p.frontContact = points_[0].frontContact;
    p.rearContact = points_[0].rearContact;
  } else if (i < firstFlatSample_) {
    p = points_[i - rampSamples_];
  } else {
    const TrajectoryPoint& last = points_[n];
    p.cmHeight = last.cmHeight;
    p.cmX = last.cmX + d - last.cmDistance;
    p.cmDistance = d;
    p.inclination = 0;
    p.frontContact = points_[n + 1].frontContact;
    p.rearContact = points_[n + 1].rearContact;
  }
  return p;
}

std::optional<TrajectoryPoint> LaneRun::PointAt(std::size_t i) const {
  if (!traced_ || i > lastSample_) return std::nullopt;
  return SamplePoint(i);
}

std::size_t LaneRun::FirstPointAtFront(double pos) const {
  // Front contacts grow along the stored points, so the first one at or past
  // pos is found by bisection.
  const auto it = std::lower_bound(
      points_.begin(), points_.end(), pos,
      [](const TrajectoryPoint& p, double value) { return p.frontContact < value; });
  return static_cast<std::size_t>(it - points_.begin());
}

double LaneRun::CmDistanceAtFront(double pos) const {
  if (!traced_ || std::isnan(pos) || pos < -bodyCopy_.nose) return 0;
  const std::size_t k = FirstPointAtFront(pos);
  if (k == 0) return pos + bodyCopy_.nose;  // still on the straight ramp
  if (k <= transitionPoints_ + 1) return points_[k].cmDistance + pos - points_[k].frontContact;
  return points_[transitionPoints_ + 1].cmDistance;  // beyond the finish
}

std::size_t LaneRun::SampleIndex(double d) const {
  const double steps = d / step_;
  if (!(steps >= 0)) return 0;
  if (!(steps < static_cast<double>(kMaxTrajectoryPoints))) return kMaxTrajectoryPoints;
  return static_cast<std::size_t>(steps);
}
